// The SYSTEM sheet's readers of operator text and settings lists: the list lines typed on the list page,
// the head table cells, the print-mode lists of a settings file and the resolution typed for a new
// column, with any head count. Nothing is indexed past a list, lists only grow, and storing the grid
// read from the settings gives one name per mode entry.

#include "fuzz/fuzzinput.h"
#include "params/printparam.h"
#include "settings/headtable.h"
#include "settings/modegrid.h"
#include "settings/systemlists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Text(fuzzing::Input& in) {
    std::string text;
    const int length = in.Small() & 0x3F;
    static const char kAlphabet[] = "0123456789,&*-. xKCMYW";
    for (int i = 0; i < length && in.size > 0; ++i)
        text += kAlphabet[static_cast<unsigned>(in.Int()) % (sizeof kAlphabet - 1)];
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = in.Small();
    h.GroupNo = in.Small();
    p.MachineSettings.PrinterResolution = in.Small();
    SplitToIntList(h.MergeBit, Text(in), ",&");
    SplitToIntList(h.IsPrinted, Text(in), ",&");
    SplitToStringList(h.HeadArrayOrder, Text(in), "&");
    SplitToStringList(p.PrintModeLists.ResolutionList, Text(in), "&");
    SplitToStringList(p.PrintModeLists.PrintTypeParamList, Text(in), "&");
    SplitToStringList(p.PrintModeLists.PrintTypeDisplayList, Text(in), "&");
    SplitToStringList(p.PrintModeLists.PassList, Text(in), "&");

    settings::StoreListLines(p, {{1088, Text(in)}, {1084, Text(in)}, {1081, Text(in)}});

    const int n = settings::HeadPositionCount(p) & 0xFF;
    settings::HeadTableTexts texts = settings::HeadTableFromParams(p, n);
    for (auto& row : texts)
        for (auto& cell : row)
            if (in.size > 0 && (in.Int() & 3) == 0)
                cell = Text(in);
    settings::StoreHeadTable(p, texts, n);
    if (settings::HeadListsShort(p, n))
        std::abort();

    settings::ModeGrid grid = settings::ModeGridFromParams(p);
    const auto place = settings::PlaceResolution(grid, Text(in), Text(in));
    if (place.column < 0 || static_cast<std::size_t>(place.column) > grid.size())
        std::abort();
    settings::StoreModeGrid(p, grid);
    const auto& lists = p.PrintModeLists;
    if (lists.PrintTypeParamList.size() != lists.PrintTypeDisplayList.size() ||
        lists.ResolutionList.size() != grid.size())
        std::abort();
    for (const auto& name : lists.PrintTypeDisplayList)
        if (name.empty())
            std::abort();
    return 0;
}
