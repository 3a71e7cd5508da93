/*
 * Moves the feather-line counts and the whole-table feed corrections between the settings and the
 * texts of their dialogs. Feather lines are stored all or none, against a limit taken from the
 * head arrangement; corrections are stored entry by entry.
 */
#include "calibration/stepsetup.h"

#include "params/printparam.h"
#include "params/textutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace calibration {

int FeatherLineLimit(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    // 400 nozzles in 2 groups allow 400 feather lines.
    return SaturatingProduct(h.HeadHoleNo, h.GroupNo) / 2;
}

std::array<int, kFeatherLineEdits> ShownFeatherLines(const PrintParam& param) {
    const IntList& list = param.MachineSettings.Calibration.StepPass_FeatherLinesList;
    std::array<int, kFeatherLineEdits> shown{};
    // A longer list is cut at five; a shorter one leaves the zeros from the initialisation.
    std::copy_n(list.begin(), std::min<std::size_t>(list.size(), shown.size()), shown.begin());
    return shown;
}

std::string FeatherLinesRefusal(const PrintParam& param) {
    return param.SystemSettings.Language == 0 ? "输入超出范围" : "Input beyond range";
}

int StoreFeatherLines(PrintParam& param, const std::array<std::string, kFeatherLineEdits>& texts) {
    const int limit = FeatherLineLimit(param);
    // Collected apart from the settings, so a refusal halfway leaves the old list whole.
    std::array<int, kFeatherLineEdits> counts{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        counts[i] = TextToInt(texts[i]);
        // A count equal to the limit passes.
        if (counts[i] > limit)
            return static_cast<int>(i);
    }
    param.MachineSettings.Calibration.StepPass_FeatherLinesList.assign(counts.begin(), counts.end());
    return -1;
}

std::string WholeFlatText(double mm) {
    return FormatDouble(mm, 4);
}

void StoreWholeFlat(PrintParam& param, const std::vector<std::string>& texts) {
    DoubleList& list = param.MachineSettings.Calibration.StepForWholeFlat;
    // Rows without a text keep their old correction.
    for (std::size_t r = 0; r < texts.size() && r < list.size(); ++r) {
        const double mm = TextToDouble(texts[r]);
        // a number past the double range would be written to the file as no number at all
        list[r] = std::isfinite(mm) ? mm : 0.0;
    }
}

} // namespace calibration
