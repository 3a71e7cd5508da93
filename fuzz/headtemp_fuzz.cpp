// The head temperature page over settings a file may hold (layout counts and modes, head order, channels,
// stored targets), targets an operator may type and temperatures the boards report: no table is read or
// written past its end, and the boards get only channels they have and targets within 1 to 80.

#include "fuzz/fuzzinput.h"
#include "params/printparam.h"
#include "settings/headtemp.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void FillLayout(fuzzing::Input& in, PrintParam& p) {
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small();
    h.OilColorNo = in.Small();
    h.PrintHeadRowCWCMode = in.Int() & 3;
    h.PrintHeadRowWCVMode = in.Int() & 3;
    h.PrintHead2RowCW1RowVXMode = in.Int() & 3;
    h.WhiteHeadVerPos = in.Small();
    h.WhiteHeadNoDummy = in.Int() & 1;
    h.EightWhiteFlag = in.Int() & 1;
    h.IfTempCtrl = in.Int() & 1;
    m.SpecialEightColor = in.Int() & 1;
    m.PrintVer = in.Small();
    m.UVLampCtrl = in.Int() & 1;
    m.UsbChannelsMode = in.Int() & 1;
    const char* types[] = {"Polaris512", "Xaar382", "Ricoh Gen5", "KM1024"};
    m.CurrentPrinter.HeadManufacturer = types[static_cast<unsigned>(in.Int()) % 4];
    const char* boards[] = {"UV_PCIE_V3", "UV_USB_V3", "UV_USB", "other"};
    m.OutputInterface = boards[static_cast<unsigned>(in.Int()) % 4];
    const int entries = static_cast<std::uint8_t>(in.Int()) % 140;
    for (int i = 0; i < entries; ++i) {
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
        h.JetTemp.push_back(in.Medium());
    }
    for (int i = static_cast<std::uint8_t>(in.Int()) % 12; i > 0; --i)
        m.Temperature.push_back(in.Medium());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    FillLayout(in, p);
    settings::TempPageLayout(p);
    settings::SetPoints targets = settings::LoadSetPoints(p);
    for (auto& t : targets)
        if (in.Int() & 1)
            t = in.Int();
    if (settings::StoredSetPoints(targets).size() != settings::kSetPointCount)
        std::abort();
    testsupport::RecordingDevice device;
    settings::SendSetPoints(device, p, targets);
    for (const auto& c : device.Commands())
        if (c.code == 3542 &&
            (c.p1 < 0 || c.p1 >= settings::kTempChannels || c.p2 < 1 || c.p2 > settings::kTempMax))
            std::abort();

    settings::TempTable table{};
    for (auto& value : table)
        value = in.Int();
    for (bool legacy : {false, true})
        settings::ComposeReadouts(p, table, legacy);
    settings::EightWhiteReadouts(p, settings::EightWhiteRowTexts(p, table));
    return 0;
}
