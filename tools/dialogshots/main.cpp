// dialogshots: every dialog of the program, offscreen, as PNG files.
//
//   QUILLON_HOME=<a copy of the demo folder> dialogshots [--out FOLDER] [--lang CHS|ENU|TUR]...
//
// For every printer of the program folder (quillon.ini and the parameter files of cfg) and every language
// asked for (all three by default) it builds each dialog on the settings of that printer and writes one
// PNG per dialog and tab. It switches the "PrinterIni" and "Printer" keys of quillon.ini while it runs and
// puts the old values back.
// `scripts/run-tools.sh dialogshots` runs it on a fresh copy of the demo machine.

#include "app/language.h"
#include "dialogshots/dialogshots.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "params/inifile.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "res/strings.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The frame the dialogs are built over: no device, nothing run.
class ShotFrame : public machine::FrameLink {
public:
    void RunCommand(int) override {}
    void PostFrameNotify(int, std::intptr_t) override {}
    void OnKeyDown(int, int, int) override {}
    void OnKeyUp(int, int, int) override {}
    device::CZorVanDeviceInterface* Device() override { return nullptr; }
    machine::MachineGate& Gate() override { return gate_; }
    void SendUvLampSegments(int, const TaskRecord*, int) override {}

private:
    machine::MachineGate gate_;
};

int Usage() {
    std::cerr
        << "usage: dialogshots [--out FOLDER] [--lang CHS|ENU|TUR]...\n"
           "  writes <printer>-<language>-<dialog>[-<tab>].png for every printer of the program folder\n"
           "  (QUILLON_HOME) and every language asked for (all three by default)\n";
    return 2;
}

bool SelectPrinter(const std::string& file, int index) {
    CIniFile system("quillon.ini");
    if (!system.Exists())
        return false;
    system.WriteString("SYSTEM", "PrinterIni", file);
    system.WriteInt("SYSTEM", "Printer", index);
    if (!system.Flush())
        return false;
    ClearParamLists();
    return LoadParam();
}

// Installs the texts of a language and makes it the record's language; false when its library is
// missing.
bool SelectLanguage(const std::string& code, std::unique_ptr<app::LanguageLibrary>& library) {
    PrintParam& param = *GetPrintParam();
    const int index = FindStringInList(param.LanguageList, code);
    param.SystemSettings.Language = index < 0 ? 0 : index;
    library.reset();
    res::SetLanguageTable({});
    const auto file = app::StartupLibrary(code);
    if (!file)
        return true;
    library = app::LanguageLibrary::Load(*file, app::LibraryFolders());
    if (!library)
        return false;
    library->Install();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path out;
    std::vector<std::string> languages;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc)
            languages.emplace_back(argv[++i]);
        else
            return Usage();
    }
    if (languages.empty())
        languages = {"CHS", "ENU", "TUR"};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // a box a dialog shows while it is built goes to the terminal, not to a window no one sees
    platform::SetMessageBoxHandler([](std::string_view, std::string_view text, platform::MessageButtons) {
        std::cerr << "message: " << text << "\n";
        return platform::MessageAnswer::Cancel;
    });
    if (out.empty())
        out = platform::ProgramFolder() / "dialogshots";
    std::error_code error;
    std::filesystem::create_directories(out, error);
    PrintParam* param = GetPrintParam();
    const auto printers = LoadPrinterList();
    if (!param || printers.empty()) {
        std::cerr << "no printer in " << platform::ProgramFolder() << " (set QUILLON_HOME)\n";
        return 1;
    }
    const std::string savedFile = param->SystemSettings.PrinterIni;
    const int savedPrinter = param->SystemSettings.Printer;
    ShotFrame frame;
    std::unique_ptr<app::LanguageLibrary> library;
    int written = 0, failed = 0;
    for (const PrinterListEntry& printer : printers) {
        if (!SelectPrinter(printer.File, printer.Index)) {
            std::cerr << "printer " << printer.Name << " did not load\n";
            ++failed;
            continue;
        }
        for (const auto& code : languages) {
            if (!SelectLanguage(code, library)) {
                std::cerr << "language " << code << ": library missing\n";
                ++failed;
                continue;
            }
            for (const auto& shot : dialogshots::Dialogs()) {
                auto dialog = shot.make(frame);
                const std::string stem = platform::SafeFileName(printer.Name + "-" + code + "-" + shot.name);
                const auto files = dialogshots::SaveShots(*dialog, out, stem);
                for (const auto& file : files)
                    std::cout << file.string() << "\n";
                written += static_cast<int>(files.size());
                failed += files.empty() ? 1 : 0;
            }
        }
    }
    SelectPrinter(savedFile, savedPrinter);
    std::cout << written << " pictures in " << out.string() << (failed ? ", with failures" : "") << "\n";
    return failed == 0 && written > 0 ? 0 : 1;
}
