/*
 * Edits a table of eight waves of eight points, draws the selected wave's group of four and
 * exchanges the table with the board or a CSV file. The fields show one wave at a time: Store
 * copies them into table_ at shownWave_, Show fills them from the selected wave, and code that
 * needs the latest typed values must call Store first. The graph keeps no copy but reads the
 * dialog's table when it paints, so a changed table needs only update(). Query and send wait for
 * the board's reply in SendAndWaitFor while Pump keeps the window painting.
 */
#include "headdrivewin/ricohwavesetting.h"

#include "device/blocktransfers.h"
#include "device/deviceinterface.h"
#include "headdrive/wavedownload.h"
#include "machine/framelink.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/filedialog.h"
#include "ui/framekeys.h"
#include "ui/messagebox.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace headdrivewin {

namespace hd = headdrive;

namespace {

enum RicohStaticText { kOutOfRange };

// The dialog class's Ctrl flag, shared by every editor.
bool CtrlDown = false;

QString RicohText(int control) {
    return ui::DialogText(CRicohWaveSettingDlg::IDD, control);
}

QString Fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const QColor kAxisColor(0, 0, 200);
const QColor kGridColor(199, 213, 234);
const QColor kTraceColor(61, 125, 68);
const QColor kSelectedColor(255, 0, 0);
const QColor kFlagColors[4] = {Qt::black, QColor(245, 247, 58), QColor(33, 130, 36), QColor(69, 202, 207)};

} // namespace

// The graph area of group 1761: the selected wave's group of four, levels over time above, flags NM0 to
// NM3 below.
class RicohWaveGraph : public QWidget {
public:
    explicit RicohWaveGraph(CRicohWaveSettingDlg& dialog, QWidget* parent)
        : QWidget(parent), dialog_(dialog) {
        setMinimumSize(560, 460);
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Axes(QPainter& painter, int left, int right, int top, int bottom, int units, int perUnit);

    CRicohWaveSettingDlg& dialog_;
    // Kept between paints because RicohGraphScaleOf takes the previous scale as an input for the
    // next one.
    hd::RicohGraphScale scale_;
};

// Serves both plots. Unit n lies at left + n * perUnit, the same whole-pixel step the traces are
// drawn with, so curves and grid share one scale.
void RicohWaveGraph::Axes(QPainter& painter, int left, int right, int top, int bottom, int units,
                          int perUnit) {
    const QFontMetrics metrics(painter.font());
    const QPen axis(kAxisColor, 2);
    const QPen grid(kGridColor, 1);
    painter.setPen(axis);
    painter.drawLine(left, bottom, right, bottom);
    painter.drawLine(left, bottom, left, top);
    painter.drawLine(left, bottom, left, bottom + 3);
    const int one = metrics.horizontalAdvance("1");
    auto label = [&](int x, const QString& text) {
        painter.drawText(x + one / 2 - metrics.horizontalAdvance(text) / 2, bottom + metrics.height() * 7 / 4,
                         text);
    };
    label(left, "0");
    for (int unit = 1; unit <= units; ++unit) {
        const int x = left + unit * perUnit;
        painter.setPen(grid);
        painter.drawLine(x, bottom, x, top);
        painter.setPen(axis);
        painter.drawLine(x, bottom, x, bottom + 3);
        label(x, QString::number(unit));
    }
}

// Draws everything anew from the table: axes and grids first, then the level trace, then the flag
// lines, so that the curves lie on top of the grid.
void RicohWaveGraph::paintEvent(QPaintEvent*) {
    const auto& table = dialog_.Table();
    const int selected = dialog_.SelectedWave();
    const int group = selected / 4;
    scale_ = hd::RicohGraphScaleOf(table, group, scale_);

    QPainter painter(this);
    QFont axisFont = font();
    axisFont.setPointSizeF(axisFont.pointSizeF() * 1.3);
    const int L = 70, R = width() - 50, T = 30, B0 = height();
    // The upper plot ends here and leaves the space below to the flags. At the minimum height of
    // 460 this is 460 - 430 / 2 - 50 = 195.
    const int Bu = B0 - (B0 - T) / 2 - 50;
    // Rounded down to whole pixels; the lower limit of 1 keeps a long scale or a narrow window
    // from shrinking a unit to nothing. The unit counts of the scale must not be zero, as they
    // divide here.
    const int perTime = std::max(1, (R - L) / scale_.timeUnits);
    const int perVolt = std::max(1, (Bu - T) / scale_.voltUnits);
    const int top2 = Bu + 50;
    const int Bl = 2 * Bu - T + 60;
    const int perFlagTime = std::max(1, (R - L) / scale_.flagTimeUnits);
    // A tenth of the lower plot's height, since Bl - top2 equals Bu - T + 10. At height 460 Bl is
    // 420, top2 is 245 and a row is 175 / 10 = 17 pixels.
    const int row = (Bu - T + 10) / 10;
    painter.fillRect(QRect(QPoint(L, T), QPoint(R, Bu)), palette().button());

    painter.setFont(axisFont);
    const QFontMetrics metrics(axisFont);
    Axes(painter, L, R, T, Bu, scale_.timeUnits, perTime);
    Axes(painter, L, R, top2, Bl, scale_.flagTimeUnits, perFlagTime);
    const QPen tick(Qt::black, 2);
    const QPen grid(kGridColor, 1);
    const int one = metrics.horizontalAdvance("1");
    auto voltLabel = [&](int y, const QString& text) {
        painter.drawText(L - metrics.horizontalAdvance(text) / 2 - one - 20, y + metrics.height() / 2, text);
    };
    painter.setPen(tick);
    painter.drawLine(L - 20, Bu, L, Bu);
    voltLabel(Bu, "0");
    for (int k = 1; k <= scale_.voltUnits; ++k) {
        const int y = Bu - k * perVolt;
        painter.setPen(grid);
        painter.drawLine(L, y, R, y);
        if (k % 2 == 0) {
            painter.setPen(tick);
            painter.drawLine(L - 20, y, L, y);
            voltLabel(y, QString::number(k));
        }
    }
    painter.setPen(tick);
    painter.drawLine(L - 20, Bl, L, Bl);
    for (int k = 1; k <= 10; ++k) {
        const int y = Bl - k * row;
        painter.setPen(grid);
        painter.drawLine(L, y, R, y);
        if (k % 2 == 0) {
            painter.setPen(tick);
            painter.drawLine(L - 20, y, L, y);
        }
    }

    painter.setFont(font());
    const QFontMetrics traceMetrics(font());
    const QPen edge(kTraceColor, 3);
    const QPen dot(kSelectedColor, 5);
    // Screen y grows downwards, so the level is subtracted from the base line: with Bu at 195 and
    // 8 pixels per volt, 17.0 lands at 195 - 136 = 59.
    auto levelY = [&](double v) { return static_cast<int>(Bu - perVolt * v); };
    const std::size_t first = static_cast<std::size_t>(group) * 32;
    // x and y hold the end of the last drawn segment. A point's T is a duration, not a position,
    // so each segment starts where the one before it ended.
    int x = L;
    int y = levelY(table.V[first]);
    for (std::size_t e = first; e < first + 32; ++e) {
        // A point without a duration takes no room on the time axis and is left out; x and y stay
        // as they are.
        const double t = table.T[e];
        if (t == 0)
            continue;
        const int wave = static_cast<int>(e / 8);
        const int xEnd = static_cast<int>(perTime * t + x);
        const int yEnd = levelY(table.V[e]);
        // A level change at the first point of a wave is marked with a vertical edge at the joint.
        if (e % 8 == 0 && yEnd != y) {
            painter.setPen(edge);
            painter.drawLine(x, y, x, yEnd);
        }
        painter.setPen(wave == selected ? QPen(kSelectedColor, 3) : edge);
        painter.drawLine(x, y, xEnd, yEnd);
        painter.setPen(dot);
        painter.drawPoint(x, y);
        painter.drawPoint(xEnd, yEnd);
        if (wave == selected) {
            const QString number = QString::number(e % 8 + 1);
            const int h = traceMetrics.height();
            const int labelY = y < yEnd ? y + (yEnd - y) / 3 + h / 2 : yEnd + h / 2 + (y - yEnd) / 3;
            painter.setPen(Qt::black);
            painter.drawText(static_cast<int>(perTime * t * 0.5 + x), labelY, number);
        }
        x = xEnd;
        y = yEnd;
    }

    // Each flag has two rows of its own: NM0 uses rows 8 and 7 above the base line, NM3 rows 2 and
    // 1. A set flag is drawn on the lower of the two.
    for (int k = 0; k < 4; ++k) {
        painter.setPen(Qt::black);
        painter.drawText(L + 10, Bl - (8 - 2 * k) * row + 5, QString("NM%1").arg(k));
        int fx = L;
        int previousY = -1;
        for (std::size_t wave = first / 8; wave < first / 8 + 4; ++wave) {
            // A flag holds for the whole wave, so its line is as long as the sum of the wave's
            // eight durations.
            double total = 0;
            for (std::size_t p = 0; p < 8; ++p)
                total += table.T[8 * wave + p];
            const int fy = Bl - (table.NM[8 * wave + k] ? 7 - 2 * k : 8 - 2 * k) * row;
            const int fxEnd = static_cast<int>(fx + total * perFlagTime);
            painter.setPen(QPen(kFlagColors[k], 3));
            if (previousY >= 0 && previousY != fy)
                painter.drawLine(fx, previousY, fx, fy);
            painter.drawLine(fx, fy, fxEnd, fy);
            painter.setPen(dot);
            painter.drawPoint(fx, fy);
            painter.drawPoint(fxEnd, fy);
            fx = fxEnd;
            previousY = fy;
        }
    }
}

bool OnRicohWaveCommand(machine::FrameLink& frame, QWidget* parent) {
    CRicohWaveSettingDlg dialog(frame, parent);
    return dialog.exec() == QDialog::Accepted;
}

CRicohWaveSettingDlg::CRicohWaveSettingDlg(machine::FrameLink& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    ui::SetControlId(this, IDD);
    setWindowTitle(RicohText(0));
    auto* graphBox = ui::SetControlId(new QGroupBox(RicohText(IDC_GRAPH), this), IDC_GRAPH);
    graph_ = new RicohWaveGraph(*this, graphBox);
    graph_->setObjectName("RicohWaveGraph");
    (new QVBoxLayout(graphBox))->addWidget(graph_);

    auto* settings = ui::SetControlId(new QGroupBox(RicohText(IDC_SETTINGS_GROUP), this), IDC_SETTINGS_GROUP);
    auto* grid = new QGridLayout(settings);
    auto label = [&](int id, QWidget* parentWidget) {
        return ui::SetControlId(new QLabel(RicohText(id), parentWidget), id);
    };
    wave_ = ui::SetControlId(new QComboBox(settings), IDC_WAVE);
    for (int w = 1; w <= 8; ++w)
        wave_->addItem(RicohText(6010).replace("%d", QString::number(w)));
    grid->addWidget(wave_, 0, 0, 1, 3);
    grid->addWidget(label(IDC_TIME_LABEL, settings), 1, 1);
    grid->addWidget(label(IDC_LEVEL_LABEL, settings), 1, 2);
    for (int p = 0; p < 8; ++p) {
        grid->addWidget(new QLabel(QString::number(p + 1), settings), 2 + p, 0);
        times_[p] = ui::SetControlId(new QLineEdit(settings), kTimeIds[p]);
        levels_[p] = ui::SetControlId(new QLineEdit(settings), kLevelIds[p]);
        grid->addWidget(times_[p], 2 + p, 1);
        grid->addWidget(levels_[p], 2 + p, 2);
    }
    auto* flagRow = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        flags_[k] = ui::SetControlId(new QCheckBox(RicohText(kFlagIds[k]), settings), kFlagIds[k]);
        flagRow->addWidget(flags_[k]);
    }
    grid->addLayout(flagRow, 10, 0, 1, 3);
    headEdit_ = ui::SetControlId(new QLineEdit(settings), IDC_HEAD);
    subEdit_ = ui::SetControlId(new QLineEdit(settings), IDC_SUB);
    platformEdit_ = ui::SetControlId(new QLineEdit(settings), IDC_PLATFORM_VOLTAGE);
    startEdit_ = ui::SetControlId(new QLineEdit(settings), IDC_START_TIME);
    grey_ = ui::SetControlId(new QComboBox(settings), IDC_GREY);
    grey_->addItems({"1", "2", "3"});
    test_ = ui::SetControlId(new QRadioButton(RicohText(IDC_TEST), settings), IDC_TEST);
    formal_ = ui::SetControlId(new QRadioButton(RicohText(IDC_FORMAL), settings), IDC_FORMAL);
    const std::pair<int, QWidget*> rows[] = {{IDC_HEAD_LABEL, headEdit_},
                                             {IDC_SUB_LABEL, subEdit_},
                                             {IDC_PLATFORM_LABEL, platformEdit_},
                                             {IDC_START_LABEL, startEdit_},
                                             {IDC_GREY_LABEL, grey_}};
    // Row 0 holds the wave list, row 1 the headings, rows 2 to 9 the points and row 10 the flags;
    // the five labelled fields then take rows 11 to 15 and the mode row 16.
    int at = 11;
    for (const auto& [id, field] : rows) {
        grid->addWidget(label(id, settings), at, 0);
        grid->addWidget(field, at++, 1, 1, 2);
    }
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(test_);
    modeRow->addWidget(formal_);
    grid->addWidget(label(IDC_MODE_LABEL, settings), at, 0);
    grid->addLayout(modeRow, at, 1, 1, 2);

    auto* buttons = new QGridLayout;
    auto button = [&](int id, int r, int c, void (CRicohWaveSettingDlg::*handler)()) {
        auto* b = ui::SetControlId(new QPushButton(RicohText(id), this), id);
        // Otherwise QDialog could press one of these buttons when Enter is typed in a field.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b, r, c);
    };
    button(IDC_GENERATE, 0, 0, &CRicohWaveSettingDlg::OnGenerate);
    button(IDC_QUERY, 0, 1, &CRicohWaveSettingDlg::OnQuery);
    button(IDC_SEND, 0, 2, &CRicohWaveSettingDlg::OnSend);
    button(IDC_IMPORT, 1, 0, &CRicohWaveSettingDlg::OnImport);
    button(IDC_EXPORT, 1, 1, &CRicohWaveSettingDlg::OnExport);

    auto* side = new QVBoxLayout;
    side->addWidget(settings);
    side->addLayout(buttons);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(graphBox, 1);
    layout->addLayout(side);
    connect(wave_, &QComboBox::currentIndexChanged, this, [this] { OnWaveChange(); });

    new ui::FrameKeys(this, {.runCommand = [&frame](int command) { frame.RunCommand(command); },
                             .ctrlFlag = &CtrlDown,
                             .frameKey =
                                 [&frame](int key, bool down) {
                                     if (down)
                                         frame.OnKeyDown(key, 1, 0);
                                     else
                                         frame.OnKeyUp(key, 1, 0);
                                 }});

    // opening
    QSignalBlocker quiet(wave_);
    // The signals are blocked until the constructor ends: OnWaveChange would store the still empty
    // fields into the table.
    wave_->setCurrentIndex(0);
    platformVoltage_ = "17.0";
    grey_->setCurrentIndex(1);
    formal_->setChecked(true);
    Show();
    UpdateData(false);
}

// currentIndex is -1 when nothing is selected; that becomes 0, so the result can index the table.
int CRicohWaveSettingDlg::SelectedWave() const {
    return std::max(0, wave_->currentIndex());
}

// Moves only the four header fields between controls and members; times, levels and flags go
// through Store and Show.
bool CRicohWaveSettingDlg::UpdateData(bool store) {
    return ui::UpdateData(store, [this](ui::DataExchange& dx) {
        dx.Int(headEdit_, head_)
            .Int(subEdit_, sub_)
            .Text(platformEdit_, platformVoltage_)
            .Real(startEdit_, startTime_);
    });
}

// Writes to shownWave_ and not to the selected wave, because the list has already moved on when
// OnWaveChange calls this. Going from wave 1 to wave 3, shownWave_ is still 0 and the fields go to
// entries 0 to 7.
void CRicohWaveSettingDlg::Store() {
    UpdateData(true);
    for (std::size_t p = 0; p < 8; ++p) {
        const std::size_t e = 8 * static_cast<std::size_t>(shownWave_) + p;
        table_.T[e] = hd::LeadingReal(times_[p]->text().toStdString());
        table_.V[e] = hd::LeadingReal(levels_[p]->text().toStdString());
    }
    for (std::size_t k = 0; k < 8; ++k)
        table_.NM[8 * static_cast<std::size_t>(shownWave_) + k] = k < 4 && flags_[k]->isChecked() ? 1 : 0;
}

// Setting shownWave_ here ties the fields to the wave they now show, so the next Store goes back
// to the same entries. The fields hold two decimals, so that Store keeps no more than these.
void CRicohWaveSettingDlg::Show() {
    const auto w = static_cast<std::size_t>(SelectedWave());
    for (std::size_t p = 0; p < 8; ++p) {
        times_[p]->setText(Fixed(table_.T[8 * w + p], "%.2f"));
        levels_[p]->setText(Fixed(table_.V[8 * w + p], "%.2f"));
    }
    for (std::size_t k = 0; k < 4; ++k)
        flags_[k]->setChecked(table_.NM[8 * w + k] != 0);
    shownWave_ = static_cast<int>(w);
    UpdateData(false);
}

void CRicohWaveSettingDlg::OnWaveChange() {
    Store();
    Show();
    graph_->update();
}

void CRicohWaveSettingDlg::OnGenerate() {
    Store();
    UpdateData(true);
    graph_->update();
}

// Reads the mode and the grey level from the controls but voltage and start time from the members,
// so UpdateData(true) must have run before. List index 1 gives grey level 2.
hd::RicohWaveHeader CRicohWaveSettingDlg::Header() const {
    return {.formal = !test_->isChecked(),
            .greyLevel = grey_->currentIndex() + 1,
            .platformVoltage = hd::LeadingReal(platformVoltage_),
            .startTime = startTime_};
}

// User input stays in the queue until the wait is over, so a click cannot start a second transfer
// in between.
void CRicohWaveSettingDlg::Pump() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Asks the board for the waves of the head, sub channel and grey level in the fields. The reply
// replaces the whole table, including typed values that were not stored; a timeout or a reply that
// does not match leaves the table as it was.
void CRicohWaveSettingDlg::OnQuery() {
    hd::RicohWaveBlock block{};
    UpdateData(true);
    block[2] = static_cast<std::uint8_t>(grey_->currentIndex() + 1);
    auto* device = frame_.Device();
    const auto reply = hd::SendAndWaitFor(
        [&] { return device ? device->SendWaveBlock(device::kRicohWaveQuery, block, head_, sub_) : 0; },
        hd::kRicohQueryReply, hd::kWaveReplyWaitMs, [this] { Pump(); });
    if (!reply) {
        ui::MessageBox("Wave query timeout!");
        return;
    }
    if (auto mismatch = hd::RicohReplyMismatch(*reply, head_, sub_)) {
        ui::MessageBox(*mismatch);
        return;
    }
    ui::MessageBox("Wave query success!");
    block = reply->RicohWaveReadback;
    // The byte carries tenths: 170 becomes 17.001 and is written as "17.0".
    platformVoltage_ = Fixed(block[3] / 10.0 + 0.001, "%.1f").toStdString();
    startTime_ = block[5] / 10.0;
    if (block[2] >= 1 && block[2] <= 3)
        grey_->setCurrentIndex(block[2] - 1);
    table_ = hd::RicohWaveTableOf(block);
    UpdateData(false);
    Show();
    graph_->update();
}

void CRicohWaveSettingDlg::OnSend() {
    OnGenerate();
    // OnGenerate drops the result of its own UpdateData, so the fields are read once more to stop
    // at a value that is refused.
    if (!UpdateData(true))
        return;
    // a byte carries tenths up to 25.5: a larger value would reach the head as another one
    if (const auto bad = hd::FirstValueOutOfRange(table_)) {
        // The index counts through all waves: 19 is reported as wave 19 / 8 + 1 = 3 and point 19 %
        // 8 + 1 = 4.
        ui::MessageBox(ui::DialogText(IDD, res::kStaticTexts + kOutOfRange)
                           .replace("%1", QString::number(*bad / 8 + 1))
                           .replace("%2", QString::number(*bad % 8 + 1))
                           .toStdString());
        return;
    }
    const auto block = hd::MakeRicohWaveBlock(table_, Header());
    auto* device = frame_.Device();
    const auto reply = hd::SendAndWaitFor(
        [&] { return device ? device->SendWaveBlock(device::kRicohWaveDownload, block, head_, sub_) : 0; },
        hd::kRicohSetReply, hd::kWaveReplyWaitMs, [this] { Pump(); });
    ui::MessageBox(reply ? hd::RicohSetResultText(*reply, head_, sub_) : std::string("Wave set timeout!"));
}

// Values typed since the last Store are not kept, because Show refills the fields from the table.
// The path's size is tested before the comparison, since size() - 4 would wrap around for a
// shorter one.
void CRicohWaveSettingDlg::OnImport() {
    const auto path = ui::GetOpenFileName(this, {"CSV Files(*.csv)", "*.csv"});
    // only a file named ".csv" in lower case is taken, without a word
    if (!path || path->size() < 4 || path->compare(path->size() - 4, 4, ".csv") != 0)
        return;
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return;
    std::ostringstream text;
    text << file.rdbuf();
    hd::ReadRicohWaveCsv(text.str(), table_);
    Show();
    graph_->update();
}

// Stores first so that the latest typed values reach the file; after a cancelled file dialog they
// are still in the table.
void CRicohWaveSettingDlg::OnExport() {
    Store();
    const auto path = ui::GetSaveFileName(this, {"文件 (*.csv)", "*.csv"}, "csv", "wave.csv");
    if (!path)
        return;
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (file)
        file << hd::WriteRicohWaveCsv(table_);
    // Closing writes out what is still buffered, so a full disk shows in the stream state before
    // the message is chosen.
    if (file)
        file.close();
    ui::MessageBox(file ? "Save File Success" : "Save File Failed");
}

} // namespace headdrivewin
