/*
 * Pins down how INI text is parsed, looked up, edited and saved. Most tests parse a literal
 * through Doc, edit it with Set or DeleteSection and compare Serialize byte for byte, so an edit
 * may change only the lines it is about. The table tests parse a new document for each row, which
 * keeps the rows independent. The ProgramFolderTest cases go through real files in the fixture's
 * folder, to check defaults, failed saves and files that must be refused. Three tests also hold
 * wall-clock limits, where slow work counts as a failure.
 */
#include "platform/profile.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::profile::IniDocument;
using testsupport::ProgramFolderTest;

namespace {

// Returned by value, so a test can query a temporary, as in Doc(c.text).Get(...), or keep the
// document for a chain of edits.
IniDocument Doc(std::string_view text) {
    IniDocument d;
    d.Parse(text);
    return d;
}

} // namespace

TEST(Profile, NamesMatchWithoutCaseAndSurroundingBlanks) {
    auto d = Doc("[ Printer A ]\n  MergeBit  = 1&2 \nOther=x\n");
    EXPECT_EQ(d.Get("printer a", "MergeBit "), "1&2");
    EXPECT_EQ(d.Get("PRINTER A", "mergebit"), "1&2");
    // A name has to match whole: "Printer" is a prefix of "Printer A" and "Merge" one of
    // "MergeBit", and neither is found.
    EXPECT_FALSE(d.Get("Printer", "MergeBit").has_value());
    EXPECT_FALSE(d.Get("Printer A", "Merge").has_value());
}

TEST(Profile, FirstSectionAndKeyWin) {
    // [s] names the same section as [S], and k comes three times. The lookup stops at the first
    // match in file order, so 1 wins over 2 and 3.
    auto d = Doc("[S]\nk=1\nk=2\n[s]\nk=3\n");
    EXPECT_EQ(d.Get("S", "k"), "1");
}

TEST(Profile, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    const char* text = "; machine file\n[A]\nx=1\n# note\nunknown=keep\n\n[B]\ny=2\n";
    auto d = Doc(text);
    // The name is matched without case, but the line keeps the file's own spelling: Set with "X"
    // saves "x=42", not "X=42".
    ASSERT_TRUE(d.Set("a", "X", "42"));
    EXPECT_EQ(d.Serialize(), "; machine file\n[A]\nx=42\n# note\nunknown=keep\n\n[B]\ny=2\n");
}

TEST(Profile, WriteAppendsKeyAtSectionEndAndSectionAtFileEnd) {
    auto d = Doc("[A]\nx=1\n\n[B]\ny=2\n");
    // The new key goes after the section's last entry and before the blank line, so that line
    // still separates [A] from [B].
    ASSERT_TRUE(d.Set("A", "z", "3"));
    ASSERT_TRUE(d.Set("C", "w", "4"));
    EXPECT_EQ(d.Serialize(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
}

TEST(Profile, WindowsLineEndsStayWindowsLineEnds) {
    auto d = Doc("[A]\r\nx=1\r\n");
    // The added line takes the line end the text already uses, here "\r\n".
    ASSERT_TRUE(d.Set("A", "y", "2"));
    EXPECT_EQ(d.Serialize(), "[A]\r\nx=1\r\ny=2\r\n");
    // The "\r" belongs to the line end and must not show up in the value.
    EXPECT_EQ(d.Get("A", "x"), "1");
}

TEST(Profile, OutsideTextCannotInjectLinesSectionsOrKeys) {
    auto d = Doc("[A]\nx=1\n");
    // Each refused Set below must leave the document as it was, which the last comparison with
    // this copy checks for the whole group.
    const std::string before = d.Serialize();
    EXPECT_FALSE(d.Set("A", "x", "1\n[Evil]\nk=v"));
    // A lone "\r" ends a line for the parser too, so it is as harmful in a value as "\n".
    EXPECT_FALSE(d.Set("A", "x", "1\rk=v"));
    // Written out, this would be "k=v=1", which reads back as key k with the value "v=1".
    EXPECT_FALSE(d.Set("A", "k=v", "1"));
    EXPECT_FALSE(d.Set("A", "[B", "1"));
    // Names lose their surrounding blanks, so this key would be empty.
    EXPECT_FALSE(d.Set("A", "  ", "1"));
    EXPECT_FALSE(d.Set("A]\n[B", "k", "1"));
    EXPECT_EQ(d.Serialize(), before);
}

TEST(Profile, DeleteSectionRemovesItsLinesOnly) {
    auto d = Doc("[A]\nx=1\n[B]\ny=2\n[C]\nz=3\n");
    EXPECT_TRUE(d.DeleteSection("b"));
    // The first call removed the section, so there is nothing left to delete and the result is
    // false.
    EXPECT_FALSE(d.DeleteSection("b"));
    EXPECT_EQ(d.Serialize(), "[A]\nx=1\n[C]\nz=3\n");
}

TEST_F(ProgramFolderTest, LongValuesRoundTripWhole) {
    auto file = folder / "big.ini";
    // Long enough to show a value that is cut at some fixed length on the way to the file or back.
    std::string value(20000, '7');
    ASSERT_TRUE(platform::profile::WriteString(file, "S", "k", value));
    EXPECT_EQ(platform::profile::GetString(file, "S", "k"), value);
}

TEST_F(ProgramFolderTest, SingleCallFormsOnFiles) {
    auto file = folder / "a.ini";
    // Nothing has been written to a.ini yet. Both reads give the caller's default instead of
    // failing.
    EXPECT_EQ(platform::profile::GetString(file, "S", "k", "def"), "def");
    EXPECT_EQ(platform::profile::GetInt(file, "S", "k", 7), 7);
    ASSERT_TRUE(platform::profile::WriteString(file, "S", "k", "  -12abc"));
    // Leading blanks are skipped and the number ends at the first character that is no digit, so "
    // -12abc" gives -12.
    EXPECT_EQ(platform::profile::GetInt(file, "S", "k", 7), -12);
    ASSERT_TRUE(platform::profile::WriteString(file, "S", "e", ""));
    // The key exists, but an empty value counts as no number: the result is the default 7, not 0.
    EXPECT_EQ(platform::profile::GetInt(file, "S", "e", 7), 7);
    EXPECT_TRUE(platform::profile::DeleteSection(file, "S"));
    EXPECT_EQ(platform::profile::GetString(file, "S", "k", "gone"), "gone");
}

// Files written and edited on the Windows workstations read as the Windows profile functions read them.
TEST(Profile, ReadsAsTheWindowsProfileFunctions) {
    using namespace std::string_literals;
    // text is a std::string because some rows hold a NUL byte, which a plain C string would end
    // at; those rows use the "s" suffix. A value of nullopt means the key must not be found, and
    // its number is then that of the empty text, 0.
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        std::optional<std::string> value;
        int number; // ParseProfileInt of the value
    } cases[] = {
        {"[S]\ndq=\"hello\"\n", "S", "dq", "hello", 0},
        {"[S]\nsq = 'hi there' \n", "S", "sq", "hi there", 0},
        {"[S]\ni=\" 42\"\n", "S", "i", " 42", 42},
        {"[S]\nodd=\"abc'\n", "S", "odd", "\"abc'", 0},
        {"[S]\none=\"\n", "S", "one", "\"", 0},
        {"[S]\ntwice=\"\"x\"\"\n", "S", "twice", "\"x\"", 0},
        {"\xEF\xBB\xBF[S]\nbom=1\n", "S", "bom", "1", 1},
        {"[S]\rcr=1\rnext=2\r", "S", "next", "2", 2},
        {"[S]\r\nmixed=1\rnext=3\n", "S", "next", "3", 3},
        {"[S]\nhex=0x10\n", "S", "hex", "0x10", 16},
        {"[S]\nhex=0xFFFFFFFF\n", "S", "hex", "0xFFFFFFFF", -1},
        {"[S]\nhex=-0x10\n", "S", "hex", "-0x10", -16},
        {"[S]\nbin=0b101\n", "S", "bin", "0b101", 5},
        {"[S]\noct=0o17\n", "S", "oct", "0o17", 15},
        {"[S]\nbig=4294967297\n", "S", "big", "4294967297", 1},
        {"[S]\nbig=2147483648\n", "S", "big", "2147483648", -2147483647 - 1},
        {"[S]\nbig=99999999999\n", "S", "big", "99999999999", 1215752191},
        {"[S]\nlead=08\n", "S", "lead", "08", 8},
        {"[S]\nsign=  +7\n", "S", "sign", "+7", 7},
        {"[S]\ntail=-12abc\n", "S", "tail", "-12abc", -12},
        {"[S]\nword=abc\n", "S", "word", "abc", 0},
        {"[S]\n", "S", "missing", std::nullopt, 0},
        // a section name runs to the last "]" of its line
        {"[a]b]\nk=1\n", "a]b", "k", "1", 1},
        {"[a]b]\nk=1\n", "a", "k", std::nullopt, 0},
        {"[a] ; note\nk=1\n", "a", "k", "1", 1},
        // Ctrl-Z, vertical tab and form feed are blanks at the ends of values and names
        {"[S]\nz=\x1a"
         "5\x1a\n",
         "S", "z", "5", 5},
        {"[S]\nvt=\v7\f\n", "S", "vt", "7", 7},
        {"[S]\n\fname\v=8\n", "S", "name", "8", 8},
        {"[\x1aS\v]\nk=9\n", "S", "k", "9", 9},
        {"[S]\ninner=a\x1a"
         "b\n",
         "S", "inner",
         "a\x1a"
         "b",
         0},
        // a NUL costs its line and the next one
        {"[S]\nnul=12\0ab\nafter=5\nlast=6\n"s, "S", "nul", std::nullopt, 0},
        {"[S]\nnul=12\0ab\nafter=5\nlast=6\n"s, "S", "after", std::nullopt, 0},
        {"[S]\nnul=12\0ab\nafter=5\nlast=6\n"s, "S", "last", "6", 6},
        {"[S]\nk=1\0\n[T]\nt=2\n"s, "T", "t", std::nullopt, 0},
        {"[S]\nk=1\0\n[T]\nt=2\n"s, "S", "t", "2", 2},
        // the lines before the first header are the section ""; a "[]" header is never found
        {"top=1\n[S]\nk=2\n", "", "top", "1", 1},
        {"top=1\n[S]\nk=2\n", "  ", "top", "1", 1},
        {"top=1\n[S]\nk=2\n", "", "k", std::nullopt, 0},
        {"[]\nk=1\n", "", "k", std::nullopt, 0},
        {"top=1\n[]\nk=2\n", "", "k", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto value = Doc(c.text).Get(c.section, c.key);
        // One matching pair of quotes is taken off after trimming, and blanks inside it stay: \"
        // 42\" gives " 42". A doubled pair loses only the outer one, and a lone or mismatched
        // quote is part of the value.
        EXPECT_EQ(value, c.value) << c.text << " [" << c.section << "] " << c.key;
        // Numbers wrap at 32 bits instead of stopping at the ends: 4294967297 is 2^32 + 1 and
        // gives 1, and 99999999999 less 23 times 2^32 gives 1215752191. A leading 0 alone does not
        // mean octal, so "08" is 8, while "0o17" is 15.
        EXPECT_EQ(platform::profile::ParseProfileInt(value.value_or("")), c.number) << c.text;
    }
}

// A write never lands where the reader would not find it, and never hides a line it finds.
TEST(Profile, WritesStayReadableNextToLinesTheReaderSkips) {
    using namespace std::string_literals;
    // saved holds the exact bytes expected after setting the key to "v" in text.
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        std::string saved;
    } cases[] = {
        {"[S]\na=1\nb\0\nc\n"s, "S", "k", "[S]\na=1\nk=v\nb\0\nc\n"s},
        {"[S]\nb\0"s, "S", "k", "[S]\nk=v\nb\0"s},
        {"[S]\na=1\nb\0\n"s, "T", "k", "[S]\na=1\nb\0\n\n[T]\nk=v\n"s},
        {"[S]\na=1\nb\0"s, "T", "k", "[S]\na=1\nb\0\n\n[T]\nk=v"s},
        {"[S]\na=1\nb\0\r"s, "T", "k", "[S]\na=1\nb\0\r\r[T]\nk=v\n"s},
        {"top=1\n\n[S]\na=1\n", "", "k", "top=1\nk=v\n\n[S]\na=1\n"},
        {"[S]\na=1\n", "", "k", "k=v\n[S]\na=1\n"},
        {"top=1\n[S]\n", " ", "top", "top=v\n[S]\n"},
        {"\f\xEF\xBB\xBFtop = 1\n", "", "\xEF\xBB\xBFtop", "\f\xEF\xBB\xBFtop =v\n"},
    };
    for (const auto& c : cases) {
        auto d = Doc(c.text);
        ASSERT_TRUE(d.Set(c.section, c.key, "v")) << c.text;
        // Where a NUL would swallow the following line, the new key goes in front of the NUL's
        // line. A new section after such a line gets an empty line first, which is lost in place
        // of the "[T]" header.
        EXPECT_EQ(d.Serialize(), c.saved) << c.text;
        // Parsing the saved bytes afresh shows that the reader really finds the new value, not
        // just the document that was edited.
        EXPECT_EQ(Doc(c.saved).Get(c.section, c.key), "v") << c.saved;
        // The neighbouring key a must read the same before and after. In rows without it both
        // sides are nullopt.
        EXPECT_EQ(Doc(c.saved).Get("S", "a"), Doc(c.text).Get("S", "a")) << c.saved;
    }
    auto d = Doc("top=1\n[S]\na=1\n");
    EXPECT_EQ(d.Entries(""), (std::vector<std::pair<std::string, std::string>>{{"top", "1"}}));
    // Deletes only the lines before the first header; [S] and its entries stay.
    EXPECT_TRUE(d.DeleteSection(""));
    EXPECT_EQ(d.Serialize(), "[S]\na=1\n");
    // The "s" suffix keeps the NUL and what follows it in the string. Saved in a value, key or
    // section name, a NUL would make the reader lose that line and the next.
    EXPECT_FALSE(d.Set("S", "k", "1\0x"s));
    EXPECT_FALSE(d.Set("S", "k\0x"s, "1"));
    EXPECT_FALSE(d.Set("S\0x"s, "k", "1"));
    EXPECT_EQ(d.Serialize(), "[S]\na=1\n");
}

// The settings lists' entries keep the decimal rule, held to the 32-bit range.
TEST(Profile, DecimalRuleOfListEntries) {
    // Reading stops at the "x", so this is 0, where ParseProfileInt gives 16 for the same text.
    EXPECT_EQ(platform::profile::ParseDecimalInt("0x10"), 0);
    EXPECT_EQ(platform::profile::ParseDecimalInt(" -3x"), -3);
    // Held at the end of the range instead of wrapped: ParseProfileInt turns these digits into
    // 1215752191.
    EXPECT_EQ(platform::profile::ParseDecimalInt("99999999999"), 2147483647);
    EXPECT_EQ(platform::profile::ParseDecimalInt("-99999999999"), -2147483647 - 1);
}

TEST(Profile, UnchangedTextSavesTheSameBytes) {
    using namespace std::string_literals;
    // Mixed and repeated line ends, a missing final one, a byte order mark, a line with a NUL and
    // an empty text: what the parser skips or normalises for reading must still be saved as it
    // came.
    const std::string texts[] = {
        "[S]\nk=v\r\r",          "[S]\r\nk=v\r\n\r\n",         "\xEF\xBB\xBF[S]\nk=v",
        "[S]\rk=v\r\nj=w\n\n\r", "no section\n[S]\nk=v\0x\n"s, "",
    };
    for (const auto& text : texts) {
        auto d = Doc(text);
        EXPECT_EQ(d.Serialize(), text);
        // Only texts where k can be read are written to. In the empty text and the one with the
        // NUL, Set would have to add a line and the bytes would rightly differ.
        if (auto v = d.Get("S", "k")) { // writing the same value back changes nothing either
            ASSERT_TRUE(d.Set("S", "k", "v"));
            EXPECT_EQ(d.Serialize(), text);
        }
    }
}

TEST(Profile, ByteOrderMarkDoesNotHideTheFirstSection) {
    auto d = Doc("\xEF\xBB\xBF[SYSTEM]\r\nPrinter=0\r\n");
    // If the mark were taken as part of the first line, SYSTEM would not be found and Set would
    // append a second section at the end.
    ASSERT_TRUE(d.Set("SYSTEM", "Language", "1"));
    EXPECT_EQ(d.Serialize(), "\xEF\xBB\xBF[SYSTEM]\r\nPrinter=0\r\nLanguage=1\r\n");
    EXPECT_EQ(d.Sections(), std::vector<std::string>{"SYSTEM"});
}

TEST(Profile, AFileWithoutFinalLineEndStaysWithoutOne) {
    auto d = Doc("[A]\nx=1");
    // "x=1" gets a line end because a line now follows it, and the new last line takes over the
    // open end. The same happens again for [B].
    ASSERT_TRUE(d.Set("A", "y", "2"));
    ASSERT_TRUE(d.Set("B", "z", "3"));
    EXPECT_EQ(d.Serialize(), "[A]\nx=1\ny=2\n[B]\nz=3");
}

// A save of a large parameter file writes each key through the index, not by rescanning the file.
TEST(Profile, SixteenThousandKeysSaveWellUnderASecond) {
    constexpr int kKeys = 16000;
    std::string text = "[P1]\n";
    for (int i = 0; i < kKeys / 2; ++i)
        text += "Key" + std::to_string(i) + "=0\n";
    // The clock starts after the text is built, so only parsing, the writes and serializing count.
    const auto start = std::chrono::steady_clock::now();
    IniDocument d;
    d.Parse(text);
    // Odd i go to P1, where those below 8000 replace a parsed line and the rest are added. Even i
    // go to P1_LIST, which the first pass creates.
    for (int i = 0; i < kKeys; ++i) // half replaced, half appended
        ASSERT_TRUE(d.Set(i % 2 ? "P1" : "P1_LIST", "Key" + std::to_string(i), std::to_string(i)));
    const std::string saved = d.Serialize();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    auto again = Doc(saved);
    EXPECT_EQ(again.Get("P1", "Key7999"), "7999");
    EXPECT_EQ(again.Get("P1_LIST", "Key15998"), "15998");
    // 8000 is even, so this key went to P1_LIST, and the parsed keys of P1 end at Key7999.
    EXPECT_EQ(again.Get("P1", "Key8000"), std::nullopt);
}

TEST_F(ProgramFolderTest, FailedSaveLeavesTheOldFileWhole) {
    folder.Write("ro/a.ini", "[S]\nk=old\n");
    auto dir = folder / "ro";
    // Only the folder loses its write permission, not a.ini. The save therefore has to fail on
    // creating or replacing an entry in the folder. The file must be written before this step.
    std::filesystem::permissions(dir,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (platform::profile::WriteString(dir / "a.ini", "S", "k", "new"))
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_EQ(folder.Read("ro/a.ini"), "[S]\nk=old\n");
}

TEST_F(ProgramFolderTest, WriteFailureSeamKeepsTheOldFile) {
    folder.Write("a.ini", "[S]\nk=old\n");
    platform::profile::SetWriteFailureForTesting(true);
    // EXPECT and not ASSERT: a failed ASSERT would return before the switch is turned off again,
    // and later saves in this process would fail too.
    EXPECT_FALSE(platform::profile::WriteString(folder / "a.ini", "S", "k", "new"));
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("a.ini"), "[S]\nk=old\n");
}

// Only a regular file of a settings file's size is read: an endless device, a pipe that never gets a
// writer, a folder and a huge file are refused at once, before a byte is read.
TEST_F(ProgramFolderTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    using platform::FileReadFault;
    const auto dir = folder.Path();
    // The link is followed, and what it points to decides: this one leads to a device and is
    // refused, while link.ini below leads to a regular file and is read.
    std::filesystem::create_symlink("/dev/urandom", dir / "endless.ini");
    // Opening a pipe to read normally blocks until a writer opens it, so a loader that does not
    // guard against this would hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.ini");
    {
        folder.Write("huge.ini", "[S]\nk=1\n");
        // One byte above the limit, so the size check is tested at its edge.
        std::filesystem::resize_file(dir / "huge.ini", platform::kMaxSettingsFileBytes + 1); // sparse
    }
    folder.Write("good.ini", "[S]\nk=1\n");
    std::filesystem::create_symlink(dir / "good.ini", dir / "link.ini");
    struct Case {
        const char* name;
        FileReadFault fault;
    } cases[] = {
        {"endless.ini", FileReadFault::NotRegular}, {"pipe.ini", FileReadFault::NotRegular},
        {"folder.ini", FileReadFault::NotRegular},  {"huge.ini", FileReadFault::TooLarge},
        {"gone.ini", FileReadFault::Missing},       {"good.ini", FileReadFault::None},
        {"link.ini", FileReadFault::None},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        IniDocument d;
        EXPECT_EQ(d.Load(dir / c.name), c.fault == FileReadFault::None) << c.name;
        EXPECT_EQ(d.LoadFault(), c.fault) << c.name;
        // A refused file must leave no entries behind, so the lookup finds nothing.
        EXPECT_EQ(d.Get("S", "k"),
                  c.fault == FileReadFault::None ? std::optional<std::string>("1") : std::nullopt)
            << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
    }
    // the bound itself is still read, one byte more is not
    folder.Write("edge.ini", std::string(100, 'x'));
    std::string bytes;
    EXPECT_EQ(platform::ReadRegularFile(dir / "edge.ini", 100, bytes), FileReadFault::None);
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_EQ(platform::ReadRegularFile(dir / "edge.ini", 99, bytes), FileReadFault::TooLarge);
    // bytes still held the 100 characters of the call before. A refused read has to clear them, so
    // a caller cannot take old content for new.
    EXPECT_TRUE(bytes.empty());
    // a copy takes the same care: nothing is written from a device
    EXPECT_FALSE(platform::profile::CopyFileAtomically(dir / "endless.ini", dir / "copy.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.ini"));
}

// A name longer than any real one is never found and never written, and asking for it costs nothing of
// its length: a load asks for the printer's sections hundreds of times.
TEST(Profile, OverlongNamesAreNeitherFoundNorWritten) {
    const std::string name(platform::profile::kMaxNameLength + 1, 'P');
    // The long name stands in the text both as a section and as a key, so the failed lookups below
    // come from its length and not from its absence.
    IniDocument d = Doc("[" + name + "]\n" + name + "=1\n[S]\n" + name + "=2\n");
    EXPECT_FALSE(d.HasSection(name));
    EXPECT_EQ(d.Get("S", name), std::nullopt);
    EXPECT_FALSE(d.Set(name, "k", "1"));
    EXPECT_FALSE(d.Set("S", name, "1"));
    // Dropping one character leaves exactly kMaxNameLength, so the limit itself is still accepted.
    EXPECT_TRUE(d.Set("S", name.substr(1), "3")); // the longest name that is taken
    EXPECT_EQ(d.Get("S", name.substr(1)), "3");

    const std::string huge(10 << 20, 'P');
    const auto start = std::chrono::steady_clock::now();
    // Each name is 10 MiB. Reading it through on each of the 1000 calls would mean about 10 GB,
    // far beyond the 200 ms allowed.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(d.Get(huge, "k"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}
