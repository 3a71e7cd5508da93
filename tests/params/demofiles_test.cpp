// The settings files of the shipped demo machine: each printer file sets every key the program reads
// and every value within its range, so a load and the saves of every saver write the file back as it was.

#include "params/keytable.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tests/support/demofolder.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The lines of a settings file but the hot folder's, which a save writes as the whole path it stands for.
std::string WithoutHotFolderPath(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (!line.starts_with("AutoDetectFilePrintPath="))
            out += line + "\n";
    return out;
}

class DemoSettings : public testsupport::ParamTest,
                     public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(DemoSettings, EveryKeyIsSetWithinItsRange) {
    const auto [file, printer] = GetParam();
    testsupport::CopyDemoMachine(folder);
    std::string system = folder.Read("quillon.ini");
    const auto at = system.find("PrinterIni=");
    system.replace(at, system.find('\n', at) - at, std::string("PrinterIni=") + file);
    folder.Write("quillon.ini", system);
    const std::string shipped = folder.Read(std::string("cfg/") + file);

    platform::profile::IniDocument ini;
    ini.Parse(shipped);
    const params::PrinterSections sections(printer);
    for (const auto& key : params::AllKeys())
        EXPECT_TRUE(ini.Get(key.section == params::P ? sections.printer : sections.list, key.name))
            << file << " lacks " << key.name;

    const PrintParam& loaded = Load();
    EXPECT_EQ(loaded.MachineSettings.CurrentPrinter.Name, printer);
    EXPECT_EQ(CommandLog(), "") << "a value the load replaced";
    EXPECT_TRUE(SaveParam());
    EXPECT_TRUE(SaveMachineParam());
    EXPECT_TRUE(SavePrintSetupParam());
    EXPECT_EQ(WithoutHotFolderPath(folder.Read(std::string("cfg/") + file)), WithoutHotFolderPath(shipped))
        << "a value the load replaced, or a key the file lacks";
}

INSTANTIATE_TEST_SUITE_P(Shipped, DemoSettings,
                         ::testing::Values(std::pair{"Demo-UV2513.ini", "Demo-UV2513"},
                                           std::pair{"Demo-UV2513-4W.ini", "Demo-UV2513-4W"}));

} // namespace
