// What the register tool takes from the card: notification words (the handler reads up to `depth`
// messages) and any request block the simulated driver is handed for its programmed-I/O and notification
// controls.

#include "cardtool/cardwright.h"
#include "platform/carddriver.h"
#include "sim/simdriver.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t kCodes[] = {platform::kIoctlPioRead, platform::kIoctlPioWrite, platform::kIoctlNotify,
                                    platform::kIoctlReadRegister, platform::kIoctlWriteRegister};

std::uint32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i)
        value |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto driver = [] {
        auto d = std::make_shared<sim::SimPcieDriver>();
        platform::SetCardDriver(d);
        return d;
    }();
    static device::CPcieDeviceList cards;
    auto* card = cards.GetDevice(0);

    // the words of one notification, with a few messages waiting
    std::vector<std::uint32_t> words(Word(data, size, 12) % 80, 0x5A5A5A5A);
    driver->PushMessageWords(0, words);
    cardtool::CardwrightState state;
    std::size_t entries = 0;
    cardtool::HandleInterruptNotify(state, card, Word(data, size, 0), Word(data, size, 4),
                                    Word(data, size, 8), [&](std::string) { ++entries; });
    if (entries == 0 || entries > 4)
        std::abort();
    std::uint32_t depth = 0;
    card->ReadRegister(0x30, depth);
    for (std::uint32_t i = 0; i < depth; ++i) {
        std::uint32_t ignored = 0;
        card->ReadRegister(0x04, ignored);
    }

    // a raw control with the rest as its input, never a waiting notification request
    if (size > 17) {
        std::uint32_t code = kCodes[data[16] % std::size(kCodes)];
        std::vector<std::uint8_t> in(data + 17, data + size);
        std::vector<std::uint8_t> out(data[16] & 0x80 ? 2048 : in.size());
        std::copy_n(in.begin(), std::min(in.size(), out.size()), out.begin());
        if (code == platform::kIoctlNotify && out.size() >= 4)
            out[0] = 5, out[1] = out[2] = out[3] = 0; // a cancel
        std::uint32_t returned = 0;
        card->IoControl(code, in, out, returned);
        if (returned > out.size())
            std::abort();
        card->WriteRegister(0x28, 0); // empties the data path again
    }
    return 0;
}
