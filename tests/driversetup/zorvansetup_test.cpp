// The driver installer's command line and exit codes, as a unit over recorded library calls and as the
// program itself against the stand-in library.

#include "driversetup/halvora.h"
#include "driversetup/zorvansetup.h"

#include "platform/profile.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/runprogram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using driversetup::DriverSetupCalls;
using driversetup::RunZorvanSetup;

// The installer hands this identifier to both library calls; no argument on the command line
// changes it.
constexpr const char* kHardwareId = "PCI\\VEN_10EE&DEV_0007";

// Stands in for the driver library: notes each call as one line of text and answers with the
// result and flag set beforehand.
struct Recorded {
    std::vector<std::string> calls; // "install <path> <id>" or "uninstall <id>"
    bool result = true;
    std::uint8_t flag = 0;

    // Both lambdas hold a pointer to this object, so it must outlive the calls it returns. In
    // exchange, a result changed later takes effect at the next call.
    DriverSetupCalls Calls() {
        return {[this](const char* path, const char* id) {
                    calls.push_back(std::string("install ") + path + " " + id);
                    return result;
                },
                [this](const char* id, std::uint8_t* out) {
                    calls.push_back(std::string("uninstall ") + id);
                    *out = flag;
                    return result;
                }};
    }
};

class ZorvanSetupTest : public testsupport::ProgramFolderTest {
protected:
    // An install is handed on only for a file that exists, so the tests need a real one; its
    // content plays no part in them.
    std::string Package() {
        folder.Write("zorvan.inf", "[Version]\n");
        return (folder.Path() / "zorvan.inf").string();
    }
};

TEST_F(ZorvanSetupTest, TheFirstArgumentChoosesTheAction) {
    std::string package = Package();
    // A first argument beginning with 0 removes, so "0123" does too; anything else, even an empty
    // one, installs if a path follows. An install exits with 1 for success and 0 for failure. A
    // removal exits with the library's flag whatever the result: false with flag 200 gives 200.
    const struct {
        std::vector<std::string> args;
        bool result;
        std::uint8_t flag;
        int exit;
        std::string call; // empty: no library call
    } cases[] = {
        {{}, true, 0, 0, ""},
        {{"0"}, true, 0, 0, std::string("uninstall ") + kHardwareId},
        {{"0123", package}, true, 9, 9, std::string("uninstall ") + kHardwareId},
        {{"0"}, false, 200, 200, std::string("uninstall ") + kHardwareId},
        {{"1"}, true, 0, 0, ""},
        {{"1", package}, true, 0, 1, "install " + package + " " + kHardwareId},
        {{"x", package, "more"}, false, 0, 0, "install " + package + " " + kHardwareId},
        {{"", package}, true, 0, 1, "install " + package + " " + kHardwareId},
    };
    for (const auto& c : cases) {
        Recorded library{{}, c.result, c.flag};
        std::ostringstream err, out;
        EXPECT_EQ(RunZorvanSetup(c.args, library.Calls(), err, out), c.exit)
            << testing::PrintToString(c.args);
        // Comparing the whole list also proves that no second call was made.
        EXPECT_EQ(library.calls, c.call.empty() ? std::vector<std::string>{} : std::vector{c.call})
            << testing::PrintToString(c.args);
    }
}

TEST_F(ZorvanSetupTest, ArgumentsThatAskForNothingGetTheUsage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"1"}, {"--help"}, {"-h"}, {"x"}, {"--bogus"}}) {
        Recorded library;
        std::ostringstream err, out;
        EXPECT_EQ(RunZorvanSetup(args, library.Calls(), err, out), 0) << testing::PrintToString(args);
        // asked for, the usage is the answer; else it says why nothing was done
        const bool help = args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
        // The usage must be the entire text of one stream while the other stays empty, so a stray
        // line on either fails the test.
        EXPECT_EQ((help ? out : err).str(), driversetup::kUsage) << testing::PrintToString(args);
        EXPECT_EQ((help ? err : out).str(), "") << testing::PrintToString(args);
        EXPECT_TRUE(library.calls.empty());
    }
    Recorded library;
    std::ostringstream err, out;
    RunZorvanSetup({"0"}, library.Calls(), err, out);
    EXPECT_EQ(err.str() + out.str(), "") << "an action prints no usage";
}

TEST_F(ZorvanSetupTest, AFailedRemovalWarnsOnStandardError) {
    Recorded library{{}, false, 3};
    std::ostringstream err, out;
    EXPECT_EQ(RunZorvanSetup({"0"}, library.Calls(), err, out), 3);
    EXPECT_EQ(err.str(), "Warning: Not all devices un-installed\n");
    // The flag is still 3, so this run shows that the warning follows the result and not a nonzero
    // flag.
    library.result = true;
    err.str("");
    RunZorvanSetup({"0"}, library.Calls(), err, out);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ZorvanSetupTest, OnlyAnExistingRegularFileIsHandedOnAsAnAbsolutePath) {
    Package();
    folder.Write("sub/-dash.inf", "x");
    std::filesystem::create_directories(folder.Path() / "dir");
    // Relative arguments are resolved against the working directory, which belongs to the whole
    // process.
    std::filesystem::current_path(folder.Path());
    // These cover names that look like options, a file that is absent, a directory and an empty
    // path; each must be refused before the library is reached.
    for (const char* refused : {"-dash.inf", "--help", "missing.inf", "dir", "", "-"}) {
        Recorded library;
        std::ostringstream err;
        EXPECT_EQ(RunZorvanSetup({"1", refused}, library.Calls(), err, err), 0) << refused;
        EXPECT_TRUE(library.calls.empty()) << refused;
        EXPECT_NE(err.str().find("refused"), std::string::npos) << refused;
    }
    Recorded library;
    std::ostringstream err;
    // The library must receive the folder's own path to zorvan.inf, with the detour through sub
    // removed and the path made absolute.
    EXPECT_EQ(RunZorvanSetup({"1", "sub/../zorvan.inf"}, library.Calls(), err, err), 1);
    EXPECT_EQ(library.calls, std::vector<std::string>{"install " + (folder.Path() / "zorvan.inf").string() +
                                                      " " + kHardwareId});
    EXPECT_EQ(RunZorvanSetup({"1", "./sub/-dash.inf"}, library.Calls(), err, err), 1)
        << "a path, not an option";
}

// Halvora records its calls in the program folder and answers as its state file says. The library keeps
// its own copy of the platform code, so it does not see the folder the test set through the platform
// call: like the installer's process (inherited below), it is handed the folder through QUILLON_HOME. No
// other thread of this test program reads the environment meanwhile.
class HalvoraTest : public ZorvanSetupTest {
protected:
    HalvoraTest() {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* home = std::getenv("QUILLON_HOME"))
            previousHome_ = home;
        setenv("QUILLON_HOME", folder.Path().c_str(), 1);
    }
    // Runs before the base class gives up the folder. A variable that was unset is removed again,
    // since setting it to an empty text would not be the same state.
    ~HalvoraTest() override {
        if (previousHome_)
            setenv("QUILLON_HOME", previousHome_->c_str(), 1);
        else
            unsetenv("QUILLON_HOME");
    }
    // Reads the file anew at each call, so it shows the latest record, including one written by
    // the installer's process.
    std::string Get(std::string_view key) {
        return platform::profile::GetString(folder / "Halvora.ini", "LastCall", key);
    }

private:
    std::optional<std::string> previousHome_;
};

TEST_F(HalvoraTest, ChecksItsArgumentsRecordsTheCallAndAnswersAsSet) {
    std::string package = Package();
    EXPECT_TRUE(InstallDeviceDriver(package.c_str(), kHardwareId));
    EXPECT_EQ(Get("Function"), "InstallDeviceDriver");
    EXPECT_EQ(Get("Path"), package);
    EXPECT_EQ(Get("HardwareId"), kHardwareId);
    EXPECT_EQ(Get("Accepted"), "1");

    // Each of these breaks one rule: no path, a path to nothing, an identifier that is not PCI,
    // and one with a line break. Refused calls are recorded as well, so one accepted and four
    // refused make the 5 under Calls.
    EXPECT_FALSE(InstallDeviceDriver(nullptr, kHardwareId));
    EXPECT_FALSE(InstallDeviceDriver((folder / "missing").c_str(), kHardwareId));
    EXPECT_FALSE(InstallDeviceDriver(package.c_str(), "USB\\VID_1"));
    EXPECT_FALSE(InstallDeviceDriver(package.c_str(), "PCI\\A\nB"));
    EXPECT_EQ(Get("Accepted"), "0");
    EXPECT_EQ(Get("Calls"), "5");

    // The start value 99 differs from the expected 0, which proves that the library wrote the
    // flag.
    unsigned char flag = 99;
    EXPECT_TRUE(UninstallDeviceDriver(kHardwareId, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(UninstallDeviceDriver(kHardwareId, nullptr));

    // 300 does not fit into an unsigned char, whose largest value is 255 here, so the library must
    // not pass on a cut-down number.
    folder.Write("Halvora.ini", "[Results]\nInstall=0\nUninstall=0\nUninstallFlag=300\n");
    EXPECT_FALSE(InstallDeviceDriver(package.c_str(), kHardwareId));
    EXPECT_FALSE(UninstallDeviceDriver(kHardwareId, &flag));
    EXPECT_EQ(flag, 0) << "a flag out of range keeps its default";
}

TEST_F(HalvoraTest, TheProgramsExitCodesFollowTheLibrarysResults) {
    std::string package = Package();
    // The same rules as in the unit test, now through a real process. 255 is the largest exit
    // status that such a process can report, so the last case tries the top of the range.
    const struct {
        std::string results; // Halvora.ini's [Results]
        std::vector<std::string> args;
        int exit;
        std::string function; // the library call made, empty for none
        bool warning;
    } cases[] = {
        {"", {}, 0, "", false},
        {"", {"1"}, 0, "", false},
        {"", {"--help"}, 0, "", false},
        {"", {"1", package}, 1, "InstallDeviceDriver", false},
        {"Install=0", {"x", package}, 0, "InstallDeviceDriver", false},
        {"", {"", package}, 1, "InstallDeviceDriver", false},
        {"", {"1", "-rf"}, 0, "", false},
        {"", {"0"}, 0, "UninstallDeviceDriver", false},
        {"UninstallFlag=42", {"0123"}, 42, "UninstallDeviceDriver", false},
        {"Uninstall=0\nUninstallFlag=255", {"0", package}, 255, "UninstallDeviceDriver", true},
    };
    for (const auto& c : cases) {
        // Writing the file anew also drops the record of the case before. Otherwise Function would
        // still name the earlier call in a case that makes none.
        folder.Write("Halvora.ini", "[Results]\n" + c.results + "\n");
        const auto run = testsupport::RunProgram(ZORVANSETUP_PATH, c.args, folder.Path());
        EXPECT_EQ(run.exit, c.exit) << testing::PrintToString(c.args);
        EXPECT_EQ(Get("Function"), c.function) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err.find("Not all devices un-installed") != std::string::npos, c.warning) << run.err;
        const bool help = c.args == std::vector<std::string>{"--help"};
        // Usage on standard error is for runs with too few arguments. The case with "-rf" makes no
        // call either, but it has two arguments and is refused as a path, so no usage is expected
        // there.
        EXPECT_EQ(run.err.find("usage:") != std::string::npos,
                  c.function.empty() && c.args.size() < 2 && !help)
            << testing::PrintToString(c.args);
        EXPECT_EQ(run.out.find("usage:") != std::string::npos, help) << testing::PrintToString(c.args);
    }
}

} // namespace
