// The machine keys of the printer file: edges and voltages, feathering and origins, lamps and masks,
// channels, loop print and tension.

#include "params/keytable.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "params/voltageink.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::ParamTest;

namespace {

using Field = std::function<double(const MachineSettingsRecord&)>;
// Whole and real fields are both returned as double, so one table can hold them; a 32-bit integer
// fits a double exactly. The path may be nested, as in VoltageAndInk.InkType.
#define GET(path) [](const MachineSettingsRecord& m) { return static_cast<double>(m.path); }

// One key of a key table: its text in the file (null: the key is missing) and the value it gives.
struct KeyCase {
    const char* key;
    const char* text;
    double expected;
    Field get;
    bool inList = false; // the key lives in the "_LIST" section
};

// Gives the tests two directions: keys written to a file and loaded, and fields of the loaded
// record written back and read as text. WriteBack needs a load before it, because it writes the
// current PrintParam into the file that load used.
class MachineKeyTest : public ParamTest {
protected:
    void ExpectKeys(std::initializer_list<KeyCase> cases) {
        for (const auto& c : cases) {
            auto given = KeyOrNone(c.key, c.text);
            // Each case writes and loads a file of its own, so no case sees the key of the one
            // before.
            const auto& m = (c.inList ? LoadWith({}, given) : LoadWith(given)).MachineSettings;
            // The comparison is exact, also for real values: the text must parse to the same
            // double as the literal in the table.
            EXPECT_EQ(c.get(m), c.expected) << c.key << "=" << (c.text ? c.text : "(missing)");
        }
    }

    // Writes the named keys of the loaded printer into quillon.ini and returns the file's text.
    std::string WriteBack(std::initializer_list<const char*> names) {
        CIniFile file("quillon.ini");
        params::WriteKeys(file, params::PrinterSections("P1"), *CurrentPrintParam(), names);
        // The text is read from the disk below, so the changes have to be flushed first.
        EXPECT_TRUE(file.Flush());
        return folder.Read("quillon.ini");
    }

    // The key with its text, or no key at all for a null text.
    static std::map<std::string, std::string> KeyOrNone(const char* key, const char* text) {
        if (!text)
            return {};
        return {{key, text}};
    }

    static bool Has(const std::string& text, const std::string& line) {
        // The line ends on both sides make this match whole lines: "Voltage=1" is not found inside
        // "Voltage=12" or behind a longer key name. A match on the file's first line is not
        // possible, but that is a section header.
        return text.find("\n" + line + "\n") != std::string::npos;
    }
};

TEST_F(MachineKeyTest, EdgeBeamVoltageAndInkScalars) {
    // Cases sit on both sides of a bound. AdjustLeft3 keeps 10000 and -10000, while 10001 becomes
    // 0 and not 10000, so a value out of range is replaced and not clamped.
    ExpectKeys({
        {"IfEdge", nullptr, 0, GET(IfEdge)},
        {"IfEdge", "2", 0, GET(IfEdge)},
        {"AutoEdgeBeforePrint", "1", 1, GET(AutoEdgeBeforePrint)},
        {"EdgeRefuseWidth", "99999999", 99999999, GET(EdgeRefuseWidth)},
        {"EdgeRefuseWidth", "100000000", 0, GET(EdgeRefuseWidth)},
        {"TypesetStyle", "-1", -1, GET(TypesetStyle)}, // the custom layout
        {"TypesetStyle", "-2", 0, GET(TypesetStyle)},
        {"AdjustLeft3", "10000", 10000, GET(AdjustLeft3)},
        {"AdjustLeft3", "-10000", -10000, GET(AdjustLeft3)},
        {"AdjustLeft3", "10001", 0, GET(AdjustLeft3)},
        {"AdjustRight6", "-10001", 0, GET(AdjustRight6)},
        {"MmPerPulseBeam", "0.0125", 0.0125, GET(MmPerPulseBeam)},
        {"MmPerPulseBeam", "-1", 0, GET(MmPerPulseBeam)},
        {"DisBeforePrint", "250", 250, GET(DisBeforePrint)},
        {"MinJetVoltageVal", "12", 12, GET(VoltageAndInk.MinJetVoltageVal)},
        {"MaxJetVoltageVal", "100", 0, GET(VoltageAndInk.MaxJetVoltageVal)},
        {"InkType", "5", 5, GET(VoltageAndInk.InkType), true},
        {"InkType", "101", 0, GET(VoltageAndInk.InkType), true},
        {"InkType", "5", 0, GET(VoltageAndInk.InkType)}, // the printer section holds no InkType
    });
}

TEST_F(MachineKeyTest, FeatherOriginRedDotAndPinScalars) {
    // Negative values are valid for some of these keys: FeatherWaveLength keeps -5 and
    // YRedDotPosForW reaches down to -1000, while OriginPosY turns -0.5 into 0.
    ExpectKeys({
        {"FeatherMode", "3", 0, GET(FeatherSetting.FeatherMode)},
        {"FeatherMode", "-1", 0, GET(FeatherSetting.FeatherMode)},
        {"FeatherMode", "2", 2, GET(FeatherSetting.FeatherMode)},
        {"FeatherWaveLength", "-5", -5, GET(FeatherSetting.FeatherWaveLength)},
        {"FeatherWaveLength", "1000000", 1000000, GET(FeatherSetting.FeatherWaveLength)},
        {"SpaceAfterPic", "100000000", 0, GET(SpaceAfterPic)},
        {"OriginY", "1", 1, GET(OriginY)},
        {"OriginPosY", "-0.5", 0, GET(OriginPosY)},
        {"OriginPosY", "12.25", 12.25, GET(OriginPosY)},
        {"StepBfPrint", "2", 0, GET(StepBfPrint)},
        {"YRedDotPosForW", "-1000", -1000, GET(YRedDotPosForW)},
        {"YRedDotPosForW", "1000", 1000, GET(YRedDotPosForW)},
        {"YRedDotPosForW", "1001", 0, GET(YRedDotPosForW)},
        {"XLocatPins", "3.5", 3.5, GET(XLocatPins)},
    });
}

TEST_F(MachineKeyTest, LampMaskAndCompensationScalars) {
    // Several defaults here are not 0. UVLightDoorIntervalPass falls back to 1 and the mask
    // thicknesses to 100, both when absent and when out of range. XMotorMoveLength has two
    // defaults: 0 when absent and 1000 for 20000, where YMotorMoveLength gives 500.
    ExpectKeys({
        {"UVTimeSet", "128", 128, GET(UVTimeSet)},
        {"UVTimeSet", "129", 0, GET(UVTimeSet)},
        {"UVLightDoorIntervalPass", nullptr, 1, GET(UVLightDoorIntervalPass)},
        {"UVLightDoorIntervalPass", "10", 10, GET(UVLightDoorIntervalPass)},
        {"UVLightDoorIntervalPass", "11", 1, GET(UVLightDoorIntervalPass)},
        {"UVLightDoorIntervalPass", "9", 9, GET(UVLightDoorIntervalPass)},
        {"UVlampWidth", "10000.5", 0, GET(UVlampWidth)},
        {"IfUseOldLightPara", nullptr, 1, GET(IfUseOldLightPara)},
        {"IfUseOldLightPara", "1000", 1000, GET(IfUseOldLightPara)},
        {"IfUseOldLightPara", "1001", 1, GET(IfUseOldLightPara)},
        {"IfUseOldLightPara", "0", 0, GET(IfUseOldLightPara)},
        {"LeftRearCloseDelay", "-2000", -2000, GET(LeftRearCloseDelay)},
        {"LeftRearCloseDelay", "-2001", 0, GET(LeftRearCloseDelay)},
        {"UVIfShowWarning", nullptr, 1, GET(UVIfShowWarning)},
        {"UVIfShowWarning", "2", 1, GET(UVIfShowWarning)},
        {"UVIfShowWarning", "0", 0, GET(UVIfShowWarning)},
        {"XMotorMoveLength", nullptr, 0, GET(XMotorMoveLength)},
        {"XMotorMoveLength", "20000", 1000, GET(XMotorMoveLength)},
        {"YMotorMoveLength", "20000", 500, GET(YMotorMoveLength)},
        {"Mask2TimesThickness", nullptr, 100, GET(Mask2TimesThickness)},
        {"Mask2TimesThickness", "99", 100, GET(Mask2TimesThickness)},
        {"Mask2TimesThickness", "200", 200, GET(Mask2TimesThickness)},
        {"Mask4TimesThickness", "400", 400, GET(Mask4TimesThickness)},
        {"Mask4TimesThickness", "401", 100, GET(Mask4TimesThickness)},
        {"Mask4WTimesThickness", nullptr, 100, GET(Mask4WTimesThickness)},
        {"ZCarrCompensationDown", "100", 100, GET(ZCarrCompensationDown)},
        {"ZCarrCompensationDown", "100.5", 0, GET(ZCarrCompensationDown)},
    });
}

TEST_F(MachineKeyTest, ChannelOriginLoopAndTensionScalars) {
    // Counts that must be at least one fall back to 1: PassCoverNumForColor does so for 0 and for
    // 100, and TaskLoopCopiesNo for 0.
    ExpectKeys({
        {"bCheckLM", "2", 0, GET(bCheckLM)},
        {"YMotorAutoMoveDir", "3", 0, GET(YMotorAutoMoveDir)},
        {"YMotorAutoMoveDir", "2", 2, GET(YMotorAutoMoveDir)},
        {"PassCoverNumForColor", nullptr, 1, GET(PassCoverNumForColor)},
        {"PassCoverNumForColor", "0", 1, GET(PassCoverNumForColor)},
        {"PassCoverNumForColor", "99", 99, GET(PassCoverNumForColor)},
        {"PassCoverNumForColor", "100", 1, GET(PassCoverNumForColor)},
        {"PassCoverNumForWhite", nullptr, 1, GET(PassCoverNumForWhite)},
        {"DelayXBeforePrint", "99999", 99999, GET(DelayXBeforePrint)},
        {"DelayXBeforePrint", "100000", 0, GET(DelayXBeforePrint)},
        {"MultiOriginIndex", "9", 9, GET(MultiOriginIndex)}, // only two origins, but the range is 0 to 9
        {"OriginPosZ02", "2.5", 2.5, GET(OriginPosZ02)},
        {"TaskLoopCopiesNo", nullptr, 1, GET(TaskLoopCopiesNo)},
        {"TaskLoopCopiesNo", "0", 1, GET(TaskLoopCopiesNo)},
        {"ForcePrintYDir", "3", 0, GET(ForcePrintYDir)},
        {"TightenPaperLength", "1000", 0, GET(TightenPaperLength)},
        {"TightenPaperCustomIndex", "9999", 9999, GET(TightenPaperCustomIndex)},
    });
}

TEST_F(MachineKeyTest, CoverPassesOfAWhiteJobDefaultToOne) {
    const auto& m = LoadWith({{"IfPrintWhite", "1"}, {"WhiteColorNo", "1"}, {"PassCoverNumForColor", "3"}})
                        .MachineSettings;
    // A white job takes PassCoverNum, which is not given here, so the result is its default 1 and
    // not the 3 set for colour.
    EXPECT_EQ(m.PassCoverNum, 1);
    // PrintVer 3 also turns a UVLampCtrl of 0 into 1.
    EXPECT_EQ(LoadWith({{"PrintVer", "3"}, {"UVLampCtrl", "0"}}).MachineSettings.UVLampCtrl, 1);
}

TEST_F(MachineKeyTest, DescriptorTextsOfTheCurrentPrinter) {
    auto& cp = LoadWith({{"PrinterSeries", "QX"}}).MachineSettings.CurrentPrinter;
    EXPECT_EQ(cp.PrinterSeries, "QX");
    // Descriptor texts without a key read "N/A" and are not left empty.
    EXPECT_EQ(cp.HeadManufacturer, "N/A");
    EXPECT_EQ(cp.OneDropVol, "N/A");
}

TEST_F(MachineKeyTest, HeadVoltageTablesHoldExactlyOneValuePerHead) {
    struct Case {
        const char* key;
        const char* text;
        // Two colour rows times two groups make four heads. A short table is filled with 0, a long
        // one is cut, "," and "&" both separate values, and an empty part is skipped:
        // "12&&13&14&15&16" gives 12, 13, 14, 15.
        IntList expected;
    } cases[] = {
        {"Voltage", "12&13", {12, 13, 0, 0}},   {"Voltage", "12&&13&14&15&16", {12, 13, 14, 15}},
        {"Voltage", "12,5&13", {12, 13, 0, 0}}, {"Voltage", nullptr, {0, 0, 0, 0}},
        {"VoltageLowA", "7,5&8", {7, 8, 0, 0}}, {"VoltageLowB", "1&2&3&4&5", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const auto& v = LoadWith({{"ColorNo", "2"}, {"GroupNo", "2"}}, KeyOrNone(c.key, c.text))
                            .MachineSettings.VoltageAndInk;
        // Both branches are lists of the same record, so the reference binds to the field itself
        // and nothing is copied.
        const IntList& got = std::string(c.key) == "Voltage"       ? v.Voltage
                             : std::string(c.key) == "VoltageLowA" ? v.VoltageLowA
                                                                   : v.VoltageLowB;
        EXPECT_EQ(got, c.expected) << c.key << "=" << (c.text ? c.text : "(missing)");
    }
}

TEST_F(MachineKeyTest, OlderMachinesReadNoVoltageRangeOrTables) {
    // The same lists serve both loads, so PrintVer alone decides whether the tables are read.
    std::map<std::string, std::string> lists = {
        {"Voltage", "12&13&14&15"}, {"VoltageLowA", "1"}, {"VoltageLowB", "2"}, {"VoltBit", "3,2&1"}};
    const auto& v =
        LoadWith({{"PrintVer", "2"}, {"MinJetVoltageVal", "9"}, {"MaxJetVoltageVal", "30"}}, lists)
            .MachineSettings.VoltageAndInk;
    EXPECT_EQ(v.MinJetVoltageVal, 0);
    EXPECT_EQ(v.MaxJetVoltageVal, 0);
    EXPECT_TRUE(v.Voltage.empty());
    EXPECT_TRUE(v.VoltageLowA.empty());
    EXPECT_TRUE(v.VoltageLowB.empty());
    EXPECT_EQ(v.VoltBit, (IntList{3, 2, 1})); // neither extended nor cut
    // This flag records that the tables were skipped, which tells an empty table apart from one
    // that was never read.
    EXPECT_FALSE(v.VoltageTablesRead);

    const auto& w =
        LoadWith({{"PrintVer", "3"}, {"MinJetVoltageVal", "9"}}, lists).MachineSettings.VoltageAndInk;
    // PrintVer 3 is enough for the range and the tables to be read.
    EXPECT_EQ(w.MinJetVoltageVal, 9);
    EXPECT_EQ(w.Voltage, (IntList{12, 13, 14, 15}));
    EXPECT_TRUE(w.VoltageTablesRead);
}

TEST_F(MachineKeyTest, VoltageCorrectionFactorsArePaddedWithOne) {
    struct Case {
        const char* text;
        // Gaps are filled with 1, the neutral value of a factor, where the voltage tables use 0. A
        // list longer than the four heads is kept whole, while a voltage table is cut.
        DoubleList expected;
    } cases[] = {
        {"0.9", {0.9, 1, 1, 1}},
        {nullptr, {1, 1, 1, 1}},
        {"1.1,1.2&1.3,1.4&1.5,1.6", {1.1, 1.2, 1.3, 1.4, 1.5, 1.6}}, // surplus factors stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadWith({}, KeyOrNone("VoltCorrectionValue", c.text))
                      .MachineSettings.VoltageAndInk.VoltCorrectionValue,
                  c.expected)
            << (c.text ? c.text : "(missing)");
    }
}

TEST_F(MachineKeyTest, AHeadCountPastAnyMachineDoesNotSizeTheLists) {
    const auto& m =
        LoadWith({{"ColorNo", "99999999"}, {"GroupNo", "99999999"}}, {{"Voltage", "5&6"}}).MachineSettings;
    // The product of the two counts is far beyond 32 bits. The lists stop at 1024 entries and
    // HeadNum stops at the largest int32, so nothing wraps round to a small or negative size.
    EXPECT_EQ(m.VoltageAndInk.Voltage.size(), 1024u);
    EXPECT_EQ(m.VoltageAndInk.Voltage[1], 6);
    EXPECT_EQ(m.VoltageAndInk.VoltCorrectionValue.size(), 1024u);
    EXPECT_EQ(m.CurrentPrinter.HeadNum, INT32_MAX);
}

TEST_F(MachineKeyTest, InkVoltageCorrectionsFormGroupsOfColourCountPlusTwo) {
    std::string values = "1";
    // The separators alternate, "," before even and "&" before odd numbers, to show that groups
    // are formed by counting values and not by the separator.
    for (int i = 2; i <= 13; ++i)
        values += (i % 2 ? "&" : ",") + std::to_string(i);
    const auto& v = LoadWith({}, {{"VCVForInkList", values}}).MachineSettings.VoltageAndInk; // ColorNo 4
    // ColorNo 4 gives groups of six, so 13 values make two full groups and a third with the single
    // value 13; groups after that stay empty.
    EXPECT_EQ(v.VCVForInkList[0], (DoubleList{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(v.VCVForInkList[1], (DoubleList{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(v.VCVForInkList[2], (DoubleList{13}));
    EXPECT_TRUE(v.VCVForInkList[3].empty());
}

TEST_F(MachineKeyTest, InkVoltageCorrectionsPastTheLastGroupAreIgnored) {
    std::string values;
    // Three values more than the groups can hold. The last group ends with 40, and 41 to 43 have
    // to be dropped without being written past the array.
    for (int i = 1; i <= 2 * kVcvInkGroups + 3; ++i) // ColorNo 0: groups of two
        values += std::to_string(i) + "&";
    const auto& v = LoadWith({{"ColorNo", "0"}}, {{"VCVForInkList", values}}).MachineSettings.VoltageAndInk;
    EXPECT_EQ(v.VCVForInkList[0], (DoubleList{1, 2}));
    EXPECT_EQ(v.VCVForInkList[kVcvInkGroups - 1], (DoubleList{39, 40}));
}

TEST_F(MachineKeyTest, InkTypeNTakesGroupNMinusOne) {
    // Twelve values with four colours fill exactly the first two groups.
    LoadWith({}, {{"VCVForInkList", "1&1&1&1&0.5&0.25&2&2&2&2&0&0"}});
    // The table below keeps addresses inside this record, so it is built after the load, and the
    // loop changes InkType in memory without loading again.
    PrintParam& p = *CurrentPrintParam();
    struct Case {
        int inkType;
        const DoubleList* expected;
    } cases[] = {
        {0, nullptr}, // the per-head factors instead
        {1, &p.MachineSettings.VoltageAndInk.VCVForInkList[0]},
        {2, &p.MachineSettings.VoltageAndInk.VCVForInkList[1]},
        {kVcvInkGroups, &p.MachineSettings.VoltageAndInk.VCVForInkList[kVcvInkGroups - 1]},
        {kVcvInkGroups + 1, nullptr},
        {100, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases) {
        p.MachineSettings.VoltageAndInk.InkType = c.inkType;
        // Pointers are compared, so the function must return the list in the record and not a copy
        // with equal values.
        EXPECT_EQ(params::InkTypeVoltageCorrections(p), c.expected) << c.inkType;
    }
}

TEST_F(MachineKeyTest, FeatherLinesStartWithZeroAndKeepEveryLevel) {
    struct Case {
        const char* text;
        // The first level becomes 0 whatever the file says, and short lists are filled to four.
        // Longer ones stay whole: "3&5&9&12&16" keeps five levels.
        IntList expected;
    } cases[] = {
        {"7,8", {0, 8, 0, 0}},
        {"3&5&9&12&16", {0, 5, 9, 12, 16}},
        {"", {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto& f = LoadWith({}, KeyOrNone("FeatherLinesList", c.text)).MachineSettings.FeatherSetting;
        EXPECT_EQ(f.FeatherLinesList, c.expected) << (c.text ? c.text : "(missing)");
        // LineCount stays 4 even when the list holds five levels, so it must not be used as the
        // list's size.
        EXPECT_EQ(f.LineCount, 4);
    }
}

TEST_F(MachineKeyTest, AxisSpeedTablesDefaultToTheirStepCounts) {
    struct Case {
        const char* x;
        const char* y;
        // An absent or empty list gives 16 entries of 25 for X and 4 for Y. A list that has values
        // is taken as it is: "30&40" stays at two entries.
        IntList xSpeed, ySpeed;
    } cases[] = {
        {nullptr, nullptr, IntList(16, 25), IntList(4, 25)},
        {"", "", IntList(16, 25), IntList(4, 25)},
        {"30&40", "1,2&3,4,5", {30, 40}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> lists;
        // A key is added only for a non-null text, which keeps "no key" and "key with empty text"
        // as separate cases.
        if (c.x)
            lists["XSpeed"] = c.x;
        if (c.y)
            lists["YSpeed"] = c.y;
        const auto& m = LoadWith({}, lists).MachineSettings;
        EXPECT_EQ(m.XSpeed, c.xSpeed);
        EXPECT_EQ(m.YSpeed, c.ySpeed);
    }
}

TEST_F(MachineKeyTest, ListsAreWrittenInTheFormsTheReaderTakes) {
    LoadWith({{"MmPerPulseBeam", "0.0125"}}, {{"FeatherLinesList", "0,12,24,36,48"},
                                              {"Voltage", "12&13"},
                                              {"VoltCorrectionValue", "0.9"},
                                              {"XSpeed", "30,40"},
                                              {"InkTypeList", "UV&Soft"},
                                              {"VCVForInkList", "1,2,3,4,0.5,0.25,7"}});
    std::string text = WriteBack({"FeatherLinesList", "Voltage", "VoltCorrectionValue", "XSpeed",
                                  "InkTypeList", "VCVForInkList", "MmPerPulseBeam"});
    EXPECT_TRUE(Has(text, "FeatherLinesList=0,12,24,36,48")); // every level, not only the first three
    // The filled-up table is written, not the two values that were in the file.
    EXPECT_TRUE(Has(text, "Voltage=12&13&0&0"));
    // Factors are written with four decimals; the pulse size below gets ten, since 0.0125 and
    // smaller steps would lose digits otherwise.
    EXPECT_TRUE(Has(text, "VoltCorrectionValue=0.9000&1.0000&1.0000&1.0000"));
    // Read with a comma, written with "&": the reader takes both, so the change of form does no
    // harm.
    EXPECT_TRUE(Has(text, "XSpeed=30&40"));
    EXPECT_TRUE(Has(text, "InkTypeList=UV&Soft"));
    // The groups are written one after the other in a single row: six values of the first group,
    // then the 7 of the second. The reader forms the groups again by counting.
    EXPECT_TRUE(Has(text, "VCVForInkList=1.0000&2.0000&3.0000&4.0000&0.5000&0.2500&7.0000"));
    EXPECT_TRUE(Has(text, "MmPerPulseBeam=0.0125000000"));
}

TEST_F(MachineKeyTest, EveryMachineKeySurvivesASaveAndAReload) {
    // Two colour rows and one group make two heads, so the lists of two values below come back
    // neither filled nor cut.
    PrintParam& p = LoadWith({{"ColorNo", "2"}, {"GroupNo", "1"}});
    auto& m = p.MachineSettings;
    m.TypesetStyle = -1;
    m.MmPerPulseBeam = 0.0125;
    m.VoltageAndInk.MaxJetVoltageVal = 33;
    m.VoltageAndInk.Voltage = {20, 21};
    m.VoltageAndInk.VoltBit = {1, 0};
    m.VoltageAndInk.VoltCorrectionValue = {0.95, 1.05};
    m.VoltageAndInk.InkTypeList = {"A", "B"};
    // With two colours a group holds four values. The first must be full, because the groups are
    // stored in one row and the values of the second would otherwise move up; the last one may be
    // short.
    m.VoltageAndInk.VCVForInkList[0] = {1, 1, 0.5, 0.25};
    m.VoltageAndInk.VCVForInkList[1] = {2, 2};
    m.VoltageAndInk.InkType = 2;
    m.VoltageAndInk.VoltageLowB = {5, 6};
    m.FeatherSetting.FeatherMode = 2;
    m.FeatherSetting.FeatherLinesList = {0, 4, 8, 12, 16, 20};
    m.OriginPosY = 12.25;
    m.CurrentPrinter.OneDropVol = "7pl";
    m.UVLightDoorIntervalPass = 5;
    m.IfUseOldLightPara = 0;
    m.YSpeed = {10, 20};
    m.TaskLoopCopiesNo = 3;
    m.AutoDetectFilePrintPath = "/data/hot";
    m.TightenPaperTurnOnFansBfPrint = 1;

    CIniFile file("quillon.ini");
    params::PrinterSections sections("P1");
    // Each key in these four tables is written, including those the test leaves unchanged, so a
    // key that cannot be written shows up by name.
    for (auto table : {params::EdgeBeamVoltageInkKeys(), params::FeatherOriginPinKeys(),
                       params::LampMaskAxisKeys(), params::ChannelLoopTensionKeys()})
        for (const auto& key : table)
            EXPECT_TRUE(params::WriteKey(file, sections, p, key)) << key.name;
    // Load reads from the disk, so an unflushed change would not be seen.
    ASSERT_TRUE(file.Flush());

    // This load refills the record that m refers to. The checks therefore compare with literal
    // values, as comparing r with m would compare the record with itself.
    const auto& r = Load().MachineSettings;
    EXPECT_EQ(r.TypesetStyle, -1);
    EXPECT_EQ(r.MmPerPulseBeam, 0.0125);
    EXPECT_EQ(r.VoltageAndInk.MaxJetVoltageVal, 33);
    EXPECT_EQ(r.VoltageAndInk.Voltage, (IntList{20, 21}));
    EXPECT_EQ(r.VoltageAndInk.VoltBit, (IntList{1, 0}));
    EXPECT_EQ(r.VoltageAndInk.VoltCorrectionValue, (DoubleList{0.95, 1.05}));
    EXPECT_EQ(r.VoltageAndInk.InkTypeList, (StringList{"A", "B"}));
    EXPECT_EQ(r.VoltageAndInk.VCVForInkList[0], (DoubleList{1, 1, 0.5, 0.25}));
    EXPECT_EQ(r.VoltageAndInk.VCVForInkList[1], (DoubleList{2, 2}));
    EXPECT_EQ(r.VoltageAndInk.InkType, 2);
    EXPECT_EQ(r.VoltageAndInk.VoltageLowB, (IntList{5, 6}));
    EXPECT_EQ(r.FeatherSetting.FeatherMode, 2);
    EXPECT_EQ(r.FeatherSetting.FeatherLinesList, (IntList{0, 4, 8, 12, 16, 20}));
    EXPECT_EQ(r.OriginPosY, 12.25);
    EXPECT_EQ(r.CurrentPrinter.OneDropVol, "7pl");
    EXPECT_EQ(r.UVLightDoorIntervalPass, 5);
    EXPECT_EQ(r.IfUseOldLightPara, 0);
    EXPECT_EQ(r.YSpeed, (IntList{10, 20}));
    EXPECT_EQ(r.TaskLoopCopiesNo, 3);
    EXPECT_EQ(r.AutoDetectFilePrintPath, "/data/hot");
    EXPECT_EQ(r.TightenPaperTurnOnFansBfPrint, 1);
}

TEST_F(MachineKeyTest, VoltageTablesThatWereNotReadAreNotWrittenOver) {
    PrintParam& p = LoadWith({{"PrintVer", "2"}, {"MinJetVoltageVal", "9"}},
                             {{"Voltage", "12&13&14&15"}, {"VoltageLowA", "1&2&3&4"}});
    // the operator raises the version after the load: the file's tables are still the only ones
    p.MachineSettings.PrintVer = 4;
    // These values would reach the file if the writer went by the PrintVer in memory. What counts
    // is whether the load read the tables, and under version 2 it did not.
    p.MachineSettings.VoltageAndInk.Voltage = {1, 1, 1, 1};
    std::string text =
        WriteBack({"MinJetVoltageVal", "MaxJetVoltageVal", "Voltage", "VoltageLowA", "VoltageLowB"});
    // The keys in the file keep their lines, and the two keys that were not there are not added
    // with zeros.
    EXPECT_TRUE(Has(text, "MinJetVoltageVal=9"));
    EXPECT_TRUE(Has(text, "Voltage=12&13&14&15"));
    EXPECT_TRUE(Has(text, "VoltageLowA=1&2&3&4"));
    EXPECT_EQ(text.find("MaxJetVoltageVal"), std::string::npos);
    EXPECT_EQ(text.find("VoltageLowB"), std::string::npos);

    // The counterpart: version 4 reads the tables, so the changed values are written.
    LoadWith({{"PrintVer", "4"}}, {{"Voltage", "12&13&14&15"}});
    CurrentPrintParam()->MachineSettings.VoltageAndInk.Voltage = {1, 1, 1, 1};
    EXPECT_TRUE(Has(WriteBack({"Voltage"}), "Voltage=1&1&1&1"));
}

#undef GET

} // namespace
