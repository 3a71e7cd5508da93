// The origin page's rules: loading, storing, pins and corrections on plain settings; measuring and the
// get-position commands on the simulated machine.

#include "settings/originpage.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

namespace st = settings;
namespace ms = machine::state;
using testsupport::MessageBoxRecorder;

// 10 um carriage pulses; the sensor 90 mm and the media sensor 100 mm from the lamps: a media at p pulses
// starts at p / 100 - 10 mm.
const std::map<std::string, std::string> kMachine = {
    {"MmPerPulseX", "0.01"},  {"SensorToUvDist", "90"},  {"MediaSensorToUvDist", "100"},
    {"MaxOrigin", "120"},     {"MaxPrintWidth", "2500"}, {"MaxVerticalLength", "1300"},
    {"MmPerPulseY", "0.005"}, {"PrintVer", "5"},         {"XRedDotPos", "35"},
    {"YRedDotPos", "40"},     {"XLocatPins", "10"},      {"YLocatPins", "20"},
    {"OriginPos", "300"},     {"OriginPosY", "50"}};

// The tests below share this machine description: each one loads it with its own overrides, lets
// LoadFromParams turn the record into page values, changes those values and hands both to the rule
// under test. Stored origins are absolute, while the page shows them relative to the pins when
// pins are on, so most expected numbers differ by 10 in X and 20 in Y.
class OriginRulesTest : public testsupport::ParamTest {
protected:
    PrintParam& Load(const Keys& keys = {}, const Keys& listKeys = {}) {
        Keys all = kMachine;
        // Assignment replaces an entry that kMachine already holds, so a test's key wins over the
        // shared one. An insert would keep the old value and silently drop the override.
        for (const auto& [k, v] : keys)
            all[k] = v;
        return LoadWith(all, listKeys);
    }
};

TEST_F(OriginRulesTest, LoadingShowsPinRelativeOriginsPlacementAndLinks) {
    struct Case {
        const char* pins;
        const char* ifTypeset;
        const char* typesetStyle;
        float x, y;
        int placement;
        const char* xMinimum;
    } cases[] = {
        {"0", "0", "-1", 300, 50, st::kPlaceAtEdge, "120)"},
        {"1", "1", "-1", 290, 30, st::kPlaceCustom, "0)"},
        {"0", "1", "1", 300, 50, st::kPlaceCentred, "120)"},
        {"0", "1", "7", 300, 50, st::kPlaceAtEdge, "120)"},
    };
    for (const Case& c : cases) {
        // With pins on, the stored 300 and 50 are shown as 300 - 10 = 290 and 50 - 20 = 30. An
        // unlisted typeset style such as 7 falls back to placement at the edge.
        PrintParam& p =
            Load({{"IfUseLocatPins", c.pins}, {"IfTypeset", c.ifTypeset}, {"TypesetStyle", c.typesetStyle}},
                 {{"PaperPosList", "140&0&900"}, {"PaperWidthList", "600&300&0"}});
        const auto v = st::LoadFromParams(p);
        SCOPED_TRACE(c.pins + std::string(" ") + c.typesetStyle);
        EXPECT_FLOAT_EQ(v.x, c.x);
        EXPECT_FLOAT_EQ(v.y, c.y);
        EXPECT_EQ(v.placement, c.placement);
        EXPECT_EQ(st::ControlStates(p, v).xMinimum, c.xMinimum);
        // A link needs both a position and a width. Slot 1 has 140 and 600, slot 2 has a width but
        // position 0, and slot 3 has position 900 but width 0, so just the first is enabled. The
        // position of slot 3 is loaded all the same.
        EXPECT_EQ(v.linkEnabled, (std::array<bool, 6>{true, false, false, false, false, false}));
        EXPECT_EQ(v.position[2], 900);
    }
    // an origin below the smallest one is raised in the settings themselves
    PrintParam& p = Load({{"OriginPos", "100"}});
    // Loading can write to the record: 100 lies below the MaxOrigin of 120, so both the page value
    // and OriginPos become 120.
    EXPECT_FLOAT_EQ(st::LoadFromParams(p).x, 120);
    EXPECT_EQ(p.MachineSettings.OriginPos, 120);
}

TEST_F(OriginRulesTest, TheModeTableAndTheMachineGenerationDecideTheControls) {
    PrintParam& p = Load({{"PrintVer", "4"}, {"MultiOriginIfSupport", "1"}});
    auto v = st::LoadFromParams(p);
    v.originType = st::kCarriageOrigin;
    auto s = st::ControlStates(p, v);
    // The mode is optional and is empty for an origin type outside the table, as type 5 shows at
    // the end of this test. It must be checked before it is dereferenced.
    ASSERT_TRUE(s.mode);
    EXPECT_TRUE(s.mode->carriage);
    EXPECT_FALSE(s.mode->media || s.mode->measure || s.mode->rightMargin);
    EXPECT_FALSE(s.yGroupShown || s.redDotShown);
    EXPECT_TRUE(s.multiOriginShown && s.typeEnabled);
    v.originType = st::kMediaOrigin;
    v.placement = st::kPlaceCustom;
    s = st::ControlStates(p, v);
    EXPECT_FALSE(s.mode->carriage || s.mode->measure);
    EXPECT_TRUE(s.mode->media && s.mode->rightMargin);
    // For the media origin, measuring depends on the media count as well as on the type: the same
    // values refuse it before the count is set to 2 and allow it afterwards.
    v.mediaCount = 2;
    EXPECT_TRUE(st::ControlStates(p, v).mode->measure);
    v.originType = 5;
    EXPECT_FALSE(st::ControlStates(p, v).mode);
}

TEST_F(OriginRulesTest, ABadValueStoresNothing) {
    struct Case {
        const char* what;
        float x, y;
        bool pins;
    } cases[] = {
        {"X below the smallest origin", 119, 50, false},
        {"X past the printable width", 2621, 50, false},
        {"Y past the longest Y", 300, 1301, false},
        {"Y below 0", 300, -1, false},
        {"X with the pin offset below the smallest origin", 109, 50, true},
    };
    // Each case is one step outside a limit: 119 is under 120, 2621 is one over 2500 + 120, and
    // 1301 is one over 1300. In the last case the pin offset is added before the check, so 109 +
    // 10 = 119 fails although pins are on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintParam& p = Load({}, {{"PaperPosList", "1&2&3&4&5&6"}});
        auto v = st::LoadFromParams(p);
        v.x = c.x;
        v.y = c.y;
        v.pins = c.pins;
        // These fields are valid and differ from what the record holds, so a store that wrote some
        // of them before it found the bad origin would show up in the checks below.
        v.originType = st::kMediaOrigin;
        v.position = {500, 0, 0, 0, 0, 0};
        v.placement = st::kPlaceCustom;
        EXPECT_EQ(st::StoreToParams(p, v), std::optional<int>(st::kOutOfRangeText));
        EXPECT_EQ(p.MachineSettings.OriginPrintStyle, 0);
        EXPECT_EQ(p.MachineSettings.PaperPosList, (IntList{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(p.MachineSettings.OriginPos, 300);
        EXPECT_EQ(p.MachineSettings.TypesetStyle, 0);
    }
}

TEST_F(OriginRulesTest, StoringWritesGapsPlacementOriginsAndThreeDecimals) {
    PrintParam& p = Load();
    auto v = st::LoadFromParams(p);
    v.position = {140, 700, 1000, 0, 0, 0};
    v.width = {600, 400, 100, 0, 0, 0}; // media 2 overlaps media 1; media 4 at 0 lies "before" media 3
    v.placement = st::kPlaceCustom;
    v.rightMargin = 15;
    v.x = 200.12349f;
    v.y = 60.5f;
    v.pins = true;
    v.originX = true;
    v.mediaCount = 3;
    // An empty result means success; a failed store returns the string id of the message instead.
    // The store also changes its argument: v.x comes back cut to three decimals.
    ASSERT_FALSE(st::StoreToParams(p, v));
    const auto& m = p.MachineSettings;
    // A gap is the start of a medium less the end of the one before it, and never below 0. Medium
    // 1 ends at 140 + 600 = 740, so medium 2 at 700 gives -40, which is stored as 0.
    EXPECT_EQ(m.MultiTaskGapHoriList, (IntList{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m.PaperPosList, (IntList{140, 700, 1000, 0, 0, 0}));
    EXPECT_EQ(m.NumOfPaper, 3);
    EXPECT_EQ(m.IfTypeset, 1);
    EXPECT_EQ(m.TypesetStyle, -1);
    EXPECT_EQ(m.CustomRigthMargin, 15);
    EXPECT_FLOAT_EQ(v.x, 200.123f);
    // The pin offset goes back on when storing: 200.123 + 10 = 210.123 and 60.5 + 20 = 80.5. The X
    // tolerance is wider because 200.123 has no exact float form, while 60.5 has one.
    EXPECT_NEAR(m.OriginPos, 210.123, 1e-4);
    EXPECT_NEAR(m.OriginPosY, 80.5, 1e-9);
    EXPECT_EQ(m.MediaPos, 140);
    EXPECT_EQ(m.OriginX, 1);
    EXPECT_EQ(m.Origin, 1);
    EXPECT_EQ(m.IfUseLocatPins, 1);

    v.position = {140, 800, 0, 0, 0, 0};
    v.width = {600, 100, 0, 0, 0, 0};
    v.placement = st::kPlaceCentred;
    ASSERT_FALSE(st::StoreToParams(p, v));
    // Medium 1 ends at 740 and medium 2 starts at 800, so the gap of 60 is stored in the slot of
    // the second medium. The reference m still points at the same record and sees this second
    // store.
    EXPECT_EQ(m.MultiTaskGapHoriList, (IntList{0, 60, 0, 0, 0, 0}));
    EXPECT_EQ(m.TypesetStyle, 1);
}

TEST_F(OriginRulesTest, OtherGenerationsStoreNoYOrigin) {
    PrintParam& p = Load({{"PrintVer", "4"}, {"OriginY", "1"}});
    auto v = st::LoadFromParams(p);
    v.y = 999; // not looked at without a Y origin
    v.originY = true;
    ASSERT_FALSE(st::StoreToParams(p, v));
    // Generation 4 drops the Y origin: OriginY goes from the loaded 1 to 0 and OriginPosY keeps
    // its 50. With no X origin either, the combined Origin flag is 0, until the media origin type
    // sets it to 1 on its own.
    EXPECT_EQ(p.MachineSettings.OriginY, 0);
    EXPECT_EQ(p.MachineSettings.OriginPosY, 50);
    EXPECT_EQ(p.MachineSettings.Origin, 0);
    v.originType = st::kMediaOrigin;
    ASSERT_FALSE(st::StoreToParams(p, v));
    EXPECT_EQ(p.MachineSettings.Origin, 1);
}

TEST_F(OriginRulesTest, TogglingThePinsReturnsToTheStartUnlessClamped) {
    PrintParam& p = Load();
    auto v = st::LoadFromParams(p);
    st::ToggleLocatingPins(p, v, true);
    EXPECT_FLOAT_EQ(v.x, 290);
    EXPECT_FLOAT_EQ(v.y, 30);
    st::ToggleLocatingPins(p, v, false);
    EXPECT_FLOAT_EQ(v.x, 300);
    EXPECT_FLOAT_EQ(v.y, 50);
    // The clamp loses information: 5 - 20 = -15 becomes 0, and adding the offset again gives 20,
    // not the 5 it started from.
    v.y = 5; // below the pin offset: clamped at 0, and 20 on the way back
    st::ToggleLocatingPins(p, v, true);
    EXPECT_FLOAT_EQ(v.y, 0);
    st::ToggleLocatingPins(p, v, false);
    EXPECT_FLOAT_EQ(v.y, 20);
}

TEST_F(OriginRulesTest, CorrectionsMoveTheSlotClampAndClip) {
    MessageBoxRecorder boxes;
    PrintParam& p = Load({{"AdjustLeft2", "5"}, {"AdjustRight2", "3"}});
    auto v = st::LoadFromParams(p);
    v.position[1] = 200;
    v.width[1] = 300;
    // the dialog moved slot 2 from 5/3 to 10/13: the start 10 further, the width 5 shorter
    p.MachineSettings.AdjustLeft2 = 10;
    p.MachineSettings.AdjustRight2 = 13;
    // The last two arguments are the old left and right corrections; the new ones are read from
    // the record, so they must be written there first. The start moves by the change of the right
    // value, 200 + (13 - 3) = 210. The width grows by the left change and shrinks by the right
    // one, 300 + 5 - 10 = 295.
    EXPECT_FALSE(st::ApplyCorrection(p, v, 2, 5, 3));
    EXPECT_EQ(v.position[1], 210);
    EXPECT_EQ(v.width[1], 295);
    // far below 0: clamped at 0, then clipped at the smallest origin keeping nothing of the width
    p.MachineSettings.AdjustRight2 = -1000;
    // A true result tells the caller that the medium was clipped. The old pair is now 10 and 13,
    // the values the previous call applied; passing 5 and 3 again would count that change twice.
    EXPECT_TRUE(st::ApplyCorrection(p, v, 2, 10, 13));
    EXPECT_EQ(v.position[1], 120);

    // Both ends of the range, 50 and -50, are accepted. One value outside it resets the whole pair
    // to 0, in the record and in the caller's variables, which is why they are passed as named
    // variables.
    int left = 50, right = -50;
    EXPECT_TRUE(st::StoreCorrection(p, 3, left, right));
    EXPECT_EQ(p.MachineSettings.AdjustLeft3, 50);
    EXPECT_EQ(p.MachineSettings.AdjustRight3, -50);
    left = 51;
    EXPECT_FALSE(st::StoreCorrection(p, 3, left, right));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(p.MachineSettings.AdjustLeft3, 0);
    EXPECT_EQ(p.MachineSettings.AdjustRight3, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kCorrectionRangeText));
    // saved either way
    EXPECT_EQ(ParamTest::Load().MachineSettings.AdjustRight3, 0);
}

// ---- on the simulated machine ----

// The motion board with media on its table, the device, a reply pump for the feedback thread, and the
// gate in the ready state.
class OriginMachineTest : public OriginRulesTest {
protected:
    // Teardown runs against the order of creation: the pump holds a reference to the device and
    // the device one to the card list, so each user goes before what it uses. The simulated
    // machine outlives them all, and the base fixture is torn down last.
    void TearDown() override {
        pump.reset();
        device.reset();
        cards.reset();
        machine.reset();
        OriginRulesTest::TearDown();
    }
    // The simulated machine must exist before the device is opened on it, and the pump needs the
    // opened device. Each medium is given as start and length in pulses. The gate ends in the
    // ready state, without which measuring and reading a position are refused.
    PrintParam& Start(std::vector<sim::Medium> media, const Keys& keys = {}) {
        PrintParam& p = Load(keys);
        auto config = testsupport::FastMachine();
        config.boards.media = std::move(media);
        machine = std::make_unique<testsupport::SimulatedMachine>(std::move(config));
        cards = std::make_unique<device::CPcieDeviceList>();
        device = std::make_unique<device::CVqPCIE>(*cards);
        EXPECT_NE(device->OpenDevice(), 0);
        pump = std::make_unique<testsupport::ReplyPump>(*device);
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(ms::kReady);
        // The hook looks the pointer up at each call instead of keeping a copy, so after teardown
        // it yields null and not a dangling pointer.
        hooks.device = [this] { return device.get(); };
        hooks.gate = &frame.gate;
        hooks.sliceMs = 20; // the simulated boards answer at once
        return p;
    }
    // The motion board's commands of the given ids, as "id data..." lines.
    std::vector<std::string> Commands(std::initializer_list<std::uint16_t> ids) {
        std::vector<std::string> lines;
        for (const auto& e : machine->Boards().Trace()) {
            if (e.kind != sim::BoardTraceKind::Command ||
                std::find(ids.begin(), ids.end(), e.identifier) == ids.end())
                continue;
            char head[16];
            // The id is written as at least three upper-case hex digits and the data bytes in
            // decimal, so id 0x792 with one byte 2 becomes "792 2". Expected strings must mix the
            // bases in the same way.
            std::snprintf(head, sizeof head, "%03X", static_cast<unsigned>(e.identifier));
            std::string line = head;
            for (auto byte : e.data)
                line += " " + std::to_string(byte);
            lines.push_back(line);
        }
        return lines;
    }

    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> cards;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
    st::OriginBoardHooks hooks;
};

TEST_F(OriginMachineTest, MeasuringTakesTheMediaClipsAtTheSmallestOriginAndAddsTheCorrections) {
    MessageBoxRecorder boxes;
    // media 1 starts 5 mm before the smallest origin (125 mm from the sensor): its far edge stays
    PrintParam& p = Start({{12500, 60000}, {80000, 80049}},
                          {{"AdjustLeft2", "4"}, {"AdjustRight2", "-30"}, {"AdjustRight", "2"}});
    auto v = st::LoadFromParams(p);
    v.mediaCount = 2;
    // Medium 1 starts at 12500 / 100 - 10 = 115 mm and is 600 mm long, so its far edge is at 715.
    // Moving the start to 120 leaves 595. Medium 2 starts at 80000 / 100 - 10 = 790.
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Measured);
    EXPECT_EQ(st::MeasuredMediaCount, 2);
    EXPECT_EQ(v.savedPosition[0], 120);
    EXPECT_EQ(v.savedWidth[0], 595);
    EXPECT_EQ(v.savedPosition[1], 790);
    EXPECT_EQ(v.savedWidth[1], 800); // 800.49 mm, whole millimetres
    // shown with the corrections: media 1 2 further and 2 shorter, media 2 30 back and 34 longer
    EXPECT_EQ(v.position[0], 122);
    EXPECT_EQ(v.width[0], 593);
    EXPECT_EQ(v.position[1], 760);
    EXPECT_EQ(v.width[1], 834);
    EXPECT_EQ(v.linkEnabled, (std::array<bool, 6>{true, true, false, false, false, false}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kMediaClippedText));
    // The start command carries the number of media, then each medium is asked for by its
    // zero-based index.
    EXPECT_EQ(Commands({0x792, 0x794}), (std::vector<std::string>{"792 2", "794 0", "794 1"}));
    EXPECT_EQ(frame.gate.MachineState(), ms::kMeasuring); // the feedback thread's replies end it
}

TEST_F(OriginMachineTest, ACorrectionBelowZeroClampsAtZero) {
    PrintParam& p =
        Start({{30000, 1000}}, {{"AdjustRight", "-50"}, {"AdjustLeft", "-50"}, {"MaxOrigin", "0"}});
    auto v = st::LoadFromParams(p);
    v.mediaCount = 1;
    ASSERT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Measured);
    // The medium is measured at 290 with width 10. Equal corrections of -50 shift the start to 240
    // and cancel out in the width. MaxOrigin is 0 here, so no clipping at the smallest origin gets
    // in the way.
    EXPECT_EQ(v.position[0], 240);
    EXPECT_EQ(v.width[0], 10);
    p.MachineSettings.AdjustRight = -500;
    // A finished measurement leaves the gate in the measuring state, so it has to be made ready
    // before the next one.
    frame.gate.SetMachineState(ms::kReady);
    ASSERT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Measured);
    EXPECT_EQ(v.position[0], 0);
    // The start would be 290 - 500 = -210 and is clamped to 0, but the width keeps the full
    // correction: 10 - 50 + 500 = 460.
    EXPECT_EQ(v.width[0], 460);
}

TEST_F(OriginMachineTest, CountZeroSendsOnlyTheStart) {
    PrintParam& p = Start({{20000, 1000}});
    auto v = st::LoadFromParams(p);
    v.position = {300, 300, 0, 0, 0, 0};
    v.width = {100, 100, 0, 0, 0, 0};
    v.mediaCount = 0;
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Measured);
    EXPECT_EQ(Commands({0x792, 0x794}), (std::vector<std::string>{"792 0"}));
    // The two media set above are wiped, positions and links alike, although nothing was measured.
    EXPECT_EQ(v.position, (std::array<int, 6>{}));
    EXPECT_EQ(v.linkEnabled, (std::array<bool, 6>{}));
}

TEST_F(OriginMachineTest, NoMediaShowsText9) {
    MessageBoxRecorder boxes;
    PrintParam& q = Start({});
    auto v = st::LoadFromParams(q);
    v.mediaCount = 2;
    EXPECT_EQ(st::MeasureMedia(q, v, hooks), st::MeasureEnd::NoMedia);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kNoMediaText));
    EXPECT_EQ(Commands({0x794}), std::vector<std::string>{});
}

TEST_F(OriginMachineTest, AMachineLostEndsTheWaitSilentlyAndASilentBoardAfterItsBound) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start({{20000, 1000}});
    machine->Boards().AddFault(0, 0x20, {sim::BoardFaultKind::Silent});
    auto v = st::LoadFromParams(p);
    v.mediaCount = 1;
    int slices = 0;
    // The wait calls this hook once per slice. The state change in the second call is noticed
    // before a third one, so the slice count stays at 2.
    hooks.between = [&] {
        if (++slices == 2)
            frame.gate.SetMachineState(ms::kDisconnected);
    };
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Abandoned);
    EXPECT_EQ(slices, 2);
    EXPECT_TRUE(boxes.Shown().empty());

    // still silent, the machine there: text 12 after the bound, and the machine ready again
    frame.gate.SetMachineState(ms::kReady);
    hooks.between = {};
    hooks.measureStartLimitMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(frame.gate.MachineState(), ms::kReady);
    // One box in total means that the abandoned run above showed none; the recorder spans both
    // runs.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kSkewNoReplyText));
}

TEST_F(OriginMachineTest, GetXReadsTheCarriageLessRedDotAndPins) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start({});
    // the carriage at 500 mm: 41000 pulses plus the 90 mm of the sensor
    device->SendCommand(3012, 41000, -1, -1, -1, -1);
    // The move has to finish before the position is read, otherwise the carriage may still be on
    // its way.
    ASSERT_TRUE(machine->Boards().WaitIdle(2000));
    auto v = st::LoadFromParams(p);
    v.redDot = v.pins = false;
    EXPECT_EQ(st::GetXPosition(p, v, hooks), st::PositionEnd::Taken);
    EXPECT_FLOAT_EQ(v.x, 500);
    v.redDot = v.pins = true;
    EXPECT_EQ(st::GetXPosition(p, v, hooks), st::PositionEnd::Taken);
    // 500 less the red dot offset of 35 and the pin offset of 10.
    EXPECT_FLOAT_EQ(v.x, 455);
    // another generation takes the offsets off nothing
    p.MachineSettings.PrintVer = 4;
    EXPECT_EQ(st::GetXPosition(p, v, hooks), st::PositionEnd::Taken);
    EXPECT_FLOAT_EQ(v.x, 500);
    // beyond the printable width: text 209, X unchanged
    p.MachineSettings.MaxPrintWidth = 100;
    v.x = 300;
    EXPECT_EQ(st::GetXPosition(p, v, hooks), st::PositionEnd::OutOfRange);
    EXPECT_FLOAT_EQ(v.x, 300);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kOutOfRangeText));
}

TEST_F(OriginMachineTest, GetYUsesTheAdjustedFeedPulseAndTheWhiteRedDot) {
    MessageBoxRecorder boxes;
    PrintParam& p = Start({}, {{"YRedDotPosForW", "-10"}});
    device->SendCommand(3073, 20000, -1, -1, -1, -1); // 100 mm at 5 um
    ASSERT_TRUE(machine->Boards().WaitIdle(2000));
    auto v = st::LoadFromParams(p);
    v.x = 333;
    v.redDot = true;
    v.pins = true;
    EXPECT_EQ(st::GetYPosition(p, v, hooks), st::PositionEnd::Taken);
    EXPECT_FLOAT_EQ(v.y, 40); // 100 - 40 - 20
    p.MachineSettings.WhiteForwardFlag = 1;
    EXPECT_EQ(st::GetYPosition(p, v, hooks), st::PositionEnd::Taken);
    // With the white flag set, the white offset of -10 replaces the 40: 100 + 10 - 20 = 90. X
    // keeps its 333 because reading Y leaves it alone.
    EXPECT_FLOAT_EQ(v.y, 90);
    EXPECT_FLOAT_EQ(v.x, 333);
    p.MachineSettings.YLocatPins = 200;
    // 100 + 10 - 200 = -90 lies below 0, so the reading is rejected and Y keeps the last good
    // value.
    EXPECT_EQ(st::GetYPosition(p, v, hooks), st::PositionEnd::OutOfRange);
    EXPECT_FLOAT_EQ(v.y, 90);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    p.MachineSettings.PrintVer = 4;
    EXPECT_EQ(st::GetYPosition(p, v, hooks), st::PositionEnd::Refused);
}

TEST_F(OriginMachineTest, ASilentBoardLeavesGetXAfterItsBoundWithNothingChanged) {
    EXPECT_EQ(st::OriginBoardHooks{}.positionLimitMs, 2000) << "the machine's bound";
    PrintParam& p = Start({});
    machine->Boards().AddFault(0, 0x20, {sim::BoardFaultKind::Silent});
    auto v = st::LoadFromParams(p);
    int slices = 0;
    hooks.between = [&] { ++slices; };
    hooks.positionLimitMs = 600;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(st::GetXPosition(p, v, hooks), st::PositionEnd::NoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::milliseconds(2100));
    EXPECT_GE(slices, 2); // the window stayed alive meanwhile
    EXPECT_FLOAT_EQ(v.x, 300);
    EXPECT_EQ(frame.gate.MachineState(), ms::kReady);
}

TEST_F(OriginMachineTest, TheGateDecidesFirst) {
    PrintParam& p = Start({{20000, 1000}});
    frame.gate.SetMachineState(ms::kPrinting);
    auto v = st::LoadFromParams(p);
    v.mediaCount = 1;
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Refused);
    EXPECT_EQ(st::GetXPosition(p, v, hooks), st::PositionEnd::Refused);
    // Refusal comes before any traffic: neither the measuring start nor the position request
    // reaches the board.
    EXPECT_EQ(Commands({0x792, 0x300}), std::vector<std::string>{});
}

// ---- older boards, through the reply hooks ----

// Takes the older boards' data blocks as sent.
class LegacyDevice : public testsupport::RecordingDevice {
public:
    // The block is recorded as if it were a plain command, with its first two bytes as p1 and p2
    // and -1 for a missing one. Tests can then check blocks and commands in one list.
    int SendData(int code, std::span<std::uint8_t> data) override {
        SendCommand(code, data.empty() ? -1 : data[0], data.size() < 2 ? -1 : data[1], -1, -1, -1);
        return static_cast<int>(data.size());
    }
};

TEST_F(OriginRulesTest, TheSkewCheckRefusesTheFeedWithoutAFeedPulseLength) {
    MessageBoxRecorder boxes;
    PrintParam& p = Load({{"MmPerPulseY", "0"}, {"OutputInterface", "UV_USB"}, {"SlopeLength", "100"}});
    testsupport::RecordingDevice recording;
    testsupport::FrameLinkRecorder frame;
    frame.gate.FillAllowedOperations(1, 0);
    frame.gate.SetMachineState(ms::kReady);
    st::OriginBoardHooks hooks;
    hooks.device = [&] { return &recording; };
    hooks.gate = &frame.gate;
    hooks.between = [] { machine::CommandReplyEvent.Set(); }; // each answer comes a slice later
    hooks.sliceMs = 20;
    hooks.legacyValue = [] { return std::int64_t{20000}; };
    auto v = st::LoadFromParams(p);
    EXPECT_EQ(st::SkewCheck(p, v, hooks), st::SkewEnd::FeedRefused);
    // The first command goes out before the feed length is needed. The length in pulses is
    // SlopeLength divided by MmPerPulseY, which has no result for 0, so the run stops there with a
    // message.
    EXPECT_EQ(recording.Codes(), std::vector<int>{3019});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(res::kFeedPulseLengthInvalid));

    p.MachineSettings.MmPerPulseY = 0.005;
    p.MachineSettings.IfSlope = 1;
    recording.Clear();
    EXPECT_EQ(st::SkewCheck(p, v, hooks), st::SkewEnd::Measured);
    ASSERT_EQ(recording.Commands().size(), 3u);
    EXPECT_EQ(recording.Commands()[1].code, 3050);
    // 100 mm at 0.005 mm per pulse is 20000 pulses. The position below comes from the legacy
    // value, which is also 20000: 20000 / 100 - 10 = 190.
    EXPECT_EQ(recording.Commands()[1].p1, 20000);
    EXPECT_EQ(v.position[0], 190);
    ASSERT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(OriginRulesTest, OlderBoardsMeasureWithTwoAnswersAndClearTheCorrections) {
    MessageBoxRecorder boxes;
    PrintParam& p = Load({{"OutputInterface", "UV_USB"}, {"AdjustLeft4", "7"}, {"AdjustRight", "3"}});
    LegacyDevice recording;
    testsupport::FrameLinkRecorder frame;
    frame.gate.FillAllowedOperations(1, 0);
    frame.gate.SetMachineState(ms::kReady);
    st::OriginBoardHooks hooks;
    hooks.device = [&] { return &recording; };
    hooks.gate = &frame.gate;
    hooks.between = [] { machine::CommandReplyEvent.Set(); };
    hooks.sliceMs = 20;
    int status = 515;
    std::int64_t answers[] = {30000, 50000};
    int answer = 0;
    hooks.legacyStatus = [&] { return status; };
    // The answers alternate between start and length. The rejected first run must take none of
    // them or an even number, or the second run would read the two swapped.
    hooks.legacyValue = [&] { return answers[answer++ % 2]; };
    auto v = st::LoadFromParams(p);
    v.mediaCount = 1;
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Mismatch);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(st::kMediaCountMismatchText));
    // The corrections are cleared even though this run ends in a mismatch, slot 4 included, which
    // was not being measured.
    EXPECT_EQ(p.MachineSettings.AdjustLeft4, 0);
    EXPECT_EQ(p.MachineSettings.AdjustRight, 0);
    status = 2;
    frame.gate.SetMachineState(ms::kReady);
    EXPECT_EQ(st::MeasureMedia(p, v, hooks), st::MeasureEnd::Measured);
    // 30000 / 100 - 10 = 290 for the start, and 50000 / 100 = 500 for the length, which has no
    // sensor offset. Unlike on the motion board, the link stays off despite a valid position and
    // width.
    EXPECT_EQ(v.position[0], 290);
    EXPECT_EQ(v.width[0], 500);
    EXPECT_FALSE(v.linkEnabled[0]);
    ASSERT_EQ(recording.Commands().size(), 3u);
    EXPECT_EQ(recording.Commands()[2].code, 5008);
    EXPECT_EQ(recording.Commands()[2].p1, 4);
    EXPECT_EQ(recording.Commands()[2].p2, 1);
}

} // namespace
