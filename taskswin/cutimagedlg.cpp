/*
 * Shows a task's original preview scaled to a fixed frame and lets the user cut a rectangle out of
 * it for printing. The first show loads the picture, takes the selection from the task and starts
 * the timer. Mouse events store drag corners in dialog coordinates, and the cut command turns them
 * into a selection in pixels of the scaled picture. The selection and the print request live in
 * shared variables of the tasks namespace, through which the print callback gets its region.
 */
#include "taskswin/cutimagedlg.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "ui/controls.h"
#include "ui/messagebox.h"
#include "ui/picture.h"
#include "ui/text.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cstring>

namespace taskswin {

namespace {

constexpr QSize kFrameSize(825, 595); // 550 x 366 dialog units
const QColor kRubberBand(50, 50, 255);

} // namespace

CDialogCutImage::CDialogCutImage(QWidget* parent, TaskRecord* task, const PrintParam& settings,
                                 std::function<int()> machineState, std::function<void()> print)
    : QDialog(parent), task_(task), settings_(settings), machineState_(std::move(machineState)),
      print_(std::move(print)) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    // Path and copy counts are fixed here, but the task's cut is read at the first show, so the
    // task must still exist then.
    previewPath_ = task_->PreviewPath;
    horizontalCopies_ = task_->HorizontalCopies;
    verticalCopies_ = task_->VerticalCopies;
    size_ = CutTaskSizeOf(*task_, settings_);

    auto* grid = new QGridLayout(this);
    frame_ = ui::SetControlId(new QLabel(this), IDC_FRAME);
    frame_->setFixedSize(kFrameSize);
    frame_->setFrameShape(QFrame::Box);
    // Presses over the picture must reach the dialog, whose handlers do the dragging.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(frame_, 0, 0, 4, 1);
    printButton_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_PRINT), this), IDC_PRINT);
    cutButton_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_CUT), this), IDC_CUT);
    originalButton_ =
        ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_ORIGINAL), this), IDC_ORIGINAL);
    info_ = ui::SetControlId(new QLabel(this), IDC_INFO);
    grid->addWidget(printButton_, 0, 1);
    grid->addWidget(cutButton_, 1, 1);
    grid->addWidget(originalButton_, 2, 1);
    grid->addWidget(info_, 3, 1, Qt::AlignTop);
    connect(printButton_, &QPushButton::clicked, this, &CDialogCutImage::OnPrintCut);
    connect(cutButton_, &QPushButton::clicked, this, &CDialogCutImage::OnCut);
    connect(originalButton_, &QPushButton::clicked, this, &CDialogCutImage::OnOriginal);
    // Each tick starts the next one when it is done, so slow painting delays ticks instead of
    // piling them up.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CDialogCutImage::OnTimer);
}

CDialogCutImage::~CDialogCutImage() = default;

QPoint CDialogCutImage::FrameOrigin() const {
    return frame_->geometry().topLeft();
}

void CDialogCutImage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The rejection waits for the event loop, so the dialog is not closed in the middle of its own
    // show event.
    if (!initialised_ && !OnInitDialog())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool CDialogCutImage::OnInitDialog() {
    // Set before anything can fail: a later show neither loads again nor resets the selection.
    initialised_ = true;
    // Emptied before the picture is loaded, so a failed start leaves no request from an earlier
    // cut.
    tasks::CutRegionRequest = {};
    const std::string original = PreviewSibling(previewPath_, "_Original.jpg");
    if (original.empty() || !picture_.Load(original)) {
        ui::MessageBox(ui::StaticText(IDD, kNoImageText).toStdString());
        return false;
    }
    FittedPicture fit =
        FitPicture(picture_.Width(), picture_.Height(), kFrameSize.width(), kFrameSize.height());
    scale_ = fit.Scale;
    width_ = fit.Width;
    height_ = fit.Height;
    // From here on the picture has the display size, and selections, crops and validity checks all
    // count in these pixels.
    picture_.Resample(width_, height_);
    tasks::CutSelection =
        tasks::SelectionOfTaskCut(*task_, width_, height_, settings_.SystemSettings.PreviewDir);
    dragging_ = released_ = false;
    UpdateCutInfo();
    timer_.start(200);
    return true;
}

void CDialogCutImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
}

void CDialogCutImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void CDialogCutImage::OnLButtonDown(QPoint at) {
    // One cut at a time: a new drag needs the original picture back first, which clears the flag.
    if (tasks::CutSelection.CutSet)
        return;
    dragStart_ = at;
    released_ = false;
    dragging_ = true;
}

void CDialogCutImage::OnLButtonUp(QPoint at) {
    // Ignores a release whose press was refused or never reached the dialog.
    if (!dragging_)
        return;
    dragging_ = false;
    released_ = true;
    dragEnd_ = at;
    update();
}

void CDialogCutImage::OnTimer() {
    // There is no mouse-move handler; this repaint, about every 50 ms, makes the lines follow the
    // cursor.
    if (dragging_)
        repaint();
    // Without a state callback the buttons follow state 0.
    const bool enabled = CutButtonsEnabled(machineState_ ? machineState_() : 0);
    for (auto* button : {printButton_, cutButton_, originalButton_})
        button->setEnabled(enabled);
    timer_.start(50);
}

void CDialogCutImage::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!picture_.IsValid())
        return;
    const auto& s = tasks::CutSelection;
    // The crop works on a copy, because the whole picture is needed again when the cut is undone.
    imaging::Image shown = picture_;
    if (!shown.Crop(s.X, s.Y, s.Width, s.Height))
        return;
    QImage image = ui::ToQImage(shown);
    const QPoint origin = FrameOrigin();
    if (dragging_ || released_) {
        QPoint corner = dragging_ ? mapFromGlobal(QCursor::pos()) : dragEnd_;
        QPainter lines(&image);
        lines.setPen(kRubberBand);
        // Drag points are in dialog coordinates and the lines are drawn on the image: with the
        // frame at (10, 10), a press at (110, 60) gives lines at x 100 and y 50.
        for (int x : {dragStart_.x() - origin.x(), corner.x() - origin.x()})
            lines.drawLine(x, 0, x, image.height() - 1);
        for (int y : {dragStart_.y() - origin.y(), corner.y() - origin.y()})
            lines.drawLine(0, y, image.width() - 1, y);
    }
    QPainter painter(this);
    painter.drawImage(origin, image);
}

void CDialogCutImage::OnCut() {
    if (tasks::CutSelection.CutSet)
        return;
    // Ends the drag display, so the next paint shows the cut without lines; the corner points
    // themselves remain for the conversion below.
    dragging_ = released_ = false;
    const QPoint origin = FrameOrigin();
    tasks::CutSelection =
        SelectionFromDrag(dragStart_.x() - origin.x(), dragStart_.y() - origin.y(), dragEnd_.x() - origin.x(),
                          dragEnd_.y() - origin.y(), width_, height_);
    UpdateCutInfo();
    update();
}

void CDialogCutImage::OnOriginal() {
    dragging_ = released_ = false;
    // Selects the whole scaled picture with the cut flag off, which allows dragging again.
    tasks::CutSelection = {0, 0, width_, height_, false};
    update();
    UpdateCutInfo();
}

void CDialogCutImage::OnPrintCut() {
    if (!CutSelectionValid(tasks::CutSelection, width_, height_)) {
        ui::MessageBox(ui::StaticText(IDD, kCutInfoWrongText).toStdString());
        return;
    }
    // White or reverse printing takes a cut only as a single copy: two copies in either direction
    // are refused.
    if (WhiteOrReversePrinting(settings_) && (horizontalCopies_ > 1 || verticalCopies_ > 1)) {
        ui::MessageBox(ui::StaticText(IDD, kCutCopiesRefusedText).toStdString());
        return;
    }
    // Must be stored before the callback runs, since the callback takes no arguments.
    tasks::CutRegionRequest = tasks::MakeCutRegionRequest(tasks::CutSelection, width_, height_,
                                                          settings_.SystemSettings.PreviewDir);
    if (print_)
        print_();
}

void CDialogCutImage::UpdateCutInfo() {
    info_->setText(ui::ToQString(
        CutInfoText(tasks::CutSelection, size_, width_, height_, horizontalCopies_, verticalCopies_)));
}

} // namespace taskswin
