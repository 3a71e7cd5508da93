/*
 * Shows the device message list as a virtual table: the model holds only headings and a row count,
 * and cell texts are fetched from the shared list when the view asks for them. A notice from the
 * list is posted to the GUI, where OnInfoAdded renews the row count and, if logging is on, appends
 * the new messages to the log file. The scroll and log switches are globals, so they outlast the
 * dialog.
 */
#include "app/dialogerrorinfo.h"

#include "control/deviceinfolist.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace app {

// The list's rows as the device message list holds them; the row count changes only when the dialog
// refreshes it, as a virtual list's item count does.
class InfoListModel : public QAbstractTableModel {
public:
    explicit InfoListModel(QObject* parent, std::vector<QString> headings)
        : QAbstractTableModel(parent), headings_(std::move(headings)) {}

    // The table is flat: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(headings_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole)
            return index.column() == 0 ? QVariant() : QVariant(Qt::AlignCenter);
        // The row is later cast to an unsigned index, so a negative one must be turned away here.
        if (role != Qt::DisplayRole || index.row() < 0)
            return {};
        return CDialogErrorInfo::OnGetDispInfo(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(headings_.size()))
            return {};
        return headings_[static_cast<std::size_t>(section)];
    }
    // A full reset covers both growth and the drop to zero after a clearing; the views then read
    // the count and the cells anew.
    void SetRows(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

private:
    std::vector<QString> headings_;
    int rows_ = 0;
};

CDialogErrorInfo::CDialogErrorInfo(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, kDialogId);
    setWindowTitle(ui::DialogText(kDialogId, res::kCaption));
    OnInitDialog();
}

// The message list is shared and goes on without the dialog, so it must be given an empty callback
// in place of the one that refers to this object.
CDialogErrorInfo::~CDialogErrorInfo() {
    control::DeviceInfoList::GetInstance().SetDialogWindow({});
}

void CDialogErrorInfo::OnInitDialog() {
    auto& list = control::DeviceInfoList::GetInstance();
    // The callback touches no widget itself but queues the work through PostToGui. The guarded
    // pointer becomes null when the dialog is destroyed.
    list.SetDialogWindow([dialog = QPointer<CDialogErrorInfo>(this)] {
        ui::PostToGui(dialog, [dialog] { dialog->OnInfoAdded(); });
    });
    const int language = GetPrintParam()->SystemSettings.Language;
    // The empty heading belongs to column 0, which is given no width. The five visible columns are
    // therefore 1 to 5, the same numbers that OnGetDispInfo switches on.
    std::vector<QString> headings = {QString()};
    const std::pair<const char*, int> columns[] = {
        {"generatetime", 120}, {"infocode", 80}, {"infounit", 100}, {"infodata", 100}, {"infodesc", 260}};
    for (const auto& [key, width] : columns)
        headings.push_back(ui::ToQString(control::DeviceInfoList::GetInfoText(key, language)));
    model_ = new InfoListModel(this, headings);
    list_ = new QTableView(this);
    ui::SetControlId(list_, kListId);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 0);
    for (int i = 0; i < 5; ++i)
        list_->setColumnWidth(i + 1, columns[i].second);

    logCheck_ = new QCheckBox(ui::DialogText(kDialogId, kLogCheckId), this);
    ui::SetControlId(logCheck_, kLogCheckId);
    autoScroll_ = new QCheckBox(ui::DialogText(kDialogId, kAutoScrollId), this);
    ui::SetControlId(autoScroll_, kAutoScrollId);
    outputPreview_ = new QCheckBox(ui::DialogText(kDialogId, kOutputPreviewId), this);
    ui::SetControlId(outputPreview_, kOutputPreviewId);
    auto* clear = new QPushButton(ui::DialogText(kDialogId, kClearListId), this);
    ui::SetControlId(clear, kClearListId);
    auto* cancel = new QPushButton(ui::DialogText(kDialogId, 2), this);
    ui::SetControlId(cancel, 2);
    // The boxes are connected by clicked, which setChecked does not emit, so setting their initial
    // states further down does not run the handlers.
    connect(logCheck_, &QCheckBox::clicked, this, &CDialogErrorInfo::OnLogCheck);
    connect(autoScroll_, &QCheckBox::clicked, this, &CDialogErrorInfo::OnAutoScroll);
    connect(outputPreview_, &QCheckBox::clicked, this, &CDialogErrorInfo::OnOutputPreview);
    connect(clear, &QPushButton::clicked, this, &CDialogErrorInfo::OnClearList);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{logCheck_, autoScroll_, outputPreview_})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(714, 361);

    // Messages already in the list count as dealt with, so only later ones reach the log. The mark
    // is taken before the rows are counted: a message arriving in between is shown now and still
    // logged later.
    logged_ = list.Added();
    RefreshItemCount();
    autoScroll_->setChecked(control::InfoAutoScrollFlag);
    logCheck_->setChecked(control::InfoLogFlag);
    outputPreview_->setChecked(GetPrintParam()->SystemSettings.IsMakeLog != 0);
    // Today's log, kept open while the dialog is; its folder is never created here.
    log_.open(control::MessageLogPath(std::chrono::system_clock::now()), std::ios::app);
    if (log_.is_open()) {
        logCheck_->show();
    } else {
        logCheck_->hide();
        control::InfoLogFlag = false;
    }
}

QString CDialogErrorInfo::OnGetDispInfo(int row, int subItem) {
    // The model's row count can lag behind the list, for instance just after a clearing, so a row
    // may have no item any more and then shows blank.
    const auto item = control::DeviceInfoList::GetInstance().Item(static_cast<std::size_t>(row));
    if (!item)
        return {};
    switch (subItem) {
    case 1:
        return ui::ToQString(item->time);
    case 2:
        return QString::asprintf("%s %s %s", item->code1.c_str(), item->code2.c_str(), item->code3.c_str());
    case 3:
        return ui::ToQString(item->unitText);
    case 4:
        return ui::ToQString(item->data);
    case 5:
        return ui::ToQString(item->description);
    default:
        return {};
    }
}

int CDialogErrorInfo::ItemCount() const {
    return model_->rowCount();
}

void CDialogErrorInfo::RefreshItemCount() {
    const int count = static_cast<int>(control::DeviceInfoList::GetInstance().Count());
    model_->SetRows(count);
    // Scrolls to the last message by column 1, since column 0 has no width. An empty list has no
    // last row to scroll to.
    if (control::InfoAutoScrollFlag && count > 0)
        list_->scrollTo(model_->index(count - 1, 1));
}

void CDialogErrorInfo::OnInfoAdded() {
    RefreshItemCount();
    // The mark moves on even when nothing is written, so switching the log on later does not write
    // the backlog. If messages 6 to 8 arrive while it is off, the first one logged afterwards is
    // the ninth.
    if (!control::InfoLogFlag || !log_.is_open()) {
        logged_ = control::DeviceInfoList::GetInstance().Added();
        return;
    }
    // Takes everything since the mark and not just one message, because several may have been
    // added before this queued call runs.
    for (const auto& item : control::DeviceInfoList::GetInstance().AddedSince(logged_))
        log_ << control::FormatInfoLogLine(item);
    // Brings the lines into the file now; the stream stays open as long as the dialog and would
    // otherwise hold them in its buffer.
    log_.flush();
}

void CDialogErrorInfo::OnClearList() {
    // The clearing's own notification finds the list empty and writes nothing.
    control::DeviceInfoList::GetInstance().Clear();
}

// Takes effect at the next refresh; ticking the box does not scroll by itself.
void CDialogErrorInfo::OnAutoScroll() {
    control::InfoAutoScrollFlag = autoScroll_->isChecked();
}

void CDialogErrorInfo::OnLogCheck() {
    control::InfoLogFlag = logCheck_->isChecked();
}

// Changes the setting in memory only; nothing is saved here.
void CDialogErrorInfo::OnOutputPreview() {
    GetPrintParam()->SystemSettings.IsMakeLog = outputPreview_->isChecked() ? 1 : 0;
}

} // namespace app
