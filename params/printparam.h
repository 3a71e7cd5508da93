#pragma once

// The process-wide record of every setting: the system file's values, the printer list, the current
// printer's parameters and a few working values the program sets while it runs.
//
// Numbers start at 0, texts and lists empty; the first load fills every value a key gives.

#include "params/textutil.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// One printer of the printer table: its descriptor texts, counts and where its parameters are kept.
struct PrinterListEntry {
    std::string Name;
    std::string PrinterSeries;
    std::string HeadManufacturer;
    std::string OneDropVol;
    int32_t ColorNum = 0;     // colours as shown to the operator
    int32_t HeadNum = 0;      // GroupNo x ColorNo
    int32_t WhiteHeadNum = 0; // white heads
    std::string File;         // "0" for a printer of quillon.ini, else the parameter file's name in cfg
    int32_t Index = 0;        // position in the PrinterList of that file
};

void InitPrinterListEntry(PrinterListEntry& entry);
void ReleasePrinterListEntry(PrinterListEntry& entry);

// Feathering of a job: the line counts per feather level, the mode and the wave length.
struct FeatherSetting {
    int32_t LineCount = 0; // entries of FeatherLinesList; 4 after every load
    int32_t FeatherMode = 0;
    int32_t FeatherWaveLength = 0;
    IntList FeatherLinesList; // line counts per level
};

void ReleaseFeatherSetting(FeatherSetting& setting);

struct SystemSettingsRecord {
    int32_t Language = 0;
    int32_t Printer = 0;
    std::string PrinterIni = "0";
    int32_t IsDebug = 0;
    int32_t IsZoom = 0;
    int32_t IsAutoMaskGen = 0;
    int32_t OfflineDebugMode = 0;
    int32_t IsMakeLog = 0;
    int32_t VersionSwitch = 0;
    int32_t IfShowMotinCtrl = 0;
    int32_t Turkey = 0;
    int32_t PreviewDir = 0;
    int32_t PreviewMode = 0; // working value: set by the view, stored nowhere
    int32_t FullCPUMode = 0;
    double WorkRatio = 1;
    int32_t LogImageType = 0;
    int32_t LogImageDensity = 0;
};

constexpr int kTightenPaperTableSize = 100;

struct PrintModeListsRecord {
    StringList ResolutionList;
    StringList SpeedList; // derived from TotalSpeedList for the current print type
    StringList SpeedDisplayList;
    StringList PassList;
    StringList DirectionList;
    StringList StripPosList;
    IntList StripWidthList;
    StringList ToTalPassList;
    StringList PrintTypeDisplayList;
    StringList PrintTypeParamList;
    StringList HoriPrintResolutionList;
    StringList TotalSpeedList;
    StringList TotalSpeedListFor2Bits;
    StringList OriginPrintStyleList;
    StringList InkLevelValidList;
    IntList InkLevelBitList;
    IntList TestDexDataList;
    int32_t IfDumpDexData = 0;
    int32_t IfAutoIncData = 0;
    StringList TightenPaperList;
    std::array<StringList, kTightenPaperTableSize> TightenPaperTable; // the fields of each preset
};

struct HeadArrangementRecord {
    int32_t ColorNo = 0;
    int32_t WhiteColorNo = 0;
    int32_t GroupNo = 0;
    int32_t HeadHoleNo = 0;
    int32_t PreBlankHoleNo = 0;
    int32_t PostBlankHoleNo = 0;
    StringList HeadArrayOrder;
    IntList HeadPrintInkOrder;
    DoubleList HeadHoriPosList;
    DoubleList HeadVerPosList;
    IntList MergeBit;
    IntList IsPrinted;
    IntList JetTemp;
    IntList HeadLevelList;
    int32_t IfPrintWhite = 0;
    int32_t WhiteInkThickness = 0;
    int32_t WhiteHeadVerPos = 0;
    int32_t WhiteHeadNoDummy = 0;
    int32_t WhiteHeadPrintStyle = 0;
    int32_t WhiteHeadDataSource = 0;
    int32_t ForbidHolesNum = 0;
    int32_t NumOfWhiteInUse = 0;
    int32_t WhiteSuperColor = 0;
    double WhiteShrinkLeft = 0;
    double WhiteShrinkRight = 0;
    int32_t WhiteRevPrintStytle = 0;
    int32_t WhiteHalfEnhance = 0;
    int32_t AdjustHoleNo = 0;
    int32_t AdjustHoleMode = 0;
    int32_t IfHasOil = 0;
    int32_t OilColorNo = 0;
    int32_t IfPrintOil = 0;
    StringList OilHeadsParam;
    int32_t OilPrintMode = 0;
    int32_t OilHeadHoleNo = 0;
    int32_t OilInkThickness = 0;
    int32_t OilInkPrintMode = 0;
    IntList OilHeadIndexList;
    int32_t OilGroupNo = 0;
    int32_t OilHeadResY = 0;
    int32_t IfTempCtrl = 0;
    int32_t PrintHeadRowCWCMode = 0;
    int32_t CWCModeStyle = 0;
    int32_t PrintHeadRowWCVMode = 0;
    int32_t PrintHead2RowCW1RowVXMode = 0;
    int32_t EightWhiteFlag = 0; // derived by the reader from the head-row modes
};

constexpr int kHoriErrCombinations = 15; // storage for speed x horizontal resolution combinations
using HoriErrTable = std::array<IntList, kHoriErrCombinations>;

struct CalibrationRecord {
    int32_t CaliLineWidthVer = 0;
    int32_t CaliLineWidthHori = 0;
    HoriErrTable HoriPositiveErr;
    HoriErrTable HoriNagetiveErr;
    int32_t HoriTestType = 0;
    int32_t HoriTestHeightIndex = 0;
    StringList HoriTestHeightList;
    HoriErrTable HoriPositiveErr01;
    HoriErrTable HoriNagetiveErr01;
    HoriErrTable HoriPositiveErr02;
    HoriErrTable HoriNagetiveErr02;
    HoriErrTable HoriPositiveErr03;
    HoriErrTable HoriNagetiveErr03;
    HoriErrTable HoriPositiveErr01_2bit;
    HoriErrTable HoriNagetiveErr01_2bit;
    HoriErrTable HoriPositiveErr02_2bit;
    HoriErrTable HoriNagetiveErr02_2bit;
    HoriErrTable HoriPositiveErr03_2bit;
    HoriErrTable HoriNagetiveErr03_2bit;
    IntList VerErr;
    IntList VerOffset;
    std::array<int32_t, 8> BidiErr{};
    IntList StepPass;
    IntList StepPassMicro;
    IntList StepPassRoller;
    IntList StepPassMicroRoller;
    DoubleList StepForWholeFlat;
    int32_t WhiteStepCheckType = 0;
    int32_t StepCheckOption = 0; // working value: layer family of the step-check test print
    IntList StepPass_CW;
    IntList StepPassMicro_CW;
    IntList StepPassRoller_CW;
    IntList StepPassMicroRoller_CW;
    IntList StepPass_CWC;
    IntList StepPassMicro_CWC;
    IntList StepPassRoller_CWC;
    IntList StepPassMicroRoller_CWC;
    IntList StepPass_CWKWC;
    IntList StepPassMicro_CWKWC;
    IntList StepPassRoller_CWKWC;
    IntList StepPassMicroRoller_CWKWC;
    IntList StepPass_FeatherLinesList;
    int32_t StepFeatherIndex = 0; // working value: the step-table row in use
};

constexpr int kVcvInkGroups = 20;

struct VoltageAndInkRecord {
    int32_t MinJetVoltageVal = 0;
    int32_t MaxJetVoltageVal = 0;
    IntList Voltage;
    IntList VoltBit;
    DoubleList VoltCorrectionValue;
    StringList InkTypeList;
    std::array<DoubleList, kVcvInkGroups> VCVForInkList; // group g: the corrections of ink type g + 1
    int32_t InkType = 0;
    IntList VoltageLowA;
    IntList VoltageLowB;
    // set by the reader: the voltage range and tables were read (older machines have none), so the
    // savers write them back; otherwise the file's tables stay as they are
    bool VoltageTablesRead = false;
};

struct LampSegmentsRecord {
    int32_t SegUVAutoCtrl = 0;
    double SegUVLength = 0;
    double SegUVOneSegLength = 0;
    double SegUVExcessLength = 0;
    IntList SegUVSwitchList_L;
    IntList SegUVSwitchList_R;
    IntList SegUVPowerList_L;
    IntList SegUVPowerList_R;
};

struct AutoFeedingRecord {
    int32_t AFIfHave = 0;
    int32_t AFIfUse = 0;
    double AFLoadFlatHeight = 0;
    double AFLoadAlignPos = 0;
    double AFLoadFeedPos = 0;
    double AFUnloadFlatHeight = 0;
    double AFUnloadAlignPos = 0;
    double AFUnloadFeedPos = 0;
    int32_t AFWorkSpeedY = 0;
    int32_t AFHighSpeedY = 0;
    int32_t AFWorkSpeedU = 0;
    int32_t AFHighSpeedU = 0;
    int32_t AFShakeSwitch = 0;
    IntList AFPartitionSwitch;
    DoubleList AFPrintOriginPos;
};

struct MachineSettingsRecord {
    // board, motion and job values
    int32_t OutputBitWidth = 0;
    int32_t OutputCardNum = 0;
    int32_t UsbChannelsMode = 0;
    int32_t PrintTypeID = 0;
    int32_t PrintVer = 0;
    int32_t Intercommunication = 0;
    int32_t Resolution = 0;
    int32_t CurResolutionX = 0; // derived: X resolution of the current ResolutionList entry
    int32_t CurResolutionY = 0; // derived: Y resolution of the current ResolutionList entry
    int32_t MoveCardNum = 0;
    double RealPrinterResolution = 0;
    int32_t PrinterResolution = 0;
    int32_t CaliResolutionX = 0;
    int32_t CaliResolutionY = 0;
    int32_t Speed = 0;
    int32_t SpeedY = 0;
    int32_t SpeedS = 0;
    int32_t HandSpeedX = 0;
    int32_t FastSpeedX = 0;
    int32_t HandSpeedY = 0;
    int32_t FastSpeedY = 0;
    int32_t PassID = 0;
    int32_t Direction = 0;
    int32_t FlashFrequency = 0;
    int32_t FlashAlternation = 0;
    int32_t FlashIntensity = 0;
    int32_t PurgeFrequency = 0;
    int32_t PurgeAlternation = 0;
    int32_t Origin = 0;
    int32_t Strip = 0;
    int32_t AutoFlash = 0;
    int32_t PowerOnFlash = 0;
    int32_t IgnoreBlank = 0;
    int32_t TaskGap = 0;
    int32_t TaskGapHori = 0;
    IntList TaskGapHoriList;
    int32_t MaxScanLines = 0;
    int32_t StripPos = 0;
    int32_t StripTrueWidth = 0;
    int32_t StripWidth = 0;
    int32_t StripHeight = 0;
    int32_t MaxAccDist = 0;
    int32_t LongPressTime = 0;
    int32_t ShortPressTime = 0;
    int32_t PurgePosition = 0;
    int32_t CommandTimeout = 0;
    int32_t DataTimeoutUnbidi = 0;
    int32_t DataTimeoutBidi = 0;
    int32_t OriginPrintStyle = 0;
    int32_t MediaWidth = 0;
    int32_t MediaPos = 0;
    IntList PaperWidthList;
    IntList PaperPosList;
    int32_t NumOfPaper = 0;
    IntList MultiTaskGapHoriList;
    int32_t MediaLimit = 0;
    double OriginPos = 0;
    int32_t RasterRes = 0;
    int32_t HeadToSensorDist = 0;
    int32_t SensorToUvDist = 0;
    int32_t MediaSensorToUvDist = 0;
    int32_t MaxPrintWidth = 0;
    int32_t MaxOrigin = 0;
    double MmPerPulseX = 0;
    double MmPerPulseY = 0;
    double MmPerPulseZ = 0;
    double MmPerPulseS = 0;
    std::string OutputInterface;

    HeadArrangementRecord HeadArrangement;
    IntList Temperature;
    CalibrationRecord Calibration;

    // edges, slopes, typesetting, margins, front beam
    int32_t IfEdge = 0;
    int32_t AutoEdgeBeforePrint = 0;
    int32_t EdgeRefuseWidth = 0;
    int32_t OverWidthPrintStyle = 0;
    int32_t IfSlope = 0;
    int32_t SlopeRefuseWidth = 0;
    int32_t SlopeLength = 0;
    int32_t IfTypeset = 0;
    int32_t TypesetStyle = 0;
    int32_t CustomRigthMargin = 0;
    int32_t AdjustLeft = 0;
    int32_t AdjustRight = 0;
    int32_t AdjustLeft2 = 0;
    int32_t AdjustRight2 = 0;
    int32_t AdjustLeft3 = 0;
    int32_t AdjustRight3 = 0;
    int32_t AdjustLeft4 = 0;
    int32_t AdjustRight4 = 0;
    int32_t AdjustLeft5 = 0;
    int32_t AdjustRight5 = 0;
    int32_t AdjustLeft6 = 0;
    int32_t AdjustRight6 = 0;
    double MmPerPulseBeam = 0;
    int32_t HeightBetweenWheelAndFlat = 0;
    int32_t MediaPly = 0;
    int32_t IfAutoControl = 0;
    int32_t DisBetweenBeamAndMedia = 0;
    int32_t DisBeforePrint = 0;
    VoltageAndInkRecord VoltageAndInk;

    struct FeatherSetting FeatherSetting;
    // spaces, origins, red dot, locating pins
    int32_t IfSpacePrint = 0;
    int32_t SpaceBeforePic = 0;
    int32_t SpaceAfterPic = 0;
    int32_t MaxVerticalLength = 0;
    int32_t MediaLength = 0;
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    double OriginPosY = 0;
    double OriginPosShiftX = 0;
    double OriginPosShiftY = 0;
    int32_t StepBfPrint = 0;
    int32_t WhiteForwardFlag = 0; // derived by the reader from the head-row modes
    int32_t IfUseRedDot = 0;
    int32_t XRedDotPos = 0;
    int32_t YRedDotPos = 0;
    int32_t YRedDotPosForW = 0;
    int32_t IfUseLocatPins = 0;
    double XLocatPins = 0;
    double YLocatPins = 0;

    PrinterListEntry CurrentPrinter;

    // UV lamp, masks, compensations, channels, origins, loop print, hot folder, tension, rollers, alarms
    int32_t UVTimeSet = 0;
    int32_t UvLampType = 0;
    int32_t UVLampCtrl = 0;
    int32_t UVVersion = 0;
    int32_t UvLampAutoClose = 0;
    int32_t UVLampDelayTime = 0;
    int32_t UVLeftPower = 0;
    int32_t UVRightPower = 0;
    int32_t UVLedCtrlType = 0;
    int32_t UVLeftPower2 = 0;
    int32_t UVRightPower2 = 0;
    int32_t UvLightDoor = 0;
    int32_t UvLightDoor2 = 0;
    int32_t UVLightDoorIntervalPass = 0;
    double UVlampWidth = 0;
    double UVPlateWidth = 0;
    double UVMarginLeft = 0;
    double UVMarginRight = 0;
    int32_t UVLampExtendDis = 0;
    int32_t IfUseOldLightPara = 0;
    int32_t LeftFrontOpenDelay = 0;
    int32_t LeftFrontCloseDelay = 0;
    int32_t LeftRearOpenDelay = 0;
    int32_t LeftRearCloseDelay = 0;
    int32_t RightFrontOpenDelay = 0;
    int32_t RightFrontCloseDelay = 0;
    int32_t RightRearOpenDelay = 0;
    int32_t RightRearCloseDelay = 0;
    int32_t UVIfShowWarning = 0;
    double XMotorMoveLength = 0;
    double YMotorMoveLength = 0;
    int32_t XMotorMoveDir = 0;
    int32_t Mask2TimesThickness = 0;
    int32_t Mask4TimesThickness = 0;
    int32_t Mask2WValue = 0;
    int32_t Mask2WTimesThickness = 0;
    int32_t Mask4WValue = 0;
    int32_t Mask4WTimesThickness = 0;
    int32_t PassCoverNum = 0;
    double XCompensationLeft = 0;
    double XCompensationRight = 0;
    double YCompensationFront = 0;
    double YCompensationBehind = 0;
    double ZBeamCompensationUp = 0;
    double ZBeamCompensationDown = 0;
    double ZCarrCompensationUp = 0;
    double ZCarrCompensationDown = 0;
    IntList XSpeed;
    IntList YSpeed;
    int32_t bCheckALL = 0;
    int32_t bCheckK = 0;
    int32_t bCheckC = 0;
    int32_t bCheckM = 0;
    int32_t bCheckY = 0;
    int32_t bCheckLC = 0;
    int32_t bCheckLM = 0;
    int32_t IfQueryMainTankInkLevel = 0;
    int32_t YMotorAutoMoveDir = 0;
    int32_t YMotorHandMoveDir = 0;
    int32_t UMotorHandMoveDir = 0;
    int32_t ExtraPassAfterPrint = 0;
    int32_t ExtraPassForColor = 0;
    int32_t GlassSixColor = 0;
    int32_t StayPosition = 0;
    int32_t AutoMoisturize = 0;
    int32_t IfUsePassCoverForWhite = 0;
    int32_t PassCoverNumForColor = 0;
    int32_t PassCoverNumForWhite = 0;
    int32_t DelayXBeforePrint = 0;
    int32_t MultiOriginIfSupport = 0;
    int32_t MultioriginIfInUse = 0;
    int32_t MultiOriginIndex = 0;
    int32_t OriginZ = 0;
    double OriginPosZ = 0;
    int32_t OriginPosX02 = 0;
    int32_t OriginPosY02 = 0;
    double OriginPosZ02 = 0;
    int32_t MultiOriginYStayPos = 0;
    int32_t MultiOriginBackPrintStyle = 0;
    int32_t TaskLoopIfInUse = 0;
    int32_t TaskLoopMode = 0;
    int32_t TaskLoopCopiesNo = 0;
    int32_t TaskLoopAutoFlash = 0;
    int32_t TaskLoopAutoFeedingTakeoff = 0;
    int32_t ForcePrintYDir = 0;
    int32_t AutoDetectFilePrintIfUse = 0;
    int32_t AutoDetectFileOrderByTime = 0;
    int32_t AutoDetectKeepFileWhenCancel = 0;
    std::string AutoDetectFilePrintPath;
    int32_t AutoDetectFileJustOpen = 0;
    int32_t TightenPaperIndex = 0;
    int32_t TightenPaperCustomIndex = 0;
    int32_t TightenPaperLength = 0;
    int32_t TightenPaperTorqueRear = 0;
    int32_t TightenPaperTurnOnFansBfPrint = 0;
    double RVPosBarWidth = 0;
    double RVBeforePrintLength = 0;
    double RVBeforePrintLengthRev = 0;
    double RVBeforePrintLengthDefault = 0;
    double RVBeforePrintLengthRevDefault = 0;
    double RVFrontBeamDis = 0;
    double RVMediaLength = 0;
    int32_t RVFrontBeamIfUse = 0;
    int32_t RVMediaDir = 0;
    int32_t RVMoveBeforePrintIfUse = 0;
    int32_t RVTaskLoopWaitSignal = 0;
    int32_t RVTaskLoopDelayBetweenJobs = 0;
    int32_t RVAutoFrontBarBfPrint = 0;
    int32_t RVIfUsePositionBar = 0;
    int32_t RVAutoDownRearBarBfPrint = 0;
    int32_t RVAutoFrontBarAfterPrint = 0;
    int32_t RVIfUseMargin = 0;
    double RVMarginX = 0;
    double RVMarginY = 0;
    int32_t CaliFileCurIndex = 0;
    double ReverseYOffset = 0;
    int32_t FeatherBoostMode = 0;
    int32_t AjustForMmPerPulseY = 0;
    int32_t SolidColorMode = 0;
    int32_t lackInkStopPrint = 0;
    int32_t RicohInternalShift = 0;
    int32_t CombineJobType = 0;
    int32_t StripThickness = 0;
    int32_t AlarmFeedingMediaSW = 0;
    int32_t AlarmWasteTankSensorSW = 0;
    int32_t AlarmDoorSW = 0;
    int32_t AlarmXSafetyGratingGSW = 0;
    int32_t BlankJumpMode = 0;
    int32_t BlankJumpPause = 0;
    int32_t XbdFeatherMode = 0;

    LampSegmentsRecord LampSegments;
    int32_t SpecialEightColor = 0;
    AutoFeedingRecord AutoFeeding;
    int32_t WaveSetIndex = 0;

    // scraping, cleaning, double-sided, arcs, carriage, rollers, ink test
    int32_t ScrapeBfPrint = 0;
    int32_t ScrapeInPrint = 0;
    int32_t ScrapeAftPrint = 0;
    int32_t GotoStayPositionAftScrape = 0;
    int32_t ScrapeInt = 0;
    int32_t ScrapePass = 0;
    int32_t ScrapeInkPressSec = 0;
    int32_t SalverOrigin = 0;
    int32_t ScalerSpeed = 0;
    int32_t SalverSpeed = 0;
    int32_t MediaTypeSwitchIfInstall = 0;
    int32_t TarsMediaType = 0;
    int32_t TarsCleanIfInstall = 0;
    int32_t TarsCleanMode = 0;
    int32_t TarsFlashFreqForIdle = 0;
    int32_t TarsFlashFreqDuringPrinting = 0;
    int32_t TarsCleaningAtHome = 0;
    int32_t TarsCleaningBeforePrinting = 0;
    int32_t TarsCleaningDuringPrinting = 0;
    int32_t TarsCleaningDuringPrintingFreq = 0;
    int32_t TarsCleaningDuringPrintingTimes = 0;
    int32_t TarsFlashDuringCleaning = 0;
    int32_t TarsCleaningAfterPrinting = 0;
    int32_t TarsFlashJettingAtHome = 0;
    int32_t TarsFWFlushTimes = 0;
    int32_t TarsFWWipingTimes = 0;
    int32_t TarsFWSprayTimes = 0;
    int32_t TarsFWFlushTime = 0;
    int32_t TarsFWCoverUp = 0;
    int32_t TarsFWCoverDown = 0;
    int32_t TarsFWUpDelay = 0;
    int32_t TarsFWDownDelay = 0;
    int32_t TarsFWFlushDelay = 0;
    int32_t OmbrBeltWasherOnTime = 0;
    int32_t OmbrBeltWasherOffTime = 0;
    int32_t IfQuerySystemAlarm = 0;
    int32_t DbPrtShiftLR = 0;
    int32_t DbPrtShiftUpDown = 0;
    int32_t DbPrtRotateLUp = 0;
    int32_t DbPrtRotateRUp = 0;
    int32_t DbPrtShiftLR_Real = 0;
    int32_t DbPrtShiftUpDown_Real = 0;
    int32_t DbPrtRotateLUp_Real = 0;
    int32_t DbPrtRotateRUp_Real = 0;
    int32_t DBPrtLoadAfterCreat = 0;
    int32_t DBPrtMPHeight = 0;
    int32_t DBPrtMPSideExtend = 0;
    int32_t DBPrtMPCount = 0;
    int32_t ArcSupport = 0;
    int32_t ArcIfInArcPrintMode = 0;
    int32_t ArcCopies = 0;
    int32_t ArcSBalancePulse = 0;
    double ArcLength = 0;
    double ArcWidth = 0;
    double ArcRadius = 0;
    double ArcOverFlowX = 0;
    double ArcOverFlowY = 0;
    double ArcStartPosY = 0;
    double ArcAnglePerPulse = 0;
    double ArcBeamInitPos = 0;
    double ArcYBalancePos = 0;
    double ArcBedToGlassK = 0;
    int32_t CarriageIfInstall = 0;
    double CarriageMmPerPulse = 0;
    double CarriageAutoUpDownDis = 0;
    double CarriageRange = 0;
    double CarriageSetPos = 0;
    double CarriageMaintenPos = 0;
    double CarriageUp2MM = 0;
    int32_t CarriageAutoDetectHeight = 0;
    int32_t RollerFlatIfInstall = 0;
    int32_t RollerFlatMode = 0;
    double RollerFlat_RollerYPos = 0;
    double RollerFlat_FlatOriginPosX = 0;
    double RollerFlat_RollerOriginPosX = 0;
    int32_t ImproveMaskRev = 0;
    int32_t MoisturizeIfInstall = 0;
    int32_t InkTestIfUse = 0;
    int32_t InkTestBlankPass = 0;
    int32_t InkTestStepLength = 0;
    int32_t BitsPerPixel = 0;
    int32_t NewTestPicNotUse = 0;
};

struct PrintParam {
    PrintParam();
    ~PrintParam();
    // Copies are made on purpose only: the store's snapshots.
    explicit PrintParam(const PrintParam&) = default;
    PrintParam& operator=(const PrintParam&) = delete;

    std::string TestFolderPath;
    StringList LanguageList;
    StringList PrinterList;
    StringList CfgFileList; // parameter files found in cfg; not stored
    SystemSettingsRecord SystemSettings;
    PrintModeListsRecord PrintModeLists;
    MachineSettingsRecord MachineSettings;
    // 1: the job runs against the normal feed direction. Derived from the settings before each print by
    // the task validation; never read from or written to the settings files.
    int32_t ReversePrintFlag = 0;
};

// The process-wide record and its snapshots.
//
// The record that GetPrintParam hands out is the working record of one thread, its owner: the thread
// that built it (the user-interface thread in the program, the test's own thread in tests). Only the
// owner changes it, and only the owner reads it in place. Every other thread (engines, feedback, print,
// sender and polling threads, the device object's calls from them) reads a snapshot: an unchangeable copy
// that the store publishes and that stays valid for as long as its holder keeps it, whatever the owner
// changes, reloads or destroys meanwhile. A worker takes one at its start (or is handed a
// `const PrintParam&` of one) and keeps it for its run.

// True when the Language setting is the position of "CHS" in LanguageList: the texts are Chinese.
bool IsLanguageChs(const PrintParam& record);

// The process-wide working record, built and loaded on the first call (safe when threads race to it; the
// thread that builds it becomes its owner). For the owner thread only.
PrintParam* GetPrintParam();
// Destroys the process-wide record when `record` is it (and forgets its published snapshot); the next
// GetPrintParam builds a new one. Any other pointer is left alone: snapshots free themselves.
void DestroyPrintParam(PrintParam* record);
// The process-wide record when it exists, without building it. For the owner thread only.
PrintParam* CurrentPrintParam();
// The settings as published: on the owner thread a fresh copy of the working record is published first,
// so the owner always sees its own changes; on any other thread the copy the owner published last
// (builds and loads the record when there is none yet). Never null.
std::shared_ptr<const PrintParam> PrintParamSnapshot();
// Publishes a copy of the working record for the other threads; false (and nothing published) when
// called from a thread other than the owner or without a record. LoadParam and the saves publish by
// themselves.
bool PublishPrintParam();
// True on the thread that owns the working record (also while there is no record yet).
bool OnPrintParamOwnerThread();
// The sixteen step tables: StepPass, Micro, Roller, MicroRoller, then the _CW, _CWC and _CWKWC families.
std::array<IntList*, 16> StepTables(CalibrationRecord& calibration);
// Empties the lists of the working record; true.
bool ClearParamLists();
// Sets the eight double-sided fine adjustments to 0.
void ResetDbPrintAdjust();
