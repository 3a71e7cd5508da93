/*
 * Turns raster files into preview pictures and keeps what the views paint: the picture or an error
 * text, the print progress and the ink levels. OpenFiles and OpenRipFile take the same path:
 * BuildPreviews makes the JPEG and fills opened_, the other views hear that a file was opened,
 * then OpenPreview loads the picture and tells every view. The preview view has to be registered
 * first, because its client area is handed to the builder. A failed build shows its message and
 * ends the path before any view is told.
 */
#include "app/quillondoc.h"

#include "app/previewrules.h"
#include "app/runwaitwnd.h"
#include "control/refusals.h"
#include "imaging/image.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"
#include "ui/filedialog.h"
#include "ui/picture.h"

#include <QWidget>

#include <chrono>
#include <thread>

namespace app {

namespace {

// The registry key of the preview view; both open paths return without a message when nothing is
// registered under it.
constexpr const char* kPreviewViewName = "CQuillonView";

// The file name of a path: the text after its last separator.
std::string FileNameOf(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Cuts at the last dot only: "a.b.prn" gives "a.b", and a name without a dot comes back whole.
std::string WithoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsRasterFileName(const std::string& path) {
    return path.size() >= 3 && (path.ends_with("prt") || path.ends_with("prn"));
}

} // namespace

// Results without a case of their own, kPreviewsOpenFailed among them, share text 139.
int PreviewErrorTextId(int result) {
    switch (result) {
    case kPreviewsDone:
        return 0;
    case kPreviewsBandSplit:
        return 136;
    case kPreviewsBadHeader:
        return 140;
    case kPreviewsBadLength:
        return 20;
    default:
        return 139;
    }
}

CQuillonDoc::CQuillonDoc() : WorksFolder(platform::ProgramFolder() / "Works") {
    setObjectName("QuillonDoc");
    inkLevels_.fill(205);
}

// Defined here because the header only declares CRunWaitWnd, and wait_ needs the full type to
// delete it.
CQuillonDoc::~CQuillonDoc() = default;

// A second registration under the same name replaces the first. The window is not owned and no
// entry is ever removed, so it must outlive its use here.
void CQuillonDoc::RegisterView(const std::string& name, QWidget* view, ViewUpdate update) {
    views_[name] = {view, std::move(update)};
}

QWidget* CQuillonDoc::GetView(const std::string& name) const {
    auto it = views_.find(name);
    return it == views_.end() ? nullptr : it->second.window;
}

void CQuillonDoc::UpdateAllViews(QWidget* sender, int hint) {
    for (auto& [name, view] : views_)
        if (view.window != sender && view.update)
            view.update(hint, *this);
}

// The view is used unchecked, so callers test for it first. `jpeg` is set only once a free name
// was found.
int CQuillonDoc::BuildPreviews(const std::string& path, const std::string& stem, std::string& jpeg) {
    QWidget* view = GetView(kPreviewViewName);
    const QRect area = view->rect();
    // QRect's right() and bottom() are the last pixel inside; adding 1 gives the outer edge, so a
    // width of 800 passes 800 and not 799.
    CRipRead reader(path, 0, PreviewRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1}, 0);
    // a name no other preview has, so files of one stem never share their pictures
    const std::filesystem::path name = MakeUniquePreviewPath(WorksFolder, stem);
    // Stays the result when no unique name is found, so that case reaches the same error box
    // without running the reader.
    int rc = kPreviewsOpenFailed;
    if (!name.empty()) {
        jpeg = name.string();
        if (!wait_)
            wait_ = std::make_unique<CRunWaitWnd>();
        reader.SetWaitWindow(wait_.get());
        const PrintParam* settings = CurrentPrintParam();
        rc = reader.MakePreviews(jpeg, opened_, settings ? settings->SystemSettings.IsZoom : 0,
                                 settings ? settings->MachineSettings.MaxScanLines : 0);
    }
    if (rc != kPreviewsDone) {
        // With an error code the removal does not throw, and the build's own failure is still what
        // gets reported.
        std::error_code ec;
        if (!name.empty())
            std::filesystem::remove(name, ec);
        control::RefuseWithDetail(PreviewErrorTextId(rc), reader.FaultDetail());
    }
    return rc;
}

// The stem comes from the path only if it has a folder: "C:\jobs\a.prn" gives "a", while a bare
// "a.prn" gives "Unknow".
void CQuillonDoc::OpenRipFile(const std::string& path, int flag) {
    const bool hasFolder = path.find_first_of("\\/") != std::string::npos;
    const std::string stem = hasFolder ? WithoutExtension(FileNameOf(path)) : "Unknow";
    QWidget* view = GetView(kPreviewViewName);
    if (!view)
        return;
    std::string jpeg;
    if (BuildPreviews(path, stem, jpeg) != kPreviewsDone)
        return;
    // The preview view is left out here; it gets its update from OpenPreview, once the picture is
    // loaded.
    UpdateAllViews(view, flag == 1 ? kHintFileOpenedDefaultType : kHintFileOpened);
    OpenPreview(jpeg, PreviewLayerFlag);
}

void CQuillonDoc::OnFileOpen() {
    // the jobs live in the program folder's "Works"
    const auto paths = ui::GetOpenFileNames(
        GetView(kPreviewViewName), {{"Rip Files(*.prn;*.prt)", "*.prn;*.prt"}, {"All Files(*.*)", "*.*"}},
        WorksFolder.string());
    if (paths)
        OpenFiles(*paths);
}

void CQuillonDoc::OpenFiles(const std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (!IsRasterFileName(path)) {
            platform::ShowMessageBox("", kFileNameErrorText);
            return;
        }
        QWidget* view = GetView(kPreviewViewName);
        if (!view)
            return;
        std::string jpeg;
        // a name without an extension gives an empty stem
        const std::string name = FileNameOf(path);
        const auto dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? std::string() : name.substr(0, dot);
        if (BuildPreviews(path, stem, jpeg) != kPreviewsDone)
            return;
        UpdateAllViews(view, kHintFileOpened);
        OpenPreview(jpeg, PreviewLayerFlag);
        // The pause blocks the calling thread between two files and is not taken after the last:
        // three files wait twice.
        if (i + 1 < paths.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

// Returns true even when the picture cannot be loaded; ErrorText() tells the difference.
// kErasePreview leaves both picture and error text empty.
bool CQuillonDoc::OpenPreview(const std::string& path, int white) {
    preview_ = QImage();
    errorText_.clear();
    std::string file = path;
    const auto jpg = file.find(".jpg");
    if (white >= 1 && jpg != std::string::npos && jpg > 0)
        file = PreviewSibling(file, "_White.jpg");
    previewPath_ = file;
    if (file != kErasePreview) {
        imaging::Image image;
        if (image.Load(file, imaging::ImageFormat::Jpeg) && image.IsValid())
            preview_ = ui::ToQImage(image);
        else
            errorText_ = kPreviewErrorText;
    }
    UpdateAllViews(nullptr, kHintPreviewChanged);
    return true;
}

// A value outside 0 to 1, or NaN, keeps the previous progress. No view is told, so the change
// shows at the next repaint.
void CQuillonDoc::SetPrintProgress(double fraction) {
    if (fraction >= 0 && fraction <= 1)
        progress_ = fraction;
}

void CQuillonDoc::SetInkLevelsLow(const std::array<uint8_t, 8>& levels) {
    for (std::size_t i = 0; i < levels.size(); ++i)
        inkLevels_[i] = StoredInkLevel(levels[i]);
}

// Fills slots 8 to 15; the low call fills 0 to 7, and neither touches the other's half.
void CQuillonDoc::SetInkLevelsHigh(const std::array<uint8_t, 8>& levels) {
    for (std::size_t i = 0; i < levels.size(); ++i)
        inkLevels_[8 + i] = StoredInkLevel(levels[i]);
}

} // namespace app
