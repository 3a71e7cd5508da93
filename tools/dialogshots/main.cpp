// Screenshots of every window of the program, one a window, language and size, for a person to look at:
//   dialogshots OUTPUT [--size WIDTHxHEIGHT]... [--language en|tr|zh]... [--window NAME]...
// writes OUTPUT/<language>/<width>x<height>/<window>.png. Without options: English and Turkish at
// 1600x1000 and 1280x800, every window. The program runs offscreen on the demo machine: the program
// folder QUILLON_HOME when set, else a fresh copy of the demo template; message boxes are answered
// (yes, OK) and listed on standard error.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "dialogshots/windowcatalog.h"
#include "platform/carddriver.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/usbtransport.h"
#include "machine/machinestate.h"
#include "sim/simmachine.h"
#include "tasks/ripfilewriter.h"
#include "ui/wait.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: dialogshots OUTPUT [--size WIDTHxHEIGHT]... [--language en|tr|zh]... [--window NAME]...\n"
    "Writes OUTPUT/<language>/<width>x<height>/<window>.png for every window of the program on the demo\n"
    "machine (default: en and tr at 1600x1000 and 1280x800, every window). Exit code 0 when every\n"
    "screenshot was written, 1 when one was not, 2 for arguments it does not understand.\n";

struct Language {
    std::string code;
    int id;
};

struct Size {
    int width, height;
};

struct Request {
    std::filesystem::path output;
    std::vector<Size> sizes;
    std::vector<Language> languages;
    QStringList windows;
};

bool ParseSize(std::string_view text, Size& size) {
    int w = 0, h = 0;
    char end = 0;
    if (std::sscanf(std::string(text).c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 320 || h < 240 ||
        w > 8000 || h > 8000)
        return false;
    size = {w, h};
    return true;
}

bool ParseLanguage(std::string_view text, Language& language) {
    if (text == "en")
        language = {"en", app::kLangEnglish};
    else if (text == "tr")
        language = {"tr", app::kLangTurkish};
    else if (text == "zh")
        language = {"zh", app::kLangChinese};
    else
        return false;
    return true;
}

bool ParseArguments(int argc, char** argv, Request& request) {
    if (argc < 2 || argv[1][0] == '-')
        return false;
    request.output = argv[1];
    for (int i = 2; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string_view value = argv[i + 1];
        if (option == "--size") {
            Size size{};
            if (!ParseSize(value, size))
                return false;
            request.sizes.push_back(size);
        } else if (option == "--language") {
            Language language;
            if (!ParseLanguage(value, language))
                return false;
            request.languages.push_back(language);
        } else if (option == "--window") {
            request.windows.push_back(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        } else {
            return false;
        }
    }
    if (request.sizes.empty())
        request.sizes = {{1600, 1000}, {1280, 800}};
    if (request.languages.empty())
        request.languages = {{"en", app::kLangEnglish}, {"tr", app::kLangTurkish}};
    return true;
}

// The program folder: QUILLON_HOME, or a new copy of the demo template with a sample job in "Works".
std::filesystem::path ProgramFolder() {
    if (const char* home = std::getenv("QUILLON_HOME"); home && *home)
        return home;
    auto folder = std::filesystem::temp_directory_path() / ("dialogshots-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy(QUILLON_DEMO_TEMPLATE, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    for (const char* sub : {"Works", "History", "test", "GRF"})
        std::filesystem::create_directories(folder / sub);
    setenv("QUILLON_HOME", folder.c_str(), 1);
    return folder;
}

std::filesystem::path SampleJob(const std::filesystem::path& folder) {
    const auto path = folder / "Works" / "dialogshots-sample.prn";
    const RipFileHeader header =
        MakeRipHeader({.Colours = 4, .Width = 2000, .Lines = 1000, .XResolution = 720, .YResolution = 600});
    WriteRipFile(path, header, RipPatternFiller(RipPattern::Bars, header));
    return path;
}

bool Shoot(app::CMainFrame& frame, const Request& request, const std::filesystem::path& sample) {
    bool allWritten = true;
    for (const Language& language : request.languages) {
        windowcatalog::WaitUntilReady(frame);
        frame.SwitchLanguage(language.id);
        windowcatalog::PrepareTask(frame, sample); // the new columns lost the selection
        for (const Size& size : request.sizes) {
            frame.showNormal();
            frame.resize(size.width, size.height);
            const auto folder = request.output / language.code / (std::to_string(size.width) + "x" +
                                                                  std::to_string(size.height));
            std::filesystem::create_directories(folder);
            for (const auto& window : windowcatalog::Windows()) {
                if (!request.windows.empty() && !request.windows.contains(window.name))
                    continue;
                const auto file = folder / (window.name.toStdString() + ".png");
                bool written = false;
                const bool shown = windowcatalog::ShowWindow(frame, window, [&](QWidget& w) {
                    written = w.grab().save(QString::fromStdString(file.string()));
                });
                if (!shown || !written) {
                    std::fprintf(stderr, "dialogshots: %s not written\n", file.c_str());
                    allWritten = false;
                }
            }
        }
    }
    return allWritten;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Request request;
    if (!ParseArguments(argc, argv, request)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto folder = ProgramFolder();
    const auto sample = SampleJob(folder);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quillon");
    platform::SetMessageBoxHandler([](std::string_view, std::string_view text, platform::MessageButtons buttons) {
        std::fprintf(stderr, "dialogshots: message box: %.*s\n", static_cast<int>(text.size()), text.data());
        return buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok : platform::MessageAnswer::Yes;
    });

    sim::SimMachine machine(sim::LoadSimulatorConfig());
    platform::SetCardDriver(machine.Driver());
    if (machine.UsbLink())
        platform::SetUsbTransport(machine.UsbLink());
    int result = 1;
    {
        app::CQuillonApp::Options options;
        options.instanceName = QString("dialogshots-%1").arg(getpid());
        app::CQuillonApp theApp(std::move(options));
        if (theApp.InitInstance() && theApp.MainFrame()) {
            app::CMainFrame& frame = *theApp.MainFrame();
            ui::WaitPumpingUntil([&frame] { return frame.MachineState() == machine::state::kReady; }, 15000);
            if (!windowcatalog::PrepareTask(frame, sample))
                std::fprintf(stderr, "dialogshots: the sample job %s gave no task\n", sample.c_str());
            result = Shoot(frame, request, sample) ? 0 : 1;
        } else {
            std::fprintf(stderr, "dialogshots: the program did not start in %s\n", folder.c_str());
        }
        theApp.ExitInstance();
    }
    platform::SetUsbTransport(nullptr);
    platform::SetCardDriver(nullptr);
    return result;
}
