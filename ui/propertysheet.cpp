#include "ui/propertysheet.h"

#include "ui/controls.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

PropertyPage::PropertyPage(int dialogId, const QString& caption) : dialogId_(dialogId), caption_(caption) {
    SetControlId(this, dialogId);
}

void PropertyPage::SetModified(bool changed) {
    modified_ = changed;
    if (sheet_)
        sheet_->OnPageModified();
}

bool PropertyPage::Create() {
    if (created_)
        return true;
    created_ = true;
    if (!OnInitDialog()) {
        created_ = false;
        return false;
    }
    return true;
}

PropertySheet::PropertySheet(QWidget* parent) : QDialog(parent) {
    tabs_ = new QTabWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = SetControlId(buttons->addButton(QString("OK"), QDialogButtonBox::AcceptRole), IDOK);
    cancel_ = SetControlId(buttons->addButton(QString("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    apply_ = SetControlId(buttons->addButton(QString("Apply"), QDialogButtonBox::ApplyRole), ID_APPLY_NOW);
    ok_->setDefault(true);
    apply_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, &PropertySheet::accept);
    connect(cancel_, &QPushButton::clicked, this, &PropertySheet::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { PressApply(); });
    connect(tabs_, &QTabWidget::currentChanged, this, &PropertySheet::OnTabChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);
}

PropertySheet::~PropertySheet() {
    // The pages go first, removed ones too, while the sheet and its tabs are whole: a page that waits for
    // its worker lets the window's events run meanwhile, and they must not reach a half-destroyed sheet.
    switching_ = true;
    pages_.clear();
    activeIndex_ = -1;
    QList<QPointer<PropertyPage>> pages;
    for (auto* page : findChildren<PropertyPage*>())
        pages.append(page);
    for (const auto& page : pages)
        delete page.data(); // null when a page inside another went with it
}

void PropertySheet::AddPage(PropertyPage* page) {
    page->sheet_ = this;
    pages_.push_back(page);
    switching_ = true;
    tabs_->addTab(page, page->Caption());
    switching_ = false;
    // the first page added to a showing sheet, or to one whose start page it is, is made when shown
    if (initialised_ && activeIndex_ < 0)
        SetActivePage(0);
}

void PropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    PropertyPage* page = pages_[index];
    const bool wasActive = index == activeIndex_;
    pages_.erase(pages_.begin() + index);
    switching_ = true;
    tabs_->removeTab(index);
    switching_ = false;
    page->sheet_ = nullptr;
    page->hide();
    // The page stays a child of the sheet until its deferred delete runs, so a page whose delete never
    // gets its turn (no event loop passes before the sheet goes) still goes with the sheet, and with it
    // whatever the page runs on the frame's device.
    page->deleteLater();
    if (wasActive) {
        activeIndex_ = -1;
        if (!pages_.empty())
            SetActivePage(std::min(index, GetPageCount() - 1));
    } else if (index < activeIndex_) {
        --activeIndex_;
    }
}

void PropertySheet::RemovePage(PropertyPage* page) {
    RemovePage(GetPageIndex(page));
}

PropertyPage* PropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
    auto found = std::find(pages_.begin(), pages_.end(), page);
    return found == pages_.end() ? -1 : static_cast<int>(found - pages_.begin());
}

int PropertySheet::GetActiveIndex() const {
    return activeIndex_;
}

PropertyPage* PropertySheet::GetActivePage() const {
    return GetPage(activeIndex_);
}

bool PropertySheet::SetActivePage(int index) {
    PropertyPage* page = GetPage(index);
    if (!page)
        return false;
    if (index == activeIndex_)
        return true;
    if (PropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return false;
    if (!page->Created()) {
        page->Create();
        // the sheet grows to the largest page made so far, once the controls of a page made while the
        // sheet shows are shown (they are queued)
        if (isVisible())
            QTimer::singleShot(0, this, [this] { resize(size().expandedTo(sizeHint())); });
    }
    activeIndex_ = index;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    page->OnSetActive();
    return true;
}

void PropertySheet::OnTabChanged(int index) {
    if (switching_)
        return;
    if (!SetActivePage(index)) {
        // the active page keeps the focus until its values are right
        switching_ = true;
        tabs_->setCurrentIndex(activeIndex_);
        switching_ = false;
    }
}

void PropertySheet::Initialise() {
    if (initialised_)
        return;
    initialised_ = true;
    const int start = startPage_ >= 0 && startPage_ < GetPageCount() ? startPage_ : 0;
    SetActivePage(start);
    OnInitDialog();
}

void PropertySheet::setVisible(bool visible) {
    // the start page is made before the sheet shows, so that the sheet takes its size
    if (visible)
        Initialise();
    QDialog::setVisible(visible);
}

int PropertySheet::DoModal() {
    Initialise();
    return exec();
}

void PropertySheet::EndDialog(int result) {
    done(result);
}

QPushButton* PropertySheet::Button(int id) const {
    switch (id) {
    case IDOK:
        return ok_;
    case IDCANCEL:
        return cancel_;
    case ID_APPLY_NOW:
        return apply_;
    default:
        return nullptr;
    }
}

void PropertySheet::OnPageModified() {
    const bool any =
        std::any_of(pages_.begin(), pages_.end(), [](const PropertyPage* p) { return p->modified_; });
    apply_->setEnabled(any);
}

bool PropertySheet::ApplyPages() {
    if (PropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return false;
    // a page may add or remove pages while it applies: walk a copy, skipping pages gone meanwhile
    const std::vector<PropertyPage*> pages = pages_;
    for (PropertyPage* page : pages) {
        if (GetPageIndex(page) < 0 || !page->Created())
            continue;
        if (!page->OnApply()) {
            SetActivePage(GetPageIndex(page));
            return false;
        }
    }
    for (PropertyPage* page : pages_)
        page->modified_ = false;
    apply_->setEnabled(false);
    emit applied();
    return true;
}

bool PropertySheet::PressOk() {
    return ApplyPages();
}

bool PropertySheet::PressApply() {
    applying_ = true;
    const bool applied = ApplyPages();
    applying_ = false;
    return applied;
}

void PropertySheet::PressCancel() {
    const std::vector<PropertyPage*> pages = pages_;
    for (PropertyPage* page : pages)
        if (GetPageIndex(page) >= 0 && page->Created())
            page->OnCancel();
}

void PropertySheet::accept() {
    if (PressOk())
        done(IDOK);
}

void PropertySheet::reject() {
    PressCancel();
    done(IDCANCEL);
}

} // namespace ui
