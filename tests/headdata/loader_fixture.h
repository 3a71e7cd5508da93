#pragma once

// Raster files with known lines for the row loader tests: every plane line starts with its line number
// plus one (two bytes, low first) and its plane number plus one, so a buffer line tells where it came
// from; a line that was not read is all zero.

#include "headdata/loaddata.h"
#include "params/printparam.h"
#include "tasks/ripfilewriter.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace loadertest {

inline RipPlaneFiller NumberedLines() {
    return [](int32_t line, int32_t plane, std::span<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i == 0   ? (line + 1)
                                            : i == 1 ? (line + 1) >> 8
                                            : i == 2 ? plane + 1
                                                     : 0x40 + i);
    };
}

// Line number of a buffer line of plane 0, -1 when the line is blank.
inline int LineNumberOf(const uint8_t* line) {
    int v = line[0] | (line[1] << 8);
    return v - 1;
}

class LoaderTest : public testsupport::ProgramFolderTest {
protected:
    std::string Raster(const RipRasterGeometry& g, const RipPlaneFiller& fill = NumberedLines(),
                       const std::string& name = "job.prn", int64_t lengthAdjust = 0) {
        auto path = (folder.Path() / name).string();
        EXPECT_TRUE(WriteRipFile(path, MakeRipHeader(g), fill, lengthAdjust));
        return path;
    }
    std::unique_ptr<CLoadFromDefault> Open(const std::string& path, int linesPerPass = 64, int startLine = 0,
                                           int ignoreBlank = 0) {
        return std::make_unique<CLoadFromDefault>(path, linesPerPass, ignoreBlank, startLine, task, param);
    }
    // The line numbers of the first n buffer lines of the last read (the buffer before the current one).
    static std::vector<int> LinesRead(CLoadFromDefault& loader, int n, int file = -1) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(LineNumberOf(loader.LastReadLine(i, file)));
        return out;
    }

    // The texts of the boxes shown so far, each one counted as expected from now on.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    PrintParam param;
    TaskRecord task;
    testsupport::MessageBoxRecorder boxes;
};

// The lists one after the other.
inline std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace loadertest
