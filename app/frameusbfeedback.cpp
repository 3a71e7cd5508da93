// The main frame's feedback thread for the older USB boards.

#include "app/mainframe.h"
#include "control/usbfeedback.h"
#include "res/commandids.h"

#include <QThread>

namespace app {

namespace {

using res::kPrintCommand;

} // namespace

void CMainFrame::StartUsbFeedbackThread(control::FeedbackFrame frame) {
    // The print command belongs to this window's thread; the feedback thread waits for it there while
    // its reply reader serves the command's waits.
    auto runPrint = [this] {
        if (QThread::currentThread() == thread()) {
            RunCommand(kPrintCommand);
            return;
        }
        QMetaObject::invokeMethod(
            this, [this] { RunCommand(kPrintCommand); }, Qt::BlockingQueuedConnection);
    };
    usbMonitor_ =
        std::make_unique<control::UsbFeedbackMonitor>(*commands_, std::move(frame), std::move(runPrint));
    feedbackThread_ = std::thread([monitor = usbMonitor_.get()] { monitor->UsbFeedbackProc(); });
}

} // namespace app
