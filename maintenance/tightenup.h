#pragma once

// The media tension dialog (1022, `CTightenUpSetup`) without its window: the media list and its entries,
// what each button stores, sends and shows, and the export file. The dialog moves its controls into a
// TightenUpState before a handler and shows the state again after it; the timers it starts come back
// through OnTimer.
//
//   maintenance::TightenUpRules rules(param, talk, view);
//   rules.Open();                     // the opening rules
//   rules.State().fields.ratio = 120; // as the dialog's field exchange would
//   rules.Apply();                    // button 1836

#include "maintenance/boardtalk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PrintParam;

namespace maintenance {

// One entry of "TightenPaperList": "%s,%d,%d,%d,%d,%d,%d".
struct MediaEntry {
    std::string name;
    int ratio = 0;
    std::array<int, 4> fans{};
    int torque = 0;
    bool operator==(const MediaEntry&) const = default;
};

// Field by field: the name is the text before the first comma, each number the leading decimal integer
// of the text after the next comma; a missing number reads 0.
MediaEntry ParseMediaEntry(std::string_view text);
std::string FormatMediaEntry(const MediaEntry& entry);
// A name the list and its export file can carry: not empty, without ",", "&", "=", "[", "]" and
// control characters (line breaks among them).
bool MediaNameUsable(std::string_view name);
// A name as above and numbers within what the dialog offers: ratio 0-500, fans and torque 0-100.
bool MediaEntryUsable(const MediaEntry& entry);

inline constexpr int kMediaPresets = 2; // soft and hard media, before the custom entries
inline constexpr int kRatioMax = 500;
inline constexpr int kPercentMax = 100; // fans and torque
inline constexpr int kDistanceMax = 100;
inline constexpr int kTorqueAdvisedMin = 25;
inline constexpr int kRatioBase = 5000;                // the front drive holds 5000 minus the ratio
inline constexpr std::uint32_t kRatioReadMax = 200000; // above: no ratio the drive could hold
inline constexpr int kNewFanSpeed = 5;
inline constexpr int kNewTorque = 70;

// Board nodes and registers behind the keyboard board.
inline constexpr int kFrontNode = 1;
inline constexpr int kRearNode = 2;
inline constexpr int kFirstFanNode = 32;
inline constexpr int kTensionRegister = 0x12;
inline constexpr int kRatioRegister = 0x158;
inline constexpr int kTorqueRegister = 0x11C;
inline constexpr int kFanRunRegister = 0x2000;
inline constexpr int kFanSpeedRegister = 0x2001;
inline constexpr int kFanStateRegister = 0x2101;
inline constexpr int kFanSpeedReadRegister = 0x2102;
inline constexpr int kFanStop = 1;
inline constexpr int kFanRun = 2;
inline constexpr std::uint32_t kFanRunning = 3;

inline constexpr int kReadingMs = 1000; // tension readings
inline constexpr int kAnswerMs = 3000;  // writes and the state reading
inline constexpr int kTimerMs = 2000;
inline constexpr int kTightenTimer = 10086;
inline constexpr int kLoosenTimer = 10087;
inline constexpr int kTorqueTimer = 10088;

// The dialog's texts that the rules show (static texts of dialog 1022).
enum TightenText {
    kCustomItemText,
    kTimeOutText,
    kTorqueErrorText,
    kTorqueSuccessText,
    kRangeText,
    kAddValueText,
    kRatioErrorText,
    kRatioSuccessText,
    kDeleteMediaText,
    kFanOnText,
    kFanOffText,
    kFanErrorText,
    kIniFilterText,
    kNameRefusedText,
    kImportTooFewText,
    kImportBadEntryText,
    kImportTooManyText,
    kListFullText,
    kPulseLengthText,
    kExportFailedText,
    kTightenTexts
};
inline constexpr int kTightenDialog = 1022;
std::string TightenText(int text);

// The media type radio buttons (1829, 1830, 1831) and "TightenPaperIndex".
enum MediaType { kSoftMedia = 0, kHardMedia = 1, kCustomMedia = 2 };

// The machine series as the dialog tells them apart.
enum class TensionSeries { VY, RV, Other };
TensionSeries SeriesOf(const PrintParam& p);
// The fan nodes of a series: VY node 32, RV nodes 32-35, other series none.
int FanCount(TensionSeries series);

// What the controls hold.
struct TightenFields {
    std::string name;
    int ratio = 0;
    std::array<int, 4> fans{};
    int torque = 0;
    int distance = 0;
    bool fansBeforePrint = false;
    int mediaType = kSoftMedia;
};

// The controls as the dialog shows them.
struct TightenUpState {
    TightenFields fields;
    bool ratioBlank = false;        // the ratio edit shows no number (opening without custom entries)
    std::vector<std::string> items; // list box 1170: the custom names, then "Custom..."
    int selection = -1;
    bool listEnabled = false;
    bool nameEnabled = false;
    bool ratioEnabled = false; // with its spin
    std::array<bool, 4> fanEnabled{};
    bool addEnabled = false;
    bool editEnabled = false;
    bool deleteEnabled = false;
    bool rearRowEnabled = false; // 1905, 1906, 1964, 1116, 1117
    bool tightenEnabled = true;
    bool loosenEnabled = true;
    std::int64_t frontTension = 0;
    std::int64_t rearTension = 0;
    std::int64_t currentRatio = 0;
    std::array<std::string, 4> fanStates{"0", "0", "0", "0"};
};

// What the rules ask of the window.
class TightenUpView {
public:
    virtual ~TightenUpView() = default;
    // A one-shot timer; its end comes back through TightenUpRules::OnTimer.
    virtual void StartTimer(int id, int ms) = 0;
};

class TightenUpRules {
public:
    TightenUpRules(PrintParam& param, BoardTalk& talk, TightenUpView& view);

    TightenUpState& State() { return state_; }
    const TightenUpState& State() const { return state_; }

    void Open();
    // 1115 (front, node 1) and 1116 (rear, node 2): silent when the drive does not answer.
    void ReadTension(int node);
    // 1826 and 1827.
    void Tighten(bool loosen);
    void OnTimer(int id);
    // 1117.
    void SetTorque();
    // 1836; the dialog stays open.
    void Apply();
    // 1: true when the dialog may close.
    bool Ok();
    void SelectMediaType(int type);
    void SelectItem(int index);
    void Add();
    void Edit();
    void Delete();
    void FansOff();
    // 1848.
    void ReadCurrentState();
    // 1752: the file the operator chose; false (told) when it could not be written.
    bool Export(const std::string& file);
    // 1879: `chooseFile` asks the operator for the file after the warning was accepted.
    bool Import(const std::function<std::optional<std::string>()>& chooseFile);

    // "TightenPaperList" as a list of entries.
    std::vector<std::string>& List();
    bool OnlyCustomItem() const { return state_.items.size() <= 1; }
    bool CustomItemSelected() const;

private:
    TensionSeries Series() const { return SeriesOf(param_); }
    void FillItems();
    void ShowEntry(int listPosition, bool withTorque);
    void EnableFans(bool on);
    void PrepareNewEntry();
    // The custom refusals of Apply and OK; false when refused.
    bool TakeCustomSelection();
    // The selected custom entry rewritten from the fields; false (told) when they cannot be.
    bool RewriteSelected();
    bool FieldsUsable(bool withTorque) const;
    std::optional<std::uint32_t> ReadRegister(int node, int reg, int timeoutMs);
    std::optional<std::uint8_t> WriteRegister(int node, int reg, int value);
    void ReportWrite(std::optional<std::uint8_t> status, int errorText, int successText);
    void SendFans(const MediaEntry& entry);

    PrintParam& param_;
    BoardTalk& talk_;
    TightenUpView& view_;
    TightenUpState state_;
};

// The export file's section and key, and the import's checks of its value: the entries or, when the
// value cannot be taken as a whole, the text to tell the operator.
inline constexpr const char* kTightenPaperListKey = "TightenPaperList";
struct MediaImport {
    std::vector<std::string> entries; // normalised to their seven fields
    std::string refusal;              // empty when the entries can be taken
};
MediaImport ReadMediaListValue(std::string_view value);
// The file's value (empty when the file, its section or its key is missing), read whole.
std::string ReadMediaListFile(const std::string& file);

} // namespace maintenance
