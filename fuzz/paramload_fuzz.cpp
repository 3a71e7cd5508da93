// The printer parameter file and the calibration-set file: any text after the section header of the
// current printer loads within bounded memory, saves, and loads again, and leaves no pulse size in the
// record that a distance could not be divided by; any set file lists and loads, and the import takes it
// whole exactly when it is a set file, else leaves the old one byte for byte. The same text as the whole
// system file loads, or is refused with the reason the operator is shown.

#include "params/calisets.h"
#include "params/headlayout.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kHead = "[SYSTEM]\nPrinter=0\nPrinterIni=0\n[SYSTEM_LIST]\nPrinterList=P1\n[P1]\n";
const char* const kOldSets = "[CALISYS]\nCaliList=A\n[A_TestParameters]\nHoriPositiveErr=1\n";

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = fuzzsupport::ProgramFolder();
    const auto text = fuzzsupport::Text(data, size);
    fuzzsupport::WriteFile(folder / "quillon.ini", std::string(kHead) + std::string(text));
    if (!CurrentPrintParam())
        GetPrintParam();
    LoadParam();
    const auto& m = CurrentPrintParam()->MachineSettings;
    for (double pulse : {m.MmPerPulseX, m.MmPerPulseY, m.MmPerPulseZ, m.MmPerPulseS})
        if (pulse != 0 && !(IsPulseSize(pulse) && pulse <= kMaxMmPerPulse))
            std::abort();
    SaveParam();
    SaveMachineParam();
    LoadParam();

    // the same text as the whole system file: a refusal always says why
    fuzzsupport::WriteFile(folder / "quillon.ini", text);
    if (!LoadParam() && LoadParamNotice().kind != LoadNotice::Kind::Refused)
        std::abort();

    // the same text as the printer's calibration sets
    fuzzsupport::WriteFile(folder / "test" / "P1_CALI.ini", text);
    StringList names;
    if (ReadCaliList(names))
        for (std::size_t i = 0; i < names.size() && i < 4; ++i)
            LoadCaliSet(names[i]);

    // the same text offered to the import, over a good set file of whichever printer is current now
    fuzzsupport::WriteFile(folder / "import.ini", text);
    const auto setFile = CaliSetFilePath(*CurrentPrintParam());
    if (!setFile.empty())
        fuzzsupport::WriteFile(setFile, kOldSets);
    const bool placed = !setFile.empty() && Read(setFile) == kOldSets;
    const bool imported = ImportCaliSetFile(folder / "import.ini") == CaliImportResult::Imported;
    if (placed &&
        (imported != CheckCaliSetText(text).ok || Read(setFile) != (imported ? std::string(text) : kOldSets)))
        std::abort();
    fuzzsupport::TrimLogs();
    return 0;
}
