// The frame's rules without a window: menu trimming, accelerators, option boxes, carriage rise, language
// choices, board version lines, bar sizes and the order of the frame's workers.

#include "app/boardversions.h"
#include "app/coolbarlayout.h"
#include "app/framethreads.h"
#include "app/language.h"
#include "app/menumodel.h"
#include "app/statuspane.h"
#include "app/toolbaroptions.h"
#include "app/toolbarwrap.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "platform/events.h"
#include "res/strings.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using testsupport::ParamTest;

// An empty fixture: it gives these tests ParamTest's settings folder and helpers under a suite
// name of their own. The other empty fixtures below do the same.
class MenuTrim : public ParamTest {};

// Each row writes its keys, loads them and trims the menu. Commands listed under neither removed
// nor kept are not checked, so a new trimming rule shows here only when a row names its command.
TEST_F(MenuTrim, RemovesByConfiguration) {
    struct Case {
        ParamTest::Keys keys;
        std::set<int> removed;
        std::set<int> kept;
    };
    // Rows are best read in pairs. The two PrintVer 3 rows differ only in WhiteColorNo: with 4
    // command 32890 goes and with 0 it stays. Likewise UVLampCtrl 0 removes 32892 and 32900 in the
    // first row, and 1 keeps them in the second.
    const Case cases[] = {
        {{{"PrintVer", "4"}, {"HeadHoleNo", "382"}, {"UVLampCtrl", "0"}},
         {32896, 32905, 32892, 32900, 32898, 32863, 32876, 32875, 32865, 32866, 32922, 32955, 32964, 32979,
          32928},
         {32924, 32809}},
        {{{"PrintVer", "4"}, {"HeadHoleNo", "1024"}, {"UVLampCtrl", "1"}}, {32924}, {32892, 32900}},
        {{{"PrintVer", "3"}, {"WhiteColorNo", "4"}}, {32890, 32905, 32924}, {32896}},
        {{{"PrintVer", "3"}, {"WhiteColorNo", "0"}}, {32905, 32924}, {32890}},
        {{{"PrintVer", "2"}}, {32890, 32896, 32905, 32900, 32892, 32924}, {}},
        {{{"PrintVer", "7"}, {"CarriageIfInstall", "1"}, {"AFIfHave", "1"}}, {32905}, {32928, 32979, 32892}},
    };
    for (const Case& c : cases) {
        const auto removed = app::TrimMainMenu(LoadWith(c.keys));
        for (int id : c.removed)
            EXPECT_TRUE(removed.count(id)) << id;
        for (int id : c.kept)
            EXPECT_FALSE(removed.count(id)) << id;
    }
}

TEST_F(MenuTrim, TurkishMachinesHideChineseAndRvSeriesKeepsItsSettings) {
    PrintParam& p = LoadWith({});
    // Both values are changed on the loaded settings, not in the file, because trimming reads the
    // object it is given. The first row of the table above shows the opposite outcome for both
    // commands: 32809 kept and 32964 removed.
    p.SystemSettings.Turkey = 1;
    p.MachineSettings.CurrentPrinter.PrinterSeries = "RV";
    const auto removed = app::TrimMainMenu(p);
    EXPECT_TRUE(removed.count(32809));
    EXPECT_FALSE(removed.count(32964));
}

// The tool bars cut at their separators, and a bar that does not fit begins the next row.
TEST(ToolBarWrap, SegmentsAtSeparatorsAndRowsThatFit) {
    // Zeros are the separators. The doubled zero and the one at the end must not yield empty
    // segments, so nine entries give three groups.
    const int buttons[] = {1, 2, 0, 0, 3, 0, 4, 5, 0};
    EXPECT_EQ(app::ToolBarSegments(buttons), (std::vector<std::vector<int>>{{1, 2}, {3}, {4, 5}}));
    const struct {
        std::vector<int> widths;
        int available;
        std::vector<bool> forced, starts;
    } cases[] = {
        {{300, 300, 300}, 1000, {}, {true, false, false}},
        {{300, 300, 300}, 700, {}, {true, false, true}},
        {{300, 300, 300}, 1000, {false, false, true}, {true, false, true}}, // a new resource
        {{1200, 100}, 1000, {}, {true, true}},                              // too wide: a row of its own
        {{}, 1000, {}, {}},
    };
    // With 700 available, 300 + 300 = 600 fits and a third 300 would make 900, so the third bar
    // starts a row. A forced bar starts one even when it would fit, and no bars give no flags. The
    // pointer difference in the message is the row's index.
    for (const auto& c : cases)
        EXPECT_EQ(app::ToolBarRowStarts(c.widths, c.available, c.forced), c.starts) << &c - cases;
}

// What the status pane says stops what runs, and how it writes the time left.
TEST(StatusPane, StopHintsAndTimeLeft) {
    namespace st = machine::state;
    // A hint of 0 means there is nothing to tell the operator: a ready machine runs nothing, and a
    // requested cancel has already been given.
    const std::pair<int, int> hints[] = {{st::kPrinting, app::kStopByCancel},
                                         {st::kBoardPaused, app::kContinueOrCancel},
                                         {st::kIdleFlashing, app::kStopByBack},
                                         {st::kCleaning, app::kStopByEndCleaning},
                                         {st::kMoving, app::kStopByRelease},
                                         {st::kPurging, app::kStopByReset},
                                         {st::kReady, 0},
                                         {st::kCancelRequested, 0}};
    for (const auto& [state, hint] : hints)
        EXPECT_EQ(app::StopHintOf(state), hint) << state;
    // A paused job still counts as under way. Idle flashing does not, although it has a stop hint
    // of its own, so the two questions cannot be answered from one another.
    EXPECT_TRUE(app::JobUnderWay(st::kBoardPaused));
    EXPECT_FALSE(app::JobUnderWay(st::kIdleFlashing));
    // 3 * 3600 + 5 * 60 + 9 seconds is written back as its parts. Hours do not roll over into days
    // but grow to three digits at 100, and a negative time is shown as zero.
    EXPECT_EQ(app::FormatTimeLeft(3 * 3600 + 5 * 60 + 9), "03:05:09");
    EXPECT_EQ(app::FormatTimeLeft(100 * 3600), "100:00:00");
    EXPECT_EQ(app::FormatTimeLeft(-5), "00:00:00");
    // 9 of 14 is 64.28 percent, given as 64. More passes than the total are held to 100, and a
    // total of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(app::PassPercent(9, 14), 64);
    EXPECT_EQ(app::PassPercent(20, 14), 100);
    EXPECT_EQ(app::PassPercent(3, 0), 0);
}

TEST(Accelerators, PrintAndCancelKeysDoWhatTheMenuShows) {
    // emplace reports false for a key already present, so the loop fails when one key combination
    // is bound to two commands.
    std::map<std::string, int> keys;
    for (const auto& a : app::FrameAccelerators())
        EXPECT_TRUE(keys.emplace(a.keys, a.command).second) << a.keys;
    EXPECT_EQ(keys.at("Ctrl+P"), 32778);
    // Ctrl+C carries the command next to printing and not the usual copy, so the lookup guards
    // against the customary binding coming back.
    EXPECT_EQ(keys.at("Ctrl+C"), 32779);
    EXPECT_EQ(keys.at("Ctrl+Ins"), 57634); // copy keeps its other key
    EXPECT_EQ(keys.at("Ctrl+L"), 32792);
    EXPECT_EQ(keys.at("Ctrl+PgUp"), 32937);
}

TEST(CarriageRiseText, HeldToTwoMillimetres) {
    struct Case {
        std::string text;
        double mm;
        std::optional<std::string> rewritten;
    };
    // The text is rewritten only when the value had to be held: "3" becomes 2 and "2.0mm", "-0.5"
    // becomes 0 and "0.0mm". Exactly 2 is within the range and stays as typed, a trailing "mm" is
    // accepted, and text without a number reads as 0 but is left in the box.
    const Case cases[] = {
        {"1.25", 1.25, std::nullopt}, {"3", 2, "2.0mm"},        {"-0.5", 0, "0.0mm"},
        {"1.5mm", 1.5, std::nullopt}, {"abc", 0, std::nullopt}, {"2", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = app::ParseCarriageRise(c.text);
        EXPECT_DOUBLE_EQ(value.mm, c.mm) << c.text;
        EXPECT_EQ(value.rewritten, c.rewritten) << c.text;
    }
}

class Options : public ParamTest {};

TEST_F(Options, FlashAndMoisturiseExcludeEachOtherAndAreSaved) {
    PrintParam& p = LoadWith({{"MoisturizeIfInstall", "1"}, {"AutoMoisturize", "1"}});
    // The result names the boxes that must change in answer to the click, here only the opposite
    // one, which is to be unticked. The settings change in the same call, so the boxes and the
    // parameters stay in step.
    auto out = app::ApplyCheckBox(32852, true, p, nullptr, {});
    EXPECT_EQ(out.boxes, (std::map<int, bool>{{32947, false}}));
    EXPECT_EQ(p.MachineSettings.AutoFlash, 1);
    EXPECT_EQ(p.MachineSettings.AutoMoisturize, 0);
    out = app::ApplyCheckBox(32947, true, p, nullptr, {});
    EXPECT_EQ(out.boxes, (std::map<int, bool>{{32852, false}}));
    EXPECT_EQ(p.MachineSettings.AutoFlash, 0);

    app::ApplyCheckBox(32854, true, p, nullptr, {});
    // Loading again shows what reached the settings file: the moisturise choice made last, and all
    // three origin values set by the single box 32854.
    PrintParam& reloaded = Load();
    EXPECT_EQ(reloaded.MachineSettings.AutoMoisturize, 1);
    EXPECT_EQ(reloaded.MachineSettings.AutoFlash, 0);
    EXPECT_EQ(reloaded.MachineSettings.Origin, 1);
    EXPECT_EQ(reloaded.MachineSettings.OriginX, 1);
    EXPECT_EQ(reloaded.MachineSettings.OriginY, 1);
}

TEST_F(Options, UnitBoxesDoNothingWithoutTheUnit) {
    PrintParam& p = LoadWith({{"RollerFlatMode", "1"}});
    // None of these units is configured in the settings, so a click must neither act nor change a
    // value, and the box must be disabled. RollerFlatMode, set to 1 beforehand, shows that nothing
    // was overwritten.
    for (int command : {32931, 32930, 32944, 32945}) {
        EXPECT_FALSE(app::ApplyCheckBox(command, true, p, nullptr, {}).acted) << command;
        EXPECT_FALSE(app::CheckBoxEnabled(command, p)) << command;
    }
    EXPECT_EQ(p.MachineSettings.RollerFlatMode, 1);
    const auto states = app::InitialCheckStates(p);
    // A box without its unit is missing from the map altogether instead of being listed as
    // unticked, so callers have to look it up before reading it.
    EXPECT_FALSE(states.count(32931));
    EXPECT_TRUE(states.at(32956));
}

TEST_F(Options, StationsAndLanguagesFollowTheSettings) {
    PrintParam& p = LoadWith({{"MultiOriginIfSupport", "1"}, {"MultioriginIfInUse", "1"}});
    auto out = app::ApplyCheckBox(32957, true, p, nullptr, {});
    // The station boxes behave like radio buttons, so the result carries both of them: the chosen
    // one ticked and the other cleared. The index saved for 32957 is 1.
    EXPECT_EQ(out.boxes, (std::map<int, bool>{{32956, false}, {32957, true}}));
    EXPECT_EQ(Load().MachineSettings.MultiOriginIndex, 1);
    EXPECT_EQ(app::CommandEnabled(32956, p), true);
    p.MachineSettings.MultioriginIfInUse = 0;
    EXPECT_EQ(app::CommandEnabled(32957, p), false);
    // The answer is optional: true or false for commands these rules govern, and empty for others
    // such as printing, whose state is decided elsewhere.
    EXPECT_FALSE(app::CommandEnabled(32778, p).has_value());
}

// The model name is the printer's name up to its first digit, "-" or "_", or the whole name.
TEST(InkScraping, OfferedByModelNameOrTheCleaningUnit) {
    // "Tarsel-200", "Ta3", "Tarsel2X" and "Ombrin_A" are cut to Tarsel, Ta, Tarsel and Ombrin,
    // which are offered. "TarselX" has no place to cut, so the whole name is compared and fails
    // unless the cleaning unit is installed.
    const struct {
        const char* printer;
        int cleaningUnit;
        bool offered;
    } cases[] = {
        {"Tarsel-200", 0, true}, {"Ta3", 0, true},      {"Tarsel2X", 0, true}, {"Tarsel", 0, true},
        {"Ombrin_A", 0, true},   {"TarselX", 0, false}, {"TarselX", 1, true},  {"Ta", 0, true},
        {"WQ3", 0, false},       {"", 0, false},
    };
    for (const auto& c : cases) {
        PrintParam p;
        // The tested printer is second in the list and selected by index 1, so reading the first
        // entry would compare "Other" and fail.
        p.PrinterList = {"Other", c.printer};
        p.SystemSettings.Printer = 1;
        p.MachineSettings.TarsCleanIfInstall = c.cleaningUnit;
        EXPECT_EQ(app::InkScrapingOffered(p), c.offered) << c.printer << " " << c.cleaningUnit;
    }
}

TEST_F(Options, CarriageRiseRefusedWithoutPulseSize) {
    testsupport::MessageBoxRecorder boxes;
    PrintParam& p = LoadWith({{"CarriageMmPerPulse", "0"}, {"CarriageUp2MM", "0.5"}});
    // With 0 mm per pulse the rise cannot be turned into pulses. The request is refused with one
    // message, and the stored 0.5 must survive, so nothing may be saved before this check.
    EXPECT_FALSE(app::CarriageRise(1.5, p, nullptr));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_DOUBLE_EQ(Load().MachineSettings.CarriageUp2MM, 0.5);

    p.MachineSettings.CarriageMmPerPulse = 0.01;
    // With a pulse size set, the same rise is accepted and saved even though the last argument is
    // null.
    EXPECT_TRUE(app::CarriageRise(1.5, p, nullptr));
    EXPECT_DOUBLE_EQ(Load().MachineSettings.CarriageUp2MM, 1.5);
}

class Language : public ParamTest {};

TEST_F(Language, SwitchPlans) {
    struct Case {
        int id, current;
        bool loaded;
        bool change;
        std::optional<std::string> library;
        int value;
    };
    // Choosing the language already in use changes nothing. Chinese is the built-in text, so its
    // plan names no library and is a change only while another library is loaded. An identifier
    // outside the three languages, such as 1031, is ignored.
    const Case cases[] = {
        {app::kLangEnglish, 0, false, true, "QnResEng_x64.so", 1},
        {app::kLangEnglish, 1, true, false, std::nullopt, 0},
        {app::kLangTurkish, 1, true, true, "QnResTur_x64.so", 2},
        {app::kLangTurkish, 2, true, false, std::nullopt, 0},
        {app::kLangChinese, 1, true, true, std::nullopt, 0},
        {app::kLangChinese, 0, false, false, std::nullopt, 0},
        {1031, 0, false, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto plan = app::PlanLanguageSwitch(c.id, c.current, c.loaded);
        EXPECT_EQ(plan.change, c.change) << c.id << " " << c.current;
        // The library and the language value mean something only when a change is planned, so they
        // are not compared otherwise.
        if (c.change) {
            EXPECT_EQ(plan.library, c.library);
            EXPECT_EQ(plan.languageValue, c.value);
        }
    }
    EXPECT_EQ(app::StartupLibrary("CHS"), std::nullopt);
    EXPECT_EQ(app::StartupLibrary("TUR"), "QnResTur_x64.so");
    EXPECT_EQ(app::StartupLibrary("ENU"), "QnResEng_x64.so");
}

TEST_F(Language, HelpFileOnlyForLetterCodes) {
    PrintParam& p = LoadWith({});
    const std::filesystem::path folder = "/opt/q";
    struct Case {
        std::string code;
        std::optional<std::filesystem::path> path;
    };
    // The code becomes part of a file name, so only letters are accepted. A code such as
    // "../../etc/x" would lead out of the program folder and gives no path, as do a space and an
    // empty code.
    const Case cases[] = {{"CHS", folder / "CHSHelpFile.mht"},
                          {"ENU", folder / "ENUHelpFile.mht"},
                          {"../../etc/x", std::nullopt},
                          {"E N", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        p.LanguageList = {c.code};
        p.SystemSettings.Language = 0;
        EXPECT_EQ(app::HelpFilePath(p, folder), c.path) << c.code;
    }
    // The list holds a single entry here, so index 5 must give no path instead of reading past its
    // end.
    p.SystemSettings.Language = 5; // beyond the list
    EXPECT_EQ(app::HelpFilePath(p, folder), std::nullopt);
}

// Clears the installed language table when a test ends, including when an ASSERT leaves it early.
// The table is shared by the whole process, and later tests expect the built-in texts.
struct LanguageReset {
    ~LanguageReset() { res::SetLanguageTable({}); }
};

TEST(LanguageLibraries, LoadFromTheProgramFolderAndTranslateTheFrame) {
    LanguageReset reset;
    EXPECT_EQ(app::LanguageLibrary::Load("QnResEng_x64.so", {"/nonexistent"}), nullptr);
    for (const char* name : {"QnResEng_x64.so", "QnResTur_x64.so"}) {
        auto library = app::LanguageLibrary::Load(name, app::LibraryFolders());
        ASSERT_NE(library, nullptr) << name;
        library->Install();
        // Every text the frame shows has its translation: the option boxes, the menu and its popups.
        std::set<int> ids;
        // Text numbers are collected in a set because the option boxes and the menu may use the
        // same one; each is then checked once per library.
        for (const auto& box : app::ToolBarCheckBoxes())
            ids.insert(box.labelId);
        for (const auto& popup : app::MainMenuPopups()) {
            ids.insert(popup.textId);
            for (int item : popup.items) {
                // Only positive items are commands with a text at kMenuTextBase plus their number;
                // the others are passed over.
                if (item > 0)
                    ids.insert(app::kMenuTextBase + item);
            }
        }
        for (int id : ids) {
            EXPECT_FALSE(res::LoadBaseString(id).empty()) << id;
            EXPECT_FALSE(res::LoadString(id).empty()) << name << " " << id;
        }
    }
    // With the table cleared, text 46 must come back in the built-in Chinese, so installing a
    // library does not overwrite the base strings.
    res::SetLanguageTable({});
    EXPECT_EQ(res::LoadString(46), "色条");
}

TEST(LanguageLibraries, EnglishTexts) {
    LanguageReset reset;
    auto library = app::LanguageLibrary::Load("QnResEng_x64.so", app::LibraryFolders());
    ASSERT_NE(library, nullptr);
    library->Install();
    EXPECT_EQ(res::LoadString(46), "Color bar");
    EXPECT_EQ(res::LoadString(192), "Offline");
    EXPECT_EQ(res::LoadString(app::kPopupTextBase), "&File");
}

class BoardVersions : public ParamTest {};

TEST_F(BoardVersions, QueriesAndLinesByBoardType) {
    PrintParam& p =
        LoadWith({{"OutputInterface", "UV_PCIE_V3"}, {"OutputCardNum", "2"}, {"MoveCardNum", "2"}});
    std::vector<int> addresses;
    for (const auto& q : app::BoardVersionQueries(p))
        addresses.push_back(q.address);
    // The order matters, because the lines shown to the operator follow it: the first eight
    // addresses belong to the first block and 26, 59 and 60 to the second card after the blank
    // line. The indexes below therefore mean address 112, with its 500 ms timeout, and address 26,
    // with p5 set.
    EXPECT_EQ(addresses, (std::vector<int>{16, 17, 48, 58, 32, 64, 112, 34, 26, 59, 60}));
    EXPECT_EQ(app::BoardVersionQueries(p)[6].timeoutMs, 500);
    EXPECT_EQ(app::BoardVersionQueries(p)[8].p5, 1);

    // Without a card nothing answers: every board is listed as not available, the second card after a
    // blank line.
    platform::AutoResetEvent reply;
    EXPECT_EQ(app::ComposeBoardVersions(p, nullptr, reply, {}),
              "MB_ROUTER:N/A\nMB_FIRE:N/A\nCB:N/A\nCB_2:N/A\nMCB:N/A\nISB:N/A\nKB:N/A\nEPC:N/A\n"
              "\nMB_ROUTER2:N/A\nCB2_1:N/A\nCB2_2:N/A");
    // For this interface the version text is empty although seven queries still exist, so the text
    // and the list of queries must be tested separately.
    p.MachineSettings.OutputInterface = "UV_USB_V3";
    EXPECT_EQ(app::ComposeBoardVersions(p, nullptr, reply, {}), "");
    EXPECT_EQ(app::BoardVersionQueries(p).size(), 7u); // CB_2 with two motion cards
    // The interface name is compared with regard to case: in lower case it matches no board type
    // and there are no queries.
    p.MachineSettings.OutputInterface = "uv_pcie_v3";
    EXPECT_TRUE(app::BoardVersionQueries(p).empty());
    // The third number is shown as a letter, 1 giving "b", and the second is padded to two digits.
    EXPECT_EQ(app::FormatBoardVersion("\nMCB:V%d.%02d%c", {1, 2, 1}), "\nMCB:V1.02b");
}

TEST(CoolBarLayout, SizingEdgeAndFloatingMinimum) {
    app::CoolBarLayout bar;
    // The docked sizes are the content plus 9 for the edge: 200 + 9 = 209 high when horizontal and
    // 500 + 9 = 509 wide when vertical. All the checks that follow use this one bar, so each drag
    // starts from the size the previous one left.
    bar.FitContent({500, 200}, {680, 280});
    EXPECT_EQ(bar.horizontal.cy, 209);
    EXPECT_EQ(bar.vertical.cx, 509);
    // Docked at the bottom the edge is on top: dragging it up by 50 makes the bar 50 taller.
    EXPECT_EQ(bar.StopTracking(app::DockSide::Bottom, 300, 250, 1000), 259);
    // Dragging down by 600 would take 259 below zero, so the height is held at the minimum of 50.
    // On the left the pull of 4900 is limited to the 300 available, giving 509 + 300 = 809.
    EXPECT_EQ(bar.StopTracking(app::DockSide::Bottom, 300, 900, 1000), 50);
    EXPECT_EQ(bar.StopTracking(app::DockSide::Left, 100, 5000, 300), 509 + 300);
    // A length of 10 is raised to the same minimum of 50, whichever side it is asked for.
    EXPECT_EQ(bar.CalcDynamicLayout(10, app::CoolBarLayout::Mode::LengthIsHeight), (app::BarSize{680, 50}));
    EXPECT_EQ(bar.CalcDynamicLayout(10, app::CoolBarLayout::Mode::LengthIsWidth), (app::BarSize{50, 50}));
    // These results carry over the sizes from the drags: 50 high at the bottom and 809 wide at the
    // right. The unstretched bar is 4 wider than the 800 given, while the stretched one takes
    // 32767 as its length.
    EXPECT_EQ(bar.CalcFixedLayout(app::DockSide::Bottom, false, 800, 600), (app::BarSize{804, 50}));
    EXPECT_EQ(bar.CalcFixedLayout(app::DockSide::Right, true, 800, 600), (app::BarSize{809, 32767}));
}

TEST(RunWaitSteps, BlocksSpreadBetweenTheMargins) {
    app::RunWaitSteps steps(400);
    steps.SetBlocks(38);
    // Blocks start at 10 and follow every 10 units, since (400 - 2 * 10) / 38 = 10. Each is 11
    // wide and so overlaps the next by one, leaving no gaps. The last starts at 10 + 10 * 37 =
    // 380.
    for (int i = 0; i < 38; ++i) {
        const auto block = steps.Step();
        EXPECT_EQ(block.x, 10 + 10 * i);
        EXPECT_EQ(block.width, 11);
    }
    // A step beyond the last block stays at 380 and does not run into the margin.
    EXPECT_EQ(steps.Step().x, 380);
}

class Workers : public ParamTest {};

TEST_F(Workers, StartAndStopOrder) {
    std::vector<std::string> log;
    // Builds a worker that logs its start and stop and whose wait reports the end only after
    // slicesToEnd unfinished slices: with 2 it answers false, false, true.
    auto worker = [&log](std::string name, int slicesToEnd) {
        // The count is held through a shared pointer so that copies of the worker's callback count
        // down together.
        auto left = std::make_shared<int>(slicesToEnd);
        return app::FrameWorker{[&log, name] { log.push_back("start " + name); },
                                [&log, name] { log.push_back("stop " + name); },
                                [&log, name, left](int ms) {
                                    EXPECT_EQ(ms, 20); // short slices: the pump runs the workers' requests
                                    return (*left)-- <= 0;
                                }};
    };
    struct Case {
        ParamTest::Keys keys;
        std::vector<std::string> expected;
    };
    // The hot folder stops first, then the loop print, and the feedback last. One pump is logged
    // for each unfinished slice: one for hot, none for loop, two for feedback. Without
    // Intercommunication the feedback is neither started nor stopped.
    const Case cases[] = {
        {{{"Intercommunication", "1"}},
         {"start feedback", "start hot", "stop hot", "pump", "stop loop", "stop feedback", "pump", "pump"}},
        {{{"Intercommunication", "0"}}, {"start hot", "stop hot", "pump", "stop loop"}},
    };
    for (const Case& c : cases) {
        log.clear();
        app::FrameThreads threads;
        threads.feedback = worker("feedback", 2);
        threads.hotFolder = worker("hot", 1);
        threads.loopPrint = worker("loop", 0);
        // Starting the device threads must not start the loop print, yet stopping everything still
        // calls its stop, as both expected logs show.
        threads.loopPrint.start = nullptr;
        PrintParam& p = LoadWith(c.keys);
        threads.StartDeviceThreads(p);
        threads.StopAll(p, [&log] { log.push_back("pump"); });
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(Workers, OfflineDebugModeStartsNoFeedback) {
    // The printer has Intercommunication on, which by itself would start the feedback as in the
    // test above, so the offline setting must be what prevents it.
    WriteSystemFile({[] {
                        auto p = BasicPrinter("P1");
                        p.keys["Intercommunication"] = "1";
                        return p;
                    }()},
                    {{"OfflineDebugMode", "1"}});
    PrintParam& p = Load();
    app::FrameThreads threads;
    bool started = false;
    threads.feedback.start = [&started] { started = true; };
    threads.StartDeviceThreads(p);
    EXPECT_FALSE(started);
    EXPECT_FALSE(threads.FeedbackStarted());
}

TEST_F(Workers, LampIdleTimerByBoardType) {
    struct Case {
        ParamTest::Keys keys;
        std::optional<int> id;
        int periodMs;
    };
    // The first two rows differ only in the interface: UV_USB gets timer 1000 every second, the
    // default board timer 1001 every ten seconds. Another lamp type or no lamp control means no
    // timer at all.
    const Case cases[] = {
        {{{"UVLampCtrl", "1"}, {"UvLampType", "0"}}, 1001, 10000},
        {{{"UVLampCtrl", "1"}, {"UvLampType", "0"}, {"OutputInterface", "UV_USB"}}, 1000, 1000},
        {{{"UVLampCtrl", "1"}, {"UvLampType", "1"}}, std::nullopt, 0},
        {{{"UVLampCtrl", "0"}}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto timer = app::LampIdleTimerFor(LoadWith(c.keys));
        // Presence is asserted first, so the expected id is read only in rows that have one.
        ASSERT_EQ(timer.has_value(), c.id.has_value());
        if (timer) {
            EXPECT_EQ(timer->id, *c.id);
            EXPECT_EQ(timer->periodMs, c.periodMs);
        }
    }
}

TEST(Close, AllowedOnlyInIdleStates) {
    // Going through 0 to 39 checks the refusals as well as the permissions: only 0, 1, 2, 29 and
    // 30 allow closing, so a new state in this range is refused until it is admitted on purpose.
    for (int state = 0; state < 40; ++state)
        EXPECT_EQ(app::CloseAllowed(state), state <= 2 || state == 29 || state == 30) << state;
}

} // namespace
