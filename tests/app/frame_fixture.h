#pragma once

// The program started on the simulated machine with a printer that prints from a fixed origin at
// 100 mm, its feedback thread running; the test supplies the print thread.

#include "app/mainframe.h"
#include "machine/machinestate.h"
#include "tasks/taskrecord.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/simmachine_fixture.h"

#include <functional>
#include <string>

namespace testsupport {

class FrameOnMachineTest : public ProgramTest {
protected:
    // The printer "Demo" with the print choices a saved task indexes.
    static Printer FixedOriginPrinter() {
        Printer p = OriginPrinter();
        p.listKeys["ToTalPassList"] = "4&8";
        return p;
    }

    // Starts the program with `printer`; `frameSetUp` runs on the frame before it is created. Null
    // when the program does not start or the machine does not become ready.
    app::CMainFrame* StartFrame(const Printer& printer, std::function<void(app::CMainFrame&)> frameSetUp) {
        app::CMainFrame* frame = StartProgram(printer, "frame", std::move(frameSetUp));
        return frame && WaitForState(frame, machine::state::kReady) ? frame : nullptr;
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
};

} // namespace testsupport
