/*
 * Checks what a load makes of settings files whose keys are absent, out of range or in conflict,
 * and what a save writes back. Tests write a system file, and sometimes parameter files in cfg,
 * into the fixture's folder, load them and compare fields of PrintParam. A second Load refills the
 * same object, so a reference taken earlier shows the new values. The later tests change the
 * loaded record, save it and then look at the file's text or load again.
 */
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

using testsupport::ParamTest;

namespace {

using PrinterKeyTest = ParamTest;

} // namespace

TEST_F(ParamTest, SystemSectionValuesAndTheirFallbacks) {
    struct Case {
        std::map<std::string, std::string> system;
        // With two printers in the file, 1 is the last valid index; 3 and 1500 fall back to 0 and
        // are not pulled to the end of the list.
        int printer;
        // "0" is the value when no parameter file is in use; an empty name and a name without a
        // file both end there.
        std::string printerIni;
        // 9 is kept, while 0.5 and 12 both become 1.0: a ratio out of range takes the default and
        // is not clamped to the nearer bound.
        double workRatio;
        int language;
    } cases[] = {
        {{}, 0, "0", 1.0, 0},
        {{{"Printer", "1"}, {"WorkRatio", "9"}, {"Language", "2"}}, 1, "0", 9.0, 2},
        {{{"Printer", "3"}, {"WorkRatio", "0.5"}}, 0, "0", 1.0, 0}, // past the list of two
        {{{"Printer", "1500"}, {"WorkRatio", "12"}}, 0, "0", 1.0, 0},
        {{{"PrinterIni", ""}}, 0, "0", 1.0, 0},
        {{{"PrinterIni", "missing.ini"}}, 0, "0", 1.0, 0},
        {{{"Language", "3"}}, 0, "0", 1.0, 0}, // past LanguageList
    };
    for (const auto& c : cases) {
        WriteSystemFile({BasicPrinter("A"), BasicPrinter("B")}, c.system);
        PrintParam& p = Load();
        EXPECT_EQ(p.SystemSettings.Printer, c.printer);
        EXPECT_EQ(p.SystemSettings.PrinterIni, c.printerIni);
        EXPECT_EQ(p.SystemSettings.WorkRatio, c.workRatio);
        EXPECT_EQ(p.SystemSettings.Language, c.language);
    }
}

TEST_F(ParamTest, ParameterFileInCfgIsUsedOnlyWhenNamedExactly) {
    Printer inCfg = BasicPrinter("CfgPrinter");
    // BasicPrinter has four colours, so a ColorNo of 6 shows that the values came from the file in
    // cfg.
    inCfg.keys["ColorNo"] = "6";
    WriteCfgFile("Machine.ini", {inCfg});
    WriteSystemFile({BasicPrinter("A")}, {{"PrinterIni", "Machine.ini"}});
    PrintParam& p = Load();
    EXPECT_EQ(p.CfgFileList, (StringList{"Machine.ini"}));
    EXPECT_EQ(p.PrinterList, (StringList{"CfgPrinter"}));
    EXPECT_EQ(p.MachineSettings.HeadArrangement.ColorNo, 6);

    // Only the case of the first letter differs, yet the name counts as unknown: PrinterIni goes
    // back to "0" and the printers come from the system file again.
    WriteSystemFile({BasicPrinter("A")}, {{"PrinterIni", "machine.ini"}});
    // The result can be dropped because p already refers to the object this call refills.
    Load();
    EXPECT_EQ(p.SystemSettings.PrinterIni, "0");
    EXPECT_EQ(p.PrinterList, (StringList{"A"}));
    EXPECT_EQ(p.MachineSettings.HeadArrangement.ColorNo, 4);
}

TEST_F(ParamTest, CfgListingTakesIniFilesInAnyCaseInSortedOrder) {
    // Written in reverse order, so that the order of creation cannot pass for sorting.
    WriteCfgFile("b.INI", {BasicPrinter("B")});
    WriteCfgFile("a.ini", {BasicPrinter("A")});
    folder.Write("cfg/notes.txt", "x");
    WriteSystemFile({BasicPrinter("S")});
    EXPECT_EQ(Load().CfgFileList, (StringList{"a.ini", "b.INI"}));
}

TEST_F(ParamTest, NoPrinterIsAFailedLoadNotACrash) {
    WriteSystemFile({});
    PrintParam* p = GetPrintParam();
    ASSERT_NE(p, nullptr);
    // LoadParam is called directly because its result is under test; the object from GetPrintParam
    // must still be readable after the failure.
    EXPECT_FALSE(LoadParam());
    EXPECT_TRUE(p->PrinterList.empty());
    EXPECT_EQ(p->SystemSettings.Printer, 0);
}

// Nothing is written to the folder before the load, so there is no system file to open.
TEST_F(ParamTest, MissingSystemFileFailsTheLoad) {
    PrintParam* p = GetPrintParam();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(LoadParam());
}

TEST_F(ParamTest, PrinterListRowsFromEveryFile) {
    Printer a = BasicPrinter("ABC-12");
    // Assigning the whole map drops the keys of BasicPrinter, so a row depends on nothing but the
    // keys listed here.
    a.keys = {{"ColorNo", "8"}, {"WhiteColorNo", "2"}, {"GroupNo", "2"}, {"WhiteHeadNo", "4"}};
    Printer b = BasicPrinter("12ABC");
    b.keys = {{"ColorNo", "10"}, {"GroupNo", "1"}, {"PrinterSeries", "Own"}, {"HeadManufacturer", "Gen5"}};
    Printer c = BasicPrinter("ABC");
    c.keys = {{"ColorNo", "6"}};
    WriteSystemFile({a, b});
    WriteCfgFile("x.ini", {c, a});
    auto rows = LoadPrinterList();
    // An ASSERT, since the indexes below would run past the end of a shorter list. The system
    // file's two rows come first, then the two of x.ini.
    ASSERT_EQ(rows.size(), 4u);
    // Without a PrinterSeries key the series is taken from the name: "ABC-12" gives "ABC", but the
    // plain name "ABC" in rows[2] gives an empty text.
    EXPECT_EQ(rows[0].PrinterSeries, "ABC");
    // ColorNum is not simply ColorNo: 8 with two white rows gives 7, 10 gives 11 in rows[1], and 6
    // stays 6 in rows[2].
    EXPECT_EQ(rows[0].ColorNum, 7);
    // 8 colour rows times 2 groups.
    EXPECT_EQ(rows[0].HeadNum, 16);
    EXPECT_EQ(rows[0].WhiteHeadNum, 4);
    EXPECT_EQ(rows[0].HeadManufacturer, "N/A");
    // "0" marks a row of the system file, the same text PrinterIni holds when no parameter file is
    // chosen; rows from cfg carry their file name.
    EXPECT_EQ(rows[0].File, "0");
    EXPECT_EQ(rows[1].PrinterSeries, "Own");
    EXPECT_EQ(rows[1].ColorNum, 11);
    EXPECT_EQ(rows[1].HeadManufacturer, "Gen5");
    // Index counts within a row's own file: this is the second printer of the system file, and
    // rows[2] starts again at 0 for x.ini.
    EXPECT_EQ(rows[1].Index, 1);
    EXPECT_EQ(rows[2].PrinterSeries, "");
    EXPECT_EQ(rows[2].ColorNum, 6);
    EXPECT_EQ(rows[2].File, "x.ini");
    EXPECT_EQ(rows[2].Index, 0);
    // The same printer in two files gives two rows; equal names are not merged.
    EXPECT_EQ(rows[3].Name, "ABC-12");
    EXPECT_EQ(rows[3].File, "x.ini");

    // The array form has room for two of the four rows. It fills what fits and still reports
    // success.
    PrinterListEntry two[2];
    EXPECT_TRUE(LoadPrinterList(two, 2));
    EXPECT_EQ(two[1].Name, "12ABC");
}

TEST_F(PrinterKeyTest, ReadDefaultAndRangeDefaultAreDifferentValues) {
    // PrintVer is 0 when the key is absent but 3 for 150, and FlashFrequency is 0 when absent but
    // 40 for -1. One shared default could not give both.
    struct Case {
        const char* key;
        const char* text; // nullptr: key missing
        int expected;
        // A pointer to member lets one table check different fields of the record.
        int32_t MachineSettingsRecord::*field;
    } cases[] = {
        {"PrintVer", nullptr, 0, &MachineSettingsRecord::PrintVer},
        {"PrintVer", "150", 3, &MachineSettingsRecord::PrintVer},
        {"Intercommunication", nullptr, 0, &MachineSettingsRecord::Intercommunication},
        {"Intercommunication", "7", 1, &MachineSettingsRecord::Intercommunication},
        {"OutputBitWidth", nullptr, 32, &MachineSettingsRecord::OutputBitWidth},
        {"OutputBitWidth", "24", 24, &MachineSettingsRecord::OutputBitWidth},
        {"FlashFrequency", nullptr, 0, &MachineSettingsRecord::FlashFrequency},
        {"FlashFrequency", "-1", 40, &MachineSettingsRecord::FlashFrequency},
        {"UsbChannelsMode", nullptr, 1, &MachineSettingsRecord::UsbChannelsMode},
        {"SpeedY", "16", 4, &MachineSettingsRecord::SpeedY},
        {"MaxScanLines", "999999999", 999999999, &MachineSettingsRecord::MaxScanLines},
    };
    for (const auto& c : cases) {
        Printer p = BasicPrinter("P1");
        // BasicPrinter may already hold the key, so it is erased first; otherwise a null text
        // would test the basic value and not an absent key.
        p.keys.erase(c.key);
        if (c.text)
            p.keys[c.key] = c.text;
        WriteSystemFile({p});
        EXPECT_EQ(Load().MachineSettings.*c.field, c.expected)
            << c.key << "=" << (c.text ? c.text : "(missing)");
    }
}

TEST_F(PrinterKeyTest, RealKeysAndTexts) {
    PrintParam& p =
        LoadWith({{"MmPerPulseX", "-0.01"}, {"RealPrinterResolution", "-5"}, {"OutputInterface", "UV_USB"}});
    EXPECT_EQ(p.MachineSettings.MmPerPulseX, 0.0); // a pulse size is a divisor: none below 0
    EXPECT_EQ(p.MachineSettings.RealPrinterResolution, 0.0);
    EXPECT_EQ(p.MachineSettings.OutputInterface, "UV_USB");
}

TEST_F(PrinterKeyTest, ResolutionPicksAValidEntry) {
    struct Case {
        const char* resolution;
        const char* list;
        // An index past the list or below 0 selects entry 0, and X and Y come from the entry
        // selected. An entry without "*" fills Y alone: "600" gives 0 and 600.
        int index, x, y;
    } cases[] = {
        {"1", "720*600&720*900&1440*1200", 1, 720, 900},
        {"5", "720*600&720*900&1440*1200", 0, 720, 600},
        {"-1", "720*600&720*900&1440*1200", 0, 720, 600},
        {"0", "600", 0, 0, 600},
        {"2", "", 0, 0, 0}, // no resolutions at all
    };
    for (const auto& c : cases) {
        // The first map goes into the printer's own section, the second into its list section.
        PrintParam& p = LoadWith({{"Resolution", c.resolution}}, {{"ResolutionList", c.list}});
        EXPECT_EQ(p.MachineSettings.Resolution, c.index) << c.resolution << " in " << c.list;
        EXPECT_EQ(p.MachineSettings.CurResolutionX, c.x) << c.resolution << " in " << c.list;
        EXPECT_EQ(p.MachineSettings.CurResolutionY, c.y) << c.resolution << " in " << c.list;
    }
}

TEST_F(PrinterKeyTest, PrintTypeStaysInsideItsList) {
    // Four entries make 3 the last index, and 9 is pulled down to it. Resolution behaves
    // differently: there an index past the list goes to 0.
    EXPECT_EQ(LoadWith({{"PrintTypeID", "9"}}, {{"PrintTypeParamList", "0,0,0&0,1,0&1,0,0&1,1,0"}})
                  .MachineSettings.PrintTypeID,
              3);
    EXPECT_EQ(LoadWith({{"PrintTypeID", "2"}}, {{"PrintTypeParamList", "0,0,0&0,1,0&1,0,0&1,1,0"}})
                  .MachineSettings.PrintTypeID,
              2);
    // With an empty list there is no last entry, so even 2 becomes 0.
    EXPECT_EQ(LoadWith({{"PrintTypeID", "2"}}, {{"PrintTypeParamList", ""}}).MachineSettings.PrintTypeID, 0);
}

TEST_F(PrinterKeyTest, DerivedAndJoinedValues) {
    PrintParam& p = LoadWith({{"MaxOrigin", "100"},
                              {"HeadToSensorDist", "80"},
                              {"MaxAccDist", "40"},
                              {"PurgeAlternation", "7"},
                              {"OriginPrintStyle", "1"},
                              {"MediaPos", "12.5"}},
                             {{"PaperPosList", "5&&7"}, {"TaskGapHoriList", "5&7"}});
    auto& m = p.MachineSettings;
    // The origin limit is at least sensor distance plus acceleration distance: 80 + 40 = 120 is
    // above the 100 in the file. In the second load 80 + 10 = 90 is below it, so 100 stays.
    EXPECT_EQ(m.MaxOrigin, 120);
    EXPECT_EQ(m.PurgeAlternation, 0);
    // MediaPos is a whole number and loses the fraction, while OriginPos, which takes the same key
    // under origin style 1, keeps 12.5.
    EXPECT_EQ(m.MediaPos, 12);
    EXPECT_EQ(m.OriginPos, 12.5);
    // The empty part between the two "&" is skipped and does not become a 0.
    EXPECT_EQ(m.PaperPosList, (IntList{5, 7}));
    // Just the first gap of the list is kept; with no list given, the second load yields a single
    // 0.
    EXPECT_EQ(m.TaskGapHoriList, (IntList{5}));
    EXPECT_EQ(m.PaperWidthList, (IntList{0, 0, 0, 0, 0, 0}));

    PrintParam& q = LoadWith({{"MaxOrigin", "100"}, {"HeadToSensorDist", "80"}, {"MaxAccDist", "10"}});
    EXPECT_EQ(q.MachineSettings.MaxOrigin, 100);
    EXPECT_EQ(q.MachineSettings.TaskGapHoriList, (IntList{0}));
}

TEST_F(PrinterKeyTest, OriginFollowsTheOriginStyleAndTheRollerTable) {
    // The lambda returns a copy of the number, so a later load cannot change an earlier result.
    auto origin = [&](std::map<std::string, std::string> keys) {
        return LoadWith(keys).MachineSettings.OriginPos;
    };
    EXPECT_EQ(origin({{"OriginPrintStyle", "0"}, {"OriginPos", "33.5"}}), 33.5);
    // With the roller table installed its own origins replace OriginPos: mode 1 takes the roller
    // value 44, and the next case, which gives no mode, takes the flat value 55.
    EXPECT_EQ(origin({{"OriginPrintStyle", "0"},
                      {"OriginPos", "33.5"},
                      {"RollerFlatIfInstall", "1"},
                      {"RollerFlatMode", "1"},
                      {"RollerFlat_RollerOriginPosX", "44"},
                      {"RollerFlat_FlatOriginPosX", "55"}}),
              44);
    EXPECT_EQ(origin({{"OriginPrintStyle", "0"},
                      {"OriginPos", "33.5"},
                      {"RollerFlatIfInstall", "1"},
                      {"RollerFlat_FlatOriginPosX", "55"}}),
              55);
    // Style 2 does not read OriginPos, so the 33.5 in the file has no effect.
    EXPECT_EQ(origin({{"OriginPrintStyle", "2"}, {"OriginPos", "33.5"}}), 0.0);
}

TEST_F(PrinterKeyTest, WhiteAndLampRules) {
    struct Case {
        // A UVLampCtrl of 0 is raised to 1 for PrintVer 5 but stays 0 for PrintVer 4.
        std::map<std::string, std::string> keys;
        // IfPrintWhite selects the source of the cover passes: off takes PassCoverNumForColor (3),
        // on takes PassCoverNum (7). The white rows in use are capped by WhiteColorNo, so 6
        // becomes 4.
        int uvLampCtrl, passCover, numWhiteInUse, ifPrintWhite;
    } cases[] = {
        {{{"PrintVer", "5"}, {"UVLampCtrl", "0"}}, 1, 1, 0, 0}, // cover passes of colour default to 1
        {{{"PrintVer", "4"}, {"UVLampCtrl", "0"}}, 0, 1, 0, 0},
        {{{"PassCoverNum", "7"}, {"PassCoverNumForColor", "3"}}, 0, 3, 0, 0},
        {{{"WhiteColorNo", "4"}, {"IfPrintWhite", "1"}, {"PassCoverNum", "7"}, {"NumOfWhiteInUse", "6"}},
         0,
         7,
         4,
         1},
        // no white rows: white printing goes off, but the cover passes were read from the file's switch
        {{{"WhiteColorNo", "0"}, {"IfPrintWhite", "1"}, {"PassCoverNum", "7"}}, 0, 7, 0, 0},
    };
    for (const auto& c : cases) {
        auto& m = LoadWith(c.keys).MachineSettings;
        EXPECT_EQ(m.UVLampCtrl, c.uvLampCtrl);
        EXPECT_EQ(m.PassCoverNum, c.passCover);
        EXPECT_EQ(m.HeadArrangement.NumOfWhiteInUse, c.numWhiteInUse);
        EXPECT_EQ(m.HeadArrangement.IfPrintWhite, c.ifPrintWhite);
    }
}

TEST_F(PrinterKeyTest, HeadRowModes) {
    auto& m =
        LoadWith({{"PrintHeadRowCWCMode", "1"}, {"PrintHeadRowWCVMode", "1"}, {"WhiteHeadPrintStyle", "1"}})
            .MachineSettings;
    // When both row modes are on, CWC wins: WCV is cleared, the white print style changes from 1
    // to 4 and the forward flag stays 0.
    EXPECT_EQ(m.HeadArrangement.PrintHeadRowWCVMode, 0);
    EXPECT_EQ(m.HeadArrangement.WhiteHeadPrintStyle, 4);
    EXPECT_EQ(m.WhiteForwardFlag, 0);

    auto& n = LoadWith({{"PrintHeadRowWCVMode", "1"},
                        {"WhiteColorNo", "8"},
                        {"IfPrintWhite", "1"},
                        {"WhiteHeadPrintStyle", "1"}})
                  .MachineSettings;
    // WCV alone, with white printing on and style 1, sets the forward flag. That also keeps
    // EightWhiteFlag at 0 despite eight white rows; the plain load below has the same eight rows
    // and gets 1.
    EXPECT_EQ(n.WhiteForwardFlag, 1);
    EXPECT_EQ(n.HeadArrangement.EightWhiteFlag, 0);
    EXPECT_EQ(LoadWith({{"WhiteColorNo", "8"}}).MachineSettings.HeadArrangement.EightWhiteFlag, 1);
}

TEST_F(PrinterKeyTest, CurrentPrinterDescribesTheLoadedPrinter) {
    auto& cp = LoadWith({{"GroupNo", "2"}, {"WhiteColorNo", "1"}, {"OneDropVol", "7pl"}})
                   .MachineSettings.CurrentPrinter;
    EXPECT_EQ(cp.Name, "P1");
    EXPECT_EQ(cp.PrinterSeries, "P");
    EXPECT_EQ(cp.HeadManufacturer, "N/A");
    EXPECT_EQ(cp.OneDropVol, "7pl");
    // The 4 colour rows of BasicPrinter times 2 groups give 8 heads; 1 white row times 2 groups
    // gives 2 white heads.
    EXPECT_EQ(cp.HeadNum, 8);
    EXPECT_EQ(cp.WhiteHeadNum, 2);
}

TEST_F(PrinterKeyTest, HotFolderDefaultsToTheProgramFolder) {
    EXPECT_EQ(LoadWith({}).MachineSettings.AutoDetectFilePrintPath, (folder / "HotFolder").string());
    EXPECT_EQ(LoadWith({{"AutoDetectFilePrintPath", "/data/in"}}).MachineSettings.AutoDetectFilePrintPath,
              "/data/in");
}

TEST_F(PrinterKeyTest, FeatherAndTensionCompletion) {
    auto& p =
        LoadWith({{"FeatherMode", "3"}}, {{"FeatherLinesList", "7,8"}, {"TightenPaperList", "0,2,30&1,1"}});
    EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherMode, 0);
    EXPECT_EQ(p.MachineSettings.FeatherSetting.LineCount, 4);
    // The first level is forced to 0, so the 7 is lost, and the list is filled with zeros up to
    // four levels.
    EXPECT_EQ(p.MachineSettings.FeatherSetting.FeatherLinesList, (IntList{0, 8, 0, 0}));
    // Each row is filled with zeros to seven values, whether it starts with three or two.
    EXPECT_EQ(p.PrintModeLists.TightenPaperList, (StringList{"0,2,30,0,0,0,0", "1,1,0,0,0,0,0"}));
    EXPECT_EQ(p.MachineSettings.Temperature, (IntList(8, 0)));
}

TEST_F(ParamTest, APrinterSwitchLeavesNothingOfTheFirstPrinter) {
    // Printer A sets values that B either does not read or does not have. A loader that merely
    // overwrote what it found would leave A's values in the record.
    Printer a = BasicPrinter("A");
    a.keys["OriginPrintStyle"] = "0";
    a.keys["OriginPos"] = "77";
    a.keys["MinJetVoltageVal"] = "9";
    a.keys["TaskGap"] = "5";
    a.listKeys["StripWidthList"] = "1,2";
    Printer b = BasicPrinter("B");
    b.keys["OriginPrintStyle"] = "2"; // does not read the origin
    b.keys["PrintVer"] = "2";         // does not read the voltage range
    WriteSystemFile({a, b});
    PrintParam& p = Load();
    // These must hold first: had A's values never been loaded, the zeros checked after the switch
    // would prove nothing.
    ASSERT_EQ(p.MachineSettings.OriginPos, 77);
    ASSERT_EQ(p.MachineSettings.VoltageAndInk.MinJetVoltageVal, 9);

    p.SystemSettings.Printer = 1;
    // The switch goes through the file. LoadParam reads the printer index from there, so without
    // this save it would load A again.
    ASSERT_TRUE(SaveSystemParam());
    ASSERT_TRUE(LoadParam());
    EXPECT_EQ(p.MachineSettings.CurrentPrinter.Name, "B");
    EXPECT_EQ(p.MachineSettings.OriginPos, 0);
    EXPECT_EQ(p.MachineSettings.VoltageAndInk.MinJetVoltageVal, 0);
    EXPECT_EQ(p.MachineSettings.TaskGap, 0);
    EXPECT_TRUE(p.PrintModeLists.StripWidthList.empty());
}

TEST_F(ParamTest, SaveSystemParamWritesTheSystemSectionOnly) {
    WriteSystemFile({BasicPrinter("A")}, {{"WorkRatio", "5"}});
    PrintParam& p = Load();
    p.SystemSettings.IsDebug = 1;
    // This value sits under MachineSettings, yet it belongs to the system section and is expected
    // there as LineWidthHori.
    p.MachineSettings.Calibration.CaliLineWidthHori = 3;
    std::string before = folder.Read("quillon.ini");
    ASSERT_TRUE(SaveSystemParam());
    std::string after = folder.Read("quillon.ini");
    EXPECT_NE(after.find("IsDebug=1"), std::string::npos);
    EXPECT_NE(after.find("LineWidthHori=3"), std::string::npos);
    EXPECT_NE(after.find("WorkRatio=5"), std::string::npos); // read only, left as it was
    // Everything from [A] to the end must be the same text, so the new values can only have gone
    // in before it. If [A] were absent, substr would throw and the test would fail.
    EXPECT_EQ(after.substr(after.find("[A]")), before.substr(before.find("[A]")));
}

// A system file saved on a Windows workstation: byte-order mark, CRLF line ends, quoted values.
TEST_F(ParamTest, AWindowsSystemFileLoadsAndSavesInPlace) {
    // Two printers, so that the quoted index 1 used below is valid.
    WriteSystemFile({BasicPrinter("A"), BasicPrinter("B")});
    std::string text = folder.Read("quillon.ini");
    std::string windows = "\xEF\xBB\xBF";
    for (char c : text)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto replace = [&](const std::string& from, const std::string& to) { // in every printer
        // The search goes on behind the inserted text; otherwise a replacement that contains the
        // searched text would be found again without end.
        for (auto at = windows.find(from); at != std::string::npos; at = windows.find(from, at + to.size()))
            windows.replace(at, from.size(), to);
    };
    replace("Printer=0", "Printer=\"1\"");
    // The reader has to strip the quotes and then the blank inside them to get 5.
    replace("PrintVer=4", "PrintVer=' 5'");
    folder.Write("quillon.ini", windows);

    PrintParam& p = Load();
    EXPECT_EQ(p.SystemSettings.Printer, 1);
    EXPECT_EQ(CurrentPrinterName(p), "B");
    EXPECT_EQ(p.MachineSettings.PrintVer, 5);

    // No setting was changed after the load, so a line whose value is the same must keep its
    // quotes.
    ASSERT_TRUE(SaveSystemParam());
    const std::string saved = folder.Read("quillon.ini");
    EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF[SYSTEM]\r\n")) << saved;
    // The mark takes three bytes and the first header starts at offset 3, so a search from 4 can
    // find only a second one. That would appear if the mark kept the first header from being
    // recognised.
    EXPECT_EQ(saved.find("[SYSTEM]", 4), std::string::npos) << saved;       // no second SYSTEM section
    EXPECT_NE(saved.find("Printer=\"1\"\r\n"), std::string::npos) << saved; // unchanged value, same line
    // every line written, new ones included, ends as the file's lines do
    size_t lineEnds = 0, windowsEnds = 0;
    for (size_t i = 0; i < saved.size(); ++i)
        if (saved[i] == '\n') {
            ++lineEnds;
            // The comparison counts as 0 or 1; i > 0 guards the look at the byte before.
            windowsEnds += i > 0 && saved[i - 1] == '\r';
        }
    EXPECT_EQ(windowsEnds, lineEnds) << saved;
}
