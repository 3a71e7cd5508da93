// The register tool's dialog on simulated cards, driven through its controls.

#include "cardtool/cardwrightdlg.h"

#include "platform/cardregisters.h"
#include "tests/cardtool/cardtool_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/wait.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

using namespace cardtool;
using namespace platform::cardreg;
using cardtooltest::Counting;
using cardtooltest::Words;
using Dlg = CCardwrightDlg;
using testsupport::ReadBytes;
using testsupport::WritePatternFile;

// Each test holds its dialog in a local, so the dialog closes before the fixture's list and cards
// are destroyed. Controls are reached by their ids, and results are read from the widgets or from
// the driver's trace.
class CardwrightDlgTest : public cardtooltest::CardToolTest {
protected:
    // The handler is set outside the dialog and would otherwise answer a later test with this
    // test's path.
    void TearDown() override { ui::SetOpenFileHandler(nullptr); }

    // The short default limits let a failing file test give up after a few milliseconds.
    std::unique_ptr<Dlg> Open(sim::SimConfig config = testsupport::CardsAt({0}),
                              FileTestLimits limits = {3, std::chrono::milliseconds(1)}) {
        // Cards() destroys the list of an earlier call, so a dialog opened before must be gone by
        // then.
        auto& cards = Cards(std::move(config));
        return std::make_unique<Dlg>(nullptr, cards, limits);
    }

    static void Click(QWidget* w, int id) { ui::FindControl<QAbstractButton>(w, id)->click(); }
    static QString Text(QWidget* w, int id) {
        // Relies on the lookup giving null when the id is not a line edit; the id must then belong
        // to a label.
        if (auto* edit = ui::FindControl<QLineEdit>(w, id))
            return edit->text();
        return ui::FindControl<QLabel>(w, id)->text();
    }
    static void Type(QWidget* w, int id, const QString& text) {
        ui::FindControl<QLineEdit>(w, id)->setText(text);
    }
    static QStringList Items(QWidget* w, int id) {
        auto* box = ui::FindControl<QComboBox>(w, id);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    static QString Log(QWidget* w) { return ui::FindControl<QPlainTextEdit>(w, Dlg::IDC_LOG)->toPlainText(); }
    // Keeps the event loop running while it waits, because what the notification and test threads
    // report reaches the widgets through it. A plain sleep would hold those updates back.
    static bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
        return ui::WaitPumpingUntil(done, ms);
    }
    void ChooseFile(const std::string& path) {
        // The path is captured by value, since the handler runs later, when a file button is
        // clicked.
        ui::SetOpenFileHandler([path](ui::FileFilter) { return std::optional<std::string>(path); });
    }
};

TEST_F(CardwrightDlgTest, WithoutACardTheDialogSaysSoAndItsButtonsDoNothing) {
    auto dlg = Open(testsupport::CardsAt({}));
    // The box was shown while the dialog was being built, and the recorder answered it, so the
    // constructor could return.
    ASSERT_EQ(recorder.Shown().size(), 1u);
    EXPECT_EQ(recorder.Shown()[0].text, "ZorVan 设备未找到.");
    EXPECT_EQ(recorder.Shown()[0].caption, "Cardwright");
    EXPECT_EQ(Items(dlg.get(), Dlg::IDC_FORMAT), (QStringList{"8Bits", "16Bits", "32Bits", "64Bits"}));
    // One button of each sort, with 1901 for the write buttons. Without a card not even a failure
    // line may appear in the log.
    for (int id :
         std::initializer_list<int>{Dlg::IDC_READ_ALL, Dlg::IDC_PIO_READ, Dlg::IDC_PIO_WRITE,
                                    Dlg::IDC_DMA_READ, Dlg::IDC_DMA_WRITE, Dlg::IDC_FIBER_LOOP, 1901})
        Click(dlg.get(), id);
    EXPECT_TRUE(Log(dlg.get()).isEmpty());
    EXPECT_EQ(dlg->CurrentCard(), nullptr);
}

TEST_F(CardwrightDlgTest, OpeningSetsTheTransferSizesAndShowsTheCardsBarsAndRegisters) {
    // The cards have numbers 0 and 5, but the box counts positions, so the second one is "Device
    // 1".
    auto config = testsupport::CardsAt({0, 5});
    // One size above 128 and one below, so that opening has to cut the write size and raise the
    // read size.
    config.cards[0].writeTlpSize = 256;
    config.cards[0].readTlpSize = 64;
    config.cards[0].highWaterMark = 0x00ABCDEF;
    auto dlg = Open(config);
    EXPECT_EQ(Items(dlg.get(), Dlg::IDC_CURRENT), (QStringList{"Device 0", "Device 1"}));
    EXPECT_EQ(Items(dlg.get(), Dlg::IDC_BARS),
              (QStringList{"Bars 0: f7c00000(1000)", "Bars 1: f7800000(400000)", "Bars 2: 0(0)"}));
    auto tlp = dlg->CurrentCard()->TlpSizes();
    EXPECT_EQ(tlp.writeSize, 128);
    EXPECT_EQ(tlp.readSize, 128);
    // Registers are shown as eight capital hexadecimal digits, with leading zeros.
    EXPECT_EQ(Text(dlg.get(), 1015), "00ABCDEF") << "HW_MARK";
    EXPECT_EQ(Text(dlg.get(), 1007), "00000000") << "MSG_DEPTH";
    EXPECT_EQ(Text(dlg.get(), 1042), "00000000") << "DMISCCONT";
    EXPECT_TRUE(dlg->CurrentCard()->Notification().thread.joinable()) << "notifications started";
}

TEST_F(CardwrightDlgTest, WButtonsWriteTheirRowsRegisterAndRefuseOtherText) {
    auto dlg = Open();
    // Leaves only the writes made by the buttons below.
    Sim().ClearTrace();
    Type(dlg.get(), 1018, "FFFFFFFF"); // CMD_DEPTH
    Click(dlg.get(), 1912);
    Type(dlg.get(), 1015, "0x1234"); // HW_MARK
    Click(dlg.get(), 1906);
    // Empty text is written as 0 and not refused.
    Type(dlg.get(), 1004, ""); // LW_MARK
    Click(dlg.get(), 1907);
    EXPECT_EQ(Writes(CMD_DEPTH), std::vector<std::uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(Writes(HW_MARK), std::vector<std::uint32_t>{0x1234});
    EXPECT_EQ(Writes(LW_MARK), std::vector<std::uint32_t>{0});
    // The typed 0x1234 has been replaced by the value read back from the card, in the display's
    // own form.
    EXPECT_EQ(Text(dlg.get(), 1015), "00001234") << "Read All followed";

    Type(dlg.get(), 1015, "12G4");
    Click(dlg.get(), 1906);
    Type(dlg.get(), 1007, "5");
    Click(dlg.get(), 1913); // beside MSG_DEPTH: no action
    // Still the one write from before; the refused text added none.
    EXPECT_EQ(Writes(HW_MARK).size(), 1u);
    EXPECT_TRUE(Log(dlg.get()).contains("HW_MARK: not a hexadecimal number, nothing written!"));
    // A refresh would have put the register's value over the text, and the user could not correct
    // it.
    EXPECT_EQ(Text(dlg.get(), 1015), "12G4") << "no Read All after a refusal";
}

TEST_F(CardwrightDlgTest, LoopModesSetTheInterruptsAndTheLoopCode) {
    auto dlg = Open();
    // Both modes write 0x1F to INT_ENABLE. Their loop codes differ in bit 0 alone: 0x11E for fiber
    // and 0x11F for DDR.
    Click(dlg.get(), Dlg::IDC_FIBER_LOOP);
    EXPECT_EQ(Text(dlg.get(), 1002), "0000001F");
    EXPECT_EQ(Text(dlg.get(), 1003), "0000011E");
    Click(dlg.get(), Dlg::IDC_DDR_LOOP);
    // The trace was not cleared after opening, so these two entries also show that opening the
    // dialog leaves INT_ENABLE alone.
    EXPECT_EQ(Writes(INT_ENABLE), (std::vector<std::uint32_t>{0x1F, 0x1F}));
    EXPECT_EQ(Text(dlg.get(), 1003), "0000011F");
}

TEST_F(CardwrightDlgTest, PioButtonsSendTextOrTheCountingPatternAndDumpTheBlock) {
    auto dlg = Open();
    // The first write takes the text, which must arrive padded with zeros to 2048 bytes; the two
    // after the box is ticked take the counting pattern.
    Type(dlg.get(), Dlg::IDC_TEXT, "abc");
    Click(dlg.get(), Dlg::IDC_PIO_WRITE);
    ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_AUTO_123)->setChecked(true);
    Click(dlg.get(), Dlg::IDC_PIO_WRITE);
    Click(dlg.get(), Dlg::IDC_PIO_WRITE);
    auto writes = OfKind(sim::TraceKind::PioWrite);
    ASSERT_EQ(writes.size(), 3u);
    std::vector<std::uint8_t> text(2048, 0);
    text[0] = 'a', text[1] = 'b', text[2] = 'c';
    EXPECT_EQ(writes[0].data, text);
    EXPECT_EQ(Words(writes[1].data), Counting(1, 512));
    // The dialog keeps the counter between clicks, so the second pattern goes on at 513.
    EXPECT_EQ(Words(writes[2].data), Counting(513, 512));
    EXPECT_EQ(Log(dlg.get()).count("Write Success!"), 3);

    // The rows are counted by their tabs, so the earlier output has to go first.
    ui::FindControl<QPlainTextEdit>(dlg.get(), Dlg::IDC_LOG)->clear();
    // Entry 1 is "16Bits", which gives eight groups to a row of 16 bytes.
    ui::FindControl<QComboBox>(dlg.get(), Dlg::IDC_FORMAT)->setCurrentIndex(1);
    Click(dlg.get(), Dlg::IDC_PIO_READ);
    auto lines = Log(dlg.get()).split('\n');
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains('\t'); }),
              128);
    // The split is at spaces only, so the offset, its tab and the first group stay together as one
    // piece: 1 + 7 = 8.
    EXPECT_EQ(lines[3].split(' ', Qt::SkipEmptyParts).size(), 8);

    // Both faults can be set in advance, as each waits for a transfer of its own kind.
    Sim().InjectFault(0, {sim::FaultKind::PioRead});
    Sim().InjectFault(0, {sim::FaultKind::PioWrite});
    Click(dlg.get(), Dlg::IDC_PIO_READ);
    Click(dlg.get(), Dlg::IDC_PIO_WRITE);
    EXPECT_TRUE(Log(dlg.get()).contains(" Read Failed!"));
    EXPECT_TRUE(Log(dlg.get()).contains(" Write Failed!"));
}

TEST_F(CardwrightDlgTest, DmaButtonsDumpOnlyWhatWentThrough) {
    auto dlg = Open();
    ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_AUTO_123)->setChecked(true);
    Click(dlg.get(), Dlg::IDC_DMA_WRITE);
    auto writes = OfKind(sim::TraceKind::DmaWrite);
    ASSERT_EQ(writes.size(), 1u);
    // 524288 words of four bytes are 2 MB, or 0x200000 bytes, so the last row of the dump starts
    // at 1FFFF0.
    EXPECT_EQ(Words(writes[0].data), Counting(1, 524288));
    EXPECT_TRUE(Log(dlg.get()).contains("\n1FFFF0\t"));

    // The dump of the write is full of tabs; the check for a missing dump needs an empty log.
    ui::FindControl<QPlainTextEdit>(dlg.get(), Dlg::IDC_LOG)->clear();
    Sim().InjectFault(0, {sim::FaultKind::DmaRead});
    Click(dlg.get(), Dlg::IDC_DMA_READ);
    // The register write is expected even though the transfer itself fails.
    EXPECT_EQ(Writes(0x414), std::vector<std::uint32_t>{0x12345678});
    EXPECT_TRUE(Log(dlg.get()).contains("DMA Read Failed!"));
    EXPECT_FALSE(Log(dlg.get()).contains('\t')) << "no dump of the unchanged buffer";

    ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_AUTO_123)->setChecked(false);
    Sim().InjectFault(0, {sim::FaultKind::DmaWrite});
    Click(dlg.get(), Dlg::IDC_DMA_WRITE);
    // The trace still holds the first DMA write of this test. A single entry here means that the
    // earlier, successful write with the counting pattern did not touch 0x418.
    EXPECT_EQ(Writes(0x418), std::vector<std::uint32_t>{0x12345678});
    EXPECT_TRUE(Log(dlg.get()).contains("DMA Write Failed!"));
}

TEST_F(CardwrightDlgTest, NotificationsReachTheLogOnTheDialogsThread) {
    auto dlg = Open();
    // The loop mode sets INT_ENABLE to 0x1F, and bit 0 of it must be set before messages are read
    // at all.
    Click(dlg.get(), Dlg::IDC_DDR_LOOP);
    const std::uint32_t words[] = {0x11, 0x22};
    Sim().PushMessageWords(0, words);
    // The words pass through the notification thread, so the text appears only while events are
    // pumped.
    ASSERT_TRUE(WaitFor([&] { return Log(dlg.get()).contains("Rec msg: 00000011 00000022"); }));
    // Pending 3 includes bit 0, for messages, and the depth of 2 matches the two words pushed.
    EXPECT_TRUE(
        Log(dlg.get()).contains("Receive interrupt notification: \n\t1f(Enable)-3(Pending)-2(Depth)"));

    // Raised by hand with enable 1, pending 6 and depth 0: both water flags and no messages.
    Sim().RaiseNotification(0, {0, 1, 6, 0});
    ASSERT_TRUE(WaitFor([&] { return Log(dlg.get()).contains("HighWater"); }));
    // The entries end in \r\n; the log shows that as a line break, with a space before what
    // follows.
    EXPECT_TRUE(Log(dlg.get()).contains("LowWater\n HighWater\n "));
    EXPECT_TRUE(dlg->State().LowWaterFlag);
    EXPECT_TRUE(dlg->State().HighWaterFlag);
}

TEST_F(CardwrightDlgTest, SelectingACardStartsItsNotificationsOnceAndClosingStopsThemPromptly) {
    auto dlg = Open(testsupport::CardsAt({0, 1}));
    auto* first = dlg->CurrentCard();
    auto* current = ui::FindControl<QComboBox>(dlg.get(), Dlg::IDC_CURRENT);
    // Choosing a card starts its thread, and leaving it does not stop the thread, so both run from
    // here on.
    current->setCurrentIndex(1);
    auto* second = dlg->CurrentCard();
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->Notification().thread.joinable());
    current->setCurrentIndex(0);
    // Kept for comparison: a restart on the way back to this card would give another thread id.
    auto id = first->Notification().thread.get_id();
    current->setCurrentIndex(1);
    current->setCurrentIndex(0);
    EXPECT_EQ(first->Notification().thread.get_id(), id) << "no second thread";

    QElapsedTimer timer;
    timer.start();
    // No notification is raised before the close, so both threads have to end without one.
    dlg.reset();
    EXPECT_LT(timer.elapsed(), 1500);
    // The card pointers are still good here, because the list belongs to the fixture and not to
    // the dialog.
    EXPECT_FALSE(first->Notification().thread.joinable());
    EXPECT_FALSE(second->Notification().thread.joinable());
    Sim().RaiseNotification(0, {0, 1, 6, 0}); // nobody listens any more
    // The condition never holds, so this pumps events for the full 50 ms and gives a late update
    // for the closed dialog the chance to run.
    ui::WaitPumpingUntil([] { return false; }, 50);
}

TEST_F(CardwrightDlgTest, FileTestsRunOnTheirOwnThreadsAndReportProgress) {
    auto dlg = Open();
    Click(dlg.get(), Dlg::IDC_DDR_LOOP);
    // 5 MB is no multiple of the 2 MB block, and 5000 bytes is none of the 2048-byte block, so
    // both tests end on a partial block.
    auto dma = WritePatternFile(folder / "big.dat", 5 << 20);
    auto pio = WritePatternFile(folder / "small.dat", 5000);
    ChooseFile(dma);
    Click(dlg.get(), Dlg::IDC_DDR_FILE);
    // The DMA test has to end before the PIO test starts, since both send through the same card
    // and read back what it looped.
    ASSERT_TRUE(WaitFor([&] { return dlg->RunningTests() == 0; }, 20000));
    ChooseFile(pio);
    Click(dlg.get(), Dlg::IDC_PIO_FILE);
    ASSERT_TRUE(WaitFor([&] { return dlg->RunningTests() == 0; }, 20000));
    // The end of the thread and the display of its last lines are separate events, so the log gets
    // a wait of its own, and so does the progress text below.
    ASSERT_TRUE(WaitFor([&] { return Log(dlg.get()).contains("PIO from device"); }));
    EXPECT_EQ(ReadBytes(folder / "big_dmatest.dat"), ReadBytes(dma));
    EXPECT_EQ(ReadBytes(folder / "small.dat_piotest"), ReadBytes(pio));
    EXPECT_TRUE(Log(dlg.get()).contains("DMA from device"));
    EXPECT_TRUE(WaitFor([&] { return Text(dlg.get(), Dlg::IDC_PROGRESS) == "100%"; }));

    ui::FindControl<QCheckBox>(dlg.get(), Dlg::IDC_DMA_WRITE_ONLY)->setChecked(true);
    auto writeOnly = WritePatternFile(folder / "w.bin", 1 << 20);
    ChooseFile(writeOnly);
    Click(dlg.get(), Dlg::IDC_DDR_FILE);
    ASSERT_TRUE(WaitFor([&] { return dlg->RunningTests() == 0; }, 20000));
    // Writing only still creates the output file, but nothing is read back to fill it.
    EXPECT_EQ(std::filesystem::file_size(folder / "w_dmatest.bin"), 0u);
}

TEST_F(CardwrightDlgTest, ClosingStopsARunningFileTest) {
    // a card that refuses every block, and a test patient enough to go on trying for hours
    auto dlg = Open(testsupport::CardsAt({0}), {1000000, std::chrono::milliseconds(20)});
    Sim().InjectFault(0, {sim::FaultKind::DmaWrite, 0, sim::Fault::kForever});
    ChooseFile(WritePatternFile(folder / "stuck.bin", 4 << 20));
    Click(dlg.get(), Dlg::IDC_DDR_FILE);
    // The first error line shows that the thread is already in its retries when the dialog closes.
    ASSERT_TRUE(WaitFor([&] { return Log(dlg.get()).contains("Write Error"); }));
    EXPECT_EQ(dlg->RunningTests(), 1);
    QElapsedTimer timer;
    timer.start();
    // Closing has to stop the test and wait for its thread, which still uses the dialog as its
    // host.
    dlg.reset();
    EXPECT_LT(timer.elapsed(), 1500);
}

TEST_F(CardwrightDlgTest, TheAboutBoxNamesTheProgramAndItsVersion) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "关于 Cardwright");
    EXPECT_EQ(ui::FindControl<QAbstractButton>(&about, CAboutDlg::IDOK)->text(), "确定");
    // The label is looked for by its text among all labels of the box, so its position does not
    // matter.
    auto labels = about.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Cardwright，1.0 版"; }));
}

} // namespace
