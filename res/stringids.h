#pragma once

// Ids of the string-table texts that code below the windows names.

namespace res {

// A raster print file refused when a job opens it.
inline constexpr int kRipOpenError = 139;   // "打开Rip文件错误"
inline constexpr int kRipHeaderError = 140; // "Rip文件头错误"

// A calibration set without its horizontal errors, refused.
inline constexpr int kNoValidCaliParameters = 162; // "导入校准参数失败：指定的参数文件无有效参数！"

// A job whose print mode the engine cannot print.
inline constexpr int kPrintModeNotSupported = 4203; // "不支持当前打印方式"

// Task states written into the task list's state column.
inline constexpr int kTaskReady = 187;    // "就绪"
inline constexpr int kTaskPrinting = 188; // "打印"
inline constexpr int kTaskHeld = 189;     // "挂起"

// Machine state texts of the status panel.
inline constexpr int kStateOffline = 192;        // "未联机"
inline constexpr int kStateReady = 193;          // "就绪"
inline constexpr int kStateMoving = 194;         // "移动"
inline constexpr int kStateMeasuring = 195;      // "测料"
inline constexpr int kStateCleaning = 196;       // "冲洗"
inline constexpr int kStateFlashing = 197;       // "闪喷"
inline constexpr int kStatePrinting = 198;       // "打印"
inline constexpr int kStatePaused = 199;         // "暂停"
inline constexpr int kStateMaintenance = 4166;   // "维护"
inline constexpr int kStateMediaPosition = 4167; // "介质定位"
inline constexpr int kStateMoisturising = 4171;  // "保湿"
inline constexpr int kStateBlankSkip = 4201;     // "跳白计算中"
inline constexpr int kStateScraping = 32918;     // "刮墨"

// Prompt line: an operation the machine state does not allow.
inline constexpr int kPromptNotAllowed = 200; // "功能无效!"

// UV lamps: the lamp state query went unanswered; the idle switch-off happened.
inline constexpr int kLampStateQueryFailed = 11;   // "获取UV灯状态失败"
inline constexpr int kLampIdleSwitchedOff = 41446; // "UV灯闲置延时已到自动关闭UV灯！"

// The UV lamp dialogs: tool-tips of the protection time and of the adjust buttons, the label of the
// shutter list for tubes and for LED lamps, and the warning of a lamp range the carriage does not cover.
inline constexpr int kLampProtectionTip = 4177; // "设置的时间若小于3s则默认为3s，最长不得超过128s"
inline constexpr int kLampSwitchOnTip = 4178;     // "如发现开灯过迟，则点击 -,反之点击+ "
inline constexpr int kLampSwitchOffTip = 4179;    // "如发现关灯过迟，则点击 -,反之点击+ "
inline constexpr int kShutterModeLabel = 4182;    // "光闸模式"
inline constexpr int kLedModeLabel = 4183;        // "LED模式"
inline constexpr int kLampRangeNotCovered = 4205; // "当前UV灯参数可能导致关灯位置过晚!"

// The carriage lift dialog: travel detection not finished in time, closing refused while the carriage
// is parked for maintenance.
inline constexpr int kLiftTravelDetectFailed = 4153; // "检测小车行程错误"
inline constexpr int kLiftInMaintenance = 4154;      // "小车处于维护状态"

// Yes and no as lists and cells show them.
inline constexpr int kTextYes = 62020; // "是"
inline constexpr int kTextNo = 62021;  // "否"

// Texts of our own that the system's tables lack sit from 0x30000 on.
// The calibration dialog's media feed refused: no pulse length, or a distance past the pulse count.
inline constexpr int kFeedPulseLengthInvalid = 0x30001;
inline constexpr int kFeedDistanceTooLong = 0x30002;
// The lamp dialogs refuse distances in X pulses while the pulse length is 0 or less.
inline constexpr int kLampPulseLengthInvalid = 0x30003;
// The carriage lift dialog refuses moves while the lift's pulse length is 0 or less.
inline constexpr int kLiftPulseLengthInvalid = 0x30004;
// The cleaning options refuse a station timing the boards cannot take (above 65535).
inline constexpr int kCleaningTimingTooLarge = 0x30005;
// The calibration dialog cannot store a fine step value while the feed's pulse length is 0 or less.
inline constexpr int kFineValueNoPulseLength = 0x30060;
// The feed-step dialog stores nothing of the step entry while that pulse length is 0 or less.
inline constexpr int kStepNotStoredNoPulseLength = 0x30061;
// A test print that cannot be laid out for its settings is refused and prints nothing: a pass mode or a
// feather-lines choice outside its list, a pass-list entry that is no pass count, a head size the
// pattern has no layout for.
inline constexpr int kTestPassModeMissing = 0x30100;
inline constexpr int kTestPassModeEmpty = 0x30101;
inline constexpr int kTestFeatherChoiceMissing = 0x30102;
inline constexpr int kTestHeadSizeNotLaidOut = 0x30103;
// A head of a head level that HeadArrayOrder does not place.
inline constexpr int kTestHeadNotPlaced = 0x30130;
// Values the operator typed that are stored otherwise: the message's first line, then one line per value
// with the field's label, the value stored and the text typed.
inline constexpr int kValuesStoredOtherwise = 0x30200;
inline constexpr int kValueStoredOtherwise = 0x30201;
// The carriage lift dialog sends no move it cannot aim: the travel not known, a height outside it, a
// distance the boards cannot take.
inline constexpr int kLiftTravelUnknown = 0x30210;
inline constexpr int kLiftHeightOutsideTravel = 0x30211;
inline constexpr int kLiftDistanceTooLong = 0x30212;
// The service password: a wrong entry, and a password file that admits nobody.
inline constexpr int kServicePasswordWrong = 0x30220;
inline constexpr int kServicePasswordUnusable = 0x30221;

} // namespace res
