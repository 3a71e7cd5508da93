#pragma once

// Every dialog of the program as the operator sees it, offscreen, on the settings of a program folder:
// one PNG per printer of the folder, language, dialog and tab ("<printer>-<language>-<dialog>[-<tab>].png").
// A dialog joins the list with its name and how it is built over the frame (dialogshots.cpp):
//
//   {"calibration", [](machine::FrameLink& frame) {
//        return std::make_unique<calibrationwin::CDialogCalibrationMuti>(frame, nullptr);
//    }},

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace machine {
class FrameLink;
}

namespace dialogshots {

struct DialogShot {
    std::string name;
    std::function<std::unique_ptr<QWidget>(machine::FrameLink& frame)> make;
};

const std::vector<DialogShot>& Dialogs();

// The pause between two readings of the temperature page (by default the page's own); tests on the
// simulated machine, whose boards answer at once, shorten it.
void SetReadingPause(int ms);

// Renders `dialog` to `folder`/`stem`.png, or once per tab of its first tab control as
// `stem`-<tab number>.png; the files written.
std::vector<std::filesystem::path> SaveShots(QWidget& dialog, const std::filesystem::path& folder,
                                             const std::string& stem);

} // namespace dialogshots
