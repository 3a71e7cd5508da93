// The layer schemes file: any "LamilationLayers.ini" loads every scheme into at most 255 layers without a
// crash; every cell can be shown; a layer the printer accepts applies and restores within the printer's
// lists whatever head layout the input chose; the first scheme with layers, saved, comes back from a
// second load unchanged.
//
// Input: five values for the head layout (colour rows, white rows, groups, holes, entries of the head order),
// then the file's text.

#include "control/laminationjob.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "tests/support/layerprinter.h"

#include <cstdlib>
#include <string>

namespace {

void FillPrinter(PrintParam& p, fuzzing::Input& in) {
    testsupport::FillLayerPrinterLists(p);
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small();
    h.HeadHoleNo = in.Medium();
    const int entries = in.Small() & 0x7F;
    for (int i = 0; i < entries; ++i) {
        const int rows = h.ColorNo > 0 ? h.ColorNo : 1;
        h.HeadArrayOrder.push_back(std::to_string(i % rows) + "," + std::to_string(i / rows));
        h.IsPrinted.push_back(1);
    }
    h.PrintHeadRowCWCMode = entries & 1;
    h.PrintHeadRowWCVMode = (entries >> 1) & 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam param;
    FillPrinter(param, in);
    const auto file = fuzzsupport::ProgramFolder() / control::kLayerSchemeFile;
    fuzzsupport::WriteFile(file, fuzzsupport::Text(in.data, in.size));

    TaskRecord task;
    control::LaminationJob job(&param, file);
    job.SelectedTask = &task;
    bool saved = false;
    for (int scheme = 0; scheme < control::kLayerSchemeCount; ++scheme) {
        if (!job.LoadLayers(scheme) || job.Layers().size() > 255)
            std::abort();
        job.GetSchemeName(scheme);
        for (int layer = 0; layer < static_cast<int>(job.Layers().size()); ++layer)
            for (int column = 0; column <= control::kLayerStatusColumn; ++column)
                job.GetCellText(layer, column);
        const auto sizeBefore = param.MachineSettings.HeadArrangement.IsPrinted.size();
        for (auto layer : job.Layers()) {
            if (!control::LayerMisfit(param, layer).empty())
                continue;
            job.ApplyLayer(layer);
            if (param.MachineSettings.HeadArrangement.IsPrinted.size() != sizeBefore ||
                param.MachineSettings.FeatherSetting.FeatherLinesList.size() != 4)
                std::abort();
        }
        job.RestoreSettings();
        // one save per input: the savers sync every file they write
        if (!saved && !job.Layers().empty() && job.Layers().size() <= 20) {
            saved = true;
            const auto layers = job.Layers();
            if (!job.SaveLayers(scheme) || !job.LoadLayers(scheme) || job.Layers() != layers)
                std::abort();
        }
    }
    fuzzsupport::TrimLogs();
    return 0;
}
