// dialogshots: every window of the program, offscreen on the simulated machine, as PNG files for a person
// to look at.
//
//   QUILLON_HOME=<a copy of the demo folder> dialogshots [--out FOLDER] [--lang CHS|ENU|TUR]...
//                                                       [--size WIDTHxHEIGHT]... [--window NAME]...
//
// For every printer of the program folder (quillon.ini and the parameter files of cfg) it starts the
// program on that printer and, for every language and main-window size asked for (all three languages and
// 1600x1000 and 1280x800 by default), opens each window of the catalogue (the main window idle and
// printing, every dialog by its command) and writes <printer>-<language>-<size>-<window>[-<tab>].png. It
// switches the "PrinterIni" and "Printer" keys of quillon.ini while it runs and puts the old values back.
// Without QUILLON_HOME it works on a fresh copy of the demo template. Message boxes go to the terminal
// and are answered yes. `scripts/run-tools.sh dialogshots` runs it on a fresh copy of the demo machine.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "dialogshots/dialogshots.h"
#include "dialogshots/windowcatalog.h"
#include "machine/machinestate.h"
#include "params/inifile.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "platform/carddriver.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/usbtransport.h"
#include "sim/simmachine.h"
#include "tasks/ripfilewriter.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};

struct Request {
    std::filesystem::path out;
    std::vector<std::string> languages;
    std::vector<Size> sizes;
    QStringList windows;
};

int Usage(std::FILE* to, int code) {
    std::fputs(
        "usage: dialogshots [--out FOLDER] [--lang CHS|ENU|TUR]... [--size WIDTHxHEIGHT]... [--window "
        "NAME]...\n"
        "  writes <printer>-<language>-<size>-<window>[-<tab>].png for every printer of the program\n"
        "  folder (QUILLON_HOME, else a copy of the demo machine), every language (all three by default)\n"
        "  and main-window size (1600x1000 and 1280x800 by default). Exit code 0 when every picture\n"
        "  was written, 1 when one was not, 2 for arguments it does not understand.\n",
        to);
    return code;
}

bool ParseSize(const char* text, Size& size) {
    int w = 0, h = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &end) != 2 || w < 320 || h < 240 || w > 8000 || h > 8000)
        return false;
    size = {w, h};
    return true;
}

bool ParseArguments(int argc, char** argv, Request& request) {
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && value) {
            request.out = argv[++i];
        } else if (std::strcmp(argv[i], "--lang") == 0 && value) {
            request.languages.emplace_back(argv[++i]);
            if (request.languages.back() != "CHS" && request.languages.back() != "ENU" &&
                request.languages.back() != "TUR")
                return false;
        } else if (std::strcmp(argv[i], "--size") == 0 && value) {
            Size size{};
            if (!ParseSize(argv[++i], size))
                return false;
            request.sizes.push_back(size);
        } else if (std::strcmp(argv[i], "--window") == 0 && value) {
            request.windows << QString::fromUtf8(argv[++i]);
        } else {
            return false;
        }
    }
    if (request.languages.empty())
        request.languages = {"CHS", "ENU", "TUR"};
    if (request.sizes.empty())
        request.sizes = {{1600, 1000}, {1280, 800}};
    return true;
}

// The program folder: QUILLON_HOME, or a new copy of the demo template.
std::filesystem::path ProgramFolder() {
    if (const char* home = std::getenv("QUILLON_HOME"); home && *home)
        return home;
    auto folder = std::filesystem::temp_directory_path() / ("dialogshots-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy(QUILLON_DEMO_TEMPLATE, folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::skip_existing);
    setenv("QUILLON_HOME", folder.c_str(), 1);
    return folder;
}

// The job the windows work on, in the folder's "Works".
std::filesystem::path SampleJob(const std::filesystem::path& folder) {
    for (const char* sub : {"Works", "History", "test", "GRF"})
        std::filesystem::create_directories(folder / sub);
    const auto path = folder / "Works" / "dialogshots-sample.prn";
    const RipFileHeader header =
        MakeRipHeader({.Colours = 4, .Width = 2000, .Lines = 1000, .XResolution = 720, .YResolution = 600});
    WriteRipFile(path, header, RipPatternFiller(RipPattern::Bars, header));
    return path;
}

bool SelectPrinter(const std::string& file, int index) {
    CIniFile system("quillon.ini");
    if (!system.Exists())
        return false;
    system.WriteString("SYSTEM", "PrinterIni", file);
    system.WriteInt("SYSTEM", "Printer", index);
    return system.Flush();
}

int LanguageId(const std::string& code) {
    return code == "CHS" ? app::kLangChinese : code == "TUR" ? app::kLangTurkish : app::kLangEnglish;
}

// The program started on the folder's current printer; every window in every language and size.
int ShootPrinter(const Request& request, const std::string& printerName,
                 const std::filesystem::path& sample) {
    app::CQuillonApp::Options options;
    options.instanceName = QString("dialogshots-%1").arg(getpid());
    app::CQuillonApp theApp(std::move(options));
    int failed = 0;
    if (!theApp.InitInstance() || !theApp.MainFrame()) {
        std::cerr << "printer " << printerName << ": the program did not start\n";
        theApp.ExitInstance();
        return 1;
    }
    app::CMainFrame& frame = *theApp.MainFrame();
    windowcatalog::WaitUntilReady(frame, 15000);
    for (const auto& code : request.languages) {
        windowcatalog::WaitUntilReady(frame);
        frame.SwitchLanguage(LanguageId(code));
        if (!windowcatalog::PrepareTask(frame, sample))
            std::cerr << "printer " << printerName << ": the sample job gave no task\n";
        for (const Size& size : request.sizes) {
            frame.showNormal();
            frame.resize(size.width, size.height);
            const std::string prefix =
                platform::SafeFileName(printerName + "-" + code + "-" + std::to_string(size.width) + "x" +
                                       std::to_string(size.height) + "-");
            for (const auto& window : windowcatalog::Windows()) {
                if (!request.windows.isEmpty() && !request.windows.contains(window.name))
                    continue;
                const std::string stem = prefix + window.name.toStdString();
                std::vector<std::filesystem::path> files;
                const bool shown = windowcatalog::ShowWindow(frame, window, [&](QWidget& w) {
                    // a dialog with tabs gives one picture a tab
                    const auto* tabs = w.findChild<QTabWidget*>();
                    if (tabs && tabs->isVisibleTo(&w) && &w != &frame)
                        files = dialogshots::SaveShots(w, request.out, stem);
                    else if (w.grab().save(QString::fromStdString((request.out / (stem + ".png")).string())))
                        files.push_back(request.out / (stem + ".png"));
                });
                for (const auto& file : files)
                    std::cout << file.string() << "\n";
                if (!shown || files.empty()) {
                    std::cerr << stem << ": not written\n";
                    ++failed;
                }
            }
        }
    }
    theApp.ExitInstance();
    return failed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Usage(stdout, 0);
    Request request;
    if (!ParseArguments(argc, argv, request))
        return Usage(stderr, 2);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto folder = ProgramFolder();
    const auto sample = SampleJob(folder);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quillon");
    // a box goes to the terminal, not to a window no one sees; questions are answered yes
    platform::SetMessageBoxHandler(
        [](std::string_view, std::string_view text, platform::MessageButtons buttons) {
            std::cerr << "message: " << text << "\n";
            return buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok
                                                           : platform::MessageAnswer::Yes;
        });
    if (request.out.empty())
        request.out = folder / "dialogshots";
    std::error_code error;
    std::filesystem::create_directories(request.out, error);

    sim::SimMachine machine(sim::LoadSimulatorConfig());
    platform::SetCardDriver(machine.Driver());
    if (machine.UsbLink())
        platform::SetUsbTransport(machine.UsbLink());
    PrintParam* param = GetPrintParam();
    const auto printers = LoadPrinterList();
    int failed = 0;
    if (!param || printers.empty()) {
        std::cerr << "no printer in " << folder << "\n";
        failed = 1;
    } else {
        const std::string savedFile = param->SystemSettings.PrinterIni;
        const int savedPrinter = param->SystemSettings.Printer;
        // each start loads the settings of its printer afresh
        DestroyPrintParam(param);
        for (const PrinterListEntry& printer : printers) {
            if (!SelectPrinter(printer.File, printer.Index)) {
                std::cerr << "printer " << printer.Name << " could not be selected\n";
                ++failed;
                continue;
            }
            failed += ShootPrinter(request, printer.Name, sample);
        }
        SelectPrinter(savedFile, savedPrinter);
    }
    platform::SetUsbTransport(nullptr);
    platform::SetCardDriver(nullptr);
    std::cout << "pictures in " << request.out.string() << (failed ? ", with failures" : "") << "\n";
    return failed == 0 ? 0 : 1;
}
