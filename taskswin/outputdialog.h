#pragma once

// The production statistics page: today's printed area, totals per day, month or year from the month
// history files, and the jobs behind one total on a double click.

#include "tasks/statistics.h"

#include <QDialog>

#include <chrono>
#include <filesystem>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct PrintParam;

namespace taskswin {

class COutputDialog : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDD = 278,
        IDC_DISPLAY_MODE = 1343,
        IDC_YEAR = 577,
        IDC_MONTH = 809,
        IDC_TODAY = 1345,
        IDC_QUERY = 1344,
        IDC_TOTALS = 839, // the totals grid takes the place (and number) of its group box
        IDC_JOBS = 11335,
        IDC_BACK = 1720,
        IDC_EXCEL = 644,
        IDC_LIST = 1342,
        IDCANCEL = 2, // closes the page when it runs on its own
    };

    // Finds the history files below `programFolder` once; `now` gives today for today's area.
    COutputDialog(const PrintParam& settings, std::filesystem::path programFolder,
                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
                  QWidget* parent = nullptr);

    void OnInitDialog();
    void OnQuery();
    // `row` counts grid rows: row 0 is the header row, the last row the total.
    void OnTotalsDblClk(int row);
    void OnBack();
    void ShowDailyTotals();
    void ShowMonthlyTotals();
    void ShowYearlyTotals();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The job list instead of the totals, or the totals again.
    void ShowJobList(bool shown);
    // Widens the job list's columns to their titles and texts, and the page to the whole list, as far as
    // the screen allows.
    void FitJobList();
    tasks::StatisticsFilter Filter() const;
    void ShowTotals(const tasks::TotalsTable& table);
    void SayUnreadable(const std::vector<std::filesystem::path>& files);

    const PrintParam& settings_;
    std::filesystem::path programFolder_;
    std::vector<std::filesystem::path> historyFiles_;
    std::chrono::system_clock::time_point now_;
    double todayArea_ = 0;

    QComboBox* mode_ = nullptr;
    QComboBox* year_ = nullptr;
    QComboBox* month_ = nullptr;
    QLabel* today_ = nullptr;
    QTableWidget* totals_ = nullptr;
    QTableWidget* jobs_ = nullptr;
    QWidget* listBox_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace taskswin
