/*
 * Loads the settings in stages: the SYSTEM values choose the parameter file, that file gives the
 * printer list, and the chosen printer's name gives the sections that are read last. LoadParam
 * resets the working record, runs these stages and publishes the result, also after a refused
 * load. What the operator must hear of a load is kept in one notice under its own mutex. The same
 * helpers build the table of printers over all files, and WriteSystemSection puts the SYSTEM
 * values back.
 */
#include "params/paramload.h"

#include "params/keytable.h"
#include "params/readrules.h"
#include "params/settingslog.h"
#include "params/textutil.h"
#include "platform/programfolder.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {

using params::kSystemFile;
const char* const kSystem = "SYSTEM";
const char* const kSystemList = "SYSTEM_LIST";

// The integer keys of the SYSTEM section: a missing key and a value outside its range both give 0.
struct SystemIntKey {
    const char* name;
    int32_t SystemSettingsRecord::*field;
    int max;
};

// WriteSystemSection walks this table too, so the row order is also the order of writing. The 999
// of Language and Printer is a first limit; both are tested again once their lists are read.
const SystemIntKey kSystemInts[] = {
    {"Language", &SystemSettingsRecord::Language, 999},
    {"Printer", &SystemSettingsRecord::Printer, 999},
    {"IsDebug", &SystemSettingsRecord::IsDebug, 1},
    {"IsZoom", &SystemSettingsRecord::IsZoom, 1},
    {"IsAutoMaskGen", &SystemSettingsRecord::IsAutoMaskGen, 1},
    {"OfflineDebugMode", &SystemSettingsRecord::OfflineDebugMode, 1},
    {"IsMakeLog", &SystemSettingsRecord::IsMakeLog, 1},
    {"VersionSwitch", &SystemSettingsRecord::VersionSwitch, 1},
    {"IfShowMotinCtrl", &SystemSettingsRecord::IfShowMotinCtrl, 1},
    {"Turkey", &SystemSettingsRecord::Turkey, 1},
    {"PreviewDir", &SystemSettingsRecord::PreviewDir, 1},
    {"FullCPUMode", &SystemSettingsRecord::FullCPUMode, 9},
    {"LogImageType", &SystemSettingsRecord::LogImageType, 1},
    {"LogImageDensity", &SystemSettingsRecord::LogImageDensity, 1},
};

bool IsIniName(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ini";
}

// The parameter files in cfg, by name, sorted so that the result does not depend on the file system.
StringList ListCfgFiles() {
    StringList names;
    std::error_code ec;
    auto folder = platform::ProgramFolder() / "cfg";
    // The error code replaces exceptions: without a cfg folder the loop does not start and the
    // list is empty, and a failure partway keeps the names found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsIniName(name) && platform::IsSafeFileName(name) && !it->is_directory(ec))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CfgFileName(const std::string& name) {
    std::string path = "\\cfg\\";
    path += name;
    return path;
}

// The series of a printer without one in its section: the part of the name before its first digit,
// "-" or "_"; empty when the name starts with one or has none.
std::string SeriesFromName(const std::string& name) {
    // "AB12-C" gives "AB"; "12AB" is cut at position 0 and gives an empty text.
    auto cut = name.find_first_of("0123456789-_");
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

PrinterListEntry ReadPrinterRow(CIniFile& file, const std::string& name, const std::string& fileName,
                                int index) {
    PrinterListEntry row;
    row.Name = name;
    row.PrinterSeries = file.GetString(name, "PrinterSeries");
    row.HeadManufacturer = file.GetString(name, "HeadManufacturer");
    row.OneDropVol = file.GetString(name, "OneDropVol");
    int colorNo = file.GetInt(name, "ColorNo", 0);
    int groupNo = file.GetInt(name, "GroupNo", 0);
    int whiteHeadNo = file.GetInt(name, "WhiteHeadNo", 0);
    int whiteColorNo = file.GetInt(name, "WhiteColorNo", 0);
    // Both factors come from the file without a range test, so a plain product could overflow.
    row.HeadNum = SaturatingProduct(groupNo, colorNo);
    row.WhiteHeadNum = whiteHeadNo;
    row.File = fileName;
    row.Index = index;
    if (row.PrinterSeries.empty())
        row.PrinterSeries = SeriesFromName(name);
    row.HeadManufacturer = TextOrDefault(row.HeadManufacturer, "N/A");
    row.OneDropVol = TextOrDefault(row.OneDropVol, "N/A");
    row.ColorNum = DisplayColorCount(colorNo, whiteColorNo);
    return row;
}

void AppendPrinterRows(std::vector<PrinterListEntry>& rows, const std::string& iniName,
                       const std::string& fileTag) {
    CIniFile file(iniName);
    StringList names;
    params::SplitSettingsList(names, file.GetString(kSystemList, "PrinterList"), "&", "PrinterList");
    // The index restarts at 0 for each file, so only fileTag and index together tell which printer
    // a row means.
    for (size_t i = 0; i < names.size(); ++i)
        rows.push_back(ReadPrinterRow(file, names[i], fileTag, static_cast<int>(i)));
}

// The SYSTEM values outside their ranges, and the indexes past their lists, take their defaults; a value
// that the file holds is logged when it is replaced.
void ReadSystemValues(CIniFile& file, PrintParam& p) {
    auto& s = p.SystemSettings;
    const std::string place = params::SettingsPlace(file, kSystem);
    for (const auto& key : kSystemInts) {
        // Read as text, not as a number, so that a missing key, which becomes 0 silently, can be
        // told from a value that is replaced and logged.
        const std::string text = file.GetString(kSystem, key.name);
        const int read = text.empty() ? 0 : platform::profile::ParseProfileInt(text);
        s.*key.field = ClampInt(read, 0, key.max, 0);
        // Two cases are logged: a number out of range, such as 12 for FullCPUMode, which becomes
        // 0, and a text that IsWholeInt rejects although the number read from it is kept.
        if (!text.empty() && (s.*key.field != read || !IsWholeInt(text)))
            params::LogReplacedValue(place, key.name, text, "0 to " + FormatInt(key.max),
                                     FormatInt(s.*key.field));
    }
    s.PrinterIni = TextOrDefault(file.GetString(kSystem, "PrinterIni"), "0");
    const std::string workRatio = file.GetString(kSystem, "WorkRatio");
    // A value outside the range becomes the last argument, not the nearer end: 12 gives 1, not 9.
    s.WorkRatio = ClampDouble(TextToDouble(workRatio), 1, 9, 1);
    if (!workRatio.empty() && (s.WorkRatio != TextToDouble(workRatio) || !IsWholeNumber(workRatio)))
        params::LogReplacedValue(place, "WorkRatio", workRatio, "1 to 9", params::LoggedNumber(s.WorkRatio));

    params::SplitSettingsList(p.LanguageList, file.GetString(kSystemList, "LanguageList"), "&",
                              "LanguageList");
    // a language the list does not have falls back to the list's first entry
    if (s.Language >= static_cast<int>(p.LanguageList.size())) {
        // With an empty list even index 0 is past the end; nothing changes then, so nothing is
        // logged.
        if (s.Language != 0)
            params::LogReplacedValue(place, "Language", s.Language,
                                     params::ListIndexes("LanguageList", p.LanguageList.size()), 0);
        s.Language = 0;
    }
}

// The order matters: PrinterIni must be read and checked against the cfg files before it can pick
// the file of the PrinterList, and Printer can be tested only against that list.
bool ReadSystemSectionInto(CIniFile& file, PrintParam& p) {
    auto& s = p.SystemSettings;
    ReadSystemValues(file, p);

    p.CfgFileList = ListCfgFiles();
    // "0" stands for the system file's own printers. A name that cfg does not have is replaced by
    // it, so from here on the record no longer holds the name the file gave.
    if (s.PrinterIni != "0" && FindStringInList(p.CfgFileList, s.PrinterIni) < 0) {
        params::LogReplacedValue(params::SettingsPlace(file, kSystem), "PrinterIni", s.PrinterIni,
                                 "0, or a parameter file in cfg", "0");
        s.PrinterIni.assign(1, '0'); // not = "0": works around a false -Wrestrict of GCC 12
    }

    if (s.PrinterIni != "0") {
        CIniFile cfg(CfgFileName(s.PrinterIni));
        params::SplitSettingsList(p.PrinterList, cfg.GetString(kSystemList, "PrinterList"), "&",
                                  "PrinterList");
    } else {
        params::SplitSettingsList(p.PrinterList, file.GetString(kSystemList, "PrinterList"), "&",
                                  "PrinterList");
    }
    // Printer counts within the list just read: with two printers, an index of 2 falls back to 0,
    // the first one.
    if (s.Printer >= static_cast<int>(p.PrinterList.size())) {
        if (s.Printer != 0)
            params::LogReplacedValue(params::SettingsPlace(file, kSystem), "Printer", s.Printer,
                                     params::ListIndexes("PrinterList", p.PrinterList.size()), 0);
        s.Printer = 0;
    }
    return true;
}

} // namespace

// Counts the white colours as one for printers of 8 or 10 colours: 8 with 2 white gives 8 - 2 + 1
// = 7, and 10 with 4 white gives 7 as well. An 8 without white stays 8, and a 6 stays 6.
int DisplayColorCount(int colorNo, int whiteColorNo) {
    int count = colorNo;
    if (colorNo == 8 && whiteColorNo != 0)
        count = colorNo - whiteColorNo + 1;
    if (count == 10)
        count = colorNo - whiteColorNo + 1;
    return count;
}

std::string CurrentPrinterName(const PrintParam& record) {
    int index = record.SystemSettings.Printer;
    // An empty list ends here too, since index 0 is already past it; ReadPrinterSections takes the
    // empty name as a failure.
    if (index < 0 || index >= static_cast<int>(record.PrinterList.size()))
        return {};
    return record.PrinterList[static_cast<size_t>(index)];
}

// Relies on CfgFileList, which ReadSystemSectionInto fills; while that list is empty, the answer
// is the system file whatever PrinterIni says.
std::string CurrentParameterFileName(const PrintParam& record) {
    const auto& ini = record.SystemSettings.PrinterIni;
    if (ini != "0" && FindStringInList(record.CfgFileList, ini) >= 0)
        return CfgFileName(ini);
    return kSystemFile;
}

// False only when there is no current record, since a value that cannot be used is replaced, not
// refused.
bool ReadSystemSection(CIniFile& file) {
    PrintParam* p = CurrentPrintParam();
    return p && ReadSystemSectionInto(file, *p);
}

bool WriteSystemSection(CIniFile& file) {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return false;
    const auto& s = p->SystemSettings;
    const auto& cal = p->MachineSettings.Calibration;
    bool ok = true;
    // The write stands before `&& ok`, so one refused key does not keep the later ones from being
    // written, while the result still turns false.
    auto writeInt = [&](const char* key, int value) { ok = file.WriteInt(kSystem, key, value) && ok; };
    writeInt("Language", s.Language);
    writeInt("Printer", s.Printer);
    ok = file.WriteString(kSystem, "PrinterIni", s.PrinterIni) && ok;
    for (const auto& key : kSystemInts) {
        // A string_view makes the comparisons below compare the characters, where two plain
        // pointers would compare addresses.
        std::string_view name = key.name;
        // These two were written above, ahead of PrinterIni; without the skip they would be
        // written twice.
        if (name == "Language" || name == "Printer")
            continue;
        if (name == "LogImageType") {
            // the calibration line widths are copied here for older tools; never read back
            writeInt("LineWidthHori", cal.CaliLineWidthHori);
            writeInt("LineWidthVer", cal.CaliLineWidthVer);
        }
        writeInt(key.name, s.*key.field);
    }
    return ok;
}

// `rows` must have room for `count` entries. Surplus printers are dropped, and entries beyond the
// last printer keep what they held.
bool LoadPrinterList(PrinterListEntry* rows, int count) {
    auto all = LoadPrinterList();
    for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i)
        rows[i] = all[static_cast<size_t>(i)];
    return true;
}

// The system file comes first under the tag "0", then the cfg files in name order under their own
// names. These are the values PrinterIni takes, so a row's File and Index match PrinterIni and
// Printer.
std::vector<PrinterListEntry> LoadPrinterList() {
    std::vector<PrinterListEntry> rows;
    AppendPrinterRows(rows, kSystemFile, "0");
    for (const auto& name : ListCfgFiles())
        AppendPrinterRows(rows, CfgFileName(name), name);
    return rows;
}

namespace {

std::mutex g_noticeMutex;
LoadNotice g_notice; // what the operator must know of the last load

void SetLoadNotice(LoadNotice notice) {
    std::lock_guard lock(g_noticeMutex);
    g_notice = std::move(notice);
}

// A printer of the list without its sections loads the defaults, and the next save writes them into
// the file as if they were its settings: the log and the operator hear of it at the load.
void ReportMissingSections(const CIniFile& file, const params::PrinterSections& sections) {
    // This does not stop the load: LoadParam can return true and still leave a notice of this
    // kind.
    const auto& doc = file.Document();
    LoadNotice notice{.kind = LoadNotice::Kind::MissingSections, .file = params::SettingsFileName(file)};
    for (const std::string* section : {&sections.printer, &sections.list})
        if (!doc.HasSection(*section))
            notice.missing.push_back("[" + params::LoggedText(*section) + "]");
    if (notice.missing.empty())
        return;
    notice.printer = params::LoggedText(sections.printer);
    std::string missing;
    // With both sections gone, a printer A gives "[A] and [A_LIST]".
    for (const auto& section : notice.missing)
        missing += (missing.empty() ? "" : " and ") + section;
    params::LogSettingsFault("Settings: " + notice.file + " has no " + missing + " for the printer " +
                             notice.printer +
                             " of its PrinterList; defaults loaded, and a save writes them there");
    // Moved only here, because the log line above still reads the file and printer names from it.
    SetLoadNotice(std::move(notice));
}

LoadNotice::Why WhyNotRead(platform::FileReadFault fault) {
    using platform::FileReadFault;
    switch (fault) {
    case FileReadFault::Missing:
        return LoadNotice::Why::FileMissing;
    case FileReadFault::NotRegular:
        return LoadNotice::Why::NotAFile;
    case FileReadFault::TooLarge:
        return LoadNotice::Why::TooLarge;
    // Any other fault counts as unreadable, so a fault added later needs its own case to be told
    // apart.
    default:
        return LoadNotice::Why::FileUnreadable;
    }
}

// Why `file`, which holds the printer list in use, gave no printer.
LoadNotice WhyNoPrinter(const CIniFile& file) {
    LoadNotice notice{.kind = LoadNotice::Kind::Refused, .file = params::SettingsFileName(file)};
    if (!file.Exists()) {
        notice.why = WhyNotRead(file.Document().LoadFault());
        return notice;
    }
    const auto& doc = file.Document();
    // Tested from the outside in: the section, then the key. The last answer is not tested but
    // follows from the caller, which comes here with an existing file only when its list turned
    // out empty.
    notice.why = !doc.HasSection(kSystemList)           ? LoadNotice::Why::NoListSection
                 : !doc.Get(kSystemList, "PrinterList") ? LoadNotice::Why::NoPrinterList
                                                        : LoadNotice::Why::EmptyPrinterList;
    notice.utf16 = doc.Utf16ByteOrderMark();
    // UTF-16 stores plain ASCII characters with a zero byte each, so a NUL line would say nothing
    // more about such a file.
    if (!notice.utf16)
        notice.nulLine = doc.FirstNulLine();
    return notice;
}

// A refused load: the log names the file and why; the operator gets the load-failure message.
bool RefuseLoad(LoadNotice notice) {
    params::LogSettingsFault("Settings: " + notice.file + " refused: " + LoggedWhy(notice));
    SetLoadNotice(std::move(notice));
    // Always false, so that a loading step can return the refusal directly as its own result.
    return false;
}

} // namespace

// Needs the SYSTEM values and the printer list in the record already, because the section names
// are built from the current printer's name.
bool ReadPrinterSections(CIniFile& file) {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return false;
    std::string name = CurrentPrinterName(*p);
    if (name.empty())
        return false;
    params::PrinterSections sections(name);
    ReportMissingSections(file, sections);
    params::ReadPlainKeys(file, sections, *p);
    // Must follow the plain pass, which leaves out the keys marked readByRule and fills the other
    // fields first.
    params::ApplyReadRules(file, sections, *p);
    return true;
}

// Gives a copy, so the caller can use it without the lock while a new load replaces the original.
LoadNotice LoadParamNotice() {
    std::lock_guard lock(g_noticeMutex);
    return g_notice;
}

std::string LoggedWhy(const LoadNotice& notice) {
    using Why = LoadNotice::Why;
    using platform::FileReadFault;
    const auto unread = [](FileReadFault fault) {
        return platform::FileReadFaultText(fault, platform::kMaxSettingsFileBytes);
    };
    std::string why;
    switch (notice.why) {
    // The four file faults return at once: the content was never read, so the remarks on it below
    // cannot apply.
    case Why::FileMissing:
        return unread(FileReadFault::Missing);
    case Why::FileUnreadable:
        return unread(FileReadFault::Unreadable);
    case Why::NotAFile:
        return unread(FileReadFault::NotRegular);
    case Why::TooLarge:
        return unread(FileReadFault::TooLarge);
    case Why::NoListSection:
        why = "no [SYSTEM_LIST] section";
        break;
    case Why::NoPrinterList:
        why = "no PrinterList in [SYSTEM_LIST]";
        break;
    case Why::EmptyPrinterList:
        why = "PrinterList in [SYSTEM_LIST] names no printer";
        break;
    }
    // At most one remark is added, since WhyNoPrinter looks for a NUL line only without a UTF-16
    // mark; a line of 0 means none was found.
    if (notice.utf16)
        why += "; the file is UTF-16 text, where settings files are 8-bit text";
    else if (notice.nulLine > 0)
        why += "; line " + std::to_string(notice.nulLine) + " holds a NUL byte: the file is not text";
    return why;
}

namespace {

// `file` must be the one that the record's PrinterList came from, or a refusal would name the
// wrong file and reason.
bool LoadPrinter(CIniFile& file, const PrintParam& p) {
    if (p.PrinterList.empty())
        return RefuseLoad(WhyNoPrinter(file));
    return ReadPrinterSections(file);
}

bool LoadWorkingRecord(PrintParam& p) {
    ClearParamLists();
    // a load starts from the defaults, so nothing of the previous printer survives a printer switch;
    // the working values that running code owns are kept
    auto previewMode = p.SystemSettings.PreviewMode;
    auto stepCheckOption = p.MachineSettings.Calibration.StepCheckOption;
    auto stepFeatherIndex = p.MachineSettings.Calibration.StepFeatherIndex;
    // Assigning a whole record also clears its working values, so each one saved above is put back
    // after the assignment. Another value to be kept across loads needs both steps.
    p.SystemSettings = SystemSettingsRecord{};
    p.SystemSettings.PreviewMode = previewMode;
    p.PrintModeLists = PrintModeListsRecord{};
    p.MachineSettings = MachineSettingsRecord{};
    p.MachineSettings.Calibration.StepCheckOption = stepCheckOption;
    p.MachineSettings.Calibration.StepFeatherIndex = stepFeatherIndex;

    CIniFile system(kSystemFile);
    // Tested before reading, so that a missing system file is reported as such and not as an empty
    // printer list.
    if (!system.Exists())
        return RefuseLoad(WhyNoPrinter(system));
    if (!ReadSystemSectionInto(system, p))
        return false;
    std::string fileName = CurrentParameterFileName(p);
    if (fileName == kSystemFile) {
        // the printers of quillon.ini stand in for a parameter file that cannot be used; when they are
        // none either, the operator must hear of that file, not of quillon.ini
        const std::string named = system.GetString(kSystem, "PrinterIni");
        // The name is taken from the file again because the record holds "0" by now. It has not
        // passed the cfg listing, so it is tested as a file name before a path is built from it.
        if (p.PrinterList.empty() && !named.empty() && named != "0" && platform::IsSafeFileName(named)) {
            const CIniFile wanted(CfgFileName(named));
            // Example: PrinterIni names b.ini, which is absent. If quillon.ini lists printers, the
            // load goes on with them; if it lists none, the refusal names b.ini.
            if (!wanted.Exists())
                return RefuseLoad(WhyNoPrinter(wanted));
        }
        return LoadPrinter(system, p);
    }
    CIniFile printerFile(fileName);
    return LoadPrinter(printerFile, p);
}

} // namespace

bool LoadParam() {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return false;
    // Cleared first, so that a load without trouble does not leave the notice of an earlier one.
    SetLoadNotice({});
    // the working record is the owner's alone: the other threads read snapshots, which keep the whole of
    // the old settings until the reloaded ones are published
    const bool loaded = LoadWorkingRecord(*p);
    // Published after a refusal as well: the working record was already reset, and the snapshots
    // would otherwise keep showing the previous printer's settings.
    PublishPrintParam();
    return loaded;
}
