#pragma once

// The mask list: named sets of feathering settings kept in "MaskDatas.ini" beside the program, one of
// them the default. Applying a mask hands its feather-mask values to the next jobs' feather builds
// (AppliedMask) and its feather settings to the parameter record.
//
// The list and the file belong to the user-interface thread; the print thread reads the applied values
// through GetAppliedMask, which returns them as one consistent set.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

// Entries 0-4 are the channels K, C/Lc, M/Lm, Y and W; the rest only travel with whole copies.
constexpr int kMaskChannelTableSize = 16;
constexpr int kMaskChannels = 5;
using MaskChannelTable = std::array<int32_t, kMaskChannelTableSize>;

// The per-channel feather-mask values, used in place of the whole-mask values when nSpColorMode is 1.
struct MaskChannelTables {
    MaskChannelTable spcMaskKind{};
    MaskChannelTable spcStartPercent{};
    MaskChannelTable spcAddScale{};
    MaskChannelTable spcBigX{};
    MaskChannelTable spcBigY{};
    MaskChannelTable spcNiose{};
};

// One mask. The ranges are those the mask editor offers; the list checks only nFeatherLine.
struct OneMaskConfig : MaskChannelTables {
    std::string Name;
    int32_t nMaskKind = 0;       // 0 random, 1 average, 2 cosine, 3 cubic, 4 wave, 5 big point
    int32_t nStartPercent = 100; // start density, 0-100
    int32_t nAddScale = 50;      // dot proportion, 0-100; 50 leaves the dots as drawn
    int32_t nBigX = 4;           // big-point width in dots
    int32_t nBigY = 4;           // big-point length in rows
    int32_t nNiose = 8;          // big-point noise in two-hundredths
    int32_t nFeatherMode = 0;    // 0 none, 1 feather, 2 wave feather
    int32_t nFeatherBoost = 0;   // fine-feather level 0-4
    int32_t nFeatherLine = 0;    // nozzle rows of the feathered zone
    int32_t nSCMode = 0;         // solid-colour mode 0-3
    int32_t nSpColorMode = 0;    // 1: the per-channel tables replace the whole-mask values
};

// The fallback record: the defaults above, and channels 0-4 with kind 0, start 100, proportion 50,
// big point 4 x 4 and noise 8.
OneMaskConfig DefaultMaskConfig();

// The values of the last applied mask that the feather-mask build reads.
struct AppliedMaskRecord : MaskChannelTables {
    int32_t nMaskKind = 0;
    int32_t nStartPercent = 100;
    int32_t nAddScale = 0;
    int32_t nBigX = 2;
    int32_t nBigY = 2;
    int32_t nNiose = 0;
    int32_t nSpColorMode = 0;
};

// A copy of the applied values, taken under the lock that ApplyMask writes them under.
AppliedMaskRecord GetAppliedMask();
void SetAppliedMask(const AppliedMaskRecord& values);

// The upper limit of every feather line count: HeadHoleNo x GroupNo / 2 of the current printer.
int GetMaskRowLimit();
int GetMaskRowLimit(const PrintParam& record);

// Names of the three built-in masks: the language-neutral key they are stored under in the file, and
// their names in Chinese and in the other languages.
struct BuiltInMaskName {
    const char* key;
    const char* chinese;
    const char* other;
};
constexpr std::array<BuiltInMaskName, 3> kBuiltInMaskNames{{
    {"default__________99999999999991", "常规模式", "Noramal"},
    {"default__________99999999999992", "无羽化模式", "NoFeather"},
    {"default__________99999999999993", "色块模式", "PureColor"},
}};

enum class MaskNameUse { Display, File };
// Display: a built-in key or Chinese name becomes the name of the current language (an English name
// stays as it is). File: a built-in Chinese or English name becomes its key. Other names pass as they are.
std::string TranslateBuiltInMaskName(std::string_view name, MaskNameUse use, bool chinese);

// A name the operator typed may go into the file: no line breaks, no brackets.
bool IsValidMaskName(std::string_view name);

class CMaskConfigList {
public:
    // The list of the given file, empty until Load.
    explicit CMaskConfigList(std::filesystem::path file);

    int GetCount() const { return static_cast<int>(masks_.size()); }
    // A copy of the mask (entries 0-4 of the channel tables), or DefaultMaskConfig() for a bad index.
    OneMaskConfig GetMask(int index) const;
    // Leaves `name` as it is for a bad index.
    void GetMaskName(int index, std::string& name) const;
    // Replaces mask `index` in memory (entries 0-4 of the tables; the feather line count held to
    // 0 .. GetMaskRowLimit). False, nothing changed, for a bad index or a name IsValidMaskName refuses.
    bool SetMask(int index, const OneMaskConfig& mask);
    // Appends a whole copy; false, nothing appended, for a name IsValidMaskName refuses.
    bool AddMask(const OneMaskConfig& mask);
    // Removes mask `index`; a bad index does nothing.
    void RemoveMask(int index);

    // "DefaultMaskNum" of the file, held below the count (a negative value stays as it is).
    int GetDefaultMaskIndex() const;
    // Writes "DefaultMaskNum" at once; false when the file could not be written.
    bool SetDefaultMaskIndex(int index);

    // Makes mask `index` the applied mask: its feather-mask values into AppliedMask, its feather
    // settings into the parameter record (not saved). A bad index does nothing.
    void ApplyMask(int index);

    // Replaces the masks with the file's; a file without masks gives the three built-in masks.
    void Load();
    // Writes the count and every mask, through a temporary file and a rename; false when it failed.
    bool Save();

    const std::filesystem::path& Path() const { return file_; }

private:
    std::filesystem::path file_;
    std::vector<OneMaskConfig> masks_;
};

// The process-wide list: made, loaded from "MaskDatas.ini" in the program folder and its default mask
// applied on the first call.
CMaskConfigList* GetMaskConfigList();
// Frees the list; the next GetMaskConfigList makes and loads a fresh one.
void DestroyMaskConfigList();
