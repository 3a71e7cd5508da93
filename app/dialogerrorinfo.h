#pragma once

// The information list (dialog 1037): every device message of this run, newest last, with the boxes
// that keep the list scrolled, write each new message to today's message log, and switch the output
// preview setting.

#include <QDialog>

#include <cstdint>
#include <fstream>
#include <memory>

class QCheckBox;
class QTableView;

namespace app {

class InfoListModel;

class CDialogErrorInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1037;
    static constexpr int kListId = 843;
    static constexpr int kLogCheckId = 1909;
    static constexpr int kAutoScrollId = 854;
    static constexpr int kOutputPreviewId = 853;
    static constexpr int kClearListId = 1910;

    explicit CDialogErrorInfo(QWidget* parent = nullptr);
    ~CDialogErrorInfo() override;

    void RefreshItemCount();
    void OnInfoAdded();
    void OnClearList();
    void OnAutoScroll();
    void OnLogCheck();
    void OnOutputPreview();
    int ItemCount() const;
    // The text of sub-item `subItem` of row `row` (item `row` of the device message list, oldest first).
    static QString OnGetDispInfo(int row, int subItem);

private:
    void OnInitDialog();

    InfoListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QCheckBox* logCheck_ = nullptr;
    QCheckBox* autoScroll_ = nullptr;
    QCheckBox* outputPreview_ = nullptr;
    std::ofstream log_;
    std::uint64_t logged_ = 0; // messages added before this one were written or not wanted
};

} // namespace app
