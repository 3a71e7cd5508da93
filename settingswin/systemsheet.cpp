/*
 * Builds the two modal settings sheets out of page objects and runs them. A Make function titles a
 * sheet, adds its pages in tab order and sets the start page; the matching Run function lets the
 * onOpen hook see the finished sheet and then enters DoModal. Some pages depend on the print
 * parameters, which are read while the pages are gathered, so a changed setting takes effect the
 * next time a sheet is made.
 */
#include "settingswin/systemsheet.h"

#include "params/printparam.h"
#include "platform/programfolder.h"
#include "settingswin/originpage.h"
#include "settingswin/printsettingadvanced.h"
#include "settingswin/printsettingcommon.h"
#include "settingswin/printsettingtemp.h"
#include "settingswin/setupsheet.h"
#include "settingswin/systembasic.h"
#include "settingswin/systemlist.h"
#include "settingswin/systemlistpro.h"
#include "settingswin/whiteheadsetup.h"
#include "taskswin/outputdialog.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QVBoxLayout>

namespace settingswin {

namespace {

// Offsets from res::kStaticTexts, so the values have to follow the order of the texts under
// kSheetTexts.
enum SheetCaption { kSystemCaption = 0, kSetupCaption = 1 };

// The production statistics dialog as page 4 of the Setup sheet.
class COutputPage : public CSettingsPage {
public:
    explicit COutputPage(machine::FrameLink& frame) : CSettingsPage(frame, taskswin::COutputDialog::IDD) {}

protected:
    bool OnInitDialog() override {
        auto* dialog = new taskswin::COutputDialog(*GetPrintParam(), platform::ProgramFolder(),
                                                   std::chrono::system_clock::now(), this);
        // A QDialog is a window of its own even when it has a parent; Qt::Widget turns it into a
        // plain child that the layout can place inside the page.
        dialog->setWindowFlags(Qt::Widget);
        (new QVBoxLayout(this))->addWidget(dialog);
        dialog->OnInitDialog();
        return true;
    }
};

} // namespace

std::unique_ptr<CSetupPropertySheet> MakeSystemSheet(machine::FrameLink& frame, QWidget* parent,
                                                     const SystemSheetParts& parts) {
    auto sheet = std::make_unique<CSetupPropertySheet>(parent);
    sheet->setWindowTitle(
        ui::ToQString(res::LoadString(res::DialogTextId(kSheetTexts, res::kStaticTexts + kSystemCaption))));
    sheet->AddPage(new CSystemSettingBasic(frame, parts.rebuildCalibration));
    sheet->AddPage(new CSystemSettingList(frame));
    sheet->AddPage(new CSystemSettingListPro(frame));
    if (GetPrintParam()->SystemSettings.IfShowMotinCtrl == 1 && parts.makeMotionPage)
        sheet->AddPage(parts.makeMotionPage(frame));
    sheet->SetStartPage(0);
    return sheet;
}

int RunSystemSheet(machine::FrameLink& frame, QWidget* parent, const SystemSheetParts& parts) {
    auto sheet = MakeSystemSheet(frame, parent, parts);
    if (parts.onOpen)
        parts.onOpen(*sheet);
    return sheet->DoModal();
}

SetupSheetParts BuiltSetupPages() {
    SetupSheetParts parts;
    // The index here decides the tab: these four take 0 to 3, which leaves 4 for the statistics
    // page that MakeSetupSheet adds.
    parts.before.resize(4);
    parts.before[0] = [](machine::FrameLink& frame) { return new CPrintSettingCommon(frame); };
    parts.before[1] = [](machine::FrameLink& frame) { return new CPrintSettingAdvanced(frame); };
    parts.before[2] = [](machine::FrameLink& frame) { return new CPrintSettingTemp(frame); };
    parts.before[3] = [](machine::FrameLink& frame) { return new CPrintSettingOrigin(frame); };
    if (GetPrintParam()->MachineSettings.HeadArrangement.WhiteColorNo > 0)
        parts.after.push_back([](machine::FrameLink& frame) { return new CWhiteHeadSetup(frame); });
    return parts;
}

std::unique_ptr<CSetupPropertySheet> MakeSetupSheet(machine::FrameLink& frame, QWidget* parent, int startPage,
                                                    const SetupSheetParts& parts) {
    auto sheet = std::make_unique<CSetupPropertySheet>(parent);
    sheet->setWindowTitle(SheetText(res::DialogTextId(kSheetTexts, res::kStaticTexts + kSetupCaption)));
    // An empty maker leaves no gap, so later pages move up: with before[1] empty, the statistics
    // page lands at index 3.
    for (const auto& make : parts.before)
        if (make)
            sheet->AddPage(make(frame));
    sheet->AddPage(new COutputPage(frame));
    for (const auto& make : parts.after)
        if (make)
            sheet->AddPage(make(frame));
    sheet->SetStartPage(startPage);
    return sheet;
}

// `startPage` is read once for the opening page and then captured by reference, so the caller's
// variable must outlive the modal run. The connection ends with the sheet on return. A run without
// any OK or Apply leaves the value as it was.
int RunSetupSheet(machine::FrameLink& frame, QWidget* parent, int& startPage, const SetupSheetParts& parts) {
    auto sheet = MakeSetupSheet(frame, parent, startPage, parts);
    if (parts.onOpen)
        parts.onOpen(*sheet);
    // Every OK step of the pages records the page in front, Apply's too: Apply on a page, then Cancel,
    // opens the sheet there next time.
    QObject::connect(sheet.get(), &ui::PropertySheet::applied, sheet.get(),
                     [&startPage, s = sheet.get()] { startPage = s->GetActiveIndex(); });
    return sheet->DoModal();
}

} // namespace settingswin
