#pragma once

// The program started on the simulated machine with a printer that prints from a fixed origin at
// 100 mm, its feedback thread running; the test supplies the print thread.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "control/deviceinfolist.h"
#include "machine/flags.h"
#include "tasks/taskrecord.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/wait.h"

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace testsupport {

class FrameOnMachineTest : public ParamTest {
protected:
    void SetUp() override {
        machine::FeedbackStopFlag = 0;
        machine::FeedbackEndedEvent.Reset();
        machine::LoopRunningFlag = 0;
        machine::CollisionAlarmFlag = 0;
        machine::DoorOpenFlag = 0;
        machine::PrintAcceptedFlag = 0;
        control::DeviceInfoList::DestroyInstance();
    }
    void TearDown() override {
        if (app_)
            app_->ExitInstance();
        app_.reset();
        machine::FeedbackStopFlag = 0;
        machine::LoopRunningFlag = 0;
        ParamTest::TearDown();
    }

    // The printer "Demo" with the print choices a saved task indexes.
    static Printer FixedOriginPrinter() {
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        p.keys["Origin"] = "1";
        p.keys["OriginPos"] = "100";
        p.keys["MaxOrigin"] = "0";
        p.keys["MaxPrintWidth"] = "2000";
        p.keys["MmPerPulseX"] = "0.01";
        p.listKeys["SpeedDisplayList"] = "Fast&Slow";
        p.listKeys["DirectionList"] = "Both&One";
        p.listKeys["ToTalPassList"] = "4&8";
        return p;
    }

    // Starts the program with `printer`; `frameSetUp` runs on the frame before it is created. Null
    // when the program does not start or the machine does not become ready.
    app::CMainFrame* StartFrame(const Printer& printer, std::function<void(app::CMainFrame&)> frameSetUp) {
        WriteSystemFile({printer});
        static int counter = 0;
        app::CQuillonApp::Options options;
        options.instanceName = QString("quillon-frame-%1-%2").arg(getpid()).arg(++counter);
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.systemLanguage = [] { return app::kLangChinese; };
        options.frameSetUp = std::move(frameSetUp);
        app_ = std::make_unique<app::CQuillonApp>(std::move(options));
        if (!app_->InitInstance())
            return nullptr;
        app::CMainFrame* frame = app_->MainFrame();
        if (!ui::WaitPumpingUntil([frame] { return frame->MachineState() == machine::state::kReady; }, 10000))
            return nullptr;
        return frame;
    }

    // A saved 4-colour task of 2000 x 100 pixels at 720 x 600 dpi.
    static TaskRecord Record(const std::string& path) {
        TaskRecord t;
        t.StateTextId = kTaskReadyTextId;
        t.FilePath = path;
        t.ColorCount = 4;
        t.PixelWidth = 2000;
        t.LineCount = 100;
        t.BytesPerLine = 250;
        t.GreyBits = 1;
        t.FileXResolution = 720;
        t.FileYResolution = 600;
        t.VerticalCopies = t.HorizontalCopies = 1;
        t.SavedInList = true;
        return t;
    }

    SimulatedMachine machine{FastMachine()};
    MessageBoxRecorder boxes{platform::MessageAnswer::No};
    std::unique_ptr<app::CQuillonApp> app_;
};

} // namespace testsupport
