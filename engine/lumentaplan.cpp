/*
 * Plans a job before it prints: builds the table of media steps, counts the passes, opens the
 * image loader and queues the lines ahead of the first stroke. PlanPasses comes first, since
 * PrepareLeadIn needs its loader and current step; the print loops then walk the table it left.
 * The step table is computed from a small plan of plain numbers, apart from the job object. A plan
 * that cannot work is refused with a pass count of zero, which makes the loops return at once. The
 * remaining code answers questions the loops ask while running, such as the resume range, the feed
 * between copies and the moment a new line width takes effect.
 */
#include "engine/lumentaprint.h"

#include "engine/passloop.h"

#include "headdata/datatransfer.h"
#include "headdata/loaddata.h"
#include "machine/services.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/logwriter.h"
#include "params/textutil.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

constexpr double kMmPerInch = 25.4;

// Goes through the saturating conversion because a plain cast of a double beyond the 32-bit range
// is undefined.
std::int32_t Ceil32(double v) {
    return platform::SaturateFinite<std::int32_t>(std::ceil(v));
}

// Fills the steps of the table by sub-cycles of D entries.
class StepFill {
public:
    // Keeps a reference, so the table must outlive this object and keep its size. q is the plain
    // step that the patterns raise or lower.
    StepFill(std::vector<std::int32_t>& steps, std::int32_t d, std::int32_t q)
        : steps_(steps), d_(d), q_(q) {}

    // Plain over s sub-cycles (never past the table); returns the sub-cycles filled.
    std::int32_t Plain(std::int32_t s) {
        // Multiplied in 64 bits so a large plan cannot overflow before it is cut to the table's
        // size.
        filled_ = std::min<std::int64_t>(std::int64_t{s} * d_, static_cast<std::int64_t>(steps_.size()));
        std::fill(steps_.begin(), steps_.begin() + filled_, q_);
        return s;
    }
    // Entry i x D + offset of every sub-cycle gets q + T[i].
    void Adjust(std::int32_t s, bool last, const std::vector<std::int32_t>& t) {
        Plain(s);
        for (std::int32_t i = 0; i < s && i < static_cast<std::int32_t>(t.size()); ++i)
            Set(i, last, q_ + t[static_cast<std::size_t>(i)]);
    }
    // Takes one line off the last step of each sub-cycle and gives all c back at every c-th, so a
    // group still feeds c * q. With c 4, q 32 and D 1 the steps are 31, 31, 31, 35: the running
    // sums 31, 62, 93, 128 leave remainders 3, 2, 1, 0 by 4, where plain steps of 32 would leave 0
    // each time.
    void InterleaveLast(std::int32_t s, std::int32_t c) {
        Plain(s);
        for (std::int32_t i = 0; i < s; ++i)
            Set(i, true, (i + 1) % c != 0 ? q_ - 1 : q_ - 1 + c);
    }
    // The same balance as InterleaveLast for a single group, placed on the first step of each
    // sub-cycle.
    void InterleaveFirst(std::int32_t c) {
        Plain(c);
        for (std::int32_t i = 0; i < c; ++i)
            Set(i, false, i < c - 1 ? q_ - 1 : q_ - 1 + c);
    }
    // Entries past the filled range repeat the filled ones.
    void RepeatFilled() {
        // Without this an empty fill would divide by zero below. With 8 of 32 entries filled,
        // entry 8 copies entry 0 and entry 15 copies entry 7.
        if (filled_ <= 0)
            return;
        for (std::size_t k = static_cast<std::size_t>(filled_); k < steps_.size(); ++k)
            steps_[k] = steps_[k % static_cast<std::size_t>(filled_)];
    }

private:
    // With D 3, sub-cycle 2 lands on entry 6, or on entry 8 for the last step. Positions past the
    // filled range are dropped, so Plain has to run first, as each pattern method does.
    void Set(std::int32_t i, bool last, std::int32_t value) {
        const std::int64_t k = std::int64_t{i} * d_ + (last ? d_ - 1 : 0);
        if (k < filled_)
            steps_[static_cast<std::size_t>(k)] = value;
    }
    std::vector<std::int32_t>& steps_;
    std::int32_t d_;
    std::int32_t q_;
    std::int64_t filled_ = 0;
};

// Repeats the pattern and cuts it at n entries. The pattern must not be empty, or the loop would
// not end.
std::vector<std::int32_t> Repeated(std::initializer_list<std::int32_t> pattern, std::size_t n) {
    std::vector<std::int32_t> out;
    while (out.size() < n)
        for (std::int32_t v : pattern)
            if (out.size() < n)
                out.push_back(v);
    return out;
}

// Corrections for 4 sub-cycles per group: 24 entries are used with boost and the first 16 without.
// Each variant adds up to zero over the part used, so the total feed is unchanged; a new row must
// keep that.
std::vector<std::int32_t> TableT4(std::int32_t solid, bool boost) {
    if (solid == 0)
        return boost ? std::vector<std::int32_t>{-1, -1, 1, 3,  1, -1, 1, -1, 1, -1, 1, -1,
                                                 -1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}
                     : std::vector<std::int32_t>{-1, -1, 1, 3, 1, -1, 1, -1, -1, -1, 1, -1, 1, -1, 1, -1};
    return solid == 1 ? Repeated({-2, 2}, 24) : Repeated({1, -1}, 24);
}

// The counterpart for 6 sub-cycles, with 36 entries used with boost and 24 without, again adding
// up to zero.
std::vector<std::int32_t> TableT6(std::int32_t solid, bool boost) {
    if (solid == 0)
        return boost ? std::vector<std::int32_t>{-1, -1, -1, 2, 5,  -1, 2,  -1, -1, 2, -1, -1,
                                                 2,  -1, -1, 2, -1, -1, -1, -1, -1, 2, -1, -1,
                                                 2,  -1, -1, 2, -1, -1, 2,  -1, -1, 2, -1, -1}
                     : std::vector<std::int32_t>{-1, -1, -1, 2, 5,  -1, 2, -1, -1, 2, -1, -1,
                                                 -1, -1, -1, 2, -1, -1, 2, -1, -1, 2, -1, -1};
    return solid == 1 ? Repeated({-2, -2, 4}, 36) : Repeated({2, -1, -1}, 36);
}

// Chooses the correction by whether the usable lines divide evenly by C. Uneven counts mostly keep
// plain steps; even ones get a pattern. The fixed lists here sum to zero, so they shift lines
// between sub-cycles without changing the feed of a full cycle.
void FillStandard(StepFill& f, const StepPlan& p, std::int32_t base) {
    const std::int32_t c = p.C;
    if (p.Xaar382) {
        // For 4, 6 and 8 sub-cycles this head has fixed lists whether or not the lines divide
        // evenly; the division test applies to the other counts.
        if (c == 6)
            f.Adjust(c, true, {-1, 0, 0, 1, 0, 0});
        else if (c == 4)
            f.Adjust(c, true, {1, -4, -1, 4});
        else if (c == 8)
            f.Adjust(c, true, {0, 0, -1, 0, 0, 0, 1, 0});
        else if (base % c != 0)
            f.Plain(c);
        else
            f.InterleaveLast(c, c);
        return;
    }
    if (p.FeatherMode != 0) {
        const bool solid = p.SolidColorMode == 2 || p.SolidColorMode == 3;
        if (p.K % c != 0)
            f.Plain(c);
        else if (solid && c == 4)
            f.Adjust(c, true, {-1, -2, 1, 2});
        else if (solid && c == 6)
            f.Adjust(c, true, {-1, -3, 2, -3, 2, 3});
        else
            f.InterleaveLast(c, c);
        return;
    }
    if (p.J % c != 0) {
        const std::int32_t g = p.GroupNo;
        if (c == 6 && (g == 1 || g == 2 || g == 4 || g == 8))
            f.Adjust(c, true, {-1, 0, 0, 1, 0, 0});
        else if (c == 6 && (g == 3 || g == 6 || g == 12))
            f.Adjust(c, true, {-2, -2, -1, 2, 2, 1});
        else
            f.Plain(c);
    } else if (c == 4) {
        // Gives the same numbers as InterleaveLast would for 4, on the last step of each
        // sub-cycle, while other counts use the first step.
        f.Adjust(c, true, {-1, -1, -1, 3});
    } else {
        f.InterleaveFirst(c);
    }
}

// The pattern lengths match StepTableSize: 2C sub-cycles without feathering, 4C with it and 6C
// with boost. With C 4 that makes 8, 16 and 24. Shorter fills are extended later by RepeatFilled.
void FillCwc(StepFill& f, const StepPlan& p) {
    const std::int32_t c = p.C;
    const bool boost = p.FeatherBoostMode != 0;
    if (p.FeatherMode != 0) {
        if (p.K % c != 0)
            f.Plain(c);
        else if (c == 4)
            f.Adjust(boost ? 24 : 16, false, TableT4(p.SolidColorMode, boost));
        else if (c == 6)
            f.Adjust(boost ? 36 : 24, false, TableT6(p.SolidColorMode, boost));
        else
            f.InterleaveLast(2 * c, c);
        return;
    }
    if (p.J % c != 0 && c == 6)
        f.Adjust(12, true, {-3, 3, -3, 0, 3, 3, -3, -3, 3, 0, -3, 3});
    else if (p.J % c != 0)
        f.Plain(c);
    else if (c == 4)
        f.Adjust(8, true, {-1, -1, 1, 3, -1, -1, 1, -1});
    else
        f.InterleaveFirst(c);
}

} // namespace

// One cycle is C * D entries. With C 4 and D 2 that is 8, and for CWC 16 without feathering, 32
// with it and 48 with boost.
std::int32_t StepTableSize(const StepPlan& p) {
    const std::int64_t cd = std::int64_t{p.C} * p.D;
    std::int64_t factor = 1;
    if (p.Cwc)
        factor = p.FeatherMode == 0 ? 2 : (p.FeatherBoostMode == 0 ? 4 : 6);
    return platform::Saturate32(cd * factor);
}

// Returns an empty table for numbers that cannot work; PlanPasses turns that into a refusal. Fewer
// lines than D are rejected because the plain step would be 0.
std::vector<std::int32_t> BuildStepTable(const StepPlan& p) {
    const std::int32_t base = p.FeatherMode != 0 ? p.K : p.J;
    const std::int32_t n = StepTableSize(p);
    // The table of a job is small; a size beyond any machine's comes from damaged settings.
    if (p.C < 1 || p.D < 1 || base < p.D || n < 1 || n > (1 << 20))
        return {};
    std::vector<std::int32_t> steps(static_cast<std::size_t>(n), 0);
    // Whole division: 510 lines over 4 passes give a step of 127, and the 2 lines left over are
    // not fed.
    StepFill fill(steps, p.D, base / p.D);
    if (p.Cwc)
        FillCwc(fill, p);
    else
        FillStandard(fill, p, base);
    fill.RepeatFilled();
    return steps;
}

CLumentaPrint::CLumentaPrint(machine::FrameServices* frame, machine::TaskViewServices* taskView,
                             std::uint8_t multiCopy, std::int32_t startOffset, std::uint8_t patternJob,
                             std::uint8_t layered, const PrintParam& param, EngineParts parts,
                             std::unique_ptr<PackerProvider> ownedPackers)
    : CPrint(frame, taskView, taskView ? taskView->PrintingTask() : nullptr, multiCopy, startOffset,
             patternJob, param, passloop::WithPackers(std::move(parts), ownedPackers.get())),
      m_bLayered(layered) {
    // The base class already holds the plain pointer to these packers. Moving the owner does not
    // move the object, so that pointer stays valid.
    m_ownedPackers = std::move(ownedPackers);
    const int ver = param.MachineSettings.PrintVer;
    if (JobTask())
        JobTask()->ColorOffsetFlag = ver == 3 || ver == 4 || ver == 5 ? 1 : 0;
    m_nShrinkCount = 0;
}

CLumentaPrint::~CLumentaPrint() {
    // The packers go before the loader they read and before their owner.
    ReleasePackers();
    // The base holds a plain pointer to the loader, cleared before the loader is destroyed.
    SetJobLoader(nullptr);
    m_loader.reset();
}

// Null without a packer provider. The print loops check the first packer once before they start
// and then use it without further tests.
CDataTransfer* CLumentaPrint::Transfer(int colour) const {
    return Packers() ? Packers()->Packer(colour) : nullptr;
}

// The pass count is stored as text in the mode list; without a task, or with an index outside the
// list, it is 0.
std::int32_t CLumentaPrint::ModePasses() const {
    const auto& list = Param().PrintModeLists.ToTalPassList;
    if (!JobTask() || JobTask()->TotalPassIndex < 0 ||
        static_cast<std::size_t>(JobTask()->TotalPassIndex) >= list.size())
        return 0;
    return TextToInt(list[static_cast<std::size_t>(JobTask()->TotalPassIndex)]);
}

std::int32_t CLumentaPrint::ExtraPasses() const {
    const auto& m = Param().MachineSettings;
    return m.HeadArrangement.IfPrintWhite != 0 ? m.ExtraPassAfterPrint : m.ExtraPassForColor;
}

// Layers printed over each other by the white style. The passes PlanPasses adds per style are this
// factor less one, times a head's worth of passes, so a new style has to be added in both places
// and in PrepareLeadIn.
std::int32_t CLumentaPrint::WhiteLayerFactor() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (h.IfPrintWhite != 1)
        return 1;
    switch (h.WhiteHeadPrintStyle) {
    case 2:
    case 3:
        return 2;
    case 4:
    case 6:
        return 3;
    case 5:
        return 5;
    case 7:
        return 4;
    default:
        return 1;
    }
}

// The white head's offset replaces the largest colour offset if it lies at least as far out, in
// either direction. A colour offset of 100, white at -240 and n 4 give 960 lines.
std::int32_t CPrint::GetVerticalSpan(std::int32_t n) const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    std::int64_t v = GetMaxVerOffset(Param());
    if (h.IfPrintWhite == 1 && std::llabs(h.WhiteHeadVerPos) >= std::llabs(v))
        v = h.WhiteHeadVerPos;
    return platform::Saturate32(std::llabs(std::int64_t{n} * v));
}

// Works out the feed between two copies in pulses; a negative result means feeding back. It is the
// gap less the head's span and the feed already made, less one pass's share of the head. Example:
// 600 head lines at 600 per inch span 25.4 mm; with no offset, 0.5 mm per pulse, 10 pulses fed, 4
// passes and a 51 mm gap, 41 - 12 = 29. A gap of 20 mm gives -20 - 12 = -32.
std::int32_t CPrint::GetCopyCarryPulses(std::int32_t useLast, std::int32_t lastPulses,
                                        std::int32_t prevPulses) const {
    const auto& m = Param().MachineSettings;
    const double s = static_cast<double>(m.HeadArrangement.HeadHoleNo) * m.HeadArrangement.GroupNo;
    const double p = GetAdjustedMmPerPulseY(Param());
    const double r = m.RealPrinterResolution;
    int passes = 0;
    const auto& list = Param().PrintModeLists.ToTalPassList;
    if (JobTask() && JobTask()->TotalPassIndex >= 0 &&
        static_cast<std::size_t>(JobTask()->TotalPassIndex) < list.size())
        passes = TextToInt(list[static_cast<std::size_t>(JobTask()->TotalPassIndex)]);
    // Without a pulse size, a resolution or a pass count there is no distance to carry.
    if (!(p > 0) || !(r > 0) || passes <= 0)
        return 0;
    const double span = (s + GetVerticalSpan(1)) / r * kMmPerInch;
    const double fed = p * (useLast != 0 ? lastPulses : prevPulses);
    const double first = std::trunc((m.TaskGap - (span + fed)) / p);
    const double second = std::trunc(s / r * kMmPerInch / passes / p);
    // Clamped before the cast so that extreme settings still fit the integer.
    return platform::Saturate32(static_cast<std::int64_t>(std::clamp(first - second, -2e9, 2e9)));
}

// Gives the first pass to print again and the earlier pass from which data must be loaded to fill
// the heads. After a power loss the recorded pass itself is repeated; otherwise printing goes on
// with the one after it. With ResumePass 20, j 500, k 400, c 2 and d 4, r is 10: resume is 21 and
// first is 11. The result can be negative near the start of a job.
void CLumentaPrint::GetResumeRange(std::int32_t& first, std::int32_t& resume) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const std::int32_t a = WhiteLayerFactor();
    resume = JobTask() ? JobTask()->ResumePass + (JobTask()->MachinePowerLost ? 0 : 1) : 0;
    const double c = YMultiple(), d = Passes(), j = LinesPerPass(), k = FeatherlessLines();
    // A plan without featherless lines is refused before any resume is asked for.
    const double r = k > 0 ? j / k * c * d : 0.0;
    std::int64_t span = std::int64_t{a} * Ceil32(r);
    // Later cases replace the span rather than add to it: CWC rows need half as many passes again,
    // and an offset white head doubles the head's share before the layer factor applies.
    if (h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite != 1)
        span = Ceil32(1.5 * r);
    if (h.IfPrintWhite == 1 && h.WhiteHeadVerPos != 0)
        span = std::int64_t{a} * Ceil32(k > 0 ? 2 * j / k * c * d : 0.0);
    first = platform::Saturate32(std::int64_t{resume} - span);
}

bool CLumentaPrint::RefusePlan(const char* why) {
    m_nPassCount = 0;
    return RefuseJob(why, std::string("Print: ") + why);
}

// The order of the sections matters. The step table comes before the loader, which takes its first
// step as a line count, and the loader comes before the feather masks, whose width is asked from
// it.
void CLumentaPrint::PlanPasses() {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    if (!JobTask()) {
        RefusePlan("no task to print");
        return;
    }
    const std::int32_t c = YMultiple(), d = Passes(), j = LinesPerPass(), k = FeatherlessLines();
    const std::int32_t mode = Feather().FeatherMode;
    // Every rule below divides by the featherless lines per pass; a plan without them, or with fewer
    // lines than passes, would feed nothing.
    if (c < 1 || d < 1 || k < 1 || j < 1 || k < d || (mode == 0 && j < d)) {
        RefusePlan("the heads have fewer usable lines than the job has passes");
        return;
    }

    // The step table.
    StepPlan plan;
    plan.C = c;
    plan.D = d;
    plan.J = j;
    plan.K = k;
    plan.FeatherMode = mode;
    plan.FeatherBoostMode = m.FeatherBoostMode;
    plan.SolidColorMode = m.SolidColorMode;
    plan.GroupNo = h.GroupNo;
    plan.Cwc = h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite != 1;
    plan.Xaar382 = m.PrintVer == 4 && h.HeadHoleNo == 382;
    m_pSteps = BuildStepTable(plan);
    if (m_pSteps.empty()) {
        RefusePlan("no media steps for the heads and the job's passes");
        return;
    }
    m_nStepCount = static_cast<std::int32_t>(m_pSteps.size());
    m_nStepIndex = 0;

    // The image length G in lines.
    const TaskRecord& t = *JobTask();
    // Both cut lines belong to the image, so a cut from 100 to 199 is 100 lines.
    std::int64_t h0 = t.CutEnabled ? std::int64_t{t.CutLastLine} - t.CutFirstLine + 1 : t.LineCount;
    // The gap in mm becomes lines rounded to the nearest: 10 mm at 600 per inch is 236.
    const std::int64_t g =
        static_cast<std::int64_t>(std::trunc(m.TaskGap / kMmPerInch * t.PrintYResolution + 0.5));
    std::int64_t n = t.VerticalCopies;
    std::vector<TaskRecord> layers;
    if (m_bLayered && JobTaskView() && JobTaskView()->CopyLayerTasks(layers)) {
        std::int64_t sum = 0, copies = 0;
        for (const auto& layer : layers) {
            sum += std::int64_t{layer.VerticalCopies} * layer.LineCount;
            copies += layer.VerticalCopies;
        }
        // Layers lie one after another with a gap between copies: two single copies of 1000 and
        // 500 lines with a gap of 236 make 1736.
        h0 = sum + g * std::max<std::int64_t>(copies - 1, 0);
    }
    // Three copies of 1000 lines with a gap of 236 take 2 * 236 + 3 * 1000 = 3472 lines.
    const std::int64_t length = g * std::max<std::int64_t>(n - 1, 0) + h0 * std::max<std::int64_t>(n, 0);

    // The pass count.
    const std::int32_t base = mode != 0 ? k : j;
    const std::int64_t perPass = base / d;
    const std::int64_t head =
        plan.Cwc ? static_cast<std::int64_t>(std::trunc(1.5 * c * j)) : std::int64_t{c} * j;
    // The media must also travel the head's own height and offset before the last line has had all
    // its passes. With c 2, j 500, d 4, no offset and 3472 image lines, the total is 4472; at 125
    // lines per pass that rounds up to 36 passes.
    const std::int64_t total = GetVerticalSpan(c) + head + length;
    std::int64_t passes = (total + perPass - 1) / perPass;
    if (t.ResumeRequested)
        JobTask()->ResumeStart = 0;

    // Merged step pairs.
    if (d > 1 && m.ImproveMaskRev == 1 && t.DirectionIndex == 0)
        for (std::int64_t i = 1; i < std::int64_t{c} * d && i < m_nStepCount; i += 2) {
            m_pSteps[static_cast<std::size_t>(i - 1)] += m_pSteps[static_cast<std::size_t>(i)];
            m_pSteps[static_cast<std::size_t>(i)] = 0;
        }

    // The passes of the lead, the cut, the lamps, the extra passes and the white head's style.
    passes += 1;
    // Set before CreateLoader, which passes it on as the line to start from.
    m_nFedLines = t.CutEnabled ? t.CutFirstLine : 0;
    if (t.CutEnabled)
        passes += 1;
    if (m.UVLampCtrl == 0)
        passes -= 2;
    const std::int32_t extra = ExtraPasses();
    if (extra > 0)
        passes += extra;
    if (h.IfPrintWhite == 1) {
        // Passes needed to cover the head's height, where the refusal of k below d keeps the
        // divisor at 1 or more. With c 2, j 500, k 400 and d 4 it is 1000 / 100 = 10, so style 5
        // adds 39.
        const double r = static_cast<double>(c) * j / (k / d);
        switch (h.WhiteHeadPrintStyle) {
        case 2:
        case 3:
            passes += Ceil32(r - 1);
            break;
        case 4:
        case 6:
            passes += Ceil32(2 * r - 1);
            break;
        case 5:
            passes += Ceil32(4 * r - 1);
            break;
        case 7:
            passes += Ceil32(3 * r - 1);
            break;
        default:
            break;
        }
    }
    m_nPassCount = platform::Saturate32(passes);

    // The loader and the first step.
    if (!CreateLoader()) {
        RefusePlan("the job's file cannot be read");
        return;
    }
    // The current step is entry 0 and the index moves on to the next; AdvanceStep keeps the same
    // distance.
    m_nCurStep = m_pSteps[static_cast<std::size_t>(m_nStepIndex)];
    m_nStepIndex = (m_nStepIndex + 1) % m_nStepCount;

    // The feather masks of a feathered job.
    if (mode != 0)
        BuildFeatherMasks(std::max(0, j - k), JobWidthBytes(), mode, t.PrintXResolution,
                          Feather().FeatherWaveLength, 0, GetWhiteOverlapMode(Param()) != 0 ? 1 : 0, 0);
}

// Picks the source: a layered job reads its layer tasks, white styles 4, 5 and 7 read two files
// together, and other jobs read one. A loader that did not open is dropped and reported as false.
// On success this object owns it, and the base gets a plain pointer.
bool CLumentaPrint::CreateLoader() {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const TaskRecord& t = *JobTask();
    const std::int32_t lines = m_pSteps.front();
    const std::int32_t ignore = m.IgnoreBlank;
    std::unique_ptr<CLoadFromDefault> loader;
    std::vector<TaskRecord> layers;
    if (m_bLayered && JobTaskView() && JobTaskView()->CopyLayerTasks(layers))
        loader = CLoadFromDefault::CreateForLayers(std::move(layers), lines, ignore, m_nFedLines, t, Param());
    else if (h.IfPrintWhite == 1 &&
             (h.WhiteHeadPrintStyle == 4 || h.WhiteHeadPrintStyle == 5 || h.WhiteHeadPrintStyle == 7))
        loader = CLoadFromDefault::CreateForFileSet({t.FilePath, t.SecondFilePath}, lines, ignore,
                                                    m_nFedLines, t, Param());
    else
        loader = std::make_unique<CLoadFromDefault>(t.FilePath, lines, ignore, m_nFedLines, t, Param());
    if (!loader || !loader->IsOpen())
        return false;
    m_loader = std::move(loader);
    SetJobLoader(m_loader.get());
    return true;
}

std::int32_t CLumentaPrint::JobWidthBytes() const {
    const auto& m = Param().MachineSettings;
    const TaskRecord& t = *JobTask();
    const std::int64_t loaderBytes = JobLoader() ? JobLoader()->LineBytes : t.BytesPerLine;
    // Cut bounds are inclusive here too. The loader's line width is preferred to the task's, so
    // this should be asked after CreateLoader.
    const std::int64_t b = t.CutEnabled ? std::int64_t{t.CutLastByte} - t.CutFirstByte + 1 : loaderBytes;
    return passloop::JobWidthBytes(*this, b, loaderBytes, m.OriginPrintStyle == 1 && m.Origin == 1);
}

void CLumentaPrint::PlanPassesTwoFiles() {
    // The earlier planning merges the passes of a pair whatever the direction; the job skeleton does
    // not call it.
    PlanPasses();
    const auto& m = Param().MachineSettings;
    // Same condition as in PlanPasses, where the pairs have then been joined already.
    const bool merged = m.ImproveMaskRev == 1 && JobTask() && JobTask()->DirectionIndex == 0;
    if (Refused() || Passes() <= 1 || merged)
        return;
    for (std::int64_t i = 1; i < std::int64_t{YMultiple()} * Passes() && i < m_nStepCount; i += 2) {
        m_pSteps[static_cast<std::size_t>(i - 1)] += m_pSteps[static_cast<std::size_t>(i)];
        m_pSteps[static_cast<std::size_t>(i)] = 0;
    }
}

// Needs the loader from PlanPasses. The blank lines must be queued before the first read, and that
// read uses m_nCurStep, so the loops can carry on with the following step.
void CLumentaPrint::PrepareLeadIn() {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    if (!JobLoader())
        return;
    const std::int32_t c = YMultiple(), d = Passes(), j = LinesPerPass(), k = FeatherlessLines();
    // The lead passes.
    std::int32_t lead = 0;
    // The guard keeps k / d at 1 or more. With r at 10, style 4 gives 20 lead passes and style 5
    // gives 40. Styles 0 and 1 need a lead if the white head is offset or the rows are in WCV
    // mode, and four groups halve it.
    if (h.IfPrintWhite == 1 && k >= d && d > 0) {
        const double r = static_cast<double>(c) * j / (k / d);
        switch (h.WhiteHeadPrintStyle) {
        case 0:
        case 1:
            lead = h.WhiteHeadVerPos != 0 ? Ceil32(r) : (h.PrintHeadRowWCVMode == 1 ? Ceil32(2 * r) : 0);
            if (h.GroupNo == 4)
                lead /= 2;
            break;
        case 2:
        case 3:
            lead = Ceil32(r);
            break;
        case 4:
        case 6:
            lead = Ceil32(2 * r);
            break;
        case 5:
            lead = Ceil32(4 * r);
            break;
        case 7:
            lead = Ceil32(3 * r);
            break;
        default:
            break;
        }
    }
    // Two more with lamp control, and the extra passes.
    if (m.UVLampCtrl == 1)
        lead += 2;
    if (ExtraPasses() > 0)
        lead += ExtraPasses();
    // The margin window of blank lines queued before the image.
    const CDataTransfer* first = Transfer(0);
    const std::int32_t mode = Feather().FeatherMode;
    std::int32_t window = 0;
    // With c 2 and d 4 the window is 8 when blanks are not ignored. For CWC it is 14 without
    // feathering, 26 with it and 38 with boost. Otherwise it is 8, or 16 when feathered, plus the
    // lead, which the other cases leave out.
    if (!first || first->IgnoreBlank == 0) {
        window = c * d;
    } else if (h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite != 1) {
        if (mode == 0) {
            window = Ceil32(1.5 * c * d) + 2;
        } else {
            window = Ceil32(1.5 * 2 * c * d);
            if (m.FeatherBoostMode != 0)
                window = Ceil32(1.5 * window);
            window += 2;
        }
    } else {
        window = (mode == 0 ? c * d : 2 * c * d) + lead;
    }
    JobLoader()->QueueBlankLines(window, 1);
    // The first pass's lines, skipped up to the resume point of a resumed job.
    std::int32_t firstPass = 0, resume = 0;
    GetResumeRange(firstPass, resume);
    if (JobTask()->ResumeRequested && firstPass >= 0)
        m_nLastReadLines = JobLoader()->SkipPassLines(m_nCurStep, IsRearSide());
    else
        m_nLastReadLines = JobLoader()->ReadPassLines(m_nCurStep, IsRearSide());
    // The line width, the first buffer and the task shown printing.
    ApplyLineWidth(0);
    FillFirstBuffer();
    SetTaskState(res::kTaskPrinting);
}

// Brings loader, feather zone and packers to the width the loader now wants. A wider line is
// applied at the next forward stroke, while a narrower one must first be wanted for more than n
// plus the extra passes. With a sum of 3, four calls only count and the fifth can apply it.
void CLumentaPrint::ApplyLineWidth(std::int32_t n) {
    if (!JobLoader())
        return;
    n += ExtraPasses();
    const std::int32_t wanted = JobLoader()->WantedRowBytes;
    const std::int32_t applied = JobLoader()->AppliedRowBytes;
    if (wanted == applied)
        return;
    if (m_nShrinkCount <= n && wanted < applied) {
        ++m_nShrinkCount;
        return;
    }
    CDataTransfer* first = Transfer(0);
    // On a backward stroke the change is put off; the count is kept, so a later call on a forward
    // stroke can apply it.
    if (!first || first->Forward != 1)
        return;
    m_nShrinkCount = 0;
    // These widths have to change together, or rows would be read and packed at different lengths.
    JobLoader()->AppliedRowBytes = wanted;
    if (Feather().FeatherMode != 0)
        SetFeatherZoneRowBytes(wanted);
    const int colours = Packers() ? Packers()->PackerCount() : 0;
    for (int colour = 0; colour < colours && colour < Param().MachineSettings.HeadArrangement.ColorNo;
         ++colour)
        if (CDataTransfer* packer = Transfer(colour))
            packer->SetImageRowBytes(wanted);
}

void CLumentaPrint::SetTaskState(int id) {
    passloop::SetTaskState(*this, id);
}

} // namespace engine
