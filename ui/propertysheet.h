#pragma once

// A property sheet: pages on tabs under one OK, Cancel and Apply.
//
//   ui::PropertySheet sheet(parent);
//   sheet.setWindowTitle("SYSTEM");
//   sheet.AddPage(new MyPage(...));      // the sheet owns its pages
//   sheet.SetStartPage(0);
//   int result = sheet.DoModal();        // IDOK, IDCANCEL, or what a page gave EndDialog
//
// A page's controls are made when it is first shown (OnInitDialog), and only pages made so far take part
// in OK, Apply and Cancel. OK and Apply first ask the active page to let go (OnKillActive), then run
// OnApply of every made page in order; a page that returns false becomes the active page and the sheet
// stays open. Apply is enabled by SetModified and disabled once applied.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class QPushButton;
class QTabWidget;

namespace ui {

// The identifier of the sheet's Apply button.
inline constexpr int ID_APPLY_NOW = 12321;

class PropertySheet;

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    PropertyPage(int dialogId, const QString& caption);

    int DialogId() const { return dialogId_; }
    QString Caption() const { return caption_; }
    // True once its controls exist.
    bool Created() const { return created_; }
    // The sheet the page is on, or null.
    PropertySheet* Sheet() const { return sheet_; }
    // Marks the page changed: the sheet's Apply button comes on.
    void SetModified(bool changed = true);
    bool Modified() const { return modified_; }

    // Makes the controls now (the sheet calls it on first activation); true when they exist.
    bool Create();

protected:
    friend class PropertySheet;

    // Builds the controls and shows the values; the page is laid out on itself.
    virtual bool OnInitDialog() { return true; }
    virtual bool OnSetActive() { return true; }
    // False keeps the page active (a value the operator must correct first).
    virtual bool OnKillActive() { return true; }
    // OK and Apply: runs OnOK; false keeps the sheet open on this page.
    virtual bool OnApply() {
        OnOK();
        return true;
    }
    virtual void OnOK() {}
    virtual void OnCancel() {}

private:
    int dialogId_;
    QString caption_;
    PropertySheet* sheet_ = nullptr;
    bool created_ = false;
    bool modified_ = false;
};

class PropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit PropertySheet(QWidget* parent = nullptr);
    ~PropertySheet() override;

    // Takes the page; it is made when it is first shown.
    void AddPage(PropertyPage* page);
    // Removes and deletes the page at `index`; the next page becomes active when it was.
    void RemovePage(int index);
    void RemovePage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;
    int GetActiveIndex() const;
    PropertyPage* GetActivePage() const;
    // Shows the page at `index` (making it first); false for a position without a page or when the
    // active page refuses to go.
    bool SetActivePage(int index);
    void SetStartPage(int index) { startPage_ = index; }

    int DoModal();
    // Ends the modal loop with `result` without OK or Cancel processing.
    void EndDialog(int result);

    // The buttons IDOK, IDCANCEL and ID_APPLY_NOW.
    QPushButton* Button(int id) const;

    // The buttons' work, as a click does it. OK and Apply: false when a page kept the sheet open.
    bool PressOk();
    bool PressApply();
    void PressCancel();
    // True while Apply (not OK) runs the pages' OnApply.
    bool Applying() const { return applying_; }

    void accept() override; // OK
    // Makes the start page before the sheet first shows, so that the sheet takes its size.
    void setVisible(bool visible) override;
    void reject() override; // Cancel and the window's close box

signals:
    // OK or Apply went through every page.
    void applied();

protected:
    // Runs before the sheet is first shown, after the start page is made: set captions here.
    virtual void OnInitDialog() {}

private:
    friend class PropertyPage;
    void OnPageModified();
    bool ApplyPages();
    void OnTabChanged(int index);
    void Initialise();

    QTabWidget* tabs_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::vector<PropertyPage*> pages_;
    int startPage_ = 0;
    int activeIndex_ = -1;
    bool initialised_ = false;
    bool switching_ = false;
    bool applying_ = false;
};

} // namespace ui
