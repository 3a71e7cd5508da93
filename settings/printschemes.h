#pragma once

// The print schemes: named sets of ten job settings kept in "PrintSetProjects.ini" beside the program
// (its keys call a scheme a project), one of them the default. Applying a scheme puts its values into the
// settings, saves them and sends its UV shutter mode to the boards.
//
// The store and its file belong to the user-interface thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

namespace settings {

inline constexpr std::string_view kPrintSchemeFile = "PrintSetProjects.ini";

// The number of UV shutter modes and of white print modes the scheme dialog offers.
inline constexpr int kSchemeShutterModes = 6;
inline constexpr int kSchemeWhitePrintModes = 6;

// A name longer than this (in characters) would not come back whole from the file.
inline constexpr int kMaxSchemeNameChars = 259;

// One scheme, its fields named after its keys.
struct OnePrintSet {
    std::string Name;
    int32_t UVlight = 0;         // shutter mode 0-5 -> UvLightDoor
    int32_t PrintResolution = 0; // PrintTypeDisplayList -> PrintTypeID
    int32_t WetherSingleWay = 0; // DirectionList -> Direction
    int32_t WetherNegtive = 0;   // 0 forward, 1 reverse -> ForcePrintYDir
    int32_t PrintSpeed = 0;      // SpeedDisplayList -> Speed
    int32_t WetherFeather = 0;   // FeatherMode
    int32_t FeatherLineNum = 0;  // entry FeatherMode of FeatherLinesList
    int32_t PrintWhite = 0;      // IfPrintWhite
    int32_t WhiteDataSource = 0; // 0 generated, 1 from the RIP file -> WhiteHeadDataSource
    int32_t WhitePrintMode = 0;  // 0-5 -> WhiteHeadPrintStyle

    bool operator==(const OnePrintSet&) const = default;
};

enum class SchemeNameCheck { Ok, ControlCharacter, TooLong };
// Whether a typed name can be kept as it is: no line break or other control character, at most
// kMaxSchemeNameChars characters.
SchemeNameCheck CheckSchemeName(std::string_view name);

class CPrintSetProjects {
public:
    // The store of `file`, empty until Load; `param` gives the current settings.
    CPrintSetProjects(std::filesystem::path file, PrintParam* param);

    // Frees the process-wide store; the next GetPrintSetProjects makes and loads a fresh one.
    static void ReleaseInstance();

    // Replaces the schemes with the file's; a missing or unreadable file gives none.
    void Load();
    // Writes the count and every scheme through a temporary file and a rename; the keys of schemes
    // beyond the count stay. False, the old file whole, when it could not be written.
    bool Save();

    int GetCount() const { return static_cast<int>(schemes_.size()); }
    // Leaves `name` as it is for an index out of range.
    void GetProjectName(int index, std::string& name) const;
    // A copy of the scheme; for an index out of range the record of the current settings.
    OnePrintSet GetProject(int index) const;
    // Replaces the scheme in memory; false, nothing changed, for an index out of range or a name
    // CheckSchemeName refuses.
    bool UpdateProject(int index, const OnePrintSet& scheme);
    // Appends the scheme in memory; false, nothing added, for a name CheckSchemeName refuses.
    bool AddProject(const OnePrintSet& scheme);
    // Removes the scheme in memory; an index out of range does nothing. The default index stays as stored.
    void RemoveProject(int index);

    // "DefaultProjectNum" as the file has it now, held below the count (-1 without schemes).
    int GetDefaultProjectIndex() const;
    // Writes "DefaultProjectNum" at once; false when it could not be written.
    bool SetDefaultProjectIndex(int index);

    // Sends the scheme's shutter mode through the layered-print job, puts its values into the settings
    // and saves them. A value that is no choice of the current printer is left out (and logged); an
    // index out of range does nothing.
    void ApplyProject(int index);

    const std::filesystem::path& Path() const { return file_; }

private:
    std::filesystem::path file_;
    PrintParam* param_;
    std::vector<OnePrintSet> schemes_;
};

// The process-wide store: made with "PrintSetProjects.ini" in the program folder and loaded on the
// first call.
CPrintSetProjects* GetPrintSetProjects();

} // namespace settings
