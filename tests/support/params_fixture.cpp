/*
 * Builds the ini files that parameter tests load, starting from a small working printer whose keys
 * a test overrides or extends. The usual path runs from BasicPrinter through WriteSystemFile,
 * which puts the text together with IniText and writes it into the test's folder, to Load, which
 * reads it into the process-wide parameter object. That object is shared by all the code under
 * test, so each test destroys it at its end. The command log is read back from the same folder.
 */
#include "tests/support/params_fixture.h"

#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/printparam.h"

#include <filesystem>

namespace testsupport {

IniText& IniText::Section(std::string name) {
    sections_.emplace_back(std::move(name), std::vector<std::pair<std::string, std::string>>{});
    return *this;
}

// Adds to the section opened last, so Section must have been called before. Keys are not merged:
// the same name given twice is written twice.
IniText& IniText::Key(std::string key, std::string value) {
    sections_.back().second.emplace_back(std::move(key), std::move(value));
    return *this;
}

std::string IniText::Text() const {
    std::string out;
    for (const auto& [name, keys] : sections_) {
        out += "[" + name + "]\n";
        for (const auto& [k, v] : keys)
            out += k + "=" + v + "\n";
        out += "\n";
    }
    return out;
}

// Without this the next test would find the object still there, and Load would reload it instead
// of creating a new one.
void ParamTest::TearDown() {
    DestroyPrintParam(CurrentPrintParam());
}

ParamTest::Printer ParamTest::BasicPrinter(std::string name) {
    Printer p;
    p.name = std::move(name);
    p.keys = {{"ColorNo", "4"},
              {"GroupNo", "1"},
              {"HeadHoleNo", "1280"},
              {"PrintVer", "4"},
              {"OutputInterface", "UV_PCIE_V3"},
              {"PrinterResolution", "300"},
              {"RealPrinterResolution", "300"}};
    // In these lists "&" parts the entries and a comma the fields of one entry: "0,0,0&1,0,0" is
    // two print types of three values each.
    p.listKeys = {{"ResolutionList", "720*600&720*900"},
                  {"PrintTypeParamList", "0,0,0&1,0,0"},
                  {"PassList", "4&8"},
                  {"HeadArrayOrder", "0&1&2&3"},
                  {"HoriPrintResolutionList", "720"},
                  {"TotalSpeedList", "1,2,3"}};
    return p;
}

namespace {

// P1 and P2 give "P1&P2"; no printers give an empty string.
std::string JoinNames(const std::vector<ParamTest::Printer>& printers) {
    std::string out;
    for (const auto& p : printers)
        out += (out.empty() ? "" : "&") + p.name;
    return out;
}

void AddPrinters(IniText& ini, const std::vector<ParamTest::Printer>& printers) {
    // Each printer takes two sections, for example P1 for its plain keys and P1_LIST for its
    // lists, both written even when they hold no keys.
    for (const auto& p : printers) {
        ini.Section(p.name);
        for (const auto& [k, v] : p.keys)
            ini.Key(k, v);
        ini.Section(p.name + "_LIST");
        for (const auto& [k, v] : p.listKeys)
            ini.Key(k, v);
    }
}

} // namespace

void ParamTest::WriteSystemFile(const std::vector<Printer>& printers,
                                const std::map<std::string, std::string>& system, const std::string& file) {
    // The defaults select language 0 and printer 0; entries in `system` replace them or are added.
    std::map<std::string, std::string> keys = {{"Language", "0"}, {"Printer", "0"}, {"PrinterIni", "0"}};
    for (const auto& [k, v] : system)
        keys[k] = v;
    IniText ini;
    ini.Section("SYSTEM");
    for (const auto& [k, v] : keys)
        ini.Key(k, v);
    ini.Section("SYSTEM_LIST").Key("LanguageList", "CHS&ENG&TUR").Key("PrinterList", JoinNames(printers));
    AddPrinters(ini, printers);
    folder.Write(file, ini.Text());
}

void ParamTest::WriteCfgFile(const std::string& name, const std::vector<Printer>& printers) {
    IniText ini;
    ini.Section("SYSTEM_LIST").Key("PrinterList", JoinNames(printers));
    AddPrinters(ini, printers);
    folder.Write("cfg/" + name, ini.Text());
}

// Given keys win over the basic printer's, and the file then holds P1 alone.
void ParamTest::WriteWith(const Keys& keys, const Keys& listKeys) {
    Printer p = BasicPrinter("P1");
    for (const auto& [k, v] : keys)
        p.keys[k] = v;
    for (const auto& [k, v] : listKeys)
        p.listKeys[k] = v;
    WriteSystemFile({p});
}

PrintParam& ParamTest::LoadWith(const Keys& keys, const Keys& listKeys) {
    WriteWith(keys, listKeys);
    return Load();
}

std::string ParamTest::CommandLog() const {
    // Flushed first, so that what was logged up to now is in the files being read.
    params::FlushLog();
    std::string all;
    std::error_code ec;
    // With the error code a missing "test" folder makes an empty loop, so the log reads as an
    // empty string rather than throwing. Several log files would be joined in no fixed order.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test", ec))
        if (entry.path().filename().string().ends_with("_command.log"))
            all += ReadFile(entry.path());
    return all;
}

void ParamTest::ClearCommandLog() const {
    params::FlushLog();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test", ec))
        if (entry.path().filename().string().ends_with("_command.log"))
            std::filesystem::remove(entry.path(), ec);
}

// The first load creates the object through GetPrintParam; later ones load again and return the
// object that was already current.
PrintParam& ParamTest::Load() {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return *GetPrintParam();
    LoadParam();
    return *p;
}

} // namespace testsupport
