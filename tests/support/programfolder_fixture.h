#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace testsupport {

class MessageBoxRecorder;

// A fresh, empty program folder for each test: it is the process's program folder while the test runs
// and is removed afterwards. Meanwhile a message box that no recorder of the test expects fails the test.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A path below the folder; "cfg/a.ini" and "\cfg\a.ini" both work.
    std::filesystem::path operator/(std::string_view relative) const;

    // Writes a file below the folder, creating its sub-folders.
    void Write(std::string_view relative, std::string_view text) const;
    std::string Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    // Every dated log of that name in the folder's test folder, oldest name first; flush the log first.
    std::string LogText(std::string_view name = "command.log") const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    std::unique_ptr<MessageBoxRecorder> noBoxes_; // a test that expects boxes installs its own recorder
};

// Test fixture base that owns one fresh program folder per test.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolder folder;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view text);

} // namespace testsupport
