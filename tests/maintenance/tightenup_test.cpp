/*
 * Checks the text form of media entries and the rules of the tightening dialog on a simulated
 * machine. The fixture is itself the dialog's view: it records timers without running them, so a
 * test fires one by calling OnTimer. A test calls Open, changes the state's fields, runs a rule,
 * and then compares board commands, message texts and settings. Texts and ClearCommands empty
 * their records, so each check sees only what came after the one before. The stored list starts
 * with two presets, so custom item i is entry i + 2 of List().
 */
#include "maintenance/tightenup.h"

#include "params/printparam.h"
#include "platform/profile.h"
#include "tests/maintenance/tensionboard.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;
using platform::MessageAnswer;

TEST(MediaEntries, ReadFieldByFieldWithMissingNumbersAtZero) {
    struct Case {
        const char* text;
        mt::MediaEntry entry;
    };
    // An entry is name, ratio, four fans and torque. In the fifth case " 7" is read as 7, "x9" and
    // the empty field become 0, -3 is kept, and the missing torque is 0. A number too large for an
    // int stops at 2147483647.
    for (const Case& c : {
             Case{"PET,120,5,10,15,20,70", {"PET", 120, {5, 10, 15, 20}, 70}},
             Case{"abc,12", {"abc", 12, {0, 0, 0, 0}, 0}},
             Case{"abc", {"abc", 0, {}, 0}},
             Case{"", {"", 0, {}, 0}},
             Case{"x, 7,x9,-3,,5", {"x", 7, {0, -3, 0, 5}, 0}},
             Case{"y,99999999999,1", {"y", 2147483647, {1, 0, 0, 0}, 0}},
         }) {
        EXPECT_EQ(mt::ParseMediaEntry(c.text), c.entry) << c.text;
    }
    const mt::MediaEntry entry{"Vinyl 3m", 250, {5, 0, 100, 45}, 60};
    EXPECT_EQ(mt::FormatMediaEntry(entry), "Vinyl 3m,250,5,0,100,45,60");
    EXPECT_EQ(mt::ParseMediaEntry(mt::FormatMediaEntry(entry)), entry);
}

TEST(MediaEntries, NamesThatWouldBreakTheListOrItsFileAreRefused) {
    for (const char* name : {"PET", "Vinyl 3m", "薄膜", "a-b_c.d"})
        EXPECT_TRUE(mt::MediaNameUsable(name)) << name;
    // A comma parts the fields of an entry and & parts the entries, while =, brackets and line
    // breaks have a meaning of their own in an INI file.
    for (const char* name : {"", "a,b", "a&b", "a=b", "[a", "a]", "a\nb", "a\rb", "a\tb"})
        EXPECT_FALSE(mt::MediaNameUsable(name)) << name;
}

// The dialog's rules on a simulated machine; the view records the timers.
class TightenUpTest : public tensiontest::TensionBoardTest, private mt::TightenUpView {
protected:
    mt::TightenUpRules& Open(const Keys& keys = {}, const Keys& listKeys = {}) {
        PrintParam& p = Start(keys, listKeys);
        // The view is a private base, so the conversion has to be made here, inside the class;
        // make_unique could not make it.
        rules = std::make_unique<mt::TightenUpRules>(p, *talk, static_cast<mt::TightenUpView&>(*this));
        rules->Open();
        return *rules;
    }
    void TearDown() override {
        // The rules work through talk and the board, which the base class releases next.
        rules.reset();
        TensionBoardTest::TearDown();
    }
    void StartTimer(int id, int ms) override {
        timers.push_back(std::to_string(id) + " " + std::to_string(ms));
    }
    mt::TightenUpState& S() { return rules->State(); }
    // A register write of the test's own, answered before the rules ask anything.
    void Write(int node, int reg, int value) {
        // 352 is 0x160, the identifier Commands looks for, and access 6 is the write that it lists
        // with a value.
        talk->Send(352, 6, node, reg, value);
        Settle();
    }
    // The answers to commands sent without a wait delivered: a read after them gets its own answer.
    void Settle() { EXPECT_TRUE(board->Drained(1000)); }
    // Builds the expected message by filling the placeholders of the dialog's own text, so the
    // tests need not repeat its wording. The result is cut at 511 characters.
    template <typename... Args> static std::string Say(int text, Args... args) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, mt::TightenText(text).c_str(), args...);
        return buffer;
    }
    // The list in memory; a test that wants the saved one reads it through Load().
    const std::vector<std::string>& List() { return GetPrintParam()->PrintModeLists.TightenPaperList; }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        boxes.Clear();
        return texts;
    }

    // The two presets, then PET, PVC and Vinyl as custom items 0 to 2, which are list entries 2 to
    // 4.
    static constexpr const char* kThreeCustoms = "0,2,30,30,30,30,0&1,1,50,50,50,50,0&PET,120,5,10,15,20,70&"
                                                 "PVC,200,15,20,25,30,60&Vinyl,300,25,30,35,0,50";
    // Yes is the standing answer, so a question such as the one before a delete goes through
    // unless a test sets another.
    testsupport::MessageBoxRecorder boxes{MessageAnswer::Yes};
    std::unique_ptr<mt::TightenUpRules> rules;
    Lines timers;
};

TEST_F(TightenUpTest, OpeningWithThePresetsOnlyOffersCustomAlone) {
    auto& r = Open({{"TightenPaperIndex", "2"}, {"TightenPaperCustomIndex", "3"}});
    EXPECT_EQ(S().items, Lines{"Custom..."});
    EXPECT_EQ(S().selection, 0);
    // The stored index of 3 has no entry to point to and is replaced by -1, the mark for no custom
    // entry.
    EXPECT_EQ(GetPrintParam()->MachineSettings.TightenPaperCustomIndex, -1);
    EXPECT_TRUE(S().listEnabled);
    EXPECT_TRUE(S().nameEnabled && S().ratioEnabled && S().ratioBlank);
    EXPECT_FALSE(S().editEnabled);
    EXPECT_TRUE(S().rearRowEnabled) << "VY";
    EXPECT_TRUE(r.OnlyCustomItem());
}

TEST_F(TightenUpTest, OpeningShowsTheStoredCustomEntryOrTheFirstForAnIndexPastTheList) {
    // With three custom entries the valid indexes are 0 to 2, so a stored 3 falls back to 0.
    for (const auto& [stored, index, name] :
         {std::tuple{"1", 1, "PVC"}, std::tuple{"2", 2, "Vinyl"}, std::tuple{"3", 0, "PET"}}) {
        Open({{"TightenPaperIndex", "7"}, {"TightenPaperCustomIndex", stored}, {"PrinterSeries", "RV"}},
             {{"TightenPaperList", kThreeCustoms}});
        EXPECT_EQ(S().items, (Lines{"PET", "PVC", "Vinyl", "Custom..."}));
        EXPECT_EQ(S().selection, index) << stored;
        EXPECT_EQ(S().fields.name, name);
        EXPECT_EQ(S().fields.mediaType, mt::kSoftMedia) << "a media type above 2 opens as soft";
        // The fields show the custom entry, yet the list, the name and the fans stay locked while
        // a preset media type is chosen.
        EXPECT_FALSE(S().listEnabled || S().nameEnabled || S().fanEnabled[0]);
        EXPECT_FALSE(S().rearRowEnabled) << "RV";
        if (index == 0) {
            EXPECT_EQ(S().fields.fans, (std::array<int, 4>{5, 10, 15, 20}));
            EXPECT_EQ(S().fields.torque, 70);
        }
        // The rules go before the board they talk to; the next round's Open builds both again.
        rules.reset();
        board.reset();
    }
}

TEST_F(TightenUpTest, ApplySendsTheFansOfTheSeriesAndOnVyTheGearRatio) {
    struct Case {
        const char* series;
        Lines sent;
        Lines told;
    };
    // Custom item 2 is Vinyl with ratio 300 and fans 25, 30, 35 and 0. The speeds go to register
    // 0x2001 first, then 0x2000 gets 2 to run a fan or 1 to stop it, as for the fourth fan with
    // speed 0. VY drives one fan and adds the ratio as 5000 - 300 = 4700; UV sends nothing.
    for (const Case& c : {
             Case{"VY", {"6,32,0x2001,25", "6,32,0x2000,2", "6,1,0x158,4700"}, {"Ratio set success!"}},
             Case{"RV",
                  {"6,32,0x2001,25", "6,33,0x2001,30", "6,34,0x2001,35", "6,35,0x2001,0", "6,32,0x2000,2",
                   "6,33,0x2000,2", "6,34,0x2000,2", "6,35,0x2000,1"},
                  {}},
             Case{"UV", {}, {}},
         }) {
        Open({{"PrinterSeries", c.series}, {"TightenPaperIndex", "2"}, {"TightenPaperCustomIndex", "2"}},
             {{"TightenPaperList", kThreeCustoms}});
        // Leaves out whatever opening the dialog put on the boards, so the comparison holds the
        // commands of Apply alone.
        ClearCommands();
        rules->Apply();
        EXPECT_EQ(Commands(), c.sent) << c.series;
        EXPECT_EQ(Texts(), c.told) << c.series;
        EXPECT_EQ(Load().MachineSettings.TightenPaperIndex, 2) << "saved on every series";
        rules.reset();
        board.reset();
    }
}

TEST_F(TightenUpTest, ApplyTellsTheRatioDrivesStatusOrItsSilence) {
    Open({{"TightenPaperIndex", "1"}});
    // The third value is the status that a ratio write reports: 0 gives the success message, and
    // anything else is told in hexadecimal.
    board->Boards().SetTension({0, 0, 0x21, 0});
    rules->Apply();
    EXPECT_EQ(Texts(), Lines{"Ratio set error code: 0x21"});
    EXPECT_EQ(Commands().back(), "6,1,0x158,4999") << "the hard preset's ratio 1";
    Silence(sim::packet::KB);
    rules->Apply();
    EXPECT_EQ(Texts(), Lines{"Time out!"});
    EXPECT_EQ(waits.back(), mt::kAnswerMs);
}

TEST_F(TightenUpTest, CustomWithoutAnEntryIsRefusedAndAnEditedEntryIsRewritten) {
    Open({{"TightenPaperIndex", "2"}});
    rules->Apply();
    EXPECT_EQ(Texts(), Lines{"Please add a new value!"});
    // Ok refuses for the same reason as Apply and returns false, so the dialog stays open with no
    // entry stored.
    EXPECT_FALSE(rules->Ok());
    EXPECT_EQ(Texts(), Lines{"Please add a new value!"});
    EXPECT_EQ(GetPrintParam()->MachineSettings.TightenPaperCustomIndex, -1);

    rules.reset();
    board.reset();
    // Apply sends no command on UV, so the messages and the list can be checked without any ratio
    // answer among them.
    Open({{"TightenPaperIndex", "2"}, {"PrinterSeries", "UV"}}, {{"TightenPaperList", kThreeCustoms}});
    rules->SelectItem(1);
    rules->Edit();
    EXPECT_TRUE(S().nameEnabled && S().fanEnabled[3]);
    // With the comma let through, the entry would read back as a medium named PVC with "thick" as
    // its ratio, which parses to 0.
    S().fields.name = "PVC,thick";
    rules->Apply();
    EXPECT_EQ(Texts(), Lines{Say(mt::kNameRefusedText)});
    EXPECT_EQ(List()[3], "PVC,200,15,20,25,30,60");
    S().fields.name = "PVC thick";
    S().fields.ratio = 210;
    rules->Apply();
    // The edited entry keeps its place, and the new name reaches the item list and the saved
    // settings as well.
    EXPECT_EQ(List()[3], "PVC thick,210,15,20,25,30,60");
    EXPECT_EQ(S().items[1], "PVC thick");
    EXPECT_EQ(Load().PrintModeLists.TightenPaperList[3], "PVC thick,210,15,20,25,30,60");
}

TEST_F(TightenUpTest, TheCurrentStateShowsRatioAndFansOrTimesOut) {
    Open();
    // The register holds 5000 less the ratio, so 300000 would mean -295000 and is shown as -1. The
    // fan speed of 150 likewise shows as ERR while the fan still counts as on.
    Write(1, 0x158, 300000);
    Write(32, 0x2001, 150);
    Write(32, 0x2000, 2);
    rules->ReadCurrentState();
    EXPECT_EQ(S().currentRatio, -1) << "no ratio the drive could hold";
    EXPECT_EQ(S().fanStates[0], "ON ERR");

    Write(1, 0x158, 4750);
    Write(32, 0x2001, 40);
    rules->ReadCurrentState();
    // 5000 - 4750 = 250.
    EXPECT_EQ(S().currentRatio, 250);
    EXPECT_EQ(S().fanStates[0], "ON 40");
    rules->FansOff();
    Settle();
    rules->ReadCurrentState();
    EXPECT_EQ(S().fanStates[0], "OFF 0");
    EXPECT_EQ(S().fanStates[1], "0") << "VY has one fan";

    Silence(sim::packet::KB);
    rules->ReadCurrentState();
    EXPECT_EQ(Texts(), Lines{"Time out!"});
    EXPECT_EQ(waits.back(), mt::kAnswerMs);
    EXPECT_EQ(S().currentRatio, 250) << "a time-out leaves the fields as they were";
}

TEST_F(TightenUpTest, RvReadsEveryFanAndFansOffStopsThemAll) {
    Open({{"PrinterSeries", "RV"}});
    // Each fan gets its node number as its speed, so a mix-up between fans would show in the text.
    // Node 34 is switched off and reads "OFF 0" although its speed register holds 34.
    for (int node = 32; node <= 35; ++node) {
        Write(node, 0x2001, node);
        Write(node, 0x2000, node == 34 ? 1 : 2);
    }
    rules->ReadCurrentState();
    EXPECT_EQ(S().fanStates, (std::array<std::string, 4>{"ON 32", "ON 33", "OFF 0", "ON 35"}));
    EXPECT_EQ(S().currentRatio, 0) << "no gear ratio on RV";
    ClearCommands();
    rules->FansOff();
    EXPECT_EQ(Commands(), (Lines{"6,32,0x2000,1", "6,33,0x2000,1", "6,34,0x2000,1", "6,35,0x2000,1"}));
}

TEST_F(TightenUpTest, TorqueAsksBelow25AndTellsTheDrivesStatus) {
    Open();
    // The second value is the rear tension and the fourth the status of a torque write.
    board->Boards().SetTension({0, 88, 0, 0});
    // 120 is refused outright with the range message, before the question about low values can
    // come up.
    S().fields.torque = 120;
    rules->SetTorque();
    EXPECT_EQ(Texts(), Lines{"The range is 0 - 100!"});

    boxes.Answer(MessageAnswer::No);
    S().fields.torque = 20;
    rules->SetTorque();
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "后张紧力值设置过小,建议大于25\n是否继续设置?");
    EXPECT_EQ(shown[0].buttons, platform::MessageButtons::YesNo);
    boxes.Clear();
    // After No nothing has gone to the drive; the same value goes out once the question is
    // answered Yes.
    EXPECT_EQ(Commands(), Lines{});

    boxes.Answer(MessageAnswer::Yes);
    rules->SetTorque();
    EXPECT_EQ(Texts(), (Lines{"后张紧力值设置过小,建议大于25\n是否继续设置?", "Torque set success!"}));
    EXPECT_EQ(Commands(), Lines{"6,2,0x11C,20"});
    EXPECT_EQ(timers, Lines{"10088 2000"});
    // The rear tension is read at once after the write, without waiting for the 2000 ms timer.
    EXPECT_EQ(S().rearTension, 88);

    board->Boards().SetTension({0, 91, 0, 5});
    // 60 is above the limit of the question, so the drive's status is the only message.
    S().fields.torque = 60;
    rules->SetTorque();
    EXPECT_EQ(Texts(), Lines{"Torque set error code: 0x05"});
    rules->OnTimer(mt::kTorqueTimer);
    EXPECT_EQ(S().rearTension, 91);
}

TEST_F(TightenUpTest, TighteningGoesInFeedPulsesAndReadsTheFrontTension) {
    Open({{"MmPerPulseY", "0.0078125"}, {"AjustForMmPerPulseY", "2000"}}); // 1/256 mm a pulse
    board->Boards().SetTension({140, 0, 0, 0});
    S().fields.distance = 30;
    rules->Tighten(false);
    S().fields.distance = 1;
    rules->Tighten(true);
    // At 1/256 mm a pulse, 30 mm is 30 * 256 = 7680 pulses and 1 mm is 256. The number in front
    // tells the direction: 6000 for Tighten(false) and 6001 for Tighten(true).
    EXPECT_EQ(Commands(), (Lines{"6000 7680", "6001 256"}));
    EXPECT_EQ(timers, (Lines{"10086 2000", "10087 2000"}));
    // Each direction locks its own button until its own timer fires, so the tighten timer below
    // frees one and leaves the loosen button locked.
    EXPECT_FALSE(S().tightenEnabled || S().loosenEnabled);
    EXPECT_EQ(S().frontTension, 140);
    board->Boards().SetTension({150, 0, 0, 0});
    rules->OnTimer(mt::kTightenTimer);
    EXPECT_TRUE(S().tightenEnabled);
    EXPECT_FALSE(S().loosenEnabled);
    EXPECT_EQ(S().frontTension, 150);

    ClearCommands();
    S().fields.distance = 101;
    rules->Tighten(false);
    EXPECT_EQ(Commands(), Lines{}) << "a distance past 100 is ignored";

    // The distance is divided by the pulse length, so zero gives no pulse count. The change is
    // made in memory after Open, which shows that the rule reads the setting at each call.
    GetPrintParam()->MachineSettings.MmPerPulseY = 0;
    S().fields.distance = 10;
    rules->Tighten(true);
    EXPECT_EQ(Commands(), Lines{});
    ASSERT_EQ(Texts().size(), 1u) << "no pulse length: refused with a message";
    // a silent drive leaves the reading as it was, without a word
    Silence(sim::packet::KB);
    rules->ReadTension(mt::kFrontNode);
    EXPECT_EQ(S().frontTension, 150);
    EXPECT_EQ(waits.back(), mt::kReadingMs);
}

TEST_F(TightenUpTest, AddAppendsAndDeleteSelectsTheEntryBeforeOrPreparesANewOne) {
    Open({{"TightenPaperIndex", "2"}, {"PrinterSeries", "VY"}});
    // Only the presets are stored, so item 0 is "Custom..." and choosing it prepares a new entry
    // with fans at 5 and torque 70.
    rules->SelectItem(0);
    EXPECT_EQ(S().fields.fans, (std::array<int, 4>{5, 5, 5, 5}));
    EXPECT_EQ(S().fields.torque, 70);
    EXPECT_TRUE(S().addEnabled && S().fanEnabled[0]);
    EXPECT_FALSE(S().fanEnabled[1] || S().fanEnabled[2] || S().fanEnabled[3]) << "VY keeps fans 2-4 off";
    rules->Add();
    EXPECT_EQ(Texts(), Lines{"Please add a new value!"});
    // The & would split the entry in two when the list is read back.
    S().fields.name = "Mesh&Net";
    rules->Add();
    EXPECT_EQ(Texts().size(), 1u);
    for (const char* name : {"PET", "PVC"}) {
        // Add leaves the new entry selected, so the last item, "Custom...", has to be chosen again
        // before another can be added.
        rules->SelectItem(static_cast<int>(S().items.size()) - 1);
        S().fields.name = name;
        S().fields.ratio = 100;
        rules->Add();
    }
    EXPECT_EQ(S().items, (Lines{"PET", "PVC", "Custom..."}));
    EXPECT_EQ(S().selection, 1);
    EXPECT_EQ(Load().PrintModeLists.TightenPaperList.back(), "PVC,100,5,5,5,5,70");

    // The standing Yes confirms the question. PVC was custom item 1 and the last, so the selection
    // and the stored index move to 0.
    rules->Delete();
    EXPECT_EQ(Texts(), Lines{"Delete a media?"});
    EXPECT_EQ(S().items, (Lines{"PET", "Custom..."}));
    EXPECT_EQ(S().selection, 0) << "the last entry gone: the one before";
    EXPECT_EQ(GetPrintParam()->MachineSettings.TightenPaperCustomIndex, 0);
    EXPECT_EQ(S().fields.name, "PET");
    EXPECT_FALSE(S().nameEnabled);

    // Set to zero so that the fives checked below can come only from a newly prepared entry.
    S().fields.fans = {0, 0, 0, 0};
    rules->Delete();
    Texts();
    EXPECT_EQ(S().items, Lines{"Custom..."});
    EXPECT_EQ(S().fields.fans, (std::array<int, 4>{5, 5, 5, 5})) << "the only entry gone: a new one";
    EXPECT_TRUE(S().addEnabled && S().nameEnabled);
    EXPECT_FALSE(S().deleteEnabled || S().editEnabled);
    // The two presets stay in the list when the last custom entry is deleted.
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(TightenUpTest, ExportAndImportCarryTheWholeListAndRefuseWhatWouldBreakIt) {
    std::string list = "0,2,30,30,30,30,0&1,1,50,50,50,50,0";
    for (int i = 0; i < 58; ++i)
        list += "&Media number " + std::to_string(i) + " of the roll,4" + std::to_string(i % 10) +
                ",10,20,30,40,55";
    // Makes sure the list is too long for a 2048-byte read, which would cut it short.
    ASSERT_GT(list.size(), 2047u);
    Open({{"TightenPaperIndex", "2"}, {"TightenPaperCustomIndex", "5"}}, {{"TightenPaperList", list}});
    const auto exported = List();
    ASSERT_EQ(exported.size(), 60u);
    const std::string file = (folder.Path() / "media.ini").string();
    ASSERT_TRUE(rules->Export(file));

    // Cuts the list in memory to three entries, so a full list afterwards can only have come from
    // the file.
    GetPrintParam()->PrintModeLists.TightenPaperList.resize(3);
    boxes.Answer(MessageAnswer::Cancel);
    EXPECT_FALSE(rules->Import([&] { return std::optional<std::string>(file); }));
    EXPECT_EQ(List().size(), 3u) << "the warning answered Cancel";
    boxes.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(rules->Import([&] { return std::optional<std::string>(file); }));
    auto told = boxes.Shown();
    // One warning for the cancelled import and one for the confirmed one; success adds no message.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].buttons, platform::MessageButtons::OkCancel);
    boxes.Clear();
    EXPECT_EQ(List(), exported);
    EXPECT_EQ(Load().PrintModeLists.TightenPaperList, exported);
    // 58 custom media and the "Custom..." item; the two presets are not offered.
    EXPECT_EQ(S().items.size(), 59u);
    EXPECT_EQ(S().selection, 0);
    EXPECT_EQ(S().fields.name, "Media number 0 of the roll");
    EXPECT_EQ(GetPrintParam()->MachineSettings.TightenPaperCustomIndex, 0);

    // A list needs at least its two presets, so a single entry is too few. The number in the other
    // message counts entries from 1: the third has = in its name, the first a ratio of 501, and
    // the second a fan at 101.
    const std::pair<std::string, std::string> refusals[] = {
        {"PET,1,2,3,4,5,6", Say(mt::kImportTooFewText)},
        {"", Say(mt::kImportTooFewText)},
        {"0,2,30,30,30,30,0&1,1,50,50,50,50,0&A=B,1,1,1,1,1,1", Say(mt::kImportBadEntryText, 3)},
        {"0,501,30,30,30,30,0&1,1,50,50,50,50,0", Say(mt::kImportBadEntryText, 1)},
        {"0,2,30,30,30,30,0&1,1,50,50,50,101,0", Say(mt::kImportBadEntryText, 2)},
    };
    for (const auto& [value, message] : refusals) {
        ASSERT_TRUE(platform::profile::WriteString(file, "TightenPaperList", "TightenPaperList", value));
        EXPECT_FALSE(rules->Import([&] { return std::optional<std::string>(file); })) << value;
        const auto texts = Texts();
        // The overwrite warning comes first, then the refusal; the list must be untouched, since a
        // bad entry rejects the whole file.
        ASSERT_EQ(texts.size(), 2u) << value;
        EXPECT_EQ(texts[1], message);
        EXPECT_EQ(List(), exported) << value;
    }
    std::string tooMany = "0,2,30,30,30,30,0";
    // One preset and 100 more make 101 entries, one past the 100 named in the message.
    for (int i = 0; i < 100; ++i)
        tooMany += "&M" + std::to_string(i) + ",1,1,1,1,1,1";
    ASSERT_TRUE(platform::profile::WriteString(file, "TightenPaperList", "TightenPaperList", tooMany));
    EXPECT_FALSE(rules->Import([&] { return std::optional<std::string>(file); }));
    EXPECT_EQ(Texts().back(), Say(mt::kImportTooManyText, 100));
}

TEST_F(TightenUpTest, OkStoresDistanceAndFansBeforePrintWithoutACommand) {
    Open({{"TightenPaperIndex", "2"}, {"TightenPaperCustomIndex", "1"}},
         {{"TightenPaperList", kThreeCustoms}});
    ClearCommands();
    S().fields.distance = 40;
    S().fields.fansBeforePrint = true;
    // Distance and the fan switch belong to no media entry, so choosing another item after setting
    // them must not reset them.
    rules->SelectItem(2);
    EXPECT_TRUE(rules->Ok());
    const auto& m = Load().MachineSettings;
    EXPECT_EQ(m.TightenPaperLength, 40);
    EXPECT_EQ(m.TightenPaperTurnOnFansBfPrint, 1);
    EXPECT_EQ(m.TightenPaperCustomIndex, 2);
    // Passing true lists register reads too, so Ok neither writes to the boards nor asks them
    // anything.
    EXPECT_EQ(Commands(true), Lines{});
}

} // namespace
