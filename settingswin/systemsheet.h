#pragma once

// The two settings sheets as the main frame runs them.
//
//   const int result = settingswin::RunSystemSheet(frame, parent, {.rebuildCalibration = ...});
//
// The SYSTEM sheet holds the basic, list and print-mode pages, and the motion-control page when the
// [SYSTEM] setting IfShowMotinCtrl is 1 and a maker for it is given. The Setup sheet holds the pages its
// makers give, in order, the production statistics page at position 4.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace machine {
class FrameLink;
}
namespace ui {
class PropertyPage;
}

namespace settingswin {

class CSetupPropertySheet;

struct SystemSheetParts {
    // Builds the frame's calibration dialog anew (after a printer change on the basic page).
    std::function<void()> rebuildCalibration = {};
    // Page 3, the motion-control page; none: the sheet has three pages.
    std::function<ui::PropertyPage*(machine::FrameLink&)> makeMotionPage = {};
    // Sees the sheet once its pages are added, before it runs (tests answer it from here).
    std::function<void(CSetupPropertySheet&)> onOpen = {};
};

// The SYSTEM sheet with its pages, started on page 0, not yet run.
std::unique_ptr<CSetupPropertySheet> MakeSystemSheet(machine::FrameLink& frame, QWidget* parent,
                                                     const SystemSheetParts& parts = {});
// Runs the SYSTEM sheet modally: IDOK, IDCANCEL, or what a page ended it with (-2: the motion page's
// online upgrade).
int RunSystemSheet(machine::FrameLink& frame, QWidget* parent, const SystemSheetParts& parts = {});

struct SetupSheetParts {
    // Pages 0 to 3 (general, advanced, temperature, origin) and the white-head page after the statistics
    // page; an empty maker adds nothing.
    std::vector<std::function<ui::PropertyPage*(machine::FrameLink&)>> before = {};
    std::vector<std::function<ui::PropertyPage*(machine::FrameLink&)>> after = {};
    std::function<void(CSetupPropertySheet&)> onOpen = {};
};

// The pages of the Setup sheet that are built, at their places.
SetupSheetParts BuiltSetupPages();

// The Setup sheet with its pages, started on `startPage`, not yet run.
std::unique_ptr<CSetupPropertySheet> MakeSetupSheet(machine::FrameLink& frame, QWidget* parent, int startPage,
                                                    const SetupSheetParts& parts = {});
// Runs the Setup sheet modally on page `startPage` ("设置" or "Setup" by the "CHS" rule); OK leaves the
// page then active in `startPage` for the next run.
int RunSetupSheet(machine::FrameLink& frame, QWidget* parent, int& startPage,
                  const SetupSheetParts& parts = {});

} // namespace settingswin
