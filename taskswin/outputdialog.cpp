/*
 * Builds a page on which two grids share one box, a totals list and a job list, with one of them
 * shown at a time. A query passes the chosen year and month to the statistics functions and fills
 * the totals from the history files found once at construction. A double click on a totals row
 * takes the date back out of that row's own text, loads the jobs for it from the program folder
 * and swaps the grids; Back empties the job list and swaps them again. Files that could not be
 * read are reported after the rows are in place.
 */
#include "taskswin/outputdialog.h"

#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace taskswin {

namespace {

// Texts of the page that belong to no control: its unit, the display modes and the column headings.
enum Label {
    kUnitLabel = 1,
    // The names below count on from here, so kAllChoice is 13 and kUnreadableFiles is 26. These
    // numbers are what PageText looks up, so a name inserted in the middle shifts the text of each
    // one after it.
    kByDay = 10,
    kByMonth,
    kByYear,
    kAllChoice,
    kNumberHeading,
    kDateHeading,
    kTotalAreaHeading,
    kTotalLabel,
    kFileNameHeading,
    kJobAreaHeading,
    kPercentHeading,
    kPassesHeading,
    kDirectionHeading,
    kResolutionHeading,
    kStartTimeHeading,
    kEndTimeHeading,
    kUnreadableFiles,
};

QString PageText(int label) {
    return ui::StaticText(COutputDialog::IDD, label);
}

// The row must already exist, so callers set the row count first. The grid owns the new item and
// deletes the one it replaces.
void SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
    auto* item = new QTableWidgetItem(ui::ToQString(text));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    grid->setItem(row, column, item);
}

// A header id of 0 gives a blank heading, which is free for this because the label ids start at 1.
// Columns beyond the end of `widths` keep the default width.
QTableWidget* MakeGrid(QWidget* parent, int id, const std::vector<int>& headers,
                       const std::vector<int>& widths) {
    auto* grid = ui::SetControlId(new QTableWidget(0, int(headers.size()), parent), id);
    QStringList labels;
    for (int h : headers)
        labels << (h == 0 ? QString() : PageText(h));
    grid->setHorizontalHeaderLabels(labels);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int rowHeight = QFontMetrics(grid->font()).height() + 15;
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setFixedHeight(rowHeight);
    for (size_t i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(int(i), widths[i]);
    return grid;
}

} // namespace

// The history list is built from the member programFolder_, since the parameter has been moved
// from by then. This relies on programFolder_ being declared before historyFiles_ in the class.
COutputDialog::COutputDialog(const PrintParam& settings, std::filesystem::path programFolder,
                             std::chrono::system_clock::time_point now, QWidget* parent)
    : QDialog(parent), settings_(settings), programFolder_(std::move(programFolder)),
      historyFiles_(tasks::ListHistoryFiles(programFolder_)), now_(now) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    auto* layout = new QGridLayout(this);
    mode_ = ui::SetControlId(new QComboBox(this), IDC_DISPLAY_MODE);
    year_ = ui::SetControlId(new QComboBox(this), IDC_YEAR);
    month_ = ui::SetControlId(new QComboBox(this), IDC_MONTH);
    auto* query = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_QUERY), this), IDC_QUERY);
    back_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_BACK), this), IDC_BACK);
    close_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDCANCEL), this), IDCANCEL);
    auto* excel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_EXCEL), this), IDC_EXCEL);
    auto* list = ui::SetControlId(new QListWidget(this), IDC_LIST);
    // Neither control is added to the layout, so a visible one would lie over the page's top left
    // corner.
    excel->setVisible(false);
    list->setVisible(false);
    today_ = ui::SetControlId(new QLabel(this), IDC_TODAY);
    layout->addWidget(mode_, 0, 0);
    layout->addWidget(year_, 0, 1);
    layout->addWidget(month_, 0, 2);
    layout->addWidget(query, 0, 3);
    layout->addWidget(new QLabel(ui::DialogText(IDD, IDC_TODAY), this), 1, 0);
    layout->addWidget(today_, 1, 1);
    layout->addWidget(new QLabel(PageText(kUnitLabel), this), 1, 2);
    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(5, 10, 5, 5);
    totals_ =
        MakeGrid(box, IDC_TOTALS, {0, kNumberHeading, kDateHeading, kTotalAreaHeading}, {20, 60, 100, 120});
    // the first column holds the label of the total row
    totals_->setColumnWidth(0, QFontMetrics(totals_->font()).horizontalAdvance(PageText(kTotalLabel)) + 20);
    jobs_ =
        MakeGrid(box, IDC_JOBS,
                 {kNumberHeading, kDateHeading, kFileNameHeading, kJobAreaHeading, kPercentHeading,
                  kPassesHeading, kDirectionHeading, kResolutionHeading, kStartTimeHeading, kEndTimeHeading},
                 {40, 70, 120, 52, 50, 40, 50, 70, 100, 100});
    // FitJobList reads this pointer and the margins of the box's layout, so both must be set
    // before the call.
    listBox_ = box;
    // the box shows every column of the job list whole, from the start (the list is hidden until asked for)
    FitJobList();
    boxLayout->addWidget(totals_);
    boxLayout->addWidget(jobs_);
    layout->addWidget(box, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(close_);
    layout->addLayout(buttons, 3, 0, 1, 4);
    connect(query, &QPushButton::clicked, this, &COutputDialog::OnQuery);
    connect(back_, &QPushButton::clicked, this, &COutputDialog::OnBack);
    connect(close_, &QPushButton::clicked, this, &COutputDialog::reject);
    // Qt counts data rows from 0, while OnTotalsDblClk counts the header as row 0: a click on the
    // first data row arrives as 0 and is passed on as 1.
    connect(totals_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnTotalsDblClk(row + 1); });
    OnInitDialog();
}

void COutputDialog::OnInitDialog() {
    // The lists are cleared first, so a second call does not double their entries.
    mode_->clear();
    // The order matters: OnQuery goes by position, 0 for days, 1 for months and 2 for years.
    for (int m : {kByDay, kByMonth, kByYear})
        mode_->addItem(PageText(m));
    year_->clear();
    const std::string all = PageText(kAllChoice).toStdString();
    for (const auto& y : tasks::YearChoices(all))
        year_->addItem(ui::ToQString(y));
    month_->clear();
    for (const auto& m : tasks::MonthChoices(all))
        month_->addItem(ui::ToQString(m));
    mode_->setCurrentIndex(0);
    year_->setCurrentIndex(0);
    month_->setCurrentIndex(0);
    todayArea_ = tasks::TodayArea(programFolder_, now_);
    today_->setText(QString::asprintf("%.2f", todayArea_));
    ShowJobList(false);
}

void COutputDialog::showEvent(QShowEvent* event) {
    // On its own it closes itself; as a page of the Setup sheet the sheet's buttons close it.
    close_->setVisible(isWindow());
    QDialog::showEvent(event);
}

// Exactly one of the two grids is visible after this call.
void COutputDialog::ShowJobList(bool shown) {
    jobs_->setVisible(shown);
    totals_->setVisible(!shown);
    // Back leads from the job list to the totals only
    back_->setEnabled(shown);
}

// Each column starts from its present width, so columns only grow. A file name 200 pixels wide
// makes its column 212, and it stays 212 when the next list has shorter names.
void COutputDialog::FitJobList() {
    // a column is never narrower than its title or its texts (a long file name above all)
    constexpr int kCellPadding = 12;
    // Headings and cells are measured separately because the header may have a different font.
    const QFontMetrics metrics(jobs_->font()), titles(jobs_->horizontalHeader()->font());
    for (int column = 0; column < jobs_->columnCount(); ++column) {
        int widest = jobs_->columnWidth(column);
        if (const QTableWidgetItem* title = jobs_->horizontalHeaderItem(column))
            widest = std::max(widest, titles.horizontalAdvance(title->text()) + kCellPadding);
        for (int row = 0; row < jobs_->rowCount(); ++row)
            if (const QTableWidgetItem* item = jobs_->item(row, column))
                widest = std::max(widest, metrics.horizontalAdvance(item->text()) + kCellPadding);
        jobs_->setColumnWidth(column, widest);
    }
    // the page grows to the whole list; past the screen's width the list scrolls instead
    constexpr int kPageMargins = 80;
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int room = shown ? shown->availableGeometry().width() - kPageMargins : 1200;
    const int frame = 2 * jobs_->frameWidth() + jobs_->verticalScrollBar()->sizeHint().width();
    // With the starting widths the columns add up to 692. If the frame and scroll bar take 19, the
    // minimum is 711, well inside the 1840 left on a screen 1920 wide.
    jobs_->setMinimumWidth(std::min(jobs_->horizontalHeader()->length() + frame, room));
    const QMargins margins = listBox_->layout() ? listBox_->layout()->contentsMargins() : QMargins();
    listBox_->setMinimumWidth(jobs_->minimumWidth() + margins.left() + margins.right());
}

// The filter carries list positions, not the texts, so the year and month lists must keep the
// order in which they were filled. No selection (-1) counts as position 0.
tasks::StatisticsFilter COutputDialog::Filter() const {
    return {year_->currentIndex() < 0 ? 0 : year_->currentIndex(),
            month_->currentIndex() < 0 ? 0 : month_->currentIndex()};
}

void COutputDialog::OnQuery() {
    switch (mode_->currentIndex()) {
    case 1:
        ShowMonthlyTotals();
        break;
    case 2:
        ShowYearlyTotals();
        break;
    // Position 0 and an empty selection (-1) both end up here.
    default:
        ShowDailyTotals();
        break;
    }
}

void COutputDialog::ShowDailyTotals() {
    ShowTotals(tasks::DailyTotals(historyFiles_, Filter()));
}

void COutputDialog::ShowMonthlyTotals() {
    ShowTotals(tasks::MonthlyTotals(historyFiles_, Filter()));
}

void COutputDialog::ShowYearlyTotals() {
    ShowTotals(tasks::YearlyTotals(historyFiles_, Filter()));
}

void COutputDialog::ShowTotals(const tasks::TotalsTable& table) {
    // Dropping all rows first discards the old cells. Otherwise, going from three totals to five
    // would leave the old total label in the first column of the fourth row, which the loop below
    // never writes.
    totals_->setRowCount(0);
    // One extra row holds the total, so an empty table still shows a total row.
    totals_->setRowCount(int(table.Rows.size()) + 1);
    int row = 0;
    for (const auto& r : table.Rows) {
        SetCell(totals_, row, 1, r.Number);
        SetCell(totals_, row, 2, r.Date);
        SetCell(totals_, row, 3, r.Area);
        ++row;
    }
    SetCell(totals_, row, 0, PageText(kTotalLabel).toStdString());
    // In the total row the date column holds the row count, which is why OnTotalsDblClk must not
    // read a date from it.
    SetCell(totals_, row, 2, table.RowCount);
    SetCell(totals_, row, 3, table.Total);
    totals_->scrollToItem(totals_->item(row, 3));
    update();
    SayUnreadable(table.UnreadableFiles);
}

void COutputDialog::OnTotalsDblClk(int row) {
    // Row 0 is the header row, the last row the total.
    if (row < 1 || row >= totals_->rowCount())
        return;
    // With five totals the grid has six rows: 1 to 5 pass the check above and become grid rows 0
    // to 4, while 6, the total, is turned away.
    auto* cell = totals_->item(row - 1, 2);
    if (!cell)
        return;
    // The date comes from the displayed text, so what ShowTotals puts in this column must stay
    // readable to DateOfTotalRow.
    const tasks::HistoryDate date = tasks::DateOfTotalRow(cell->text().toStdString());
    const tasks::JobList list = tasks::LoadHistoryList(programFolder_, date.Year, date.Month, date.Day);
    jobs_->setRowCount(0);
    jobs_->setRowCount(int(list.Rows.size()));
    for (size_t i = 0; i < list.Rows.size(); ++i)
        for (size_t column = 0; column < list.Rows[i].size(); ++column)
            SetCell(jobs_, int(i), int(column), list.Rows[i][column]);
    // The widths depend on the new texts, so this follows the filling and comes before the list is
    // shown.
    FitJobList();
    ShowJobList(true);
    SayUnreadable(list.UnreadableFiles);
}

// The totals were only hidden, so they reappear without a new query.
void COutputDialog::OnBack() {
    jobs_->setRowCount(0);
    ShowJobList(false);
}

// Lists bare file names, one to a line, and stays silent when there are none.
void COutputDialog::SayUnreadable(const std::vector<std::filesystem::path>& files) {
    if (files.empty())
        return;
    std::string text = PageText(kUnreadableFiles).toStdString();
    for (const auto& f : files)
        text += "\n" + f.filename().string();
    ui::MessageBox(text);
}

} // namespace taskswin
