// The job sizes from settings and task values as files and the operator give them: head counts, hole
// adjustments, output widths, row widths and resolutions of any value, and any task file path.

#include "engine/jobgeometry.h"
#include "params/printparam.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

std::int32_t Take(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t value = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PrintParam p;
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    h.HeadHoleNo = Take(data, size);
    h.GroupNo = Take(data, size);
    h.ColorNo = Take(data, size);
    h.PreBlankHoleNo = Take(data, size);
    h.PostBlankHoleNo = Take(data, size);
    h.IfPrintWhite = Take(data, size) & 1;
    h.WhiteHeadPrintStyle = Take(data, size);
    h.ForbidHolesNum = Take(data, size);
    h.AdjustHoleMode = Take(data, size);
    h.AdjustHoleNo = Take(data, size);
    h.PrintHead2RowCW1RowVXMode = Take(data, size) & 1;
    h.MergeBit = {Take(data, size), Take(data, size)};
    m.OutputBitWidth = Take(data, size);
    const std::int64_t rowWidth = Take(data, size) & 0xFFFFF;
    const int xres = Take(data, size) & 0xFFFF;
    const int bits = Take(data, size);
    m.CurrentPrinter.HeadManufacturer = size > 0 && data[0] % 2 ? "Kyocera-KJ4A" : "KM1024i";
    engine::ComputePassRows(p);
    engine::SizeOutputBuffers(p, rowWidth, xres, bits);
    engine::IsRearSideFile(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
