/*
 * Gives a test its own program folder under the system's temporary directory and offers plain file
 * access below it. The constructor swaps the process-wide folder and the destructor restores the
 * earlier one before deleting, so nested instances must end in reverse order.
 */
#include "tests/support/programfolder_fixture.h"

#include "platform/programfolder.h"
#include "tests/support/messagebox_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace testsupport {

ProgramFolder::ProgramFolder() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // Draws again while the name is taken, so the test starts with an empty folder.
    do {
        path_ = base / ("quillon-test-" + std::to_string(rd()));
    } while (std::filesystem::exists(path_));
    std::filesystem::create_directories(path_);
    previous_ = platform::SetProgramFolder(path_);
    noBoxes_ = std::make_unique<MessageBoxRecorder>();
}

ProgramFolder::~ProgramFolder() {
    noBoxes_.reset();
    platform::SetProgramFolder(previous_);
    std::error_code ec;
    // read-only leftovers of a test must not keep the folder alive
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // The recursive iterator yields only what lies below the folder, so the folder itself needs
    // its own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    // With the error code, a failed removal is ignored instead of throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ProgramFolder::operator/(std::string_view relative) const {
    return platform::PathBelow(path_, relative);
}

void ProgramFolder::Write(std::string_view relative, std::string_view text) const {
    WriteFile(*this / relative, text);
}

std::string ProgramFolder::Read(std::string_view relative) const {
    return ReadFile(*this / relative);
}

bool ProgramFolder::Exists(std::string_view relative) const {
    return std::filesystem::exists(*this / relative);
}

std::string ProgramFolder::LogText(std::string_view name) const {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A missing test folder gives an empty text through ec. Names are matched by their ending,
    // which lets a prefix such as a date vary.
    for (const auto& entry : std::filesystem::directory_iterator(path_ / "test", ec))
        if (entry.path().filename().string().ends_with(name))
            files.push_back(entry.path());
    // Directory order is unspecified, so sorting makes the joined text repeatable.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files)
        text += ReadFile(file);
    return text;
}

// Binary mode keeps line ends as stored; a file that cannot be opened reads as empty.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace testsupport
