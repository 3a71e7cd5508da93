#pragma once

#include "tests/support/programfolder_fixture.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct PrintParam;

namespace testsupport {

// Builds the text of an INI file section by section, keys in the order given.
class IniText {
public:
    IniText& Section(std::string name);
    IniText& Key(std::string key, std::string value);
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
};

// A program folder holding a quillon.ini with the given printers (their names go into the system
// file's PrinterList); each printer gets its own section and "_LIST" section from `keys` and
// `listKeys`. The test then loads it through the parameter record; the record is destroyed at the end.
class ParamTest : public ProgramFolderTest {
public:
    struct Printer {
        std::string name;
        std::map<std::string, std::string> keys;
        std::map<std::string, std::string> listKeys;
    };

protected:
    void TearDown() override;

    // A printer that loads cleanly: one resolution, one print type, a 4-colour single-group head layout.
    static Printer BasicPrinter(std::string name);

    // Writes quillon.ini; `system` adds or overrides keys of the SYSTEM section.
    void WriteSystemFile(const std::vector<Printer>& printers,
                         const std::map<std::string, std::string>& system = {},
                         const std::string& file = "quillon.ini");
    // Writes a parameter file in cfg with its own SYSTEM_LIST and printers.
    void WriteCfgFile(const std::string& name, const std::vector<Printer>& printers);

    // Builds (or reloads) the process-wide record from the folder.
    PrintParam& Load();

    // Every line of the command logs in the test folder, once the log writer has written them.
    std::string CommandLog() const;
    void ClearCommandLog() const;

    using Keys = std::map<std::string, std::string>;
    // The basic printer "P1" with printer-section and list-section keys changed, written to quillon.ini.
    void WriteWith(const Keys& keys, const Keys& listKeys = {});
    // The same, loaded.
    PrintParam& LoadWith(const Keys& keys, const Keys& listKeys = {});
};

} // namespace testsupport
