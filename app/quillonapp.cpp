/*
 * Starts and ends the operator's program. InitInstance lets one running instance through, readies
 * the card driver, loads the language, checks the settings and then creates the frame; where it
 * returns false it has set the exit code that ExitInstance hands back. The language comes before
 * the settings notice so that the notice can be read, and the settings are saved only after it.
 * ExitInstance must be called after a failed start too, as it takes down the frame and the
 * language.
 */
#include "app/quillonapp.h"

#include "app/language.h"
#include "app/mainframe.h"
#include "app/settingsnotice.h"
#include "device/pciecard.h"
#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "params/settingslog.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "res/strings.h"

#include <QLocale>

#include <cstdio>

namespace app {

namespace {

// Chinese counts only together with the territory China: a Chinese system set to another territory
// gets English, as does any language other than Turkish.
int SystemLanguageId() {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese && locale.territory() == QLocale::China)
        return kLangChinese;
    return locale.language() == QLocale::Turkish ? kLangTurkish : kLangEnglish;
}

} // namespace

CQuillonApp::CQuillonApp() : CQuillonApp(Options{}) {}

// instance_ is built from options_, so options_ has to be declared first in the class: members are
// initialised in the order of declaration.
CQuillonApp::CQuillonApp(Options options) : options_(std::move(options)), instance_(options_.instanceName) {
    if (!options_.systemLanguage)
        options_.systemLanguage = SystemLanguageId;
    auto folders = LibraryFolders();
    ProgramFolder = folders.front();
    if (options_.libraryFolders.empty())
        options_.libraryFolders = folders;
}

// The frame holds a plain pointer to profile_ from KeepLayoutIn, so it goes before the members are
// destroyed.
CQuillonApp::~CQuillonApp() {
    frame_.reset();
}

bool CQuillonApp::InitInstance() {
    if (instance_.FindRunningInstance()) {
        const std::string text = instance_.RunningText().toStdString();
        std::fprintf(stderr, "%s\n", text.c_str());
        params::WriteLog(params::kCommandLog, text);
        exitCode_ = 0;
        return false;
    }
    instance_.Listen([this] {
        // Another start may call while this one is still loading and has no frame; the call is
        // then dropped.
        if (frame_)
            frame_->RaiseFromAnotherStart();
    });

    // Only the instance that goes on running restarts the driver and opens the card list.
    if (options_.restartDriver)
        device::RestartCardDriver(options_.driverWaits);
    device::PcieDeviceList();

    const PrintParam& param = *GetPrintParam();
    bool languageChanged = false;
    if (!LoadLanguageResources(languageChanged)) {
        exitCode_ = 0;
        return false;
    }
    // damaged or missing settings: the operator hears of it, in the language now installed, before
    // anything is saved over them, and hears once whether the program goes on: without a known board
    // type there is nothing it could drive
    const std::string unknownBoard = UnknownBoardTypeText(param);
    const std::string notice = SettingsNoticeText(LoadParamNotice(), !unknownBoard.empty());
    if (!notice.empty() || !unknownBoard.empty())
        platform::ShowMessageBox("", notice.empty() ? unknownBoard : notice);
    if (!unknownBoard.empty()) {
        params::WriteLog(params::kCommandLog, "Settings: " + BoardTypePlace(param) + " OutputInterface=" +
                                                  params::LoggedText(param.MachineSettings.OutputInterface) +
                                                  " is no known board type; Quillon cannot start");
        exitCode_ = 1;
        return false;
    }
    if (languageChanged)
        SaveParam();
    profile_ = std::make_unique<QSettings>(
        QString::fromStdString((platform::ProgramFolder() / (std::string(kProfileName) + ".ini")).string()),
        QSettings::IniFormat);
    LoadStdProfileSettings(kRecentFiles);

    frame_ = std::make_unique<CMainFrame>(options_.frameWaits);
    frame_->libraryFolders = options_.libraryFolders;
    // Runs before OnCreate, so that handlers and hooks set here are found there and kept.
    if (options_.frameSetUp)
        options_.frameSetUp(*frame_);
    if (frame_->OnCreate() != 0) {
        frame_.reset();
        exitCode_ = 1;
        return false;
    }
    frame_->SetFrameTitle();
    frame_->KeepLayoutIn(profile_.get());
    frame_->showMaximized();
    return true;
}

void CQuillonApp::LoadStdProfileSettings(int maxRecentFiles) {
    recentFiles_.clear();
    profile_->beginGroup("Recent File List");
    // The keys count from File1. Empty ones are skipped without leaving a hole: File1 and File3
    // alone give a list of two.
    for (int i = 1; i <= maxRecentFiles; ++i) {
        const QString file = profile_->value(QString("File%1").arg(i)).toString();
        if (!file.isEmpty())
            recentFiles_.push_back(file);
    }
    profile_->endGroup();
}

int CQuillonApp::ExitInstance() {
    // The frame goes first, while its texts are still available; the table is emptied before the
    // library is released.
    frame_.reset();
    res::SetLanguageTable({});
    ResourceLibrary().reset();
    return exitCode_;
}

bool CQuillonApp::LoadLanguageResources(bool& languageChanged) {
    PrintParam& param = *GetPrintParam();
    const std::string code = LanguageCode(param);
    if (code == "CHS") {
        // Chinese on a Chinese system, or forced by the operator, loads no library at all.
        if (options_.systemLanguage() == kLangChinese)
            return true;
        const auto answer =
            platform::ShowMessageBox("",
                                     // clang-format off
            "Language setting in Quillon may not be compatible with system!\nForce to use this language?\nyes = Force to use it,  no = Use English",
                                     // clang-format on
                                     platform::MessageButtons::YesNo);
        if (answer == platform::MessageAnswer::Yes)
            return true;
        // The flag makes InitInstance save the new choice, but not if the English library fails to
        // load or the board type is unknown.
        param.SystemSettings.Language = 1;
        languageChanged = true;
        return LoadResourceLibrary(LibraryFileName(kEnglishLibrary));
    }
    return LoadResourceLibrary(*StartupLibrary(code));
}

bool CQuillonApp::LoadResourceLibrary(const std::string& fileName) {
    auto library = LanguageLibrary::Load(fileName, options_.libraryFolders);
    if (!library) {
        ShowMissingLibrary(fileName);
        return false;
    }
    // The new library is installed before the assignment releases the former one, so the texts in
    // use do not depend on a library already gone.
    library->Install();
    ResourceLibrary() = std::move(library);
    return true;
}

} // namespace app
