/*
 * Sets up printer settings, a task file on disk and a view over both. SetUp loads the settings and
 * fills the host with callbacks that append to vectors or count; a test then calls WriteList,
 * MakeView and LoadTasks in that order. Callbacks a test replaces have to be set before MakeView
 * hands the host over. The machine state is read from a field at each call, so a test can change
 * it midway.
 */
#pragma once

// The task list window on a loaded printer whose lists every task test uses, with a recording host.

#include "params/printparam.h"
#include "tasks/taskarchive.h"
#include "taskswin/taskview.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace taskswin {

class TaskViewTest : public testsupport::ParamTest {
protected:
    void SetUp() override {
        // Entries are separated by & and counted from 0. Print type 1 is thus 720*600 with 8
        // passes, shown with a total of 16.
        settings =
            &LoadWith({{"PrintTypeID", "1"}}, {{"ResolutionList", "725*600&720*600"},
                                               {"PrintTypeParamList", "0,0,0&1,1,0"},
                                               {"PassList", "4&8"},
                                               {"SpeedDisplayList", "Fast&Slow"},
                                               {"DirectionList", "Both&One"},
                                               {"ToTalPassList", "8&16"},
                                               {"PrintTypeDisplayList", "725*600(4pass)&720*600(8pass)"}});
        host.openPreview = [this](const std::string& path, int layer) { previews.push_back({path, layer}); };
        host.machineState = [this] { return state; };
        host.showPromptText = [this](int id) { prompts.push_back(id); };
        host.print = [this] { ++prints; };
        host.runFeature = [this](int command) { features.push_back(command); };
    }

    static TaskRecord Task(const std::string& path, bool saved = true) {
        TaskRecord t;
        t.StateTextId = kTaskReadyTextId;
        t.FilePath = path;
        t.ColorCount = 4;
        t.PixelWidth = 7252;
        // 6000 lines at 600 dpi are ten inches, which the list shows as 254 mm.
        t.LineCount = 6000;
        t.FileXResolution = 725;
        t.FileYResolution = 600;
        t.VerticalCopies = t.HorizontalCopies = 1;
        t.GreyBits = 1;
        t.SavedInList = saved;
        return t;
    }

    void WriteList(const std::vector<TaskRecord>& list) {
        // The pointers refer into the caller's list, which outlives the write.
        std::vector<const TaskRecord*> pointers;
        for (const auto& t : list)
            pointers.push_back(&t);
        folder.Write("Works/Tasks.dat", tasks::WriteTaskFile(pointers));
    }

    std::unique_ptr<CTaskView> MakeView() {
        auto view = std::make_unique<CTaskView>(*settings, host);
        view->resize(1200, 300);
        return view;
    }

    // Points at the settings that LoadWith returned; null until SetUp has run and not owned here.
    PrintParam* settings = nullptr;
    TaskViewHost host;
    int state = 1;
    int prints = 0;
    std::vector<std::pair<std::string, int>> previews;
    std::vector<int> prompts;
    std::vector<int> features;
    // Answers Yes to message boxes, so a question does not stop a test.
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::Yes};
};

} // namespace taskswin
