/*
 * Sets up a test pattern's job and draws its passes into the packers' rows. The constructor
 * derives head levels and channel groups from the context's settings and leaves the pass count at
 * 0 for the pattern to set. DrawPass is the shared core: it clears and draws the channels, then
 * fits the strip rows to the ink. In a dry run PrepareWithoutDevice must come first, because it
 * makes the packers that drawing and Snapshot read. Directions flip after each pass, so passes
 * must be drawn in order.
 */
#include "testprint/testprintbase.h"

#include "engine/passloop.h"
#include "engine/transferpackers.h"
#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/programfolder.h"
#include "tasks/taskrecord.h"
#include "testprint/passsnapshot.h"

#include <algorithm>

namespace testprint {

namespace {

// Entry i of a per-head list; -1 past its end (a short list names no level and no merge bit).
std::array<std::int32_t, 10> ColorOrderOf(const HeadArrangementRecord& h) {
    // The position is the colour, the value its channel. With four colours and two whites, W1 and
    // W2 are channels 4 and 5, and Lc and Lm repeat those numbers. With five channels, or four
    // colours and four whites, Lc and Lm get numbers past the last channel.
    const int colours = h.ColorNo - h.WhiteColorNo;
    if (h.ColorNo == 5)
        return {0, 1, 2, 3, 5, 6, 4, 7, 8, 9};
    if (h.ColorNo == 6 && colours == 4)
        return {0, 1, 2, 3, 4, 5, 4, 5, 6, 7};
    if (h.ColorNo == 8 && colours == 4)
        return {0, 1, 2, 3, 8, 9, 4, 5, 6, 7};
    return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

engine::EngineParts WithOwnPackers(const PatternContext& context, engine::PackerProvider* owned) {
    return engine::passloop::WithPackers(context.parts, owned);
}

} // namespace

CTestPrintBase::CTestPrintBase(const PatternContext& context)
    : CTestPrintBase(context, std::make_unique<engine::TransferPackers>()) {}

// The base is constructed before the members, so it is given the raw packer pointer from the
// parameter; ownership moves into m_ownedPackers afterwards, which leaves the address unchanged.
CTestPrintBase::CTestPrintBase(const PatternContext& context, std::unique_ptr<engine::PackerProvider> owned)
    : CPrint(context.frame, nullptr, context.task, 0, context.xStart, 1, *context.param,
             WithOwnPackers(context, owned.get())),
      m_pTestTask(context.task), m_pTestFrame(context.frame), m_nXStart(std::max(context.xStart, 0)),
      m_dXScale(context.scale), m_observer(context.observer), m_bPacing(context.pacing),
      m_nWaitLimitMs(context.waitLimitMs), m_ownedPackers(std::move(owned)) {
    // A test print prints the factory's task itself, not the engine's copy of it: the pattern sets the
    // task's width and passes after the engine was made, and the task belongs to the test-print thread
    // alone (no task list holds it).
    if (context.task)
        TestJob().PrintTaskItself(context.task);
    SetMonitorWaits(context.monitorWaits);
    const PrintParam& param = *context.param;
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    m_nGroupCount = h.GroupNo;
    m_nTestBits = std::max(1, context.task ? context.task->GreyBits : 1);
    m_strTestHeadType = m.CurrentPrinter.HeadManufacturer;

    m_Clock = context.clock;

    m_dMmPerPulseY = GetAdjustedMmPerPulseY(param);
    m_nPassCount = 0;
    m_nMaxHeadLevel = GetMaxHeadLevel(param);
    m_nHeadCount = GetHeadCount(param);
    m_nColorChannels = h.ColorNo - h.WhiteColorNo;
    m_nWhiteHeadPos = h.WhiteHeadVerPos;
    OpenGlyphFonts(context.fontFolder.empty() ? platform::ProgramFolder() : context.fontFolder);

    m_nSubFeedCount = 1;
    m_nSecondFeed = 0;
    VernierStep = m.Calibration.HoriTestType == 0 ? 10 : 1;
    m_ColorOrder = ColorOrderOf(h);
    for (int i = 0; i < h.ColorNo; ++i)
        (GetHeadVerOffset(param, i, 0) == 0 ? m_LevelChannels : m_OffsetChannels).push_back(i);
    // A head's second merge bit is entry 2j + 1, so head 3 looks at entry 7. A head missing from
    // either list reads -1 and joins no level; levels from kHeadLevels up are left out because the
    // array has no slot for them.
    for (int level = 0; level <= m_nMaxHeadLevel && level < kHeadLevels; ++level)
        for (int j = 0; j < m_nHeadCount; ++j)
            if (EntryOrNone(h.HeadLevelList, j) == level &&
                EntryOrNone(h.MergeBit, 2 * std::int64_t{j} + 1) >= 0)
                m_HeadLevelLists[static_cast<std::size_t>(level)].push_back(j);
}

CTestPrintBase::~CTestPrintBase() {
    // The packers go before their owner.
    TestJob().ReleasePackers();
}

void CTestPrintBase::DrawChannel(int, int) {}

std::int32_t CTestPrintBase::GetPassFeed(int) {
    return 0;
}

CDataTransfer* CTestPrintBase::Transfer(int c) const {
    engine::PackerProvider* packers = Packers();
    return packers ? packers->Packer(c) : nullptr;
}

int CTestPrintBase::ChannelCount() const {
    engine::PackerProvider* packers = Packers();
    return packers ? packers->PackerCount() : 0;
}

void CTestPrintBase::DrawPass(int pass) {
    // Each channel is cleared just before its own draw, so what DrawChannel puts into another
    // channel's rows lasts only if that channel has a lower number; a higher one is cleared
    // afterwards.
    for (int c = 0; c < ChannelCount(); ++c) {
        Transfer(c)->ClearRows();
        DrawChannel(pass, c);
    }
    SetStripRowsFromInk();
}

void CTestPrintBase::SetStripRowsFromInk() {
    const int channels = ChannelCount();
    if (channels < 1)
        return;
    std::int32_t first = 0, last = 0;
    Transfer(0)->FindInkedRowRange(first, last);
    for (int c = 1; c < channels; ++c) {
        std::int32_t f = 0, l = 0;
        Transfer(c)->FindInkedRowRange(f, l);
        first = std::min(first, f);
        last = std::max(last, l);
    }
    // Ink on rows 200 to 240 widens to 190 to 250; that spans 60, under 100, so it widens again to
    // 140 to 300.
    first -= 10;
    last += 10;
    if (last - first < 100) {
        first -= 50;
        last += 50;
    }
    for (int c = 0; c < channels; ++c)
        Transfer(c)->SetStripRowRange(first, last);
}

bool CTestPrintBase::PrepareWithoutDevice() {
    // Planning comes first because the pattern may refuse the job there, and a refused job gets no
    // packers.
    PlanPasses();
    if (Refused())
        return false;
    const int channels = Param().MachineSettings.HeadArrangement.ColorNo;
    engine::PackerProvider* packers = Packers();
    return packers && packers->CreatePackers(*this, JobPackerKind(), channels, 0.0);
}

TestPassSnapshot CTestPrintBase::DrawPassWithoutDevice(int pass) {
    DrawPass(pass);
    for (int c = 0; c < ChannelCount(); ++c)
        Transfer(c)->PrepareTestPass();
    const std::int32_t feed = GetPassFeed(pass);
    // The snapshot must precede the flip: it records the direction this pass was drawn in, while
    // the flip prepares the next one.
    TestPassSnapshot snapshot = Snapshot(pass, feed, FeedToSteps(feed));
    FlipDirections();
    return snapshot;
}

bool CTestPrintBase::DrawWithoutDevice(const PassObserver& observer) {
    if (!PrepareWithoutDevice())
        return false;
    for (int p = 0; p < m_nPassCount; ++p) {
        const TestPassSnapshot snapshot = DrawPassWithoutDevice(p);
        if (observer)
            observer(snapshot);
    }
    return true;
}

TestPassSnapshot CTestPrintBase::Snapshot(int pass, std::int32_t feedRows, std::int32_t feedSteps) {
    TestPassSnapshot s;
    s.pass = pass;
    s.feedRows = feedRows;
    s.feedSteps = feedSteps;
    s.channels = ChannelCount();
    s.groups = std::max(m_nGroupCount, 0);
    s.nozzles = std::max(Param().MachineSettings.HeadArrangement.HeadHoleNo, 0);
    s.bitsPerPixel = m_nTestBits;
    if (const CDataTransfer* first = Transfer(0)) {
        s.width = first->GetPassWidth();
        s.forward = first->Forward;
        s.columns = first->ImageBytes * 8;
    }
    // Entries run by channel, then group, then nozzle: with 2 groups of 100 nozzles, channel 1,
    // group 0, nozzle 5 is entry 205. The loop header advances i, so a skipped nozzle keeps its
    // slot with row -1 and no bits.
    const std::size_t count = static_cast<std::size_t>(s.channels) * s.groups * s.nozzles;
    s.rows.assign(count, -1);
    s.bits.assign(count, {});
    std::size_t i = 0;
    for (int c = 0; c < s.channels; ++c) {
        const CDataTransfer& t = *Transfer(c);
        for (int g = 0; g < s.groups; ++g) {
            const std::vector<std::int32_t>* map = g < static_cast<int>(t.Heads.size())
                                                       ? &t.Heads[static_cast<std::size_t>(g)].NozzleRow
                                                       : nullptr;
            for (int n = 0; n < s.nozzles; ++n, ++i) {
                if (!map || n >= static_cast<int>(map->size()))
                    continue;
                const std::int32_t row = (*map)[static_cast<std::size_t>(n)];
                if (row < 0 || row >= static_cast<std::int32_t>(t.Rows.size()))
                    continue;
                s.rows[i] = row;
                const auto& bytes = t.Rows[static_cast<std::size_t>(row)];
                const auto begin = std::min<std::size_t>(
                    static_cast<std::size_t>(std::max(t.ImageStartByte, 0)), bytes.size());
                const auto end = std::min<std::size_t>(
                    begin + static_cast<std::size_t>(std::max(t.ImageBytes, 0)), bytes.size());
                // A row without a dot keeps an empty vector, so empty bits alone do not mean an
                // unmapped nozzle; the entry in `rows` tells the two apart.
                if (std::any_of(bytes.begin() + static_cast<long>(begin),
                                bytes.begin() + static_cast<long>(end),
                                [](std::uint8_t b) { return b != 0; }))
                    s.bits[i].assign(bytes.begin() + static_cast<long>(begin),
                                     bytes.begin() + static_cast<long>(end));
            }
        }
    }
    return s;
}

void CTestPrintBase::FlipDirections() {
    for (int c = 0; c < ChannelCount(); ++c) {
        CDataTransfer* t = Transfer(c);
        // Channels that are not bidirectional keep their Forward value here.
        if (t->Bidirectional != 0)
            t->Forward = t->Forward ? 0 : 1;
    }
}

} // namespace testprint
