// The four saves: what each writes, in which forms, and what a failed write leaves behind.

#include "params/keytable.h"
#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "tests/params/layout_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

using testsupport::ParamTest;

namespace {

// Key names in the tables may end in blanks, while the name sets and the generated printer maps
// use names without them. Every table name goes through here before it is looked up or stored;
// only trailing spaces are removed.
std::string Trimmed(const char* name) {
    std::string n = name;
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    return n;
}

// The keys that no save writes: a file keeps them only by being edited.
const std::set<std::string> kNeverWritten = {"SpeedDisplayList",     "DirectionList", "StripPosList",
                                             "OriginPrintStyleList", "OilHeadsParam", "InkTypeList",
                                             "VCVForInkList",        "PurgePosition", "HeadManufacturer",
                                             "PrinterSeries",        "OneDropVol"};

// Keys the round trip cannot check: written but never read, or kept at their missing value by the
// layouts (no white rows, the origin read from OriginPos).
const std::set<std::string> kUnchecked = {"PurgeAlternation", "FeatherModeCount", "OriginPrintStyle",
                                          "WhiteColorNo",     "IfPrintWhite",     "WhiteHeadVerPos",
                                          "NumOfWhiteInUse"};

// A value for every key that differs from what the reader gives when the key is missing, so that a key
// the savers forget comes back different.
std::string GeneratedValue(const params::KeyDescriptor& key, size_t index) {
    // Cycles through 0 to 4 with the key's place in the table, so neighbouring keys get different
    // values and a mix-up between them shows. Keys five places apart share a step.
    const int step = static_cast<int>(index % 5);
    // Lists are joined with the first separator the key itself accepts, so the reader splits them
    // again. The key's separators must not be empty.
    char sep = key.separators[0];
    auto join = [sep](std::initializer_list<std::string> parts) {
        std::string out;
        for (const auto& part : parts)
            out += (out.empty() ? "" : std::string(1, sep)) + part;
        return out;
    };
    return std::visit(
        [&](auto f) -> std::string {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, params::IntRef>) {
                // An empty accessor marks a key that is read and written by its own functions; it
                // gets two rows of three numbers.
                if (!f) // a table of its own form
                    return "1,2,3&4,5,6";
                // Gives 2 to 6. When the upper limit comes from elsewhere, the limits in the table
                // entry are not used to choose the value.
                if (!key.ranged || key.maxFrom) // the ranges from the head layout are wide
                    return std::to_string(2 + step);
                // What the reader gives for a missing key: the absent value if it lies within the
                // range, otherwise the out-of-range substitute.
                double missing = key.absent >= key.min && key.absent <= key.max ? key.absent : key.outOfRange;
                // Takes the first candidate that differs from the missing value. For a 0 to 1
                // switch at step 3, min(4, 1) gives 1, which serves if the missing value is 0; if
                // that is 1, the next candidate, 0, is taken.
                for (double v : {std::min(key.min + 1 + step, key.max), key.min, key.max})
                    if (v != missing)
                        return std::to_string(static_cast<int>(v));
                // Reached only when the range holds a single value equal to the missing one. Such
                // a key cannot be told apart, and the round trip reports it unless it is listed as
                // unchecked.
                return std::to_string(static_cast<int>(key.min));
            } else if constexpr (std::is_same_v<F, params::RealRef>) {
                // Capped at the maximum but not compared with the missing value; the check against
                // the stripped file in the round trip would reveal a coincidence. A range of 0 to
                // 300 at step 2 gives 3.25.
                return key.ranged ? FormatDouble(std::min(key.min + 1.25 + step, key.max), 4)
                                  : FormatDouble(1.25 + step, 4);
            } else if constexpr (std::is_same_v<F, params::TextRef>) {
                return "text" + std::to_string(step);
            } else if constexpr (std::is_same_v<F, params::IntListRef>) {
                // Deliberately out of order, such as 3, 5, 4 at step 2, so a save or load that
                // sorted the list would be noticed.
                return join({std::to_string(step + 1), std::to_string(step + 3), std::to_string(step + 2)});
            } else if constexpr (std::is_same_v<F, params::RealListRef>) {
                return join({"1.5", FormatDouble(step + 2.25, 4), "3"});
            } else {
                return join({"a" + std::to_string(step), "b", "c"});
            }
        },
        key.field);
}

// One parameter of the round trip: the size of the head layout, its white rows, the file that
// holds the printer and the source of the origin.
struct Layout {
    const char* name;
    int colorNo;
    int groupNo;
    int whiteColorNo;
    bool inCfgFile;
    int originPrintStyle; // 0 reads the origin from OriginPos, 1 from MediaPos
};

// Every key of the tables with a generated value, the layout and the lists that need a meaning on top.
ParamTest::Printer GeneratedPrinter(const Layout& layout) {
    ParamTest::Printer p;
    p.name = layout.name;
    auto keys = params::AllKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        // The table entry tells which of the printer's two sections holds the key; one stored in
        // the wrong map would read as missing.
        auto& target = keys[i].section == params::P ? p.keys : p.listKeys;
        target[Trimmed(keys[i].name)] = GeneratedValue(keys[i], i);
    }
    // These must follow the loop and replace what it stored; a plain insert would keep the
    // generated value. The layout numbers have to agree with each other for the record to be
    // meaningful.
    p.keys.insert_or_assign("ColorNo", std::to_string(layout.colorNo));
    p.keys.insert_or_assign("GroupNo", std::to_string(layout.groupNo));
    p.keys.insert_or_assign("WhiteColorNo", std::to_string(layout.whiteColorNo));
    // Follows the white rows, because the daily save forces white printing to 0 when there are
    // none and the loaded value would then not come back.
    p.keys.insert_or_assign("IfPrintWhite", layout.whiteColorNo ? "1" : "0");
    p.keys.insert_or_assign("HeadHoleNo", "1280");
    // From 3 on the voltage tables are read and written; with 2 the save leaves them as the file
    // has them, and they could not be checked here.
    p.keys.insert_or_assign("PrintVer", "4");
    p.keys.insert_or_assign("Resolution", "1");
    p.keys.insert_or_assign("OriginPrintStyle", std::to_string(layout.originPrintStyle));
    p.keys.insert_or_assign("MmPerPulseX", "0.0125");
    p.keys.insert_or_assign("OutputInterface", "UV_PCIE_V3");
    p.listKeys.insert_or_assign("ResolutionList", "720*600&720*900&1440*1200");
    p.listKeys.insert_or_assign("PrintTypeParamList", "0,0,0&1,1,0&2,1,0");
    p.listKeys.insert_or_assign("PassList", "4&8");
    p.listKeys.insert_or_assign("ToTalPassList", "4&8&16");
    p.listKeys.insert_or_assign("SpeedDisplayList", "Low&High");
    p.listKeys.insert_or_assign("HoriPrintResolutionList", "720&1440");
    p.listKeys.insert_or_assign("TotalSpeedList", "1,2,3&4,5");
    // Built from the same colour and group numbers as above, so the order list fits the layout.
    p.listKeys.insert_or_assign("HeadArrayOrder", testsupport::GridOrder(layout.colorNo, layout.groupNo));
    // Eight switches and four positions, the least the reader accepts; the three generated entries
    // would be replaced by zeros and look like a missing list.
    p.listKeys.insert_or_assign("AFPartitionSwitch", "1&0&1&0&1&0&1&1");
    p.listKeys.insert_or_assign("AFPrintOriginPos", "1.5&2.5&3.5&4.5");
    // Powers from 10 upwards, since lower ones are raised to 10 on loading, which is also the fill
    // for a missing list. Small generated numbers would therefore vanish.
    p.listKeys.insert_or_assign("SegUVPowerList_L", "20&30&40");
    p.listKeys.insert_or_assign("SegUVPowerList_R", "50&60");
    return p;
}

// Only the keys that no save writes.
ParamTest::Printer NeverWrittenPart(const ParamTest::Printer& full) {
    // The name is kept so that a load still finds the same printer. The keys that stay are those
    // no save restores; without them the final comparison would report differences that have
    // nothing to do with saving.
    ParamTest::Printer p{full.name, {}, {}};
    for (const auto& [k, v] : full.keys)
        if (kNeverWritten.count(k))
            p.keys[k] = v;
    for (const auto& [k, v] : full.listKeys)
        if (kNeverWritten.count(k))
            p.listKeys[k] = v;
    return p;
}

// The keys whose values differ between two records; keys with a form of their own are compared by
// their written text.
std::vector<std::string> DifferingKeys(PrintParam& a, PrintParam& b) {
    std::vector<std::string> differ;
    // Scratch files for the keys without an accessor: each record writes such a key into its own
    // file under the same section name, and the two texts are compared.
    CIniFile textA("compare_a.ini"), textB("compare_b.ini");
    params::PrinterSections sections("P");
    for (const auto& key : params::AllKeys()) {
        bool same = std::visit(
            [&](auto f) {
                // Values are compared exactly, reals included, so a number that loses digits on
                // the way through the file counts as different.
                if (f)
                    return f(a) == f(b);
                key.customWrite(textA, sections, a);
                key.customWrite(textB, sections, b);
                return textA.GetString(sections.list, key.name) == textB.GetString(sections.list, key.name);
            },
            key.field);
        if (!same)
            differ.push_back(Trimmed(key.name));
    }
    return differ;
}

// Copies the four parts that hold settings; other members, such as TestFolderPath, stay as
// constructed. A new part of the record has to be added here and where the round trip puts the
// settings back, or its keys would not be compared properly.
std::unique_ptr<PrintParam> CopyOf(const PrintParam& p) {
    auto copy = std::make_unique<PrintParam>();
    copy->PrinterList = p.PrinterList;
    copy->SystemSettings = p.SystemSettings;
    copy->PrintModeLists = p.PrintModeLists;
    copy->MachineSettings = p.MachineSettings;
    return copy;
}

class SaveTest : public ParamTest {
protected:
    // With inCfgFile the system file lists no printer and only names machines.ini, which holds it;
    // otherwise the printer is in the system file itself. PrinterFile reads back the same choice.
    void WriteLayoutFiles(const Layout& layout, const Printer& printer) {
        if (layout.inCfgFile) {
            WriteSystemFile({}, {{"PrinterIni", "machines.ini"}});
            WriteCfgFile("machines.ini", {printer});
        } else {
            WriteSystemFile({printer});
        }
    }

    std::string PrinterFile(const Layout& layout) {
        return folder.Read(layout.inCfgFile ? "cfg/machines.ini" : "quillon.ini");
    }

    static bool Has(const std::string& text, const std::string& line) {
        // Matches whole lines only: OriginPos=1.5 is not found in OriginPos=1.5000, nor
        // PassCoverNum=3 behind a longer key name. A line needs a line break on both sides, so the
        // very first line of a file is never found.
        return text.find("\n" + line + "\n") != std::string::npos;
    }
};

class SaveRoundTrip : public SaveTest, public ::testing::WithParamInterface<Layout> {};

// Everything a load gives comes back from the two saves alone: the file is stripped of every key the
// saves write before they run.
TEST_P(SaveRoundTrip, TheTwoSavesWriteEveryKeyTheReaderTakes) {
    const Layout& layout = GetParam();
    Printer printer = GeneratedPrinter(layout);
    WriteLayoutFiles(layout, printer);
    PrintParam& p = Load();
    // Stops at once if another printer is current, as the comparisons below would then look at the
    // wrong section.
    ASSERT_EQ(p.MachineSettings.CurrentPrinter.Name, layout.name);

    WriteLayoutFiles(layout, NeverWrittenPart(printer));
    {
        // a stripped file reads differently in every key that the saves must write
        auto loaded = CopyOf(p);
        // Loads into the record that p refers to, which is why the full settings were copied out
        // first.
        Load();
        auto unsaved = DifferingKeys(*loaded, p);
        for (const auto& key : params::AllKeys()) {
            auto n = Trimmed(key.name);
            bool differs = std::find(unsaved.begin(), unsaved.end(), n) != unsaved.end();
            // A key that reads the same from the stripped file as from the full one could be
            // forgotten by the savers unnoticed. Every key must therefore differ or be named in
            // one of the two sets of exceptions.
            EXPECT_TRUE(differs || kNeverWritten.count(n) || kUnchecked.count(n)) << n << " is not checked";
        }
        // Memory now holds the full settings again while the disk still has the stripped file, so
        // whatever comes back later was written by the saves.
        p.SystemSettings = loaded->SystemSettings;
        p.PrintModeLists = loaded->PrintModeLists;
        p.MachineSettings = loaded->MachineSettings;
    }
    ASSERT_TRUE(SaveMachineParam());
    ASSERT_TRUE(SaveParam());
    // Copied after the saves and not before, because the daily save applies its rules to the
    // record as well as to the file.
    auto saved = CopyOf(p);
    Load();
    auto differ = DifferingKeys(*saved, p);
    std::ostringstream names;
    // All differing names go into one message, so a failing run shows the whole list at once.
    for (const auto& n : differ)
        names << n << " ";
    EXPECT_TRUE(differ.empty()) << names.str();
}

// Between them the layouts cover both places a printer can be stored, both sources of the origin,
// and heads with and without white rows. The layout name becomes part of the test name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(HeadLayouts, SaveRoundTrip,
                         ::testing::Values(Layout{"Four", 4, 1, 0, false, 0},
                                           Layout{"WhiteRows", 8, 2, 2, false, 1},
                                           Layout{"CfgWide", 6, 4, 0, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys go on top of the basic printer before the load, and the change is made to the loaded
// record before the saves. Lines are matched whole.
struct FormatCase {
    const char* what;
    std::map<std::string, std::string> keys;
    std::map<std::string, std::string> listKeys;
    std::function<void(PrintParam&)> change;
    std::vector<std::string> lines; // expected in the saved file
    // Starts of lines that must not occur, whatever value follows. The default lets most cases
    // leave it out.
    std::vector<std::string> absent = {};
};

TEST_F(SaveTest, NumberFormatsAndTheRulesOfTheDailySave) {
    // Besides number forms, the cases pin rules that override the record. With colour only, a
    // PassCoverNum of 7 is saved as the 3 from PassCoverNumForColor; with a white row and white
    // printing on, the 7 itself is saved.
    const FormatCase cases[] = {
        {"pulse scales and fixed-point values",
         {},
         {},
         [](PrintParam& p) {
             // Zero has two forms: MmPerPulseY, a pulse scale, becomes a bare 0 while its
             // neighbour gets ten decimals, but RVMarginX, a fixed-point value, becomes 0.0000.
             auto& m = p.MachineSettings;
             m.MmPerPulseX = 0.0125;
             m.MmPerPulseY = 0;
             m.CarriageMmPerPulse = 0.0025;
             m.RealPrinterResolution = 300;
             m.HeadArrangement.WhiteShrinkLeft = 1.5;
             m.RVMarginX = 0;
             m.OriginPos = 12.5;
         },
         {"MmPerPulseX=0.0125000000", "MmPerPulseY=0", "CarriageMmPerPulse=0.0025000000",
          "RealPrinterResolution=300.0000", "WhiteShrinkLeft=1.50", "RVMarginX=0.0000", "OriginPos=12.5000"}},
        {"lists",
         {},
         {},
         [](PrintParam& p) {
             auto& m = p.MachineSettings;
             m.HeadArrangement.HeadHoriPosList = {0, 12.5};
             // An emptied list still writes its key with nothing after the equals sign, so the old
             // entries do not stay in the file.
             m.HeadArrangement.JetTemp.clear();
             m.FeatherSetting.FeatherLinesList = {0, 12, 24, 36};
             m.TaskGapHoriList = {5, 6};
             // Two entries are saved as eight, with zeros filling the rest.
             m.Calibration.BidiErr = {1, 2};
             m.Calibration.StepForWholeFlat.assign(3, 0.0);
             m.Calibration.StepForWholeFlat[0] = 0.5;
         },
         {"HeadHoriPosList=0&12.5000", "JetTemp=", "FeatherLinesList=0,12,24,36", "TaskGapHoriList=5,6",
          "BidiErr=1&2&0&0&0&0&0&0", "StepForWholeFlat=0.5000&0&0", "FeatherModeCount=4",
          "PurgeAlternation=0"}},
        {"colour-only cover passes",
         {{"PassCoverNumForColor", "3"}},
         {},
         [](PrintParam& p) { p.MachineSettings.PassCoverNum = 7; },
         {"PassCoverNum=3"}},
        {"white cover passes",
         {{"WhiteColorNo", "1"}, {"IfPrintWhite", "1"}, {"PassCoverNumForColor", "3"}},
         {},
         [](PrintParam& p) { p.MachineSettings.PassCoverNum = 7; },
         {"PassCoverNum=7", "IfPrintWhite=1"}},
        {"no white rows, no white printing",
         {},
         {},
         [](PrintParam& p) { p.MachineSettings.HeadArrangement.IfPrintWhite = 1; },
         {"IfPrintWhite=0"}},
        {"the roller origin follows the origin",
         {{"RollerFlatIfInstall", "1"}, {"RollerFlatMode", "0"}},
         {},
         [](PrintParam& p) { p.MachineSettings.OriginPos = 42; },
         {"RollerFlat_FlatOriginPosX=42.0000", "RollerFlat_RollerOriginPosX=0.0000"}},
        {"voltage tables of an older machine stay as the file has them",
         {{"PrintVer", "2"}, {"MinJetVoltageVal", "9"}},
         {{"Voltage", "12&13&14&15"}},
         [](PrintParam& p) {
             // The record is changed, yet the file must keep 12&13&14&15, and voltage keys the
             // file never had must not be added.
             p.MachineSettings.VoltageAndInk.Voltage = {1, 1};
         },
         {"MinJetVoltageVal=9", "Voltage=12&13&14&15"},
         {"MaxJetVoltageVal=", "VoltageLowA=", "VoltageLowB="}},
        {"voltage tables that were read are written",
         {{"PrintVer", "3"}},
         {{"Voltage", "12&13&14&15"}},
         [](PrintParam& p) {
             // The counterpart: with PrintVer 3 the changed table replaces the one in the file,
             // and voltage keys the file lacked are added with zeros.
             p.MachineSettings.VoltageAndInk.Voltage = {1, 2, 3, 4};
         },
         {"Voltage=1&2&3&4", "VoltageLowB=0&0&0&0", "MaxJetVoltageVal=0"}},
    };
    for (const auto& c : cases) {
        Printer printer = BasicPrinter("P1");
        for (const auto& [k, v] : c.keys)
            printer.keys[k] = v;
        for (const auto& [k, v] : c.listKeys)
            printer.listKeys[k] = v;
        WriteSystemFile({printer});
        PrintParam& p = Load();
        // Made after the load, so the expected text can only come from the saves and not from the
        // file written above.
        c.change(p);
        ASSERT_TRUE(SaveMachineParam()) << c.what;
        ASSERT_TRUE(SaveParam()) << c.what;
        std::string text = folder.Read("quillon.ini");
        for (const auto& line : c.lines)
            EXPECT_TRUE(Has(text, line)) << c.what << ": " << line;
        for (const auto& start : c.absent)
            EXPECT_EQ(text.find("\n" + start), std::string::npos) << c.what << ": " << start;
    }
}

TEST_F(SaveTest, TheRulesOfTheDailySaveStayInTheRecord) {
    Printer printer = BasicPrinter("P1");
    printer.keys["RollerFlatIfInstall"] = "1";
    // Mode 1 makes the roller origin follow OriginPos; in mode 0, tested above, the flat origin
    // follows and the roller origin stays 0.
    printer.keys["RollerFlatMode"] = "1";
    WriteSystemFile({printer});
    PrintParam& p = Load();
    p.MachineSettings.OriginPos = 42;
    p.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    ASSERT_TRUE(SaveParam());
    // The daily save alone, without a reload, has changed the record, so memory and file agree
    // after it.
    EXPECT_EQ(p.MachineSettings.RollerFlat_RollerOriginPosX, 42);
    EXPECT_EQ(p.MachineSettings.HeadArrangement.IfPrintWhite, 0);
}

TEST_F(SaveTest, PrintSetupSaveChangesOnlyItsEighteenKeys) {
    const std::set<std::string> setupKeys = {"OriginPos",
                                             "OriginPosY",
                                             "FeatherMode",
                                             "FeatherBoostMode",
                                             "IfPrintWhite",
                                             "WhiteHeadPrintStyle",
                                             "CWCModeStyle",
                                             "IsPrinted",
                                             "CarriageSetPos",
                                             "RVBeforePrintLength",
                                             "RVBeforePrintLengthRev",
                                             "TightenPaperLength",
                                             "Origin",
                                             "OriginX",
                                             "OriginY",
                                             "MultioriginIfInUse",
                                             "WhiteHalfEnhance",
                                             "WaveSetIndex"};
    Printer printer = BasicPrinter("P1");
    // A white row is needed, or the IfPrintWhite of 1 set below would be forced back to 0.
    printer.keys["WhiteColorNo"] = "1";
    // Every set-up key is in the file from the start, so the save replaces lines and adds none.
    // The line-by-line comparison below depends on that.
    for (const auto& key : setupKeys)
        printer.keys[key] = "0";
    printer.listKeys["IsPrinted"] = "1&1&1&1";
    // IsPrinted is a list key, so the 0 stored by the loop has to leave the plain section. The
    // insert does not overwrite the 1&1&1&1 already in listKeys; the extracted entry is simply
    // dropped.
    printer.listKeys.insert(printer.keys.extract("IsPrinted"));
    WriteSystemFile({printer, BasicPrinter("P2")});
    PrintParam& p = Load();
    // Puts the system section into its saved form before the first text is taken, so that lines of
    // that section do not count as changes of the set-up save.
    ASSERT_TRUE(SaveSystemParam());
    std::string before = folder.Read("quillon.ini");

    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    // Each value from here to WaveSetIndex differs from what the file holds, so a set-up key that
    // is not written is missing from the set of changed names.
    m.OriginPos = 1.5;
    m.OriginPosY = 2.5;
    m.FeatherSetting.FeatherMode = 2;
    m.FeatherBoostMode = 1;
    h.IfPrintWhite = 1;
    h.WhiteHeadPrintStyle = 3;
    h.CWCModeStyle = 2;
    h.IsPrinted = {0, 1, 0, 1};
    m.CarriageSetPos = 3.5;
    m.RVBeforePrintLength = 4.5;
    m.RVBeforePrintLengthRev = 5.5;
    m.TightenPaperLength = 6;
    m.Origin = 1;
    m.OriginX = 1;
    m.OriginY = 1;
    m.MultioriginIfInUse = 1;
    h.WhiteHalfEnhance = 2;
    m.WaveSetIndex = 3;
    m.Speed = 5; // a daily setting, not part of the job set-up
    // Changed in memory like the speed, but neither key may appear among the changed lines.
    m.MmPerPulseX = 0.5;
    ASSERT_TRUE(SavePrintSetupParam());
    std::string after = folder.Read("quillon.ini");

    std::istringstream a(before), b(after);
    std::set<std::string> changed;
    // Pairs the lines by position and stops at the end of the shorter text. An added or removed
    // line would shift everything after it, hence the separate check that both texts have equally
    // many lines.
    for (std::string x, y; std::getline(a, x) && std::getline(b, y);)
        if (x != y)
            changed.insert(y.substr(0, y.find('=')));
    // Equality works both ways: every set-up key has changed and no other key has.
    EXPECT_EQ(changed, setupKeys);
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), std::count(after.begin(), after.end(), '\n'));
    EXPECT_TRUE(Has(after, "IsPrinted=0&1&0&1"));
    EXPECT_TRUE(Has(after, "OriginPos=1.5000"));
}

// Every file write fails, as on a full disk, while the object lives.
struct FailingWrites {
    // The switch is global and does not count, so only one such object may live at a time: the end
    // of an inner one would let writes succeed again for an outer one. The destructor restores
    // normal writing even when a test returns early.
    FailingWrites() { platform::profile::SetWriteFailureForTesting(true); }
    ~FailingWrites() { platform::profile::SetWriteFailureForTesting(false); }
};

TEST_F(SaveTest, AFailedWriteIsReportedAndLeavesTheFilesWhole) {
    const std::pair<const char*, bool (*)()> saves[] = {{"SaveSystemParam", SaveSystemParam},
                                                        {"SaveParam", SaveParam},
                                                        {"SaveMachineParam", SaveMachineParam},
                                                        {"SavePrintSetupParam", SavePrintSetupParam}};
    for (const auto& [name, save] : saves) {
        // System settings and printer go into separate files, written anew for each save, so both
        // can be checked for damage independently.
        WriteSystemFile({}, {{"PrinterIni", "machines.ini"}});
        WriteCfgFile("machines.ini", {BasicPrinter("P1")});
        PrintParam& p = Load();
        // Changes in several parts of the record, so that a save which did get through would leave
        // a visible difference in a file.
        p.SystemSettings.IsDebug = 1;
        p.MachineSettings.OriginPos = 5;
        p.MachineSettings.HeadArrangement.ColorNo = 6;
        // Both texts are taken after the load, so anything the load itself may write is not blamed
        // on the save.
        std::string system = folder.Read("quillon.ini"), printer = folder.Read("cfg/machines.ini");
        {
            // The failure is limited to this block; the file writes of the next round must succeed
            // again.
            FailingWrites failing;
            EXPECT_FALSE(save()) << name;
        }
        EXPECT_EQ(folder.Read("quillon.ini"), system) << name;
        EXPECT_EQ(folder.Read("cfg/machines.ini"), printer) << name;
    }
    // The log is read once after all four saves, so this shows that each file was reported by
    // name, not which save reported it.
    EXPECT_NE(CommandLog().find("quillon.ini could not be written"), std::string::npos);
    EXPECT_NE(CommandLog().find("machines.ini could not be written"), std::string::npos);
}

TEST_F(SaveTest, WithoutAPrinterOnlyTheSystemSectionIsSaved) {
    WriteSystemFile({});
    Load();
    EXPECT_TRUE(SaveSystemParam());
    // These three write into the section of the current printer. With none loaded they report
    // failure, while the system save above still succeeds.
    EXPECT_FALSE(SaveParam());
    EXPECT_FALSE(SaveMachineParam());
    EXPECT_FALSE(SavePrintSetupParam());
}

} // namespace
