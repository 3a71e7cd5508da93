#pragma once

// The printer keys as data: one descriptor per key (section, name, type, defaults, range and the field
// it fills), walked by the reader and by the savers alike, so a key is described once.

#include "params/inifile.h"
#include "params/printparam.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace params {

// The two sections of a printer: the printer's name, and the name followed by "_LIST".
struct PrinterSections {
    std::string printer;
    std::string list;
    explicit PrinterSections(const std::string& printerName)
        : printer(printerName), list(printerName + "_LIST") {}
};

enum class KeySection { Printer, List };

// The savers that write a key; a key may belong to several, and a key of none keeps the file's value
// at every save. Each saver writes its keys in the order of its list in paramsave.cpp (the order older
// tools and hand-edited files know), then those of its keys that the list does not name.
enum SaverSet : unsigned {
    kSaveNone = 0,
    kSaveDaily = 1u << 0,      // SaveParam: the settings that change in daily use
    kSaveMachine = 1u << 1,    // SaveMachineParam: the machine configuration, printer section
    kSaveList = 1u << 2,       // SaveMachineParam: the machine configuration, list section
    kSavePrintSetup = 1u << 3, // SavePrintSetupParam: the job set-up of the print dialog
};
constexpr KeySection P = KeySection::Printer;
constexpr KeySection L = KeySection::List;

using IntRef = int32_t& (*)(PrintParam&);
using RealRef = double& (*)(PrintParam&);
using TextRef = std::string& (*)(PrintParam&);
using IntListRef = IntList& (*)(PrintParam&);
using RealListRef = DoubleList& (*)(PrintParam&);
using TextListRef = StringList& (*)(PrintParam&);
using FieldRef = std::variant<IntRef, RealRef, TextRef, IntListRef, RealListRef, TextListRef>;

// Custom forms for keys whose text does not follow the plain rules (nested tables and the like).
using CustomRead = void (*)(CIniFile&, const PrinterSections&, PrintParam&);
using CustomWrite = bool (*)(CIniFile&, const PrinterSections&, PrintParam&);

struct KeyDescriptor {
    const char* name = ""; // as the reader asks for it (a trailing blank is harmless)
    KeySection section = P;
    FieldRef field;

    // integer and real keys: a missing key reads as `absent`, which then passes the same range test
    bool ranged = false;
    double absent = 0;
    double min = 0;
    double max = 0;
    double outOfRange = 0;
    int (*maxFrom)(const PrintParam&) = nullptr; // a range end that depends on keys read earlier
    bool aboveMin = false;                       // real keys: `min` itself lies outside (a divisor's 0)
    const char* allowedNote = nullptr;           // said after the range where a value is replaced

    const char* textDefault = nullptr;        // text keys: used when the text read is empty
    const char* separators = "&";             // list keys
    const char* fallback = nullptr;           // list keys: text used when the text read is empty
    std::size_t maxEntries = kMaxListEntries; // list keys: entries kept of a longer list (logged)

    // writing
    const char* writeName = nullptr; // the name the savers write under, when it differs
    int decimals = 4;                // real keys and real lists
    bool fixedPoint = false;         // real keys: FormatFixedDouble instead of "%.4f"
    const char* joiner = "&";        // lists

    // left out of the plain pass over all keys: read by a reading rule at its own time, or not at all
    bool readByRule = false;

    unsigned savers = kSaveNone; // SaverSet bits

    // only read (and written) when this holds; the voltage tables of older machines use it
    bool (*readWhen)(const PrintParam&) = nullptr;
    // when set, decides the writing instead of readWhen: a key that the last load skipped stays as the
    // file has it, whatever changed in the record since
    bool (*writeWhen)(const PrintParam&) = nullptr;

    CustomRead customRead = nullptr;
    CustomWrite customWrite = nullptr;

    // modifiers for the table rows
    KeyDescriptor& MaxFrom(int (*f)(const PrintParam&)) {
        maxFrom = f;
        return *this;
    }
    // A divisor: the range starts above `min`, and `note` tells the log what a replaced value leaves.
    KeyDescriptor& AboveMin(const char* note) {
        aboveMin = true;
        allowedNote = note;
        return *this;
    }
    KeyDescriptor& WriteAs(const char* n) {
        writeName = n;
        return *this;
    }
    KeyDescriptor& Fixed(int d) {
        fixedPoint = true;
        decimals = d;
        return *this;
    }
    KeyDescriptor& Decimals(int d) {
        decimals = d;
        return *this;
    }
    KeyDescriptor& MaxEntries(std::size_t n) {
        maxEntries = n;
        return *this;
    }
    KeyDescriptor& JoinWith(const char* j) {
        joiner = j;
        return *this;
    }
    KeyDescriptor& When(bool (*f)(const PrintParam&)) {
        readWhen = f;
        return *this;
    }
    KeyDescriptor& WriteWhen(bool (*f)(const PrintParam&)) {
        writeWhen = f;
        return *this;
    }
    KeyDescriptor& ByRule() {
        readByRule = true;
        return *this;
    }
    KeyDescriptor& SavedBy(unsigned saverSet) {
        savers |= saverSet;
        return *this;
    }
    // a null `w` keeps the plain write form of the field
    KeyDescriptor& Custom(CustomRead r, CustomWrite w) {
        customRead = r;
        customWrite = w;
        return *this;
    }
};

// A pointer to a field of the record, for the table rows: FIELD(MachineSettings.PrintVer).
#define FIELD(path) ([](PrintParam & p) -> auto& { return p.path; })

KeyDescriptor IntKey(const char* name, KeySection s, IntRef f, int absent);
KeyDescriptor IntKey(const char* name, KeySection s, IntRef f, int absent, int min, int max, int outOfRange);
KeyDescriptor RealKey(const char* name, KeySection s, RealRef f, double absent);
KeyDescriptor RealKey(const char* name, KeySection s, RealRef f, double absent, double min, double max,
                      double outOfRange);
KeyDescriptor TextKey(const char* name, KeySection s, TextRef f, const char* textDefault = nullptr);
KeyDescriptor IntListKey(const char* name, KeySection s, IntListRef f, const char* separators,
                         const char* fallback = nullptr);
KeyDescriptor RealListKey(const char* name, KeySection s, RealListRef f, const char* separators,
                          const char* fallback = nullptr);
KeyDescriptor TextListKey(const char* name, KeySection s, TextListRef f, const char* separators,
                          const char* fallback = nullptr);
// A key read and written only by its own functions.
KeyDescriptor CustomKey(const char* name, KeySection s, CustomRead read, CustomWrite write);

// Every printer key, in the order of the record's fields.
std::span<const KeyDescriptor> AllKeys();
// The descriptor of a key by name (compared like the settings files compare names), or null.
const KeyDescriptor* FindKey(std::string_view name);

// Reads one key into its field: range test, text default, list fallback and splitting.
void ReadKey(CIniFile& file, const PrinterSections& sections, PrintParam& record, const KeyDescriptor& key);
// Writes one key from its field in the savers' number formats; false when the write was refused.
bool WriteKey(CIniFile& file, const PrinterSections& sections, PrintParam& record, const KeyDescriptor& key);

// Reads or writes the named keys in the given order; a name that no descriptor has is a programming
// error (asserted; skipped in release builds, where it also makes WriteKeys false). WriteKeys is false
// when any write was refused.
void ReadKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record,
              std::initializer_list<const char*> names);
bool WriteKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record,
               std::initializer_list<const char*> names);
bool WriteKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record,
               std::span<const char* const> names);

// Reads every key that is not read by a rule, in the order of AllKeys().
void ReadPlainKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record);

// Tables of the key groups, joined by AllKeys() in this order; a key's range may depend only on keys
// of its own or an earlier table.
std::span<const KeyDescriptor> PrintModeListKeys();
std::span<const KeyDescriptor> BoardMotionJobKeys();
std::span<const KeyDescriptor> HeadArrangementKeys();
std::span<const KeyDescriptor> EdgeBeamVoltageInkKeys();
std::span<const KeyDescriptor> FeatherOriginPinKeys();
std::span<const KeyDescriptor> LampMaskAxisKeys();
std::span<const KeyDescriptor> ChannelLoopTensionKeys();
std::span<const KeyDescriptor> RollerModeAlarmKeys();
std::span<const KeyDescriptor> LampSegmentLoadingKeys();
std::span<const KeyDescriptor> ScrapingCleaningKeys();
std::span<const KeyDescriptor> DoubleSidedArcLiftKeys();
std::span<const KeyDescriptor> CalibrationKeys();

} // namespace params
