/*
 * Checks how print schemes move between PrintSetProjects.ini, the store in memory and the machine
 * settings. Most tests write the ini file, call Store() to build and load a new store, act on it,
 * then look at the raw keys or at a second store made from the same file. Parameters have to be
 * loaded before that, because the store is built on the PrintParam they fill. The apply tests add
 * a simulated machine, an opened device and a reply pump, so the lamp bytes a scheme causes can be
 * read back from the boards.
 */
#include "settings/printschemes.h"

#include "control/laminationjob.h"
#include "device/boardreplies.h"
#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/command.h"
#include "machine/replies.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tests/support/params_fixture.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using settings::CPrintSetProjects;
using settings::OnePrintSet;
using testsupport::IniText;

// Appends whole copies of the text, so a multi-byte character is never split. For a single
// character, `times` is the length in characters, whatever its size in bytes; zero or a negative
// number gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class PrintSchemeTest : public testsupport::ParamTest {
protected:
    // Both singletons would outlive the test, so they are dropped here and the next test builds
    // its own from its own file and parameters. They go before the base teardown, while the
    // fixture they were made under still stands.
    void TearDown() override {
        CPrintSetProjects::ReleaseInstance();
        control::LaminationJob::DestroyInstance();
        ParamTest::TearDown();
    }

    std::filesystem::path File() const { return folder / "PrintSetProjects.ini"; }
    std::string Key(const std::string& key) const {
        return platform::profile::GetString(File(), "SetProject", key, "<none>");
    }
    // A file of `count` schemes named "S0", "S1", ..., scheme i with UVlight i and the other values 0.
    void WriteSchemes(int count, const std::string& defaultIndex = "0") {
        IniText ini;
        ini.Section("SetProject").Key("TotalProjectNum", std::to_string(count));
        // The index is handed in as text and written unchecked, so a test can store one that is
        // out of range, such as "7" for three schemes.
        ini.Key("DefaultProjectNum", defaultIndex);
        for (int i = 0; i < count; ++i) {
            const auto n = std::to_string(i);
            ini.Key("Name" + n, "S" + n).Key("UVlight" + n, n);
        }
        folder.Write("PrintSetProjects.ini", ini.Text());
    }
    // Builds a new store and destroys the one before it, so a second call in a test amounts to a
    // reload from disk. A reference kept from an earlier call is dangling after that; use `store`
    // for the later steps.
    CPrintSetProjects& Store() {
        store = std::make_unique<CPrintSetProjects>(File(), GetPrintParam());
        store->Load();
        return *store;
    }
    static OnePrintSet Named(std::string name) {
        OnePrintSet s;
        s.Name = std::move(name);
        return s;
    }

    // Null until the first Store() call, so a test may use store-> only after it.
    std::unique_ptr<CPrintSetProjects> store;
};

TEST_F(PrintSchemeTest, MissingCountOrFileGivesNoSchemesAndDefaultMinusOne) {
    Load();
    EXPECT_EQ(Store().GetCount(), 0);
    EXPECT_EQ(store->GetDefaultProjectIndex(), -1);
    // A default index and a name are there, but TotalProjectNum is not. The count alone decides
    // what is read, and with no schemes even a stored default of 0 is reported as -1.
    folder.Write("PrintSetProjects.ini", "[SetProject]\nDefaultProjectNum=0\nName0=lost\n");
    EXPECT_EQ(Store().GetCount(), 0);
    EXPECT_EQ(store->GetDefaultProjectIndex(), -1);
}

TEST_F(PrintSchemeTest, ReadsTheElevenKeysWithPlainDecimalNumbers) {
    Load();
    // Numbers are read up to the first character that is no decimal digit: "12abc" gives 12, "0x1"
    // stops at the x and gives 0, and "-40" keeps its sign.
    folder.Write("PrintSetProjects.ini", "[SetProject]\nTotalProjectNum=1\nName0=Fast white\nUVlight0=3\n"
                                         "PrintResolution0=2\nWetherSingleWay0=1\nWetherNegtive0=1\n"
                                         "PrintSpeed0=12abc\nWetherFeather0=1\nFeatherLineNum0=-40\n"
                                         "PrintWhite0=1\nWhiteDataSource0=0x1\nWhitePrintMode0=5\n");
    ASSERT_EQ(Store().GetCount(), 1);
    const OnePrintSet s = store->GetProject(0);
    EXPECT_EQ(s.Name, "Fast white");
    const std::array<int, 10> values = {
        s.UVlight,       s.PrintResolution, s.WetherSingleWay, s.WetherNegtive,   s.PrintSpeed,
        s.WetherFeather, s.FeatherLineNum,  s.PrintWhite,      s.WhiteDataSource, s.WhitePrintMode};
    EXPECT_EQ(values, (std::array<int, 10>{3, 2, 1, 1, 12, 1, -40, 1, 0, 5}));
    // a hostile count costs no more than the cap
    folder.Write("PrintSetProjects.ini", "[SetProject]\nTotalProjectNum=2000000000\n");
    // Missing keys do not shorten the list: the file describes no scheme at all, yet the count is
    // the full 1000.
    EXPECT_EQ(Store().GetCount(), 1000);
}

TEST_F(PrintSchemeTest, DefaultIndexIsReadEachTimeAndHeldBelowTheCount) {
    Load();
    WriteSchemes(3, "7");
    // With three schemes the stored 7 is held to the last index, 3 - 1 = 2. That happens on
    // reading; the file keeps its 7.
    EXPECT_EQ(Store().GetDefaultProjectIndex(), 2);
    EXPECT_EQ(Key("DefaultProjectNum"), "7");
    // The default index goes to the file at once, without a Save().
    EXPECT_TRUE(store->SetDefaultProjectIndex(1));
    EXPECT_EQ(Key("DefaultProjectNum"), "1");
    EXPECT_EQ(store->GetDefaultProjectIndex(), 1);
    // removing scheme 0 leaves the stored index: it now names the former third scheme
    store->RemoveProject(0);
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(Key("DefaultProjectNum"), "1");
    std::string name;
    store->GetProjectName(store->GetDefaultProjectIndex(), name);
    EXPECT_EQ(name, "S2");
    // The key is changed behind the store's back and the next call sees it, so the index is not
    // cached. The limit works upwards only: -3 comes back as it is, and a caller has to expect
    // negative indexes.
    platform::profile::WriteString(File(), "SetProject", "DefaultProjectNum", "-3");
    EXPECT_EQ(store->GetDefaultProjectIndex(), -3);
}

TEST_F(PrintSchemeTest, SavingFewerSchemesLeavesTheOldKeysAndReadsBackTheNewCount) {
    Load();
    WriteSchemes(5);
    Store();
    // Later schemes move down after each removal. S0 to S4 becomes S0 to S3, and taking index 0
    // twice then leaves S2 and S3.
    store->RemoveProject(4);
    store->RemoveProject(0);
    store->RemoveProject(0);
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(Key("TotalProjectNum"), "2");
    // Saving numbers the schemes afresh from 0, so S2 is now written under Name0.
    EXPECT_EQ(Key("Name0"), "S2");
    // The keys past the new count stay in the file. They do no harm as long as TotalProjectNum is
    // written along with the schemes, since loading stops at that count.
    for (const char* key : {"Name2", "Name3", "Name4", "UVlight4"})
        EXPECT_NE(Key(key), "<none>") << key;
    ASSERT_EQ(Store().GetCount(), 2);
    EXPECT_EQ(store->GetProject(1).Name, "S3");
    // The value moved with its scheme: UVlight1 held 1 before the save and holds 3 after it.
    EXPECT_EQ(store->GetProject(1).UVlight, 3);
}

TEST_F(PrintSchemeTest, NamesSurviveAddSaveAndReloadExactlyAsTyped) {
    Load();
    // Each name is one that formatting or ini reading could damage: percent signs, outer spaces,
    // enclosing quotes, no text at all, non-ASCII characters, and the greatest length allowed.
    const std::string names[] = {"%s", "100% %d white", " padded ",           "\"quoted\"", "'single'",
                                 "",   "宽幅 彩白彩",   std::string(259, 'x')};
    Store();
    for (const auto& name : names)
        EXPECT_TRUE(store->AddProject(Named(name))) << name;
    EXPECT_TRUE(store->Save());
    ASSERT_EQ(Store().GetCount(), static_cast<int>(std::size(names)));
    for (int i = 0; i < store->GetCount(); ++i) {
        // Starting from other text proves that the empty name is really written to the output and
        // not just left over.
        std::string shown = "unchanged";
        store->GetProjectName(i, shown);
        EXPECT_EQ(shown, names[i]);
    }
    std::string shown = "unchanged";
    // An index equal to the count is already out of range, and the output string is then left
    // alone.
    store->GetProjectName(store->GetCount(), shown);
    EXPECT_EQ(shown, "unchanged");
}

TEST_F(PrintSchemeTest, NamesWithControlCharactersOrTooLongAreRefused) {
    Load();
    Store();
    using settings::SchemeNameCheck;
    // The limit is 259 characters, not bytes: 259 three-byte characters take 777 bytes and pass,
    // while 260 one-byte characters are too long.
    const std::pair<std::string, SchemeNameCheck> cases[] = {
        {"two\nlines", SchemeNameCheck::ControlCharacter}, {"cr\r", SchemeNameCheck::ControlCharacter},
        {"tab\there", SchemeNameCheck::ControlCharacter},  {std::string(260, 'x'), SchemeNameCheck::TooLong},
        {Repeated("宽", 259), SchemeNameCheck::Ok},        {Repeated("宽", 260), SchemeNameCheck::TooLong},
    };
    for (const auto& [name, check] : cases) {
        EXPECT_EQ(settings::CheckSchemeName(name), check);
        const bool ok = check == SchemeNameCheck::Ok;
        // Adding goes first, because the one accepted name creates the scheme 0 that UpdateProject
        // then replaces. In the last case scheme 0 exists, so the update there is refused for the
        // name alone.
        EXPECT_EQ(store->AddProject(Named(name)), ok);
        EXPECT_EQ(store->UpdateProject(0, Named(name)), ok);
    }
    EXPECT_EQ(store->GetCount(), 1);
    // a longer name in the file is read cut, never inside a character
    const std::string long_name = Repeated("宽", 300);
    folder.Write("PrintSetProjects.ini", "[SetProject]\nTotalProjectNum=1\nName0=" + long_name + "\n");
    // Loading is more lenient than adding: the 300 characters are cut to the first 259, which is
    // 259 * 3 = 777 bytes, and the scheme is kept.
    EXPECT_EQ(Store().GetProject(0).Name, long_name.substr(0, 259 * 3));
}

TEST_F(PrintSchemeTest, FailedWriteReportsFalseAndLeavesTheOldFileWhole) {
    Load();
    WriteSchemes(2);
    const std::string before = folder.Read("PrintSetProjects.ini");
    Store().AddProject(Named("new"));
    platform::profile::SetWriteFailureForTesting(true);
    // Both ways of writing are tried, the whole list and the single default key. EXPECT is used
    // because an ASSERT would leave the test at once and skip the call that turns the write
    // failure off again.
    EXPECT_FALSE(store->Save());
    EXPECT_FALSE(store->SetDefaultProjectIndex(1));
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("PrintSetProjects.ini"), before);
    EXPECT_NE(CommandLog().find("PrintSetProjects.ini: the schemes could not be written"), std::string::npos);
}

TEST_F(PrintSchemeTest, OutOfRangeIndexesGiveTheCurrentSettingsAndChangeNothing) {
    PrintParam& p =
        LoadWith({{"FeatherMode", "1"}, {"Speed", "2"}, {"IfPrintWhite", "1"}, {"WhiteColorNo", "1"}},
                 {{"FeatherLinesList", "10,20,30,40"}});
    WriteSchemes(1);
    Store();
    // With one scheme, index 5 gives a nameless scheme filled from the machine settings in place
    // of an error.
    const OnePrintSet current = store->GetProject(5);
    EXPECT_EQ(store->GetProject(-1), current);
    EXPECT_EQ(current.Name, "");
    EXPECT_EQ(current.UVlight, 0);
    EXPECT_EQ(current.WetherFeather, 1);
    // The feather mode picks the entry of the list: mode 1 reads FeatherLinesList[1], the second
    // of the four numbers loaded above.
    EXPECT_EQ(current.FeatherLineNum, p.MachineSettings.FeatherSetting.FeatherLinesList[1]);
    EXPECT_EQ(current.PrintSpeed, p.MachineSettings.Speed);
    EXPECT_EQ(current.PrintWhite, 1);
    // Index 1 is one past the only scheme; updating there is refused and does not append.
    EXPECT_FALSE(store->UpdateProject(1, Named("x")));
    EXPECT_TRUE(store->UpdateProject(0, Named("renamed")));
    EXPECT_EQ(store->GetProject(0).Name, "renamed");
    store->ApplyProject(1);
    store->ApplyProject(-1);
    EXPECT_EQ(p.MachineSettings.Speed, current.PrintSpeed);
}

TEST_F(PrintSchemeTest, ProcessWideStoreReadsTheFileOnce) {
    Load();
    WriteSchemes(2);
    CPrintSetProjects* first = settings::GetPrintSetProjects();
    EXPECT_EQ(first->GetCount(), 2);
    // The file now holds three schemes, but the existing instance keeps its two: it is loaded when
    // it is created, not on each call.
    WriteSchemes(3);
    EXPECT_EQ(settings::GetPrintSetProjects(), first);
    EXPECT_EQ(first->GetCount(), 2);
    // From here `first` is dangling. The next call creates a new instance, which reads the three
    // schemes.
    CPrintSetProjects::ReleaseInstance();
    EXPECT_EQ(settings::GetPrintSetProjects()->GetCount(), 3);
}

// Applying on the simulated machine: the motion board behind the card, the feedback thread's reply
// delivery, and the layered-print job sending through that device.
class PrintSchemeApplyTest : public PrintSchemeTest {
protected:
    // The device must be open before the pump is built on it. If opening fails, ASSERT_NE leaves
    // SetUp with the pump still null, and the reset() in TearDown accepts that.
    void SetUp() override {
        PrintSchemeTest::SetUp();
        device = std::make_unique<device::CVqPCIE>(cards);
        ASSERT_NE(device->OpenDevice(), 0);
        pump = std::make_unique<testsupport::ReplyPump>(*device);
    }
    // The pump refers to the device, and the job's hook captures this fixture, so both go while
    // the device still exists. The device itself is destroyed later, with the members.
    void TearDown() override {
        pump.reset();
        control::LaminationJob::DestroyInstance();
        PrintSchemeTest::TearDown();
    }
    // Gives the job this fixture's device. A test calls it before applying a scheme, since the
    // lamp command is sent through the job. The hook asks for the pointer when it is called, so it
    // follows `device`.
    control::LaminationJob& Job() {
        auto& job = control::LaminationJob::GetInstance();
        control::LaminationHooks hooks;
        hooks.device = [this] { return device.get(); };
        job.SetHooks(std::move(hooks));
        return job;
    }
    void SetBoardLamps(std::uint8_t shutter, std::uint8_t right, std::uint8_t left) {
        // Reads the whole lamp state first and replaces just `main`, so the other lamps keep their
        // values.
        auto lamps = machine.Boards().Lamps();
        lamps.main = {shutter, right, left};
        machine.Boards().SetLamps(lamps);
    }
    // The boards' answer to the lamp query 3551: shutter byte, right and left power.
    std::array<std::uint8_t, 3> QueryLamps() {
        std::array<std::uint8_t, 3> lamps{};
        const machine::CommandTransaction query{
            [this] { return device->SendCommand(3551, -1, -1, -1, -1, 0); },
            2000,
            [&lamps] { lamps = machine::BoardReplies().Latest().LampStatus; },
            {}};
        // Without a reply the array stays all zero, which is also a possible answer; checking for
        // Replied tells the two apart.
        EXPECT_EQ(machine::RunCommand(machine::CommandReplyEvent, query), machine::CommandResult::Replied);
        return lamps;
    }

    // The order matters, because members are destroyed in reverse: the pump before the device it
    // refers to, the device before the card list it was built on, and the simulated machine last.
    testsupport::SimulatedMachine machine{testsupport::FastMachine()};
    device::CPcieDeviceList cards;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
};

TEST_F(PrintSchemeApplyTest, ApplySendsTheShutterWithTheJobsPowersAndStoresTheValues) {
    PrintParam& p = LoadWith(
        {{"HeadHoleNo", "320"}, {"GroupNo", "2"}, {"UVLightDoorIntervalPass", "3"}, {"WhiteColorNo", "1"}},
        {{"PrintTypeDisplayList", "A&B&C"},
         {"DirectionList", "Bi&Uni"},
         {"SpeedDisplayList", "Slow&Normal&Fast"},
         {"FeatherLinesList", "0,32,64,128"}});
    // the job's last lamp reading gives the powers
    SetBoardLamps(1, 40, 60);
    Job().SaveCurrentSettings();
    // The board is set to zero after the job has taken its reading, so powers of 40 and 60 in the
    // later query can only come from the job.
    SetBoardLamps(0, 0, 0);
    Store().AddProject({"fast", 5, 2, 1, 1, 2, 1, 500, 1, 1, 4});
    store->ApplyProject(0);
    // The shutter byte is not the scheme's number: UVlight 5 goes out as 7. The two powers are
    // those the job had saved.
    EXPECT_EQ(QueryLamps(), (std::array<std::uint8_t, 3>{7, 40, 60}));
    const auto& m = p.MachineSettings;
    EXPECT_EQ(m.UvLightDoor, 5);
    EXPECT_EQ(m.PrintTypeID, 2);
    EXPECT_EQ(m.Direction, 1);
    EXPECT_EQ(m.ForcePrintYDir, 1);
    EXPECT_EQ(m.Speed, 2);
    EXPECT_EQ(m.FeatherSetting.FeatherMode, 1);
    // Feather mode 1 selects entry 1, so just that entry changes. The 500 lines asked for are held
    // to 320, the HeadHoleNo loaded above.
    EXPECT_EQ(m.FeatherSetting.FeatherLinesList, (IntList{0, 320, 64, 128}));
    EXPECT_EQ(m.HeadArrangement.IfPrintWhite, 1);
    EXPECT_EQ(m.HeadArrangement.WhiteHeadDataSource, 1);
    EXPECT_EQ(m.HeadArrangement.WhiteHeadPrintStyle, 4);
    // saved: a reload brings the same values back
    PrintParam& reloaded = Load();
    EXPECT_EQ(reloaded.MachineSettings.Speed, 2);
    EXPECT_EQ(reloaded.MachineSettings.FeatherSetting.FeatherLinesList[1], 320);
}

TEST_F(PrintSchemeApplyTest, ValuesThatAreNoChoiceOfThePrinterKeepTheirSettings) {
    PrintParam& p = LoadWith(
        {{"Speed", "1"}, {"Direction", "1"}, {"UvLightDoor", "2"}, {"WhiteColorNo", "1"}},
        {{"PrintTypeDisplayList", "A&B"}, {"DirectionList", "Bi&Uni"}, {"SpeedDisplayList", "Slow&Normal"}});
    auto& m = p.MachineSettings;
    // Non-zero starting values, so that a setting reset to 0 would show up as a change.
    m.PrintTypeID = 1;
    m.ForcePrintYDir = 1;
    m.HeadArrangement.WhiteHeadPrintStyle = 3;
    Job();
    // every index out of its list; the values that are no index still apply
    folder.Write("PrintSetProjects.ini",
                 "[SetProject]\nTotalProjectNum=1\nName0=x\nUVlight0=6\nPrintResolution0=2\n"
                 "WetherSingleWay0=-1\nWetherNegtive0=2\nPrintSpeed0=9\nWhitePrintMode0=6\nPrintWhite0=1\n");
    // A display list of two entries allows 0 and 1, so PrintResolution 2 is one past the end and
    // WetherSingleWay -1 one before the start. Each value is judged by itself: six are turned down
    // and PrintWhite still goes through.
    Store().ApplyProject(0);
    EXPECT_EQ(m.UvLightDoor, 2);
    EXPECT_EQ(m.PrintTypeID, 1);
    EXPECT_EQ(m.Direction, 1);
    EXPECT_EQ(m.ForcePrintYDir, 1);
    EXPECT_EQ(m.Speed, 1);
    EXPECT_EQ(m.HeadArrangement.WhiteHeadPrintStyle, 3);
    EXPECT_EQ(m.HeadArrangement.IfPrintWhite, 1);
    // the boards keep the shutter mode the settings hold: "fully closed"
    EXPECT_EQ(QueryLamps()[0], 0);
    // Every refused value has a log line of its own with the scheme index, the key and the value
    // as read, so one bad entry does not hide the others.
    const std::string log = CommandLog();
    for (const char* line : {"UVlight 6", "PrintResolution 2", "WetherSingleWay -1", "WetherNegtive 2",
                             "PrintSpeed 9", "WhitePrintMode 6"})
        EXPECT_NE(log.find(std::string("scheme 0: ") + line + " is no choice of this printer"),
                  std::string::npos)
            << line;
}

} // namespace
