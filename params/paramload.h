#pragma once

// Loading the settings: the system file, the printer list and the current printer's parameters.

#include "params/inifile.h"
#include "params/printparam.h"

#include <cstddef>
#include <string>
#include <vector>

namespace params {
// The system file beside the program.
inline constexpr const char* kSystemFile = "quillon.ini";
} // namespace params

// Reads the system section of quillon.ini and the current printer's parameters into the process-wide
// record. False when the record does not exist, quillon.ini is missing or there is no printer to load
// (the record then holds the defaults of a fresh load); a refusal is logged with the file and the
// reason. A value of the files outside its range, an index past its list and a list past its cap are
// logged with the key, the value read and the value used. On the owner thread the result is published as a
// new snapshot; readers of the old one keep it whole.
bool LoadParam();

// What the operator must know of the last LoadParam: why it refused the settings, or the current
// printer's sections that the file lacks, so that a save would write defaults there. The windows word it
// in the operator's language; the command log holds the same in its own words, with every replaced
// value besides.
struct LoadNotice {
    enum class Kind { None, Refused, MissingSections };
    // Why a refused file gave no printer.
    enum class Why {
        FileMissing,
        FileUnreadable,
        NoListSection,
        NoPrinterList,
        EmptyPrinterList,
        NotAFile,
        TooLarge
    };

    Kind kind = Kind::None;
    std::string file{}; // the settings file, as the log names it ("quillon.ini", "cfg/m.ini")
    // Refused
    Why why = Why::FileMissing;
    bool utf16 = false;      // the file is UTF-16 text
    std::size_t nulLine = 0; // the first line holding a NUL byte, 0 for none
    // MissingSections: "[P]" and/or "[P_LIST]", and the printer P
    std::vector<std::string> missing{};
    std::string printer{};

    bool operator==(const LoadNotice&) const = default;
};
LoadNotice LoadParamNotice();

// The refusal's reason as the command log words it.
std::string LoggedWhy(const LoadNotice& notice);

// Reads the SYSTEM section of quillon.ini into the process-wide record, lists cfg and chooses the
// current parameter file and printer.
bool ReadSystemSection(CIniFile& file);
// Writes the SYSTEM section of the process-wide record.
bool WriteSystemSection(CIniFile& file);

// Reads every printer parameter of the current printer from `file`, then applies the rules that make
// related settings agree.
bool ReadPrinterSections(CIniFile& file);

// Every printer of quillon.ini and of every parameter file in cfg, at most `count` rows.
bool LoadPrinterList(PrinterListEntry* rows, int count);
// The same, sized by the lists themselves.
std::vector<PrinterListEntry> LoadPrinterList();

// Colours as shown for a printer: a white row counts as one colour.
int DisplayColorCount(int colorNo, int whiteColorNo);

// The name of the current printer, or empty when the printer list is empty.
std::string CurrentPrinterName(const PrintParam& record);
// The settings file that holds the current printer's sections: "quillon.ini" or "\cfg\<name>".
std::string CurrentParameterFileName(const PrintParam& record);
