#pragma once

// The white head page (`CWhiteHeadSetup`, 273 "白色喷头设置"): the last page of the Setup sheet when the
// machine has white heads, and on its own from the frame's command 32898; and the varnish head dialog it
// opens (`CVarnishHeadSetup`, 1038 "光油设置"). The rules are settings::whitehead's.

#include "settings/whitehead.h"
#include "settingswin/setupsheet.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace settingswin {

class CWhiteHeadSetup : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kWhitePageId;
    explicit CWhiteHeadSetup(machine::FrameLink& frame);

    const settings::WhitePageValues& Values() const { return values_; }
    // Runs the varnish dialog modally; tests answer it here.
    std::function<int(QDialog&)> runDialog = [](QDialog& dialog) { return dialog.exec(); };

    // The loader, and the saver (OK and Apply).
    void LoadFromParams();
    bool StoreToParams();
    // The stand-alone dialog's OK: the saver, then the settings files (the daily ones and the job set-up,
    // which holds the heads' print list).
    bool OnStandAloneOk();

    // The handlers, as their controls run them.
    void OnPrintWhite();
    void OnDataSource();
    void OnAllColours();
    void OnVarnishLink();

protected:
    bool OnInitDialog() override;
    bool OnApply() override { return StoreToParams(); }
    void OnOK() override { StoreToParams(); }
    void OnCancel() override {}

private:
    void Build();
    void Show();
    bool Read();
    void Apply(const std::vector<std::pair<int, bool>>& states);
    void LabelVarnishRows(bool atLoad);

    settings::WhitePageValues values_;
    std::map<int, QCheckBox*> checks_;
    std::map<int, QComboBox*> combos_;
    std::map<int, QLineEdit*> edits_;
};

class CVarnishHeadSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = settings::kVarnishDialogId;
    explicit CVarnishHeadSetup(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOkButton();

private:
    std::map<int, QCheckBox*> groups_;
    QComboBox* density_ = nullptr;
    QComboBox* mode_ = nullptr;
};

// The white page on its own, as the frame's command 32898 shows it: IDOK once its OK stored and saved,
// else IDCANCEL. `onOpen` sees the dialog before it runs (tests answer it from there).
int RunWhiteHeadDialog(machine::FrameLink& frame, QWidget* parent,
                       const std::function<void(QDialog&)>& onOpen = {});

} // namespace settingswin
