// Damaged settings files: a refused load says which file and why, a replaced value says what was read
// and what is used, and a clean file says nothing.

#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/regularfile.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>

using testsupport::ParamTest;

namespace {

using DamagedFileTest = ParamTest;

// The text of a whole system file with one printer that loads cleanly.
std::string GoodSystemText() {
    // The tests below cut and edit this text by searching it for "[SYSTEM_LIST]", "PrinterList",
    // "PrinterList=P1" and "Printer=0". Keep those spellings, and keep the first match of each the
    // intended one: "PrinterIni=0" does not contain "Printer=0", so the two keys cannot be
    // confused.
    return "[SYSTEM]\nLanguage=0\nPrinter=0\nPrinterIni=0\n[SYSTEM_LIST]\nLanguageList=CHS&ENG\n"
           "PrinterList=P1\n[P1]\nColorNo=4\nGroupNo=1\n[P1_LIST]\nResolutionList=720*600\n";
}

std::string RandomBytes(std::size_t size) {
    // The fixed seed makes each run see the same bytes. The standard fixes this generator's
    // sequence, so a failure repeats on another platform too.
    std::mt19937 rng(79);
    std::string out(size, '\0');
    // Each draw gives its low eight bits, so NUL bytes and line ends may occur anywhere in the
    // result.
    for (auto& c : out)
        c = static_cast<char>(rng() & 0xFF);
    return out;
}

std::string Utf16(std::string_view text) {
    // FF FE is the byte order mark of little-endian UTF-16, so the low byte of each character
    // comes first.
    std::string out = "\xFF\xFE";
    for (char c : text) {
        // 'P' becomes 50 00. A zero high byte is right for ASCII text only, which is what the
        // caller passes.
        out += c;
        out += '\0';
    }
    return out;
}

} // namespace

TEST_F(DamagedFileTest, ACleanFileLogsNothing) {
    // The printer's name differs from the P1 used elsewhere in these tests, so a clean load does
    // not hang on that one name.
    WriteSystemFile({BasicPrinter("A")});
    Load();
    ASSERT_TRUE(LoadParam());
    // The whole log is compared with the empty text, so even a harmless new message at load time
    // fails here.
    EXPECT_EQ(CommandLog(), "");
    EXPECT_EQ(LoadParamNotice().kind, LoadNotice::Kind::None);
}

// Each refused file: LoadParam fails, the log names the file and why, the operator's message says it.
TEST_F(DamagedFileTest, ARefusedFileSaysWhy) {
    using namespace std::string_literals;
    // The cut cases are made from this text. Cutting seven characters into "PrinterList" leaves a
    // last line of "Printer", which has no '=' and is not the list key. The case with a NUL in the
    // list line needs the s suffix on its literal: without it the text would end at the NUL and
    // the byte would never reach the file.
    const std::string good = GoodSystemText();
    struct Case {
        const char* name;
        std::optional<std::string> system; // nullopt: no quillon.ini at all
        std::string cfg;                   // cfg/m.ini, when not empty
        const char* file;
        // Only the start of the reason has to match. The random bytes case stops after "line ",
        // leaving open which line is reported and what is wrong with it.
        const char* why;
    } cases[] = {
        {"missing", std::nullopt, "", "quillon.ini", "the file is missing"},
        {"all zeros", std::string(4096, '\0'), "", "quillon.ini",
         "no [SYSTEM_LIST] section; line 1 holds a NUL byte: the file is not text"},
        {"random bytes", RandomBytes(4096), "", "quillon.ini", "no [SYSTEM_LIST] section; line "},
        {"UTF-16", Utf16(good), "", "quillon.ini",
         "no [SYSTEM_LIST] section; the file is UTF-16 text, where settings files are 8-bit text"},
        {"cut before the list section", good.substr(0, good.find("[SYSTEM_LIST]")), "", "quillon.ini",
         "no [SYSTEM_LIST] section"},
        {"cut inside the list key", good.substr(0, good.find("PrinterList") + 7), "", "quillon.ini",
         "no PrinterList in [SYSTEM_LIST]"},
        {"empty printer list", "[SYSTEM]\nPrinter=0\n[SYSTEM_LIST]\nPrinterList=\n", "", "quillon.ini",
         "PrinterList in [SYSTEM_LIST] names no printer"},
        {"separators only", "[SYSTEM_LIST]\nPrinterList=&&\n", "", "quillon.ini",
         "PrinterList in [SYSTEM_LIST] names no printer"},
        {"NUL in the list line", "[SYSTEM_LIST]\nPrinterList=P1\0\n"s, "", "quillon.ini",
         "no PrinterList in [SYSTEM_LIST]; line 2 holds a NUL byte"},
        {"empty list of the parameter file", "[SYSTEM]\nPrinterIni=m.ini\n[SYSTEM_LIST]\nPrinterList=P1\n",
         "[SYSTEM_LIST]\nPrinterList=\n", "cfg/m.ini", "PrinterList in [SYSTEM_LIST] names no printer"},
    };
    for (const auto& c : cases) {
        // Both files go before each case, so the "missing" case really has no quillon.ini and no
        // cfg/m.ini of an earlier case is found.
        std::filesystem::remove_all(folder / "cfg");
        std::filesystem::remove(folder / "quillon.ini");
        // An absent optional leaves the file out, which differs from writing an empty one.
        if (c.system)
            folder.Write("quillon.ini", *c.system);
        if (!c.cfg.empty())
            folder.Write("cfg/m.ini", c.cfg);
        // The log is searched below, so a line left by the case before could satisfy this one.
        ClearCommandLog();
        Load();
        EXPECT_FALSE(LoadParam()) << c.name;

        // The file name appears as the settings folder sees it, with "cfg/" in front for a printer
        // file.
        const std::string line = std::string("Settings: ") + c.file + " refused: " + c.why;
        EXPECT_NE(CommandLog().find(line), std::string::npos) << c.name << "\n" << CommandLog();
        const LoadNotice notice = LoadParamNotice();
        EXPECT_EQ(notice.kind, LoadNotice::Kind::Refused) << c.name;
        EXPECT_EQ(notice.file, c.file) << c.name;
        // The reason in the notice is held to the same wording as the log, again by its start
        // only.
        EXPECT_TRUE(LoggedWhy(notice).starts_with(c.why)) << c.name << ": " << LoggedWhy(notice);
    }
}

// A settings file that is no regular file of a settings file's size is refused before a byte is read,
// and the refusal names the file that stopped the load: the printer file PrinterIni names when
// quillon.ini has no printers to stand in for it.
TEST_F(DamagedFileTest, AFileThatCannotBeReadIsRefusedWithinASecond) {
    const auto dir = folder.Path();
    // This text has a LanguageList but no PrinterList, so quillon.ini cannot serve as the printer
    // file when m.ini is refused. With a printer list here, the cases for cfg/m.ini would no
    // longer test the refusal of that file.
    const std::string printerIni = "[SYSTEM]\nPrinterIni=m.ini\n[SYSTEM_LIST]\nLanguageList=CHS\n";
    struct Case {
        const char* name;
        // Builds the case's files when the loop calls it, after the cleanup. The table itself
        // creates nothing, so the cases cannot disturb one another.
        std::function<void()> make;
        const char* file;
        const char* why;
    } cases[] = {
        {"endless device", [&] { std::filesystem::create_symlink("/dev/urandom", dir / "quillon.ini"); },
         "quillon.ini", "it is not a regular file (a folder, a device or a pipe)"},
        {"pipe", [&] { ASSERT_EQ(::mkfifo((dir / "quillon.ini").c_str(), 0600), 0); }, "quillon.ini",
         "it is not a regular file (a folder, a device or a pipe)"},
        {"folder", [&] { std::filesystem::create_directory(dir / "quillon.ini"); }, "quillon.ini",
         "it is not a regular file (a folder, a device or a pipe)"},
        {"huge",
         [&] {
             // The good text comes first, so size is the only reason to refuse this file.
             folder.Write("quillon.ini", GoodSystemText());
             // One byte past the limit is the smallest size that must be refused. Growing the file
             // this way fills it with zeros without the test holding 64 MB in memory.
             std::filesystem::resize_file(dir / "quillon.ini", platform::kMaxSettingsFileBytes + 1);
         },
         "quillon.ini", "it is larger than 64 MB"},
        {"printer file an endless device",
         [&] {
             folder.Write("quillon.ini", printerIni);
             // The folder has to exist before a link can be made inside it.
             std::filesystem::create_directory(dir / "cfg");
             std::filesystem::create_symlink("/dev/zero", dir / "cfg/m.ini");
         },
         "cfg/m.ini", "it is not a regular file (a folder, a device or a pipe)"},
        {"printer file a folder",
         [&] {
             folder.Write("quillon.ini", printerIni);
             // This makes cfg and, inside it, a folder that bears the name of the printer file.
             std::filesystem::create_directories(dir / "cfg/m.ini");
         },
         "cfg/m.ini", "it is not a regular file (a folder, a device or a pipe)"},
        {"printer file missing", [&] { folder.Write("quillon.ini", printerIni); }, "cfg/m.ini",
         "the file is missing"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir / "cfg");
        // quillon.ini may be a folder in the case before, so remove_all is used. For a symbolic
        // link it removes the link and leaves the device it points to alone.
        std::filesystem::remove_all(dir / "quillon.ini");
        // An ASSERT inside a case's function returns from that function only; the loop goes on and
        // the checks below then report the case.
        c.make();
        ClearCommandLog();
        // Elapsed time is measured here, not processor time: opening a pipe without a writer for
        // reading blocks, and a blocked thread uses hardly any processor time. The steady clock is
        // not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        Load();
        EXPECT_FALSE(LoadParam()) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
        const LoadNotice notice = LoadParamNotice();
        EXPECT_EQ(notice.file, c.file) << c.name;
        // The reasons in this table are complete, so the notice must equal them, where the test
        // above compares only the start.
        EXPECT_EQ(LoggedWhy(notice), c.why) << c.name;
        EXPECT_NE(CommandLog().find(std::string("Settings: ") + c.file + " refused: " + c.why),
                  std::string::npos)
            << c.name << "\n"
            << CommandLog();
    }
}

// A build checked for addresses or threads runs a load several times slower; a load that grows with the
// square of a value's length still takes far longer than this.
#if defined(__has_feature)
#define DAMAGED_FILE_HAS_FEATURE(x) __has_feature(x)
#else
// Without this fallback the #if below would not parse on a compiler that lacks __has_feature. Such
// a compiler can still announce its checks through the __SANITIZE_ macros, which are tested first.
#define DAMAGED_FILE_HAS_FEATURE(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || DAMAGED_FILE_HAS_FEATURE(address_sanitizer) || \
    DAMAGED_FILE_HAS_FEATURE(thread_sanitizer)
// Eight times the limit of a plain build.
constexpr double kTenMegabyteLoadSeconds = 8.0;
#else
constexpr double kTenMegabyteLoadSeconds = 1.0;
#endif
#undef DAMAGED_FILE_HAS_FEATURE

// A load costs time in proportion to the file whatever one value holds: a printer list of one 10 MB
// name, a number, a text and a number list of 10 MB each. Counted in this thread's processor time, which
// a busy machine does not stretch.
TEST_F(DamagedFileTest, ATenMegabyteValueLoadsWithinASecond) {
    // This is 10,485,760 digits. As a number it is far past any range, and as a printer name it is
    // one single entry. The parentheses matter: braces would make a text of two characters.
    const std::string huge(10 << 20, '7');
    std::string entries;
    // Whole "12," groups are added until the length is reached: 3,495,254 of them, 10,485,762
    // characters, ending in a comma.
    while (entries.size() < huge.size())
        entries += "12,";
    struct Case {
        const char* name;
        std::string printerList;
        // The first set goes to the printer's own section and the second to its list section.
        Keys printer, list;
    } cases[] = {
        {"printer name", huge, {}, {}},
        {"number", "P1", {{"ColorNo", huge}, {"MmPerPulseX", huge}}, {}},
        {"text", "P1", {{"OutputInterface", huge}}, {}},
        {"number list", "P1", {}, {{"Temperature", entries}, {"HeadHoriPosList", entries}}},
    };
    for (const auto& c : cases) {
        // The fixture writes a file for the printer P1, and the edit below then changes its list.
        // A huge printer name therefore has no sections of its own in the file.
        WriteWith(c.printer, c.list);
        std::string text = folder.Read("quillon.ini");
        // 14 is the length of "PrinterList=P1". If the fixture wrote another name, find would
        // return npos and replace would throw.
        text.replace(text.find("PrinterList=P1"), 14, "PrinterList=" + c.printerList);
        folder.Write("quillon.ini", text);
        timespec before{}, after{};
        // The clock is read right around the load, so building and writing the file does not
        // count.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        Load();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        // The nanosecond part may be negative, and the sum is still right: from 1.9 s to 3.1 s
        // gives 2 - 0.8 = 1.2.
        const double seconds = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
        EXPECT_LT(seconds, kTenMegabyteLoadSeconds) << c.name;
    }
}

// A file that is there but was not read is never written over: a save would keep only its own keys.
TEST_F(DamagedFileTest, AFileThatWasNotReadIsNotWrittenOver) {
    folder.Write("big.ini", "[S]\nk=1\n");
    // The file keeps its valid first lines, so its size alone makes it unreadable.
    std::filesystem::resize_file(folder / "big.ini", platform::kMaxSettingsFileBytes + 1);
    {
        // The block ends the object's life before the size is checked, so a write made while it is
        // destroyed would be noticed as well.
        CIniFile file("big.ini");
        // False here means that nothing was read, although the file is on the disk.
        EXPECT_FALSE(file.Exists());
        file.WriteString("S", "k", "2");
        EXPECT_FALSE(file.Flush());
    }
    // An overwrite with the single key would leave a file of a few bytes, so the size shows
    // whether the file was touched.
    EXPECT_EQ(std::filesystem::file_size(folder / "big.ini"), platform::kMaxSettingsFileBytes + 1);
    CIniFile fresh("new.ini"); // a missing file is still created by its first flush
    fresh.WriteString("S", "k", "2");
    EXPECT_TRUE(fresh.Flush());
}

// Each replaced value: the log line names the place, the key, the value read and the value used.
TEST_F(DamagedFileTest, AReplacedValueIsLoggedWithWhatWasReadAndWhatIsUsed) {
    // The value used is not always 0. Text that is no proper number gives what the reader makes of
    // it: "2.7" gives 2, "2x" gives 2, "0x500" gives 1280 and "five" gives 0. Some keys have a
    // fallback of their own, such as 3 for PrintVer and 15 for SegUVOneSegLength. Entries of a
    // list count from 0, so in "20,5" the 5 is entry 1.
    struct Case {
        // These go to [SYSTEM], [P1] and [P1_LIST], in that order.
        Keys system, printer, list;
        // A line that ends in ')' must be the whole message; one without it is only the start,
        // used where the long note on pulse sizes would repeat.
        const char* line;
    } cases[] = {
        {{}, {{"ColorNo", "-5"}}, {}, "quillon.ini [P1] ColorNo=-5 replaced by 0 (allowed: 0 to 99999999)"},
        {{},
         {{"ColorNo", "2147483647"}},
         {},
         "quillon.ini [P1] ColorNo=2147483647 replaced by 0 (allowed: 0 to 99999999)"},
        {{}, {{"PrintVer", "150"}}, {}, "quillon.ini [P1] PrintVer=150 replaced by 3 (allowed: 0 to 99)"},
        {{},
         {{"PreBlankHoleNo", "2000"}},
         {},
         "quillon.ini [P1] PreBlankHoleNo=2000 replaced by 0 (allowed: 0 to 1280)"},
        {{},
         {{"WhiteShrinkLeft", "-1.5"}},
         {},
         "quillon.ini [P1] WhiteShrinkLeft=-1.5 replaced by 0 (allowed: 0 to 99999999)"},
        {{}, {{"FeatherMode", "3"}}, {}, "quillon.ini [P1] FeatherMode=3 replaced by 0 (allowed: 0 to 2)"},
        {{},
         {{"Resolution", "5"}},
         {},
         "quillon.ini [P1] Resolution=5 replaced by 0 (allowed: 0 to 1 (ResolutionList))"},
        {{},
         {{"PrintTypeID", "9"}},
         {},
         "quillon.ini [P1] PrintTypeID=9 replaced by 1 (allowed: 0 to 1 (PrintTypeParamList))"},
        {{},
         {{"WhiteColorNo", "4"}, {"NumOfWhiteInUse", "6"}},
         {},
         "quillon.ini [P1] NumOfWhiteInUse=6 replaced by 4 (allowed: 0 to 4 (WhiteColorNo))"},
        {{},
         {{"SegUVOneSegLength", "0.25"}},
         {},
         "quillon.ini [P1] SegUVOneSegLength=0.25 replaced by 15 (allowed: 0.5 to 100)"},
        {{},
         {},
         {{"SegUVPowerList_R", "20,5"}},
         "quillon.ini [P1_LIST] SegUVPowerList_R[1]=5 replaced by 10 (allowed: 10 and more)"},
        {{{"IsDebug", "5"}}, {}, {}, "quillon.ini [SYSTEM] IsDebug=5 replaced by 0 (allowed: 0 to 1)"},
        {{{"WorkRatio", "12.5"}},
         {},
         {},
         "quillon.ini [SYSTEM] WorkRatio=12.5 replaced by 1 (allowed: 1 to 9)"},
        {{{"Language", "7"}},
         {},
         {},
         "quillon.ini [SYSTEM] Language=7 replaced by 0 (allowed: 0 to 2 (LanguageList))"},
        {{{"Printer", "3"}},
         {},
         {},
         "quillon.ini [SYSTEM] Printer=3 replaced by 0 (allowed: 0 to 0 (PrinterList))"},
        {{{"PrinterIni", "gone.ini"}},
         {},
         {},
         "quillon.ini [SYSTEM] PrinterIni=gone.ini replaced by 0 (allowed: 0, or a parameter file in cfg)"},
        {{},
         {{"ColorNo", "-1\x1b[2J"}},
         {},
         "quillon.ini [P1] ColorNo=-1\\x1B[2J replaced by 0 (allowed: 0 to 99999999)"},
        // texts that are no number of their key's kind, whatever the reader makes of them
        {{},
         {{"ColorNo", "five"}},
         {},
         "quillon.ini [P1] ColorNo=five replaced by 0 (allowed: 0 to 99999999)"},
        {{}, {{"GroupNo", "2.7"}}, {}, "quillon.ini [P1] GroupNo=2.7 replaced by 2 (allowed: 0 to 99999999)"},
        {{},
         {{"HeadHoleNo", "0x500"}},
         {},
         "quillon.ini [P1] HeadHoleNo=0x500 replaced by 1280 (allowed: 0 to 99999999)"},
        {{{"IsDebug", "1 or 0"}},
         {},
         {},
         "quillon.ini [SYSTEM] IsDebug=1 or 0 replaced by 1 (allowed: 0 to 1)"},
        {{{"WorkRatio", "2x"}}, {}, {}, "quillon.ini [SYSTEM] WorkRatio=2x replaced by 2 (allowed: 1 to 9)"},
        {{},
         {},
         {{"Temperature", "30,warm,40,hot"}},
         "quillon.ini [P1_LIST] Temperature[1]=warm replaced by 0 (allowed: a whole number; 1 more entries "
         "are "
         "none either)"},
        {{},
         {},
         {{"HeadHoriPosList", "0,1.5mm,0,0"}},
         "quillon.ini [P1_LIST] HeadHoriPosList[1]=1.5mm replaced by 1.5 (allowed: a number)"},
        // the pulse sizes every distance is divided by
        {{},
         {{"MmPerPulseX", "abc"}},
         {},
         "quillon.ini [P1] MmPerPulseX=abc replaced by 0 (allowed: above 0 to 100; 0 is no pulse size: what "
         "needs one is refused)"},
        {{},
         {{"MmPerPulseY", "nan"}},
         {},
         "quillon.ini [P1] MmPerPulseY=nan replaced by 0 (allowed: above 0 to 100"},
        {{},
         {{"MmPerPulseZ", "inf"}},
         {},
         "quillon.ini [P1] MmPerPulseZ=inf replaced by 0 (allowed: above 0 to 100"},
        {{},
         {{"MmPerPulseS", "-inf"}},
         {},
         "quillon.ini [P1] MmPerPulseS=-inf replaced by 0 (allowed: above 0 to 100"},
        {{},
         {{"MmPerPulseX", "1e308"}},
         {},
         "quillon.ini [P1] MmPerPulseX=1e308 replaced by 0 (allowed: above 0 to 100"},
        {{},
         {{"MmPerPulseY", "0"}},
         {},
         "quillon.ini [P1] MmPerPulseY=0 replaced by 0 (allowed: above 0 to 100"},
    };
    for (const auto& c : cases) {
        Printer p = BasicPrinter("P1");
        // Assignment replaces a key the basic printer already sets, so the file does not hold it
        // twice.
        for (const auto& [k, v] : c.printer)
            p.keys[k] = v;
        for (const auto& [k, v] : c.list)
            p.listKeys[k] = v;
        WriteSystemFile({p}, c.system);
        ClearCommandLog();
        Load();
        const std::string log = CommandLog();
        const std::string line = std::string("Settings: ") + c.line;
        // The added line end proves that nothing follows the closing parenthesis. For the
        // shortened lines the rest of the message stays open.
        EXPECT_NE(log.find(line.back() == ')' ? line + "\n" : line), std::string::npos) << c.line << "\n"
                                                                                        << log;
        // Exactly one line in all: a value may not be reported twice, and no other key of the
        // basic printer may be replaced. For "30,warm,40,hot" the second bad entry is counted
        // within the same line.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

// A list cut at its cap says so, whatever reads it.
TEST_F(DamagedFileTest, AListPastItsCapIsLogged) {
    // Each text starts with one entry and the loop adds 4,999, so the lists hold 5,000 entries,
    // 904 past the cap.
    std::string order = "0,0", bidi = "1";
    for (int i = 1; i < 5000; ++i) {
        // Entries are joined with '&' because a head's entry has a comma of its own.
        order += "&0,0";
        bidi += "&1";
    }
    WriteWith({}, {{"HeadArrayOrder", order}, {"BidiErr", bidi}, {"HoriPositiveErr", "1" + bidi.substr(1)}});
    PrintParam& p = Load();
    // The list is cut at the cap; it is neither dropped nor replaced by a default.
    EXPECT_EQ(p.MachineSettings.HeadArrangement.HeadArrayOrder.size(), kMaxListEntries);
    const std::string log = CommandLog();
    for (const char* key : {"HeadArrayOrder", "BidiErr"})
        EXPECT_NE(log.find(std::string(key) +
                           ": more than 4096 entries; the entries after the first 4096 are "
                           "ignored"),
                  std::string::npos)
            << key << "\n"
            << log;
}

// A printer of the list without its sections loads its defaults, which a save would then write as its
// settings: the load says so before.
TEST_F(DamagedFileTest, APrinterWithoutItsSectionsIsReportedAtTheLoad) {
    struct Case {
        bool printerSection, listSection;
        // The wording in the log; the notice carries the same sections as separate names in the
        // field below.
        const char* missing;
        std::vector<std::string> sections;
    } cases[] = {
        {false, false, "[P2] and [P2_LIST]", {"[P2]", "[P2_LIST]"}},
        {true, false, "[P2_LIST]", {"[P2_LIST]"}},
        {false, true, "[P2]", {"[P2]"}},
    };
    for (const auto& c : cases) {
        std::string text = GoodSystemText();
        // 14 and 9 are the lengths of "PrinterList=P1" and "Printer=0". Printers count from 0, so
        // Printer=1 selects P2, the one whose sections are in question.
        text.replace(text.find("PrinterList=P1"), 14, "PrinterList=P1&P2");
        text.replace(text.find("Printer=0"), 9, "Printer=1");
        if (c.printerSection)
            text += "[P2]\nColorNo=4\n";
        if (c.listSection)
            text += "[P2_LIST]\nResolutionList=720*600\n";
        folder.Write("quillon.ini", text);
        ClearCommandLog();
        Load();
        // The load succeeds even with both sections absent, so the message is a warning and not a
        // refusal.
        ASSERT_TRUE(LoadParam()) << c.missing;
        EXPECT_NE(CommandLog().find(std::string("Settings: quillon.ini has no ") + c.missing +
                                    " for the printer P2 of its PrinterList"),
                  std::string::npos)
            << CommandLog();
        // The notice is compared as a whole, so a field left out here must keep its default.
        const LoadNotice expected{.kind = LoadNotice::Kind::MissingSections,
                                  .file = "quillon.ini",
                                  .missing = c.sections,
                                  .printer = "P2"};
        EXPECT_EQ(LoadParamNotice(), expected) << c.missing;
    }
    // a good load forgets the notice of the last one
    folder.Write("quillon.ini", GoodSystemText());
    // The notice of the last case is still set at this point, which is what gives the next check
    // its meaning.
    ASSERT_TRUE(LoadParam());
    EXPECT_EQ(LoadParamNotice(), LoadNotice{});
}
