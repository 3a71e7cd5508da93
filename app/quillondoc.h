#pragma once

// The document: where the raster files the operator opens meet the task list, which turns each into a
// task, and the preview view, which shows the selected task's picture with the print progress and the
// ink levels.

#include "tasks/ripread.h"

#include <QImage>
#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace app {

class CRunWaitWnd;

// Which picture of a task the previews show: 0 the colour picture, 1 the white layer.
inline std::atomic<int> PreviewLayerFlag{0};

inline constexpr int kHintPreviewChanged = 1426;
inline constexpr int kHintFileOpened = 1427;
inline constexpr int kHintFileOpenedDefaultType = 1446;
inline constexpr const char* kPreviewErrorText = "File not Found! Please reload it.";
inline constexpr const char* kFileNameErrorText = "File name Error or file name too long!";
inline constexpr const char* kErasePreview = "EraseBkgnd";

// The string shown for a result of the preview build (0 has none).
int PreviewErrorTextId(int result);

class CQuillonDoc : public QObject {
    Q_OBJECT
public:
    using ViewUpdate = std::function<void(int hint, CQuillonDoc& doc)>;

    CQuillonDoc();
    ~CQuillonDoc() override;

    // The view registry: each view under its class name with the update it takes.
    void RegisterView(const std::string& name, QWidget* view, ViewUpdate update);
    QWidget* GetView(const std::string& name) const;
    // Tells every view but `sender` about a change.
    void UpdateAllViews(QWidget* sender, int hint);

    void OnFileOpen();
    // Opens the files in order; a file that fails ends the batch.
    void OpenFiles(const std::vector<std::string>& paths);
    // flag 0: the print type follows the file's resolution; 1: the "PrintTypeID" setting.
    void OpenRipFile(const std::string& path, int flag);
    bool OpenPreview(const std::string& path, int white);

    void SetPrintProgress(double fraction);
    double PrintProgress() const { return progress_; }
    void SetInkLevelsLow(const std::array<uint8_t, 8>& levels);
    void SetInkLevelsHigh(const std::array<uint8_t, 8>& levels);
    const std::array<uint8_t, 16>& InkLevels() const { return inkLevels_; }

    const QImage& PreviewImage() const { return preview_; }
    bool HasPreview() const { return !preview_.isNull(); }
    const std::string& ErrorText() const { return errorText_; }
    const OpenedFileInfo& OpenedFile() const { return opened_; }
    // The path of the last preview loaded (after the white-layer swap).
    const std::string& PreviewPath() const { return previewPath_; }

    int32_t SetupStartPage = 0;
    std::filesystem::path WorksFolder;

private:
    // 0, or the preview build's failure code; the box is shown here.
    int BuildPreviews(const std::string& path, const std::string& stem, std::string& jpeg);

    struct RegisteredView {
        QWidget* window;
        ViewUpdate update;
    };
    std::map<std::string, RegisteredView> views_;
    QImage preview_;
    std::string previewPath_;
    OpenedFileInfo opened_;
    std::string errorText_;
    std::atomic<double> progress_{0.0};
    std::array<uint8_t, 16> inkLevels_{};
    std::unique_ptr<CRunWaitWnd> wait_;
};

} // namespace app
