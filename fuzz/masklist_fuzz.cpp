// The mask list file: any "MaskDatas.ini" loads into a list of 1 to 1000 masks without a crash and can
// be applied; a list of a size an operator keeps comes back from a save and a second load unchanged.

#include "headdata/masklist.h"
#include "params/printparam.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>

namespace {

bool Same(const OneMaskConfig& a, const OneMaskConfig& b) {
    const MaskChannelTables& x = a;
    const MaskChannelTables& y = b;
    return a.Name == b.Name && a.nMaskKind == b.nMaskKind && a.nStartPercent == b.nStartPercent &&
           a.nAddScale == b.nAddScale && a.nBigX == b.nBigX && a.nBigY == b.nBigY && a.nNiose == b.nNiose &&
           a.nFeatherMode == b.nFeatherMode && a.nFeatherBoost == b.nFeatherBoost &&
           a.nFeatherLine == b.nFeatherLine && a.nSCMode == b.nSCMode && a.nSpColorMode == b.nSpColorMode &&
           x.spcMaskKind == y.spcMaskKind && x.spcStartPercent == y.spcStartPercent &&
           x.spcAddScale == y.spcAddScale && x.spcBigX == y.spcBigX && x.spcBigY == y.spcBigY &&
           x.spcNiose == y.spcNiose;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzsupport::ProgramFolder() / "MaskDatas.ini";
    fuzzsupport::WriteFile(file, fuzzsupport::Text(data, size));
    GetPrintParam(); // without a system file: no Chinese, a row limit of 0

    CMaskConfigList list(file);
    list.Load();
    if (list.GetCount() < 1 || list.GetCount() > 1000)
        std::abort();
    list.ApplyMask(list.GetDefaultMaskIndex());

    if (list.GetCount() <= 50) {
        if (!list.Save())
            std::abort();
        CMaskConfigList again(file);
        again.Load();
        if (again.GetCount() != list.GetCount())
            std::abort();
        for (int i = 0; i < list.GetCount(); ++i)
            if (!Same(list.GetMask(i), again.GetMask(i)))
                std::abort();
    }
    fuzzsupport::TrimLogs();
    return 0;
}
