// The document and the preview view: opening raster files into tasks, the preview and its white layer,
// progress and ink levels, and the view's placement, hatch, ink bars, blinking and low-ink pause.

#include "app/previewrules.h"
#include "app/quillondoc.h"
#include "app/quillonview.h"
#include "machine/statetimer.h"
#include "params/printparam.h"
#include "tasks/ripfilewriter.h"
#include "taskswin/taskview.h"
#include "tests/support/installed_language.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"

#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace app;
namespace fs = std::filesystem;

namespace {

// Every test gets a document with two registered views: a plain QWidget that stands in for the
// preview and records the hints sent to it, and a real task list that turns the document's
// notifications into tasks. Opening files is therefore checked through both, by the order of the
// hints and by the rows and tasks in the list.
class QuillonDocTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        settings = &LoadWith({{"MaxScanLines", "100000"}});
        previewView.resize(400, 300);
        doc.RegisterView("CQuillonView", &previewView,
                         [this](int hint, CQuillonDoc&) { hints.push_back(hint); });
        taskList = std::make_unique<taskswin::CTaskView>(*settings, taskswin::TaskViewHost{});
        // The task view needs the opened file along with the hint, so the callback takes it from
        // the document at the moment of the notification. The tests read the resulting tasks
        // straight from taskList after OpenFiles returns.
        doc.RegisterView("CTaskView", taskList.get(),
                         [this](int hint, CQuillonDoc& d) { taskList->OnUpdate(hint, &d.OpenedFile()); });
    }

    // Writes a small solid four-colour raster, 64 pixels by 16 lines, into the test's folder and
    // returns its path. A non-zero lengthAdjust makes the file's length disagree with its header,
    // which is how a test gets a file that fails to open. Writing the same name twice replaces the
    // first file.
    std::string Raster(const std::string& name, int64_t lengthAdjust = 0) {
        const RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16});
        const fs::path path = folder / name;
        EXPECT_TRUE(WriteRipFile(path, h, RipPatternFiller(RipPattern::Solid, h), lengthAdjust));
        return path.string();
    }

    PrintParam* settings = nullptr;
    QWidget previewView;
    CQuillonDoc doc;
    std::unique_ptr<taskswin::CTaskView> taskList;
    std::vector<int> hints;
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::Ok};
};

// The second file is 2 << 20 = 2097152 off its proper length. One task and one message box are
// expected, so the batch ends at the failing file: c.prn is sound but is not opened after it.
TEST_F(QuillonDocTest, ThreeFilesWithTheSecondFailing) {
    doc.OpenFiles({Raster("a.prn"), Raster("b.prn", 2 << 20), Raster("c.prn")});
    ASSERT_EQ(taskList->TaskCount(), 1);
    EXPECT_EQ(taskList->CellText(1, 1), "a.prn");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "文件长度错误");
    // the preview of the first file is shown; the failed one leaves no picture behind
    EXPECT_TRUE(doc.HasPreview());
    EXPECT_EQ(hints.back(), kHintPreviewChanged);
    // A picture left by the failed file would begin with its stem and an underscore. The iterator
    // throws if Works does not exist, so the loop also relies on the first file having created it.
    for (const auto& entry : fs::directory_iterator(folder / "Works"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("b_")) << entry.path();
}

TEST_F(QuillonDocTest, FileNamesAndStems) {
    // The upper-case extension is refused as a bad name; no such file is written, yet the text is
    // the name error and not a reading error. The valid x.prn behind it adds no task, since the
    // batch ends at the first failure.
    doc.OpenFiles({(folder / "job.PRN").string(), Raster("x.prn")});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kFileNameErrorText);
    EXPECT_EQ(taskList->TaskCount(), 0);

    // two files of one stem get pictures of their own
    doc.OpenFiles({Raster("job.prn"), Raster("job.prn")});
    // Both list entries name the same path, so the two tasks share one raster but must not share a
    // picture file, or one would overwrite the other's.
    ASSERT_EQ(taskList->TaskCount(), 2);
    EXPECT_NE(taskList->List().Tasks[0]->PreviewPath, taskList->List().Tasks[1]->PreviewPath);

    const std::string bare = Raster("bare.prt");
    const fs::path before = fs::current_path();
    // The name is given without a folder, so the file can be found only from the current
    // directory.
    fs::current_path(folder.Path());
    doc.OpenRipFile("bare.prt", 1);
    // The current directory belongs to the whole process, so it is put back before the next
    // assertion, which may leave the test early.
    fs::current_path(before);
    ASSERT_EQ(taskList->TaskCount(), 3);
    const fs::path preview = taskList->List().Tasks[2]->PreviewPath;
    EXPECT_EQ(preview.parent_path(), folder / "Works");
    EXPECT_TRUE(preview.filename().string().starts_with("Unknow_"));
    EXPECT_EQ(taskList->List().Tasks[2]->PrintTypeIndex, settings->MachineSettings.PrintTypeID);
}

TEST_F(QuillonDocTest, PreviewLayersProgressAndInkLevels) {
    doc.OpenFiles({Raster("a.prn")});
    const std::string colour = doc.PreviewPath();
    ASSERT_TRUE(doc.OpenPreview(colour, 1));
    // The last four characters, ".jpg", are cut off and the layer's ending is added: "x.jpg"
    // becomes "x_White.jpg". The caller always passes the colour path, and the layer argument
    // selects the file.
    EXPECT_EQ(doc.PreviewPath(), colour.substr(0, colour.size() - 4) + "_White.jpg");
    EXPECT_TRUE(doc.HasPreview());
    doc.OpenPreview(colour, 0);
    EXPECT_EQ(doc.PreviewPath(), colour);
    // Erasing removes the picture without counting as a failure; the missing gone.jpg further down
    // is what sets the error text.
    doc.OpenPreview(kErasePreview, 0);
    EXPECT_FALSE(doc.HasPreview());
    EXPECT_EQ(doc.ErrorText(), "");
    doc.OpenPreview((folder / "gone.jpg").string(), 0);
    EXPECT_EQ(doc.ErrorText(), kPreviewErrorText);

    // Values outside 0 to 1 are dropped, not clamped: after 0.25, clamping would give 1 for 1.5
    // and 0 for -0.1, but 0.25 must remain. The end value 1 is itself accepted.
    for (double ignored : {1.5, -0.1}) {
        doc.SetPrintProgress(0.25);
        doc.SetPrintProgress(ignored);
        EXPECT_EQ(doc.PrintProgress(), 0.25);
    }
    doc.SetPrintProgress(1);
    EXPECT_EQ(doc.PrintProgress(), 1);

    EXPECT_EQ(doc.InkLevels()[15], 205);
    // Levels above 100 are cut to 100, so 101, 200 and 254 all become 100, while 255 passes
    // unchanged because it is a mark and not a level.
    doc.SetInkLevelsLow({0, 100, 101, 200, 254, 255, 7, 8});
    const std::array<uint8_t, 8> expected{0, 100, 100, 100, 100, 255, 7, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(doc.InkLevels()[i], expected[i]) << i;
}

TEST(PreviewRulesTest, PlacementAndHatch) {
    // A picture that fits is centred: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200, and the
    // rectangle ends at 550 and 400. One larger than the window starts at 0, 0 in its own size and
    // is not scaled.
    EXPECT_EQ(PreviewPlacement(300, 200, 800, 600), (PixelRect{250, 200, 550, 400}));
    EXPECT_EQ(PreviewPlacement(900, 700, 800, 600), (PixelRect{0, 0, 900, 700}));
    const PixelRect image{0, 0, 111, 211}; // inset: 3..103 by 3..203
    // Half of the 200 inset rows is 100, so the hatch covers either 103..203 or 3..103; the last
    // two arguments decide which end it lies on.
    EXPECT_EQ(ProgressHatch(image, 0.5, 1, 0), (PixelRect{3, 103, 103, 203}));
    EXPECT_EQ(ProgressHatch(image, 0.5, 1, 1), (PixelRect{3, 3, 103, 103}));
    EXPECT_EQ(ProgressHatch(image, 0.5, 0, 0), (PixelRect{3, 3, 103, 103}));
}

TEST(PreviewRulesTest, InkBlinkIntervals) {
    struct Case {
        int level;
        int interval;
        bool blinks;
        int tankLowOn;
    };
    // The three levels fall into different bands: 4 blinks every 500 ms, 8 every 1000 ms, and 11
    // is steady at 2000 ms. Blinking shows only as a difference between two successive steps, so
    // each case runs a second step from the first one's result.
    for (const Case& c : {Case{4, 500, true, 1}, Case{8, 1000, true, 1}, Case{11, 2000, false, 0}}) {
        const std::vector<InkBar> bars = {{"K", c.level}};
        InkBlink first = InkBlinkStep({}, bars);
        InkBlink second = InkBlinkStep(first, bars);
        EXPECT_EQ(first.intervalMs, c.interval) << c.level;
        EXPECT_EQ(first.tankLowOn, c.tankLowOn) << c.level;
        EXPECT_EQ(first.labelVisible[0] != second.labelVisible[0], c.blinks) << c.level;
        EXPECT_EQ(first.tankLowPhase != second.tankLowPhase, c.blinks) << c.level;
    }
    EXPECT_EQ(InkLabelColour(4), LabelColour::Alarm);
    EXPECT_EQ(InkLabelColour(8), LabelColour::Low);

    AlarmBlink a;
    // Four steps go through both phases of the blink. Whenever the press roller's phase is 1 the
    // water flow's must be too, so that two alarms at once flash together.
    for (int i = 0; i < 4; ++i) {
        a = AlarmBlinkStep(a, true, true);
        EXPECT_EQ(a.intervalMs, 500);
        if (a.pressRollerPhase == 1) {
            EXPECT_EQ(a.waterFlowPhase, 1);
        }
    }
    EXPECT_EQ(AlarmBlinkStep(a, false, false).intervalMs, 2000);
}

TEST(PreviewRulesTest, BarsFollowBothListsAndPauseRules) {
    PrintParam p;
    p.MachineSettings.IfQueryMainTankInkLevel = 1;
    p.PrintModeLists.InkLevelValidList = {"C", "M", "Y", "K", "LC", "LM"};
    // Six names meet four bits, so four bars result. Bit 99 lies beyond the 16 levels, and its bar
    // is labelled "..." instead of reading past the array.
    p.PrintModeLists.InkLevelBitList = {0, 1, 2, 99};
    std::array<uint8_t, 16> levels{};
    levels.fill(205);
    const auto bars = InkBars(p, levels);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(InkLabel(bars[3]), "...");

    // The arguments match what the view test below supplies: shown state text, the stop setting,
    // printing seconds and the pause stage. A stage of 2 or only 5.0 seconds of printing keeps the
    // pause from arming.
    EXPECT_TRUE(InkPauseArmed(198, 1, 7.0, 0));
    EXPECT_FALSE(InkPauseArmed(198, 1, 7.0, 2));
    EXPECT_FALSE(InkPauseArmed(198, 1, 5.0, 0));
    const std::vector<InkBar> low = {{"C", 50}, {"M", 5}};
    EXPECT_EQ(DecideInkPause(low, true).pauseBar, 1);
    // Without arming no bar is chosen for a pause, but the ink still counts as low.
    EXPECT_EQ(DecideInkPause(low, false).pauseBar, -1);
    EXPECT_TRUE(DecideInkPause(low, false).inkLow);
    const std::vector<InkBar> errFirst = {{"C", 255}, {"M", 5}};
    // A 255 in an earlier bar prevents the pause even though the second bar is low enough to cause
    // one by itself.
    EXPECT_EQ(DecideInkPause(errFirst, true).pauseBar, -1);
}

TEST_F(QuillonDocTest, ViewPausesOnceForLowInkAndPaintsTheBars) {
    settings->MachineSettings.IfQueryMainTankInkLevel = 1;
    settings->MachineSettings.lackInkStopPrint = 1;
    settings->PrintModeLists.InkLevelValidList = {"K"};
    settings->PrintModeLists.InkLevelBitList = {0};
    int pauses = 0;
    PreviewViewHost host;
    host.shownStateText = [] { return 198; };
    host.pause = [&] { ++pauses; };
    std::atomic<int32_t> stage{0};
    host.inkLowPauseStage = &stage;
    CQuillonView view(doc, *settings, host);
    view.resize(400, 300);
    doc.SetInkLevelsLow({4, 0, 0, 0, 0, 0, 0, 0});
    machine::PrintingSeconds = 7.0;
    view.OnInkBlinkTimer();
    EXPECT_EQ(pauses, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "K缺墨，已暂停打印");
    EXPECT_EQ(view.InkTimerInterval(), 500);
    // The seconds are set again so that the second call meets the same printing time; what holds
    // back another pause is the stage the view keeps through the host's pointer.
    machine::PrintingSeconds = 7.0;
    view.OnInkBlinkTimer();
    EXPECT_EQ(pauses, 1);

    // the bar is filled from 4 % of its height in the ink's colour; the label blinks
    const QImage shown = view.Render();
    // One more timer step flips the label's visibility, which is the difference expected between
    // the two pictures.
    view.OnInkBlinkTimer();
    const QImage hidden = view.Render();
    EXPECT_NE(shown, hidden);
    doc.SetInkLevelsLow({11, 0, 0, 0, 0, 0, 0, 0});
    view.OnInkBlinkTimer();
    EXPECT_EQ(view.InkTimerInterval(), 2000);
    EXPECT_EQ(view.InkBlinkState().tankLowOn, 0);
    // The seconds are a global, so they are reset for the tests that run afterwards.
    machine::PrintingSeconds = 0.0;
}

} // namespace

namespace {

TEST_F(QuillonDocTest, LayerButtonsFollowTheLanguageAndRefreshTheTaskPreview) {
    settings->LanguageList = {"CHS", "ENG"};
    settings->SystemSettings.Language = 0;
    int refreshes = 0;
    PreviewViewHost host;
    host.refreshTaskPreview = [&] { ++refreshes; };
    CQuillonView view(doc, *settings, host);
    view.resize(400, 300);
    view.CreatePreviewButtons();
    // The buttons are found by object name, which is their control number as text.
    auto* colour = view.findChild<QRadioButton*>("66001");
    auto* white = view.findChild<QRadioButton*>("66002");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->text(), "彩色");
    white->click();
    EXPECT_EQ(PreviewLayerFlag, 1);
    EXPECT_EQ(refreshes, 1);

    // a language switch installs the library's texts, and the buttons are made again in them
    settings->SystemSettings.Language = 1;
    testsupport::InstalledLanguage english(testsupport::kEnglishLibraryPath);
    view.OnRecreateButtons();
    // Recreating the buttons makes the earlier pointer stale, so the button is looked up again.
    // Its checked state must survive the change of language.
    white = view.findChild<QRadioButton*>("66002");
    EXPECT_EQ(white->text(), "White");
    EXPECT_TRUE(white->isChecked());
    {
        testsupport::InstalledLanguage turkish(testsupport::kTurkishLibraryPath);
        view.OnRecreateButtons();
        EXPECT_EQ(view.findChild<QRadioButton*>("66001")->text(), "Renkli");
    }
    // Besides testing the handler, this returns the layer flag to colour, as the flag outlives the
    // view.
    view.OnPreviewColour();
    EXPECT_EQ(PreviewLayerFlag, 0);
}

} // namespace
