// The hardware upgrade: file-name rules, the FPGA image words, and the dialog's upload to a simulated card.

#include "devicewin/dialogupgradehardware.h"
#include "platform/cardregisters.h"
#include "tests/devicewin/servicedialog_fixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace devicewin;
using namespace platform::cardreg;

TEST(IsFileForTarget, NeedsTheTargetsCodesAnywhereInThePath) {
    struct Case {
        const char* path;
        int target;
        bool passes;
    };
    // Targets 6 and 7 share the code QB-WD and are told apart by the number after FM: FM3 fits 6
    // and FM2 fits 7. A board target needs both codes, so QB-VS with FM1 is turned down for target
    // 3.
    const Case cases[] = {
        {"C:\\FPGA_PCIE_x.bin", 0, true},
        {"C:\\FPGA_PCIE_x.bin", 1, false},
        {"FPGA", 0, false},                        // fewer than 5 characters
        {"/fw/FPGA_PCIE_2024/image.bin", 0, true}, // the code in a folder name counts
        {"/fw/fpga_pcie_x.bin", 0, false},         // case-sensitive
        {"/fw/QB-RA01_FM1.bin", 1, true},
        {"/fw/FM1/QB-RA01.bin", 1, true}, // either order, folders included
        {"/fw/QB-VS_FM1.bin", 3, false},
        {"/fw/QB-VS_FM2.bin", 3, true},
        {"/fw/QB-WD_FM2.bin", 6, false},
        {"/fw/QB-WD_FM2.bin", 7, true},
        {"/fw/QB-WD_FM3.bin", 6, true},
        {"/fw/QB-JE_FM1.bin", 8, true},
        {"/fw/QB-JE_FM1.bin", 9, false},  // beyond the list
        {"/fw/QB-JE_FM1.bin", -1, false}, // nothing selected
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFileForTarget(c.path, c.target), c.passes) << c.path << " target " << c.target;
}

// The first byte of each group of four goes to the top of its word, and missing tail bytes become
// zero. From 10 bytes come two full words, then 09 0A moves to the upper half as 0x090A0000; with
// 5 bytes the lone 05 fills only the top byte.
TEST(FpgaImageWords, BigEndianWordsWithTheTailLeftAligned) {
    const std::uint8_t image[10] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    EXPECT_EQ(FpgaImageWords(image), (std::vector<std::uint32_t>{0x01020304, 0x05060708, 0x090A0000}));
    EXPECT_EQ(FpgaImageWords(std::span(image, 5)), (std::vector<std::uint32_t>{0x01020304, 0x05000000}));
    EXPECT_EQ(FpgaImageWords(std::span(image, 7)), (std::vector<std::uint32_t>{0x01020304, 0x05060700}));
    EXPECT_TRUE(FpgaImageWords({}).empty());
}

// Short waits keep the suite quick. The 100 ms is the bound on waiting for the clear, which the
// failure test below measures with a clock, so changing it here means changing it there.
FpgaUploadTiming FastUploadTiming() {
    using std::chrono::milliseconds;
    return {milliseconds(1), milliseconds(1), milliseconds(100), milliseconds(0), milliseconds(0)};
}

class UpgradeDialogTest : public devicewintest::ServiceDialogTest {
protected:
    // Cards replaces the fixture's list and simulated cards, and the dialog is built on that list.
    // A dialog from an earlier Open must therefore be gone before the next one, which the loops
    // below ensure by declaring it inside the body.
    std::unique_ptr<CDialogUpgradeHardware> Open(sim::SimCardConfig card = {},
                                                 FpgaUploadTiming timing = FastUploadTiming()) {
        sim::SimConfig config;
        config.cards = {card};
        return std::make_unique<CDialogUpgradeHardware>(nullptr, Cards(config), timing,
                                                        std::chrono::milliseconds(5));
    }
    // Sends `path` for `target` and waits until the dialog is idle again; a worker's message may still be
    // on its way then.
    void Send(CDialogUpgradeHardware& dlg, const std::string& path, int target = kFpgaTarget) {
        ui::FindControl<QComboBox>(&dlg, CDialogUpgradeHardware::IDC_TARGET)->setCurrentIndex(target);
        Type(&dlg, CDialogUpgradeHardware::IDC_FILE_PATH, QString::fromStdString(path));
        Click(&dlg, CDialogUpgradeHardware::IDC_SEND);
        // Both conditions are needed: the shared busy flag tells of the upload, the enabled target
        // box tells that the dialog has caught up with it. A failed ASSERT here leaves only Send,
        // not the calling test.
        ASSERT_TRUE(WaitFor(
            [&] { return !Upgrade().UpgradeBusy && Enabled(&dlg, CDialogUpgradeHardware::IDC_TARGET); }));
    }
    // The default name carries the code that the FPGA target asks for, so a test that is not about
    // names passes the name check.
    std::string Image(std::size_t size, const char* name = "FPGA_PCIE_v2.bin") {
        return devicewintest::WritePatternFile(folder / name, size);
    }
};

TEST_F(UpgradeDialogTest, AnImageIsClearedStreamedAndAcceptedOnTheCard) {
    auto dlg = Open();
    EXPECT_FALSE(ui::FindControl<QProgressBar>(dlg.get(), CDialogUpgradeHardware::IDC_PROGRESS)
                     ->isVisibleTo(dlg.get()));
    Send(*dlg, Image(10));
    ASSERT_TRUE(WaitForMessage("Send Success!"));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "The FPGA of the PCIe card will be cleared and loaded with this file. Continue?",
                  "Send Success!"}));
    // The trace keeps repeated values, so two equal entries mean two separate writes.
    EXPECT_EQ(Writes(DBG_CTL), (std::vector<std::uint32_t>{10, 10}));
    // bytes 03 0A 11 18 | 1F 26 2D 34 | 3B 42: the last word carries two bytes in its upper half
    EXPECT_EQ(Writes(FPGA_IMAGE_DATA), (std::vector<std::uint32_t>{0x030A1118, 0x1F262D34, 0x3B420000}));
    // Progress rests at 51 even after success; the finished dialog hides its bar instead of
    // running it up to 100.
    EXPECT_EQ(Upgrade().UpgradeProgress, 51);
    EXPECT_FALSE(ui::FindControl<QProgressBar>(dlg.get(), CDialogUpgradeHardware::IDC_PROGRESS)
                     ->isVisibleTo(dlg.get()));
}

TEST_F(UpgradeDialogTest, FailuresOfTheCardAreReportedAndTheDialogReturnsToIdle) {
    struct Case {
        const char* name;
        std::uint32_t clearResult;
        std::uint32_t loadResult;
        int busyReads;
        const char* message;
        bool streamed;
    };
    // A clear result of 4 lets the stream start and a load result of 6 is accepted. Above 200 the
    // clear fails at once, while 200 itself is neither success nor failure and runs into the time
    // bound. With 1 << 30 busy reads the result cannot turn up within 100 ms.
    const Case cases[] = {
        {"clear fails above 200", 201, 6, 2, "CLEAR FPGA Error!", false},
        {"200 keeps waiting until the bound", 200, 6, 2, "CLEAR FPGA Error!", false},
        {"a clear that never ends", 4, 6, 1 << 30, "CLEAR FPGA Error!", false},
        {"not accepted after the stream", 4, 5, 2, "FPGA TimeOut Error!", true},
    };
    for (const auto& c : cases) {
        // Three cases expect the same text, so a message left from the case before would satisfy
        // WaitForMessage too early.
        recorder.Clear();
        sim::SimCardConfig card;
        card.fpgaClearResult = c.clearResult;
        card.fpgaLoadResult = c.loadResult;
        card.fpgaClearBusyReads = c.busyReads;
        auto dlg = Open(card);
        QElapsedTimer clock;
        clock.start();
        Send(*dlg, Image(64));
        EXPECT_TRUE(WaitForMessage(c.message)) << c.name;
        // 64 bytes make 16 words of four bytes; a failed clear must stop the upload before the
        // first of them.
        EXPECT_EQ(Writes(FPGA_IMAGE_DATA).size(), c.streamed ? 16u : 0u) << c.name;
        // Picks the two cases that end by timeout: one through its result of 200, the other
        // through its endless busy reads. The case with 201 is left out because it may fail
        // sooner.
        if (c.clearResult == 200 || c.busyReads > 2) {
            EXPECT_GE(clock.elapsed(), 100) << c.name << ": waited for the bound";
        }
    }
}

TEST_F(UpgradeDialogTest, RefusedSendsTouchNoCard) {
    struct Case {
        const char* name;
        int target;
        std::size_t size; // 0: no file at all
        const char* file;
        platform::MessageAnswer confirm;
        const char* message;
    };
    const Case cases[] = {
        {"name does not fit", 1, 10, "FPGA_PCIE_v2.bin", platform::MessageAnswer::Yes,
         "Bin File not match Destination Board!"},
        {"missing file", 0, 0, "FPGA_PCIE_gone.bin", platform::MessageAnswer::Yes, "Open FPGA File Error!"},
        {"operator says no", 0, 10, "FPGA_PCIE_v2.bin", platform::MessageAnswer::No,
         "The FPGA of the PCIe card will be cleared and loaded with this file. Continue?"},
    };
    for (const auto& c : cases) {
        recorder.Clear();
        recorder.Answer(c.confirm);
        auto dlg = Open();
        // Size 0 only builds the path and writes nothing, which gives the missing file.
        std::string path = c.size ? Image(c.size, c.file) : (folder / c.file).string();
        Send(*dlg, path, c.target);
        // The whole list is compared, so a refusal over name or file must come before the
        // confirmation is asked. It is read without a further wait, so the text must be there when
        // Send returns.
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_TRUE(Writes(DBG_CTL).empty()) << c.name;
    }
    recorder.Clear();
    auto dlg = Open();
    // In the table size 0 stands for no file, so a file that exists but is empty is tried apart.
    // Its size error also comes without a confirmation.
    std::string empty = (folder / "FPGA_PCIE_empty.bin").string();
    devicewintest::WritePatternFile(empty, 0);
    Send(*dlg, empty);
    EXPECT_EQ(Messages(), std::vector<std::string>{"FPGA File Size Error!"});
    EXPECT_TRUE(Writes(DBG_CTL).empty());
}

TEST_F(UpgradeDialogTest, WithoutACardNothingIsTouched) {
    recorder.Clear();
    // Built directly because Open puts one card in its configuration. Name and file are both good
    // here, so the absent card is the only reason left to refuse.
    CDialogUpgradeHardware dlg(nullptr, Cards(testsupport::CardsAt({})), FastUploadTiming(),
                               std::chrono::milliseconds(5));
    Send(dlg, Image(10));
    EXPECT_EQ(Messages(), std::vector<std::string>{"ZorVan 设备未找到"});
}

TEST_F(UpgradeDialogTest, BoardTargetsCheckTheNameOnlyAndReturnToIdle) {
    auto dlg = Open();
    Send(*dlg, Image(10, "QB-VS_FM2.bin"), 3);
    dlg.reset(); // joins the worker
    // With the worker joined no late message can arrive, so an empty list is final. The cards
    // belong to the fixture, so their trace can still be read after the dialog is gone.
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Writes(DBG_CTL).empty());
    EXPECT_EQ(Upgrade().UpgradeTarget, 3);
}

TEST_F(UpgradeDialogTest, ProgressShowsTenWhileClearingAndFiftyOneBeforeTheLastLook) {
    // The waits are stretched so that polling can catch each stage: 10 busy reads at 20 ms hold
    // 10% for about 200 ms, and the settling time holds 51% for 300 ms. The 5000 ms limit keeps a
    // slow machine from failing the clear meanwhile.
    auto timing = FastUploadTiming();
    timing.clearPoll = std::chrono::milliseconds(20);
    timing.clearLimit = std::chrono::milliseconds(5000);
    timing.acceptSettle = std::chrono::milliseconds(300);
    sim::SimCardConfig card;
    card.fpgaClearBusyReads = 10;
    auto dlg = Open(card, timing);
    Type(dlg.get(), CDialogUpgradeHardware::IDC_FILE_PATH, QString::fromStdString(Image(10)));
    // Send is not used here, since it returns only when the dialog is idle and the stages would be
    // over.
    Click(dlg.get(), CDialogUpgradeHardware::IDC_SEND);
    EXPECT_FALSE(Enabled(dlg.get(), CDialogUpgradeHardware::IDC_SEND));
    EXPECT_FALSE(Enabled(dlg.get(), CDialogUpgradeHardware::IDCANCEL));
    EXPECT_TRUE(WaitFor([&] { return Text(dlg.get(), CDialogUpgradeHardware::IDC_PERCENT) == "10%"; }));
    EXPECT_TRUE(WaitFor([&] { return Text(dlg.get(), CDialogUpgradeHardware::IDC_PERCENT) == "51%"; }));
    EXPECT_EQ(ui::FindControl<QProgressBar>(dlg.get(), CDialogUpgradeHardware::IDC_PROGRESS)->value(), 51);
    dlg->reject(); // refused while busy
    EXPECT_TRUE(WaitForMessage("Send Success!"));
}

TEST_F(UpgradeDialogTest, ClosingDuringAnUploadStopsItsWorkerPromptly) {
    auto timing = FastUploadTiming();
    // The long step keeps the worker waiting after the data has gone out, so the dialog is closed
    // in the middle of an upload.
    timing.progressStep = std::chrono::milliseconds(10000);
    auto dlg = Open({}, timing);
    Type(dlg.get(), CDialogUpgradeHardware::IDC_FILE_PATH, QString::fromStdString(Image(10)));
    Click(dlg.get(), CDialogUpgradeHardware::IDC_SEND);
    // 10 bytes make three words, so the third write marks the end of the stream.
    ASSERT_TRUE(WaitFor([&] { return Writes(FPGA_IMAGE_DATA).size() == 3; }));
    QElapsedTimer clock;
    clock.start();
    dlg.reset();
    // Far below the 10000 ms step: the destructor has to wake the worker, not wait for its pause
    // to run out.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(Upgrade().UpgradeBusy);
    EXPECT_EQ(Messages().size(), 1u) << "only the confirmation";
}

} // namespace
