#pragma once

// The whole program started on a simulated machine, offscreen: the test writes the printer, starts the
// application object and gets its main frame; the program ends with the test.

#include "app/language.h"
#include "app/mainframe.h"
#include "app/quillonapp.h"
#include "control/deviceinfolist.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "tests/app/fastwaits.h"
#include "tests/support/params_fixture.h"
#include "ui/wait.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace testsupport {

class ProgramTest : public ParamTest {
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

    // A printer that prints from a fixed origin at 100 mm, with the print choices a task indexes.
    static Printer OriginPrinter() {
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        p.keys["Origin"] = "1";
        p.keys["OriginPos"] = "100";
        p.keys["MaxOrigin"] = "0";
        p.keys["MaxPrintWidth"] = "2000";
        p.keys["MmPerPulseX"] = "0.01";
        p.listKeys["SpeedDisplayList"] = "Fast&Slow";
        p.listKeys["DirectionList"] = "Both&One";
        return p;
    }

    // The origin printer printing one pass a line band at 720*360, one way, so that every pass's columns
    // arrive first column first; the raster heads are set up after the start.
    static Printer RasterPrinter() {
        Printer p = OriginPrinter();
        p.keys["MaxVerticalLength"] = "3000";
        p.keys["MmPerPulseY"] = "0.01";
        p.keys["Direction"] = "1";
        p.keys["PrinterResolution"] = "360";
        p.keys["RealPrinterResolution"] = "360";
        p.listKeys["ResolutionList"] = "720*360";
        p.listKeys["ToTalPassList"] = "1";
        p.listKeys["PassList"] = "1";
        return p;
    }

    // Writes `printer` to quillon.ini and starts the program; `frameSetUp` runs on the frame before its
    // creation. Null when the program did not start.
    app::CMainFrame* StartProgram(const Printer& printer, const char* name,
                                  std::function<void(app::CMainFrame&)> frameSetUp = {}) {
        WriteSystemFile({printer});
        return StartOnFolder(name, std::move(frameSetUp));
    }
    // The same on the settings files the folder holds.
    app::CMainFrame* StartOnFolder(const char* name, std::function<void(app::CMainFrame&)> frameSetUp = {}) {
        static int counter = 0;
        app::CQuillonApp::Options options;
        options.instanceName = QString("quillon-%1-%2-%3").arg(name).arg(getpid()).arg(++counter);
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.frameWaits = frameWaits_;
        options.systemLanguage = [] { return app::kLangChinese; };
        options.frameSetUp = std::move(frameSetUp);
        app_ = std::make_unique<app::CQuillonApp>(std::move(options));
        if (!app_->InitInstance())
            return nullptr;
        return app_->MainFrame();
    }
    // Every history line the jobs have written.
    std::string HistoryText() {
        std::string text;
        if (std::filesystem::is_directory(folder / "History"))
            for (const auto& file : std::filesystem::directory_iterator(folder / "History"))
                text += testsupport::ReadFile(file.path());
        return text;
    }
    static bool WaitForState(app::CMainFrame* frame, int state, int ms = 10000) {
        return ui::WaitPumpingUntil([frame, state] { return frame->MachineState() == state; }, ms);
    }

    std::unique_ptr<app::CQuillonApp> app_;
    // The frame's waits; set before the start.
    app::FrameWaits frameWaits_ = SimulatedMachineWaits();
};

} // namespace testsupport
