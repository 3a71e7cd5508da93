/*
 * Checks the grid of horizontal errors in CDialogCalibrationMuti: which cells of the forward and
 * reverse panels belong to a head, which of them can be edited, and which list and entry a typed
 * value ends up in. LoadArrangement describes a printer by colours, whites and groups, FillTables
 * gives the entries recognisable values, and OpenDialog builds the dialog on them. The tests
 * compare cells with table entries through GetHeadIndex, then type, store and partly reload from
 * the files. The last test also saves pictures of the panels.
 */
#include "calibrationwin/calibrationdialog.h"

#include "calibration/horigrid.h"
#include "params/calisets.h"
#include "params/headlayout.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "tests/calibration/horigrid_fixture.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "ui/controls.h"
#include "ui/spinedit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

namespace cal = calibration;
using calibrationwin::CDialogCalibrationMuti;
using calibrationwin::CTestHorizontalDlg;
using D = CDialogCalibrationMuti;
using testsupport::Arrangement;

// Every working list, and the stored set of the grey level and test height in force, one entry per head.
void FillTables(PrintParam& p, const std::function<int(int list, int head)>& value) {
    auto& c = p.MachineSettings.Calibration;
    const int heads = GetHeadCount(p);
    for (int k = 0; k < kHoriErrCombinations; ++k) {
        auto& positive = c.HoriPositiveErr[static_cast<std::size_t>(k)];
        auto& negative = c.HoriNagetiveErr[static_cast<std::size_t>(k)];
        // The lists may have another length after loading, and every head needs an entry before it
        // is written by index.
        positive.resize(static_cast<std::size_t>(heads));
        negative.resize(static_cast<std::size_t>(heads));
        for (int h = 0; h < heads; ++h) {
            positive[static_cast<std::size_t>(h)] = value(k, h);
            // The reverse value is the negated forward value, so a panel showing the wrong table
            // is noticed for any head whose value is not 0.
            negative[static_cast<std::size_t>(h)] = -value(k, h);
        }
    }
    // Comes last, since it copies the finished working lists into the stored set. The two then
    // agree when the dialog opens.
    CopyHoriErrSet(p, 1);
}

class HoriGridDialogTest : public testsupport::ParamTest {
protected:
    void TearDown() override {
        dialog.reset();
        ParamTest::TearDown();
    }

    // A printer of the arrangement with three speeds and two horizontal resolutions; `keys` add to it.
    PrintParam& LoadArrangement(const Arrangement& a, const Keys& keys = {}, const Keys& listKeys = {}) {
        // Three layers, later ones winning: the arrangement's own keys, the speeds and resolutions
        // set here, and then the caller's. A test can therefore replace any of the earlier keys.
        Keys k = testsupport::ArrangementKeys(a);
        Keys l = testsupport::ArrangementListKeys(a);
        l["SpeedDisplayList"] = "Low&Middle&High";
        l["HoriPrintResolutionList"] = "720&1440";
        for (const auto& [key, value] : keys)
            k[key] = value;
        for (const auto& [key, value] : listKeys)
            l[key] = value;
        return LoadWith(k, l);
    }
    CDialogCalibrationMuti& OpenDialog() {
        dialog = std::make_unique<CDialogCalibrationMuti>(frame, nullptr);
        return *dialog;
    }

    template <typename W> W* Control(int id) const { return ui::FindControl<W>(dialog.get(), id); }
    static QLineEdit* CellEdit(CTestHorizontalDlg* panel, int row, int column) {
        return panel->Cell(cal::CellIndex(row, column))->Edit();
    }
    std::vector<CTestHorizontalDlg*> Panels() const {
        return {dialog->ForwardPanel(), dialog->ReversePanel()};
    }

    // "1" for every cell of a panel whose edit takes typing, row by row.
    static std::string EnabledCells(CTestHorizontalDlg* panel) {
        std::string out;
        for (int row = 0; row < cal::kPanelRows; ++row) {
            // The space goes in front of each row but the first, so the text has no trailing space
            // and can be compared with a literal.
            out += row ? " " : "";
            for (int column = 0; column < cal::ColumnsOfRow(row); ++column)
                out += CellEdit(panel, row, column)->isEnabled() ? '1' : '0';
        }
        return out;
    }

    // The dialog is built with frame, so frame is declared first and destroyed last.
    testsupport::FrameLinkRecorder frame;
    std::unique_ptr<CDialogCalibrationMuti> dialog;
};

TEST_F(HoriGridDialogTest, BothPanelsShowTheHeadsOfTheSelectedListAndTakeTypingThereOnly) {
    PrintParam& p = LoadArrangement({.colours = 4, .groups = 3}, {{"Speed", "1"}});
    // The value shows list and head together: list 2, head 5 holds 25 in the forward table and -25
    // in the reverse one.
    FillTables(p, [](int k, int head) { return 10 * k + head; });
    OpenDialog();
    // Four colours and three groups open the first three columns of the first four rows. The grid
    // has eight rows of twelve cells followed by eight rows of eight.
    const std::string four = "111000000000 111000000000 111000000000 111000000000 ";
    const std::string rest = "000000000000 000000000000 000000000000 000000000000 00000000 00000000 00000000 "
                             "00000000 00000000 00000000 00000000 00000000";
    for (CTestHorizontalDlg* panel : Panels())
        EXPECT_EQ(EnabledCells(panel), four + rest);
    // The reference cell's edit counts as enabled in the text above, although it is read-only in
    // the forward panel. Its spin buttons show the difference.
    EXPECT_FALSE(dialog->ForwardPanel()->Cell(cal::kReferenceCell)->Spin()->isEnabled()) << "the reference";
    EXPECT_TRUE(dialog->ReversePanel()->Cell(cal::kReferenceCell)->Spin()->isEnabled());

    // speed 1 of the two resolutions: list 2
    EXPECT_EQ(dialog->HoriGrid().list, 2);
    const int head = GetHeadIndex(p, 2, 1);
    EXPECT_EQ(CellEdit(dialog->ForwardPanel(), 2, 1)->text().toInt(), 20 + head);
    EXPECT_EQ(CellEdit(dialog->ReversePanel(), 2, 1)->text().toInt(), -(20 + head));

    // another resolution shows its working list, without the stored set
    p.MachineSettings.Calibration.HoriPositiveErr[3][static_cast<std::size_t>(head)] = 77;
    auto* resolution = Control<QComboBox>(D::IDC_RESOLUTION);
    ASSERT_EQ(resolution->count(), 2);
    resolution->setCurrentIndex(1);
    emit resolution->activated(1);
    // Speed 1 x 2 resolutions + resolution 1 = 3.
    EXPECT_EQ(dialog->HoriGrid().list, 3);
    EXPECT_EQ(CellEdit(dialog->ForwardPanel(), 2, 1)->text(), "77");

    // a speed past the 15 lists shows nothing and leaves nothing to type into
    auto* speed = Control<QComboBox>(D::IDC_SPEED);
    // Index 7 needs eight entries. With the second resolution still selected it gives 7 x 2 + 1 =
    // 15, one past the last list, 14.
    while (speed->count() < 8)
        speed->addItem("Extra");
    speed->setCurrentIndex(7);
    emit speed->activated(speed->currentIndex());
    EXPECT_EQ(dialog->HoriGrid().list, -1);
    EXPECT_EQ(EnabledCells(dialog->ForwardPanel()).find('1'), std::string::npos);
    EXPECT_NE(CommandLog().find("gives list 15, past the 15 lists"), std::string::npos);
    const auto before = p.MachineSettings.Calibration.HoriPositiveErr;
    // The speed is put into the parameters as well, so neither the combo box nor the memory points
    // to a list that exists. Storing has to report failure and leave the tables alone.
    p.MachineSettings.Speed = 7;
    EXPECT_FALSE(dialog->StoreHoriGrid());
    EXPECT_EQ(p.MachineSettings.Calibration.HoriPositiveErr, before);
}

TEST_F(HoriGridDialogTest, ARefusedValueInEitherPanelStoresNothing) {
    PrintParam& p = LoadArrangement({.colours = 6, .groups = 4});
    FillTables(p, [](int, int head) { return head; });
    OpenDialog();
    const auto before = p.MachineSettings.Calibration;
    // A good value in the forward panel and a bad one in the reverse panel: 12 must not be stored
    // either, so both panels are checked before the first write.
    CellEdit(dialog->ForwardPanel(), 1, 1)->setText("12");
    CellEdit(dialog->ReversePanel(), 4, 3)->setText("101");
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(dialog->StoreHoriGrid());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "请输入一个在 -100 和 100 之间的整数。");
    EXPECT_EQ(p.MachineSettings.Calibration.HoriPositiveErr, before.HoriPositiveErr);
    EXPECT_EQ(p.MachineSettings.Calibration.HoriNagetiveErr, before.HoriNagetiveErr);
    EXPECT_EQ(p.MachineSettings.Calibration.HoriPositiveErr01, before.HoriPositiveErr01);

    // -100 is the limit itself and is accepted. The 12 typed earlier is still in its cell and is
    // stored along with it.
    CellEdit(dialog->ReversePanel(), 4, 3)->setText("-100");
    EXPECT_TRUE(dialog->StoreHoriGrid());
    const auto k = static_cast<std::size_t>(dialog->HoriGrid().list);
    EXPECT_EQ(
        p.MachineSettings.Calibration.HoriPositiveErr[k][static_cast<std::size_t>(GetHeadIndex(p, 1, 1))],
        12);
    EXPECT_EQ(
        p.MachineSettings.Calibration.HoriNagetiveErr[k][static_cast<std::size_t>(GetHeadIndex(p, 4, 3))],
        -100);
    // A successful store updates the stored set together with the working list.
    EXPECT_EQ(p.MachineSettings.Calibration.HoriPositiveErr01[k],
              p.MachineSettings.Calibration.HoriPositiveErr[k]);
}

// A locked cell brings its value from the table and takes it back: a value past the range there is no
// reason to refuse what the operator typed elsewhere.
TEST_F(HoriGridDialogTest, ALockedCellOutsideTheRangeDoesNotBlockTheStore) {
    PrintParam& p = LoadArrangement({.colours = 8, .whites = 2, .groups = 12});
    FillTables(p, [](int, int head) { return head; });
    OpenDialog();
    const int o0 = cal::CellIndex(cal::kRowO, 0);
    // The case needs a cell that belongs to a head but is locked. The test stops here if the
    // layout gives anything else.
    ASSERT_TRUE(dialog->HoriGrid().Shows(o0));
    ASSERT_FALSE(dialog->HoriGrid().Editable(o0)) << "no second data bit";
    EXPECT_EQ(CellEdit(dialog->ForwardPanel(), cal::kRowO, 0)->text().toInt(), GetHeadIndex(p, 7, 0))
        << "the O row is loaded";
    const auto k = static_cast<std::size_t>(dialog->HoriGrid().list);
    const auto oHead = static_cast<std::size_t>(GetHeadIndex(p, 7, 0));
    // 150 could not be typed, as the limit is 100. It is written into the table, and the grid is
    // refreshed so that the locked cell carries it.
    p.MachineSettings.Calibration.HoriPositiveErr[k][oHead] = 150;
    dialog->RefreshHoriGrids(Control<QComboBox>(D::IDC_SPEED)->currentIndex(), 0, false);
    CellEdit(dialog->ForwardPanel(), 0, 2)->setText("-7");
    EXPECT_TRUE(dialog->StoreHoriGrid());
    // The value comes back as it was, neither refused nor cut to 100, while the typed -7 is stored
    // next to it.
    EXPECT_EQ(p.MachineSettings.Calibration.HoriPositiveErr[k][oHead], 150);
    EXPECT_EQ(
        p.MachineSettings.Calibration.HoriPositiveErr[k][static_cast<std::size_t>(GetHeadIndex(p, 0, 2))],
        -7);
}

TEST_F(HoriGridDialogTest, CopyToOffersTheMediaFromTwoOnAndEverySpeed) {
    // The extra list key leaves a single speed, the case in which the media list would stay
    // hidden.
    LoadArrangement({.colours = 4, .groups = 2}, {}, {{"TotalSpeedList", "1"}});
    OpenDialog();
    auto* media = Control<QComboBox>(D::IDC_MEDIA);
    auto* mediaList = Control<QComboBox>(D::IDC_COPY_TO_MEDIA_LIST);
    auto* speedList = Control<QComboBox>(D::IDC_COPY_TO_SPEED_LIST);
    // Qt reports a child widget as visible only while its window is shown, so without this the
    // isVisible checks would fail.
    dialog->show();
    // No set was saved, so the media list starts empty, and entries put straight into the combo
    // box are enough for this test.
    media->addItem("Glass");
    Control<QPushButton>(D::IDC_COPY_TO_MEDIA)->click();
    EXPECT_FALSE(mediaList->isVisible()) << "one media has nothing to copy to";

    media->addItem("Wood");
    Control<QPushButton>(D::IDC_COPY_TO_MEDIA)->click();
    EXPECT_TRUE(mediaList->isVisible());
    ASSERT_EQ(mediaList->count(), 2);
    EXPECT_EQ(mediaList->itemText(1), "Wood");
    mediaList->hidePopup();
    EXPECT_FALSE(mediaList->isVisible()) << "closing the list hides it";

    ASSERT_EQ(Control<QComboBox>(D::IDC_SPEED)->count(), 1);
    Control<QPushButton>(D::IDC_COPY_TO_SPEED)->click();
    // Unlike the media, the speeds are offered even when there is only one.
    EXPECT_TRUE(speedList->isVisible());
    EXPECT_EQ(speedList->count(), 1);
    speedList->hidePopup();
}

// Typed into every cell, stored, saved with the parameters and the media's set, read back: the grid shows
// the same values, for both grey levels and every test height.
TEST_F(HoriGridDialogTest, TypedValuesComeBackAfterSavingAndReloading) {
    for (int bits : {1, 2})
        for (int height : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(bits) + " bit, height " + std::to_string(height));
            LoadArrangement({.colours = 8, .whites = 2, .groups = 4},
                            {{"BitsPerPixel", std::to_string(bits)},
                             {"HoriTestHeightIndex", std::to_string(height)},
                             {"Speed", "2"}},
                            {{"TotalSpeedListFor2Bits", "1,2,3"}});
            OpenDialog();
            auto typed = [bits, height](int cell, bool forward) {
                // The remainder keeps the value between -100 and 100, which the store accepts.
                // Cell 0 with 1 bit and height 0 gives 13 - 100 = -87 forward and 87 / 2 = 43 in
                // reverse. The other grey level gives -74, so values left from another pass would
                // show.
                const int v = (cell * 7 + bits * 13 + height * 29) % 201 - 100;
                return forward ? v : -v / 2;
            };
            // A copy, because the layout is needed again after this dialog has been destroyed.
            const cal::HoriGridLayout shown = dialog->HoriGrid();
            ASSERT_EQ(shown.list, 4); // speed 2 of two resolutions
            int cells = 0;
            for (int cell = 0; cell < cal::kPanelCells; ++cell) {
                if (!shown.Editable(cell))
                    continue;
                ++cells;
                if (cell != cal::kReferenceCell) // read-only: the operator cannot type there
                    dialog->ForwardPanel()->Cell(cell)->Edit()->setText(QString::number(typed(cell, true)));
                dialog->ReversePanel()->Cell(cell)->Edit()->setText(QString::number(typed(cell, false)));
            }
            // Eight rows in four groups: every head has a cell that can be edited, so none is left
            // out of the round trip.
            ASSERT_EQ(cells, 8 * 4);
            ASSERT_TRUE(dialog->StoreHoriGrid());
            // Each pass has a set of its own, such as Film10 for 1 bit and height 0.
            const std::string media = "Film" + std::to_string(bits) + std::to_string(height);
            ASSERT_TRUE(SaveCaliSet(media));
            // the dialog opens on the selected media's set
            StringList names;
            ASSERT_TRUE(ReadCaliList(names));
            // The position is looked up by name, as the list may hold sets of earlier passes. It
            // has to be set before SaveParam so that the reloaded parameters point to this set.
            GetPrintParam()->MachineSettings.CaliFileCurIndex = FindStringInList(names, media);
            SaveParam();
            dialog.reset();

            // From here on the values can come only from the files, not from the old lists or the
            // closed dialog.
            ClearParamLists();
            ASSERT_TRUE(LoadParam());
            ASSERT_TRUE(LoadCaliSet(media));
            OpenDialog();
            for (int cell = 0; cell < cal::kPanelCells; ++cell) {
                if (!shown.Editable(cell))
                    continue;
                // The forward reference was not typed, so it has to read 0, whereas its reverse
                // cell was typed and comes back like the others.
                const int forward = cell == cal::kReferenceCell ? 0 : typed(cell, true);
                EXPECT_EQ(dialog->ForwardPanel()->Cell(cell)->Edit()->text().toInt(), forward)
                    << "cell " << cell;
                EXPECT_EQ(dialog->ReversePanel()->Cell(cell)->Edit()->text().toInt(), typed(cell, false))
                    << "cell " << cell;
            }
            dialog.reset();
        }
}

// Pictures of both panels with every entry holding its head number, for a person to see which head each
// cell edits: in the build's "horigrid-pictures" folder.
TEST_F(HoriGridDialogTest, PicturesShowWhichHeadEachCellEdits) {
    // Loading is kept as a function and run when the picture's turn comes, because each
    // arrangement replaces the same parameters. The lambdas spell out the reference as return
    // type; without it they would return a copy.
    struct Picture {
        std::string name;
        std::function<PrintParam&()> load;
    };
    const std::filesystem::path out = QUILLON_HORIGRID_PICTURES;
    std::filesystem::create_directories(out);
    const Picture pictures[] = {
        {"demo-4-colours",
         [this]() -> PrintParam& {
             // The demo machine is copied over the folder the fixture has already set up, so
             // existing files have to be overwritten before Load reads them.
             std::filesystem::copy(QUILLON_DEMO_MACHINE, folder.Path(),
                                   std::filesystem::copy_options::recursive |
                                       std::filesystem::copy_options::overwrite_existing);
             return Load();
         }},
        {"8-rows-2-white-4-groups",
         [this]() -> PrintParam& { return LoadArrangement({.colours = 8, .whites = 2, .groups = 4}); }},
        {"eight-white-4-groups",
         [this]() -> PrintParam& { return LoadArrangement({.colours = 12, .whites = 8, .groups = 4}); }},
        {"10-rows-4-white-4-groups",
         [this]() -> PrintParam& { return LoadArrangement({.colours = 10, .whites = 4, .groups = 4}); }},
    };
    for (const Picture& picture : pictures) {
        PrintParam& p = picture.load();
        OpenDialog();
        // over the values of the media set the dialog opened on
        FillTables(p, [](int, int head) { return head; });
        // The cells still show what the dialog loaded when it opened, so they are filled again
        // from the new tables.
        dialog->RefreshValues();
        dialog->resize(1400, 800);
        dialog->show();
        auto* tab = Control<QTabWidget>(D::IDC_TAB);
        for (CTestHorizontalDlg* panel : Panels()) {
            tab->setCurrentWidget(panel);
            // Lets the pending layout and paint work for the new tab finish before the panel is
            // grabbed.
            QApplication::processEvents();
            const auto file =
                out / (picture.name + (panel == dialog->ForwardPanel() ? "-forward" : "-reverse") + ".png");
            EXPECT_TRUE(panel->grab().save(QString::fromStdString(file.string()))) << file;
        }
        // every shown cell holds its head number, one head once
        std::set<int> heads;
        for (int cell = 0; cell < cal::kPanelCells; ++cell) {
            // A negative head marks a cell without one, and it is passed over.
            const int head = dialog->HoriGrid().cells[static_cast<std::size_t>(cell)].head;
            if (head < 0)
                continue;
            // The insert reports false when the number is already in the set, that is, when two
            // cells edit the same head.
            EXPECT_TRUE(heads.insert(head).second) << picture.name;
            EXPECT_EQ(dialog->ReversePanel()->Cell(cell)->Edit()->text().toInt(), -head) << picture.name;
        }
        // Without this, a grid that shows no cells would pass the loop unchecked.
        EXPECT_FALSE(heads.empty()) << picture.name;
        // Closed before the next arrangement replaces the parameters this dialog shows.
        dialog.reset();
    }
}

} // namespace
