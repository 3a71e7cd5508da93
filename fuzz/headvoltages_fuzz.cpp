// The head voltage pages over settings a file may hold (layout counts and modes, head order, channels,
// stored voltages and ink corrections) and values an operator may type: no table is read or written past
// its end, the boards only get channels and bytes they have, and the poll asks only heads they answer for.

#include "fuzz/fuzzinput.h"
#include "headdrive/currentvoltage.h"
#include "headdrive/km1024i.h"
#include "headdrive/voltagelayout.h"
#include "headdrive/voltagepoll.h"
#include "params/printparam.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds a settings object from the input and puts it through the voltage pages in turn: the cell
// grid and its send list, the table of current voltages with the heads to poll, then the voltage
// pairs. One PrintParam serves all three stages, and each takes its typed or reported values from
// what is left of the input. Floats are made from raw bits, so NaN and infinities reach the code
// as well as plain numbers. Results are checked only where a number goes to a board or a poll.
float TakeFloat(fuzzing::Input& in) {
    const std::int32_t bits = in.Int();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void FillLayout(fuzzing::Input& in, PrintParam& p) {
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small();
    h.PrintHeadRowCWCMode = in.Int() & 3;
    h.PrintHeadRowWCVMode = in.Int() & 3;
    h.WhiteHeadVerPos = in.Small();
    h.WhiteHeadNoDummy = in.Int() & 1;
    h.OilColorNo = in.Small();
    h.IfHasOil = in.Int() & 1;
    p.MachineSettings.SpecialEightColor = in.Int() & 1;
    const char* types[] = {"KM1024", "KM1024i", "KM1024a", "Ricoh Gen5", "Ricoh Gen6", "N/A"};
    // The cast to unsigned keeps the index in range for negative values: -1 becomes 4294967295,
    // and modulo 6 that picks entry 3.
    p.MachineSettings.CurrentPrinter.HeadManufacturer = types[static_cast<unsigned>(in.Int()) % 6];
    const char* boards[] = {"UV_PCIE_V3", "UV_USB_V3", "UV_USB", "other"};
    p.MachineSettings.OutputInterface = boards[static_cast<unsigned>(in.Int()) % 4];
    auto& v = p.MachineSettings.VoltageAndInk;
    v.MinJetVoltageVal = in.Small();
    v.MaxJetVoltageVal = in.Small();
    v.InkType = in.Small();
    // Up to 79 entries, with no tie to the colour and group counts above, so the lists may be
    // shorter or longer than the layout asks for.
    const int entries = static_cast<std::uint8_t>(in.Int()) % 80;
    for (int i = 0; i < entries; ++i) {
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
        v.VoltBit.push_back(in.Medium());
        v.Voltage.push_back(in.Medium());
        h.MergeBit.push_back(in.Small());
        // Taken on odd values only, so these three lists match each other in length but can fall
        // short of Voltage.
        if (in.Int() & 1) {
            v.VoltageLowA.push_back(in.Medium());
            v.VoltageLowB.push_back(in.Medium());
            v.VoltCorrectionValue.push_back(TakeFloat(in));
        }
    }
    for (auto& group : v.VCVForInkList)
        for (int i = static_cast<std::uint8_t>(in.Int()) % 12; i > 0; --i)
            group.push_back(TakeFloat(in));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    FillLayout(in, p);
    headdrive::CellValues cells = headdrive::FilledVoltageCells(p);
    // An odd value replaces the cell with the next float. Once the input has run out Int() gives
    // zero, and the remaining cells keep their filled values.
    for (float& cell : cells)
        if (in.Int() & 1)
            cell = TakeFloat(in);
    headdrive::EnabledVoltageCells(p);
    headdrive::VoltageRowLabels(p);
    headdrive::StoredVoltageList(p, cells);
    const auto send = headdrive::BuildVoltageSend(p, cells);
    // The value must fit a byte, while second may also be -1.
    for (const auto& c : send.commands)
        if (c.number < 0 || c.number >= 64 || c.value < 0 || c.value > 255 || c.second < -1 || c.second > 255)
            std::abort();

    headdrive::CellTexts texts = headdrive::InitialVoltageTexts(p);
    headdrive::VoltageTable table{};
    for (auto& value : table)
        value = in.Medium();
    headdrive::ShowCurrentVoltages(p, table, texts);
    for (const auto& head : headdrive::PolledHeads(p)) {
        // The head has both bounds checked, 0 to 127; the channel is only required not to be
        // negative.
        if (head.head < 0 || head.head >= 128 || head.channel < 0)
            std::abort();
        device::BoardReplyState reply{};
        headdrive::LayVoltageReply(table, reply, head, headdrive::VoltageAnswerOf(p));
    }

    const int pairs = headdrive::VoltagePairCount(p);
    // Runs one step beyond both ends on purpose: with 4 pairs it tries -1 to 4, so the calls below
    // must bear a pair that does not exist.
    for (int pair = -1; pair <= pairs; ++pair) {
        headdrive::VoltagePairText(p, pair);
        headdrive::PairVoltages fields =
            headdrive::StoredPairVoltages(p, pair, p.MachineSettings.VoltageAndInk.InkType);
        for (int& tenths : fields.tenths)
            tenths = headdrive::FieldTenths(static_cast<double>(TakeFloat(in)));
        const int slot = headdrive::VoltagePairOf(p, pair).slot;
        // No block is an accepted answer. One that is made must begin with its slot, and the test
        // for empty comes first so that the first element can be read.
        if (const auto block =
                headdrive::BuildVoltageBlock(p, slot, fields, p.MachineSettings.VoltageAndInk.InkType))
            if (block->empty() || (*block)[0] != slot)
                std::abort();
        headdrive::StorePairVoltages(p, pair, fields, p.MachineSettings.VoltageAndInk.InkType);
        headdrive::ReportedPairVoltages(device::BoardReplyState{}, slot);
    }
    return 0;
}
