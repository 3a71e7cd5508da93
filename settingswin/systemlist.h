#pragma once

// Page 1 of the SYSTEM sheet: the current printer's lists as lines of text; the speed, pass and colour-bar
// lists are edited here, the others only shown.

#include "settingswin/setupsheet.h"

#include <map>

class QLineEdit;

namespace settingswin {

class CSystemSettingList : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr int IDD = 34;
    explicit CSystemSettingList(machine::FrameLink& frame);

    // The lists into the boxes.
    bool LoadLists();
    // The editable boxes into their lists.
    bool StoreLists();

protected:
    bool OnInitDialog() override;
    void OnOK() override { StoreLists(); }
    void OnCancel() override {}

private:
    std::map<int, QLineEdit*> edits_;
};

} // namespace settingswin
