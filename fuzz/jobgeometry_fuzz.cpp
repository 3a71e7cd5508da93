// The job sizes from settings and task values as files and the operator give them: head counts, hole
// adjustments, output widths, row widths and resolutions of any value, and any task file path.

#include "engine/jobgeometry.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    h.HeadHoleNo = in.Int();
    h.GroupNo = in.Int();
    h.ColorNo = in.Int();
    h.PreBlankHoleNo = in.Int();
    h.PostBlankHoleNo = in.Int();
    h.IfPrintWhite = in.Int() & 1;
    h.WhiteHeadPrintStyle = in.Int();
    h.ForbidHolesNum = in.Int();
    h.AdjustHoleMode = in.Int();
    h.AdjustHoleNo = in.Int();
    h.PrintHead2RowCW1RowVXMode = in.Int() & 1;
    h.MergeBit = {in.Int(), in.Int()};
    m.OutputBitWidth = in.Int();
    const std::int64_t rowWidth = in.Int() & 0xFFFFF;
    const int xres = in.Int() & 0xFFFF;
    const int bits = in.Int();
    m.CurrentPrinter.HeadManufacturer = in.size > 0 && in.data[0] % 2 ? "Kyocera-KJ4A" : "KM1024i";
    engine::ComputePassRows(p);
    engine::SizeOutputBuffers(p, rowWidth, xres, bits);
    engine::IsRearSideFile(std::string_view(reinterpret_cast<const char*>(in.data), in.size));
    return 0;
}
