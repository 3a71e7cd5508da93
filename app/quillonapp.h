#pragma once

// The application object: start-up in its fixed order (single instance, card list, settings, language,
// profile, main window) and the end of the run.

#include "app/framewaits.h"
#include "app/singleinstance.h"
#include "device/driverrestart.h"

#include <QSettings>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class CMainFrame;

class CQuillonApp {
public:
    struct Options {
        QString instanceName = DefaultInstanceName();
        // The card's driver is restarted before the card list is built (the first start only).
        bool restartDriver = true;
        device::DriverRestartWaits driverWaits{};
        // The device object's and the reconnection's waits.
        FrameWaits frameWaits{};
        // The system's user-interface language as a language id (2052 Chinese, PRC).
        std::function<int()> systemLanguage;
        // Where the language libraries are looked for; empty: beside the program (LibraryFolders).
        std::vector<std::filesystem::path> libraryFolders;
        // Runs on the new main frame before it is created: the later subsystems plug their commands,
        // workers and panes in here.
        std::function<void(CMainFrame&)> frameSetUp;
    };

    CQuillonApp();
    explicit CQuillonApp(Options options);
    ~CQuillonApp();
    CQuillonApp(const CQuillonApp&) = delete;
    CQuillonApp& operator=(const CQuillonApp&) = delete;

    // False ends the process: another instance runs, the language library is missing, or the main
    // window could not be made. ExitCode() is then the process's exit code.
    bool InitInstance();
    int ExitInstance();
    int ExitCode() const { return exitCode_; }

    // Installs the texts of the settings' language; `languageChanged` when the operator chose English
    // over a language the system may not show, which the caller saves.
    bool LoadLanguageResources(bool& languageChanged);
    bool LoadResourceLibrary(const std::string& fileName);

    CMainFrame* MainFrame() const { return frame_.get(); }
    QSettings* Profile() const { return profile_.get(); }
    const QStringList& RecentFiles() const { return recentFiles_; }

    // The folder of the program file; the program folder of the settings may differ (QUILLON_HOME).
    std::filesystem::path ProgramFolder;

    static constexpr const char* kProfileName = "Quillon - Zorvan";
    static constexpr int kRecentFiles = 4;

private:
    void LoadStdProfileSettings(int maxRecentFiles);

    Options options_;
    SingleInstance instance_;
    std::unique_ptr<QSettings> profile_;
    QStringList recentFiles_;
    std::unique_ptr<CMainFrame> frame_;
    int exitCode_ = 0;
};

} // namespace app
