// The board-message decoder: words in the message FIFOs of one or two cards, as any board might put
// them there, decoded until nothing more is read. The input's first byte chooses the machine (one or
// two output cards, the head type); then each record of five bytes is a card (low bit) and a FIFO word.

#include "device/boardreplies.h"
#include "device/deviceinterface.h"
#include "device/vqpcie.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "platform/carddriver.h"
#include "platform/cardregisters.h"
#include "sim/simdriver.h"

#include "fuzz/fuzzsupport.h"

#include <array>
#include <memory>
#include <vector>

namespace {

const char* const kSystemFile = "[SYSTEM]\nPrinter=0\nPrinterIni=0\n"
                                "[SYSTEM_LIST]\nPrinterList=P1\n"
                                "[P1]\nColorNo=4\nGroupNo=2\nHeadHoleNo=1280\nPrintVer=4\n"
                                "OutputInterface=UV_PCIE_V3\nOutputCardNum=2\n"
                                "[P1_LIST]\nResolutionList=720*600\nPrintTypeParamList=0,0,0\nPassList=4\n"
                                "HeadArrayOrder=0&1&2&3&4&5&6&7\n";

// Every wait of the decoder cut to nothing: the fuzzer feeds whole messages at once.
device::DeviceWaits NoWaits() {
    device::DeviceWaits w;
    w.messageRetry = std::chrono::milliseconds(0);
    w.secondCardRead = std::chrono::milliseconds(0);
    w.restartRouterSettle = std::chrono::milliseconds(0);
    w.restartBoardSettle = std::chrono::milliseconds(0);
    w.readBackPause = std::chrono::milliseconds(0);
    return w;
}

struct Machine {
    std::shared_ptr<sim::SimPcieDriver> driver;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;

    Machine() {
        fuzzsupport::WriteFile(fuzzsupport::ProgramFolder() / "quillon.ini", kSystemFile);
        GetPrintParam();
        sim::SimConfig config;
        config.cards.clear();
        for (int number : {0, 1}) {
            sim::SimCardConfig card;
            card.deviceNumber = number;
            card.cardIndex = number == 0 ? 1 : 0;
            config.cards.push_back(card);
        }
        driver = std::make_shared<sim::SimPcieDriver>(config);
        platform::SetCardDriver(driver);
        cards = std::make_unique<device::CPcieDeviceList>();
        device = std::make_unique<device::CVqPCIE>(*cards, NoWaits());
        device->ReconnectDevice();
    }
};

const std::array<const char*, 4> kHeadTypes = {"KM1024i", "Ricoh Gen5", "Ricoh Gen6", "Kyocera-KJ4A"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Machine machine;
    if (size == 0)
        return 0;
    auto& settings = GetPrintParam()->MachineSettings;
    settings.OutputCardNum = (data[0] & 1) ? 2 : 1;
    settings.CurrentPrinter.HeadManufacturer = kHeadTypes[(data[0] >> 1) % kHeadTypes.size()];
    ++data;
    --size;

    std::array<std::vector<std::uint32_t>, 2> words;
    for (; size >= 5; data += 5, size -= 5) {
        std::uint32_t word = std::uint32_t(data[1]) << 24 | std::uint32_t(data[2]) << 16 |
                             std::uint32_t(data[3]) << 8 | data[4];
        words[data[0] & 1].push_back(word);
    }
    machine.driver->PushMessageWords(0, words[0]);
    machine.driver->PushMessageWords(1, words[1]);

    static const device::DeviceWaits waits = NoWaits();
    device::BoardReplyDecoder decoder(*machine.device, waits);
    device::BoardReplyState state;
    std::array<std::uint8_t, 64> receive{};
    device::PacketBytes copy{};
    // every message is read at most once, so the loop ends; the bound only guards against a decoder
    // that stops taking words from the FIFO
    const std::size_t bound = words[0].size() + words[1].size() + 4;
    for (std::size_t i = 0; i < bound; ++i) {
        int length = 0;
        decoder.Decode(state, &copy, length, receive);
        if (length != 0 && length != 16)
            std::abort();
    }
    // what is left (half messages) goes, so runs stay independent
    machine.driver->ClearTrace();
    for (device::CPcieCard* card : {machine.device->PrimaryCard(), machine.device->SecondaryCard()}) {
        std::uint32_t depth = 0, word = 0;
        if (card && card->ReadRegister(platform::cardreg::VIRTEX5_MSG_FIFO_DEPTH, depth))
            for (; depth > 0; --depth)
                card->ReadRegister(platform::cardreg::VIRTEX5_MSG_FIFO, word);
    }
    fuzzsupport::TrimLogs();
    return 0;
}
