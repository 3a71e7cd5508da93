/*
 * Writes the process-wide record back to its settings files, one group of keys at a time. The
 * public saves hand a key writer to one shared frame, which publishes the record, writes the
 * system section and then lets the writer fill the current printer's sections, either in
 * quillon.ini or in a parameter file. The key writers share one template that follows an ordered
 * name list and then sweeps the key tables for what the list leaves out. A refused value or a
 * failed flush does not stop the steps after it; it travels up as a false result, so a save that
 * returns false may still have changed a file. The writers on their own use the same code on a
 * file the caller has opened.
 */
#include "params/paramsave.h"

#include "params/keytable.h"
#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/printparam.h"

#include <cassert>
#include <span>
#include <string>
#include <unordered_set>

namespace {

using params::kSystemFile;
using params::PrinterSections;
using KeyWriter = bool (*)(CIniFile&, const PrinterSections&, PrintParam&);

// The key orders of the savers, as older tools and hand-edited files know them. Which keys a saver
// writes is the descriptors' business (KeyDescriptor::savers); each list only orders them, and a key of
// the saver that its list does not name follows the listed ones. Each key goes to the section its
// descriptor names.

// clang-format off
// The settings that change in daily use.
constexpr const char* kPrinterKeys[] = {
    "Mask2TimesThickness", "Mask4TimesThickness", "Mask2WValue", "Mask2WTimesThickness", "Mask4WValue",
    "Mask4WTimesThickness", "Resolution", "Speed", "SpeedY", "SpeedS", "HandSpeedX", "FastSpeedX",
    "HandSpeedY", "FastSpeedY", "PassID", "Direction", "FlashFrequency", "FlashAlternation", "FlashIntensity",
    "PurgeFrequency", "PurgeAlternation", "Origin", "Strip", "AutoFlash", "PowerOnFlash", "StripPos",
    "TaskGap", "TaskGapHori", "MaxScanLines", "LongPressTime", "ShortPressTime", "IgnoreBlank",
    "OriginPrintStyle", "bCheckALL", "bCheckK", "bCheckC", "bCheckM", "bCheckY", "bCheckLC", "bCheckLM",
    "IfQueryMainTankInkLevel", "IfQuerySystemAlarm", "YMotorAutoMoveDir", "YMotorHandMoveDir",
    "UMotorHandMoveDir", "ExtraPassAfterPrint", "ExtraPassForColor", "GlassSixColor", "StayPosition",
    "AutoMoisturize", "MultiOriginIfSupport", "MultioriginIfInUse", "MultiOriginIndex", "OriginZ",
    "OriginPosZ", "OriginPosX02", "OriginPosY02", "OriginPosZ02", "MultiOriginYStayPos",
    "MultiOriginBackPrintStyle", "TaskLoopIfInUse", "TaskLoopMode", "TaskLoopCopiesNo", "TaskLoopAutoFlash",
    "TaskLoopAutoFeedingTakeoff", "ForcePrintYDir", "AutoDetectFilePrintIfUse", "AutoDetectFileOrderByTime",
    "AutoDetectKeepFileWhenCancel", "AutoDetectFilePrintPath", "AutoDetectFileJustOpen", "TightenPaperIndex",
    "TightenPaperCustomIndex", "TightenPaperLength", "TightenPaperTorqueRear", "TightenPaperTurnOnFansBfPrint",
    "RVPosBarWidth", "RVBeforePrintLength", "RVBeforePrintLengthRev", "RVBeforePrintLengthDefault",
    "RVBeforePrintLengthRevDefault", "RVFrontBeamDis", "RVMediaLength", "RVFrontBeamIfUse", "RVMediaDir",
    "RVMoveBeforePrintIfUse", "RVTaskLoopWaitSignal", "RVTaskLoopDelayBetweenJobs", "RVAutoFrontBarBfPrint",
    "RVIfUsePositionBar", "RVAutoDownRearBarBfPrint", "RVAutoFrontBarAfterPrint", "RVIfUseMargin", "RVMarginX",
    "RVMarginY", "CaliFileCurIndex", "ReverseYOffset", "FeatherBoostMode", "AjustForMmPerPulseY",
    "SolidColorMode", "RicohInternalShift", "CombineJobType", "StripThickness", "AlarmFeedingMediaSW",
    "AlarmWasteTankSensorSW", "AlarmDoorSW", "AlarmXSafetyGratingGSW", "BlankJumpMode", "BlankJumpPause",
    "XbdFeatherMode", "lackInkStopPrint", "SpecialEightColor", "WaveSetIndex", "NumOfPaper", "MediaPos",
    "MediaWidth", "MediaLength", "MediaLimit", "OriginPos", "StripTrueWidth", "StripWidth", "StripHeight",
    "PrintTypeID", "WhiteColorNo", "IfEdge", "AutoEdgeBeforePrint", "IfSlope", "IfTypeset", "EdgeRefuseWidth",
    "OverWidthPrintStyle", "SlopeRefuseWidth", "SlopeLength", "TypesetStyle", "CustomRigthMargin",
    "AdjustLeft", "AdjustRight", "AdjustLeft2", "AdjustRight2", "AdjustLeft3", "AdjustRight3", "AdjustLeft4",
    "AdjustRight4", "AdjustLeft5", "AdjustRight5", "AdjustLeft6", "AdjustRight6", "AFLoadFlatHeight",
    "AFLoadAlignPos", "AFLoadFeedPos", "AFUnloadFlatHeight", "AFUnloadAlignPos", "AFUnloadFeedPos",
    "AFWorkSpeedY", "AFWorkSpeedU", "AFHighSpeedY", "AFHighSpeedU", "AFShakeSwitch",
    "AFPartitionSwitch", "AFPrintOriginPos",
    "OriginX", "OriginY", "OriginPosY", "OriginPosShiftX", "OriginPosShiftY", "StepBfPrint", "MediaPly",
    "IfAutoControl", "DisBetweenBeamAndMedia", "DisBeforePrint", "IfPrintWhite", "WhiteInkThickness",
    "WhiteHeadVerPos", "WhiteHeadNoDummy", "WhiteHeadPrintStyle", "WhiteHeadDataSource", "ForbidHolesNum",
    "NumOfWhiteInUse", "WhiteSuperColor", "WhiteRevPrintStytle", "WhiteShrinkLeft", "WhiteShrinkRight",
    "WhiteHalfEnhance", "IfUsePassCoverForWhite", "PassCoverNumForColor", "PassCoverNumForWhite",
    "PassCoverNum", "DelayXBeforePrint", "IfSpacePrint", "SpaceBeforePic", "SpaceAfterPic", "IfUseRedDot",
    "XRedDotPos", "YRedDotPos", "YRedDotPosForW", "IfUseLocatPins", "XLocatPins", "YLocatPins",
    "ScrapeBfPrint", "ScrapeInPrint", "ScrapeAftPrint", "GotoStayPositionAftScrape", "ScrapeInt", "ScrapePass",
    "ScrapeInkPressSec", "SalverOrigin", "ScalerSpeed", "SalverSpeed", "TarsMediaType",
    "MediaTypeSwitchIfInstall", "TarsCleanIfInstall", "TarsCleanMode", "TarsFlashFreqForIdle",
    "TarsFlashFreqDuringPrinting", "TarsCleaningAtHome", "TarsCleaningBeforePrinting",
    "TarsCleaningDuringPrinting", "TarsCleaningDuringPrintingFreq", "TarsCleaningDuringPrintingTimes",
    "TarsFlashDuringCleaning", "TarsCleaningAfterPrinting", "TarsFlashJettingAtHome", "TarsFWCoverUp",
    "TarsFWFlushTimes", "TarsFWFlushTime", "TarsFWFlushDelay", "TarsFWCoverDown", "TarsFWDownDelay",
    "TarsFWUpDelay", "TarsFWWipingTimes", "TarsFWSprayTimes", "OmbrBeltWasherOnTime", "OmbrBeltWasherOffTime",
    "DBPrtMPHeight", "DBPrtMPSideExtend", "DBPrtMPCount", "DBPrtLoadAfterCreat", "ArcSupport",
    "ArcIfInArcPrintMode", "ArcLength", "ArcWidth", "ArcRadius", "ArcOverFlowX", "ArcOverFlowY",
    "ArcStartPosY", "ArcAnglePerPulse", "ArcCopies", "ArcBeamInitPos", "ArcYBalancePos", "ArcSBalancePulse",
    "ArcBedToGlassK", "AdjustHoleNo", "AdjustHoleMode", "CarriageIfInstall", "CarriageMmPerPulse",
    "CarriageAutoUpDownDis", "CarriageRange", "CarriageSetPos", "CarriageMaintenPos", "CarriageUp2MM",
    "CarriageAutoDetectHeight", "RollerFlatIfInstall", "RollerFlatMode", "RollerFlat_RollerYPos",
    "RollerFlat_FlatOriginPosX", "RollerFlat_RollerOriginPosX", "ImproveMaskRev", "BitsPerPixel",
    "MoisturizeIfInstall", "InkTestIfUse", "InkTestBlankPass", "InkTestStepLength", "IfHasOil", "IfPrintOil",
    "OilColorNo", "OilPrintMode", "OilInkThickness", "OilInkPrintMode", "OilHeadHoleNo", "OilGroupNo",
    "OilHeadResY", "IfTempCtrl", "PrintHeadRowCWCMode", "CWCModeStyle", "PrintHeadRowWCVMode",
    "PrintHead2RowCW1RowVXMode", "UVTimeSet", "UvLampType", "UVLampCtrl", "UvLampAutoClose", "UVLampDelayTime",
    "UVLeftPower", "UVRightPower", "UVLedCtrlType", "UVLeftPower2", "UVRightPower2", "UvLightDoor",
    "UvLightDoor2", "UVLightDoorIntervalPass", "HoriTestType", "HoriTestHeightIndex", "UVlampWidth",
    "UVPlateWidth", "UVMarginLeft", "UVMarginRight", "UVLampExtendDis", "IfUseOldLightPara",
    "LeftFrontOpenDelay", "LeftFrontCloseDelay", "LeftRearOpenDelay", "LeftRearCloseDelay",
    "RightFrontOpenDelay", "RightFrontCloseDelay", "RightRearOpenDelay", "RightRearCloseDelay",
    "UVIfShowWarning", "XMotorMoveLength", "YMotorMoveLength", "XMotorMoveDir", "CaliLineWidthHori",
    "CaliLineWidthVer",
    "TightenPaperList", "HoriPositiveErr", "HoriNagetiveErr", "HoriTestHeightList", "HoriPositiveErr01",
    "HoriNagetiveErr01", "HoriPositiveErr02", "HoriNagetiveErr02", "HoriPositiveErr03", "HoriNagetiveErr03",
    "HoriPositiveErr01_2bit", "HoriNagetiveErr01_2bit", "HoriPositiveErr02_2bit", "HoriNagetiveErr02_2bit",
    "HoriPositiveErr03_2bit", "HoriNagetiveErr03_2bit", "BidiErr", "Temperature", "VerErr",
    "StepPass_FeatherLinesList", "StepPass", "StepPassMicro", "StepPassRoller", "StepPassMicroRoller",
    "StepForWholeFlat",
    "WhiteStepCheckType",
    "StepPass_CW", "StepPassMicro_CW", "StepPassRoller_CW", "StepPassMicroRoller_CW", "StepPass_CWC",
    "StepPassMicro_CWC", "StepPassRoller_CWC", "StepPassMicroRoller_CWC", "StepPass_CWKWC",
    "StepPassMicro_CWKWC", "StepPassRoller_CWKWC", "StepPassMicroRoller_CWKWC",
    "MinJetVoltageVal", "MaxJetVoltageVal",
    "Voltage", "VoltageLowA", "VoltageLowB", "InkType",
    "FeatherModeCount", "FeatherMode", "FeatherWaveLength",
    "FeatherLinesList", "TaskGapHoriList",
    "XCompensationLeft", "XCompensationRight", "YCompensationFront", "YCompensationBehind",
    "ZBeamCompensationUp", "ZBeamCompensationDown", "ZCarrCompensationUp", "ZCarrCompensationDown",
    "NewTestPicNotUse",
    "SegUVSwitchList_L", "SegUVPowerList_L", "SegUVSwitchList_R", "SegUVPowerList_R",
    "SegUVAutoCtrl", "SegUVLength", "SegUVOneSegLength", "SegUVExcessLength",
};

// The machine configuration: printer section.
constexpr const char* kMachineKeys[] = {
    "PrintVer", "OutputBitWidth", "OutputCardNum", "MoveCardNum", "UsbChannelsMode", "Intercommunication",
    "OutputInterface", "ColorNo", "GroupNo", "HeadHoleNo", "PreBlankHoleNo", "PostBlankHoleNo", "MaxAccDist",
    "MmPerPulseX", "MmPerPulseY", "MmPerPulseZ", "MmPerPulseS", "MmPerPulseBeam", "CommandTimeout",
    "DataTimeoutUnbidi", "DataTimeoutBidi", "RasterRes", "CaliResolutionX", "CaliResolutionY",
    "HeadToSensorDist", "SensorToUvDist", "MediaSensorToUvDist", "MaxPrintWidth", "MaxVerticalLength",
    "MaxOrigin", "RealPrinterResolution", "PrinterResolution", "UVVersion",
};

// The machine configuration: list section.
constexpr const char* kListKeys[] = {
    "PaperPosList", "PaperWidthList", "MultiTaskGapHoriList", "XSpeed", "YSpeed", "ResolutionList",
    "SpeedList", "PassList", "StripWidthList", "HeadHoriPosList", "HeadVerPosList", "HeadArrayOrder",
    "MergeBit", "JetTemp", "HeadPrintInkOrder", "IsPrinted", "OilHeadIndexList", "InkLevelValidList",
    "InkLevelBitList", "PrintTypeDisplayList", "PrintTypeParamList", "HoriPrintResolutionList",
    "ToTalPassList", "ToTalSpeedList", "TotalSpeedListFor2Bits", "TestDexDataList", "IfDumpDexData",
    "IfAutoIncData", "HeadLevelList", "VoltBit", "VoltCorrectionValue", "VerOffset",
};

// The job set-up of the print dialog.
constexpr const char* kPrintSetupKeys[] = {
    "OriginPos", "OriginPosY", "FeatherMode", "FeatherBoostMode", "IfPrintWhite",
    "WhiteHeadPrintStyle", "CWCModeStyle", "IsPrinted", "CarriageSetPos", "RVBeforePrintLength",
    "RVBeforePrintLengthRev", "TightenPaperLength", "Origin", "OriginX", "OriginY", "MultioriginIfInUse",
    "WhiteHalfEnhance", "WaveSetIndex",
};

// clang-format on

// The in-memory rules of the daily save, which mirror the reading rules.
void ApplySaveRules(PrintParam& p) {
    // A reference into the live record, not a copy: what is assigned below is what WriteSaverKeys
    // then writes.
    auto& m = p.MachineSettings;
    // the origin of the roller or flat mode in use is what the operator set
    if (m.RollerFlatIfInstall == 1) {
        // Mode 1 alone means the roller; any other value stores the origin in the flat field. With
        // mode 1 and OriginPos 120 the roller field becomes 120 and the flat field keeps its
        // earlier value, so each mode remembers its own origin.
        if (m.RollerFlatMode == 1)
            m.RollerFlat_RollerOriginPosX = m.OriginPos;
        else
            m.RollerFlat_FlatOriginPosX = m.OriginPos;
    }
    // This works in one direction only: a count of 0 forces the flag off, while any other count
    // leaves the flag as the operator set it.
    if (m.HeadArrangement.WhiteColorNo == 0)
        m.HeadArrangement.IfPrintWhite = 0;
}

// The keys of one saver: those its order names, in that order, then the rest in the order of the key
// tables. A listed name whose descriptor is not the saver's is a programming error (asserted, and in
// release builds skipped and reported as a failed write).
template <params::SaverSet Saver>
bool WriteSaverKeys(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    // One failed key does not end the loops. The flag stays false while the remaining keys are
    // still written.
    bool ok = true;
    // Holds the descriptors by address, which relies on FindKey and AllKeys giving out the same
    // objects. If either gave copies, the second loop would write the listed keys again.
    std::unordered_set<const params::KeyDescriptor*> written;
    for (const char* name : SaverOrder(Saver)) {
        const params::KeyDescriptor* key = params::FindKey(name);
        assert(key && (key->savers & Saver) && "a listed key that is not the saver's");
        // savers is tested as a set of bits, so one key can belong to several savers. OriginPos,
        // for example, stands in both the daily and the print set-up order and needs both bits; a
        // saver whose bit were missing would skip it and return false.
        if (!key || !(key->savers & Saver)) {
            ok = false;
            continue;
        }
        // insert tells whether the descriptor is new, so a name listed twice is written once, at
        // its first place. WriteKey stands to the left of && so that it runs even when ok is
        // already false; the other way round, the first failure would silence every later key.
        if (written.insert(key).second)
            ok = params::WriteKey(file, sections, p, *key) && ok;
    }
    // A new key therefore needs only its descriptor to be saved. Adding it to a list as well just
    // fixes its place.
    for (const auto& key : params::AllKeys())
        if ((key.savers & Saver) && !written.contains(&key))
            ok = params::WriteKey(file, sections, p, key) && ok;
    return ok;
}

// The rules must run before the writer, which takes its values from the same record. In the other
// order the file would get the old origin and white flag while the record already held the new
// ones.
bool WriteDailyKeys(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    ApplySaveRules(p);
    return WriteSaverKeys<params::kSaveDaily>(file, sections, p);
}

// Two passes, each with its own set of written keys. The second call stands before && ok, so the
// list keys are written even when a machine key failed.
bool WriteMachineConfiguration(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    bool ok = WriteSaverKeys<params::kSaveMachine>(file, sections, p);
    return WriteSaverKeys<params::kSaveList>(file, sections, p) && ok;
}

// The frame of every save: the system section, then `writeKeys` on the current printer's sections in
// its parameter file. False when the record does not exist or anything could not be written.
bool Save(KeyWriter writeKeys) {
    // CurrentPrintParam does not create a record, so a save before the first load ends here,
    // before a file is opened.
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return false;
    // what the operator saves is what the other threads read from now on
    PublishPrintParam();
    CIniFile system(kSystemFile);
    // A failure is kept rather than returned at once, so the printer's keys still get their turn
    // and the result turns false at the end.
    bool systemOk = WriteSystemSection(system);
    // A null writer asks for the system section alone. The test comes before the printer is looked
    // up, so this kind of save also works with an empty printer list.
    if (!writeKeys)
        return FlushSettingsFile(system, systemOk);
    std::string printer = CurrentPrinterName(*p);
    // The system section is flushed all the same, but the result is false whatever that flush
    // returns, because the printer keys the caller asked for had no section to go to.
    if (printer.empty()) {
        params::WriteLog(params::kCommandLog, "Settings: no current printer, its keys were not saved");
        FlushSettingsFile(system, systemOk);
        return false;
    }
    PrinterSections sections(printer);
    std::string fileName = CurrentParameterFileName(*p);
    // The printer's sections share the file that is already open, so both parts go out in one
    // flush. A second CIniFile on the same file would not know the pending system section, and
    // since files are rewritten whole, the later flush could undo the earlier one. The writer is
    // again the left operand, so it runs even if the system section failed.
    if (fileName == kSystemFile)
        return FlushSettingsFile(system, writeKeys(system, sections, *p) && systemOk);
    // With a separate parameter file, the system file is finished before the other is opened. A
    // failure here does not stop the second file, so after a false result one of the two may be
    // new and the other old.
    bool ok = FlushSettingsFile(system, systemOk);
    CIniFile printerFile(fileName);
    // The writer runs first, as an argument, and its result becomes writesOk of the flush. Only
    // then is ok looked at, so the printer's file is written even when the system file could not
    // be.
    return FlushSettingsFile(printerFile, writeKeys(printerFile, sections, *p)) && ok;
}

// The writers on their own work on the process-wide record and its current printer.
bool WriteCurrentRecord(CIniFile& file, KeyWriter writeKeys) {
    // Unlike Save, this neither publishes the record nor writes the system section, and it does
    // not flush. The changes stay pending in the file until the caller flushes it, for instance
    // with FlushSettingsFile.
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return false;
    std::string printer = CurrentPrinterName(*p);
    // Without a name there is no section to write to, so the file is left alone. Nothing is logged
    // here; the caller learns it from the result only.
    if (printer.empty())
        return false;
    return writeKeys(file, PrinterSections(printer), *p);
}

} // namespace

// Takes one saver at a time: the switch compares the whole value, so a union of two savers matches
// no case and gives the empty span. The spans point into constant arrays that last as long as the
// program, so a caller may keep them.
std::span<const char* const> SaverOrder(params::SaverSet saver) {
    switch (saver) {
    case params::kSaveDaily:
        return kPrinterKeys;
    case params::kSaveMachine:
        return kMachineKeys;
    case params::kSaveList:
        return kListKeys;
    case params::kSavePrintSetup:
        return kPrintSetupKeys;
    case params::kSaveNone:
        break;
    }
    return {};
}

// The two failures are independent. A refused value does not hold back the flush, so the accepted
// values still reach the disk, yet the result is false. With writesOk false and a good flush, one
// message is logged; if the flush fails too, both are, the refusal first.
bool FlushSettingsFile(CIniFile& file, bool writesOk) {
    if (!writesOk)
        params::WriteLog(params::kCommandLog, "Settings: a value for " + file.Path().filename().string() +
                                                  " was refused and keeps its old text");
    if (file.Flush())
        return writesOk;
    params::WriteLog(params::kCommandLog,
                     "Settings: " + file.Path().string() + " could not be written; it was left as it was");
    return false;
}

bool SaveSystemParam() {
    return Save(nullptr);
}

bool SaveParam() {
    return Save(WriteDailyKeys);
}

// Both groups of keys go into the same open file and reach the disk in a single flush, so the file
// never holds new machine keys beside old list keys because of a failure between two flushes.
bool SaveMachineParam() {
    return Save(WriteMachineConfiguration);
}

// The template instance has the signature of KeyWriter and is passed as it is. IfPrintWhite goes
// out as the record holds it, even when WhiteColorNo is 0.
bool SavePrintSetupParam() {
    return Save(WriteSaverKeys<params::kSavePrintSetup>);
}

// Goes through the daily writer, rules included, so the call can change the record as well as the
// file.
bool WritePrinterSections(CIniFile& file) {
    return WriteCurrentRecord(file, WriteDailyKeys);
}

// Together with WriteListKeys this covers the printer keys of SaveMachineParam; the two calls may
// share one file and one flush.
bool WriteMachineKeys(CIniFile& file) {
    return WriteCurrentRecord(file, WriteSaverKeys<params::kSaveMachine>);
}

bool WriteListKeys(CIniFile& file) {
    return WriteCurrentRecord(file, WriteSaverKeys<params::kSaveList>);
}
