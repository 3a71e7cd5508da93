/*
 * Ties the tool bar's check boxes and the carriage-rise edit to the settings in PrintParam.
 * InitialCheckStates reads the ticks out of the settings; ApplyCheckBox writes a click back,
 * saves, sends any board command and returns the ticks the window still has to set. The edit's
 * text goes through ParseCarriageRise, which limits it to a range, and the resulting height is
 * what CarriageRise expects, since that function does no range check itself.
 */
#include "app/toolbaroptions.h"

#include "device/deviceinterface.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "res/windowtexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace app {

namespace {

constexpr int kOrigin = 32854, kStrip = 32851, kIgnoreBlank = 32869, kAutoFlash = 32852;
constexpr int kFlatBed = 32931, kRoll = 32930, kStation1 = 32956, kStation2 = 32957;
constexpr int kMoisturize = 32947, kPvc = 32944, kVinyl = 32945;

int Send(device::CZorVanDeviceInterface* device, int code, int p1 = -1) {
    // Without a device nothing is sent and the result is 0, so settings can be changed and saved
    // with no board connected. Parameters a command does not use go out as -1.
    return device ? device->SendCommand(code, p1, -1, -1, -1, 0) : 0;
}

} // namespace

const std::vector<ToolBarCheckBox>& ToolBarCheckBoxes() {
    static const std::vector<ToolBarCheckBox> boxes = {
        {kOrigin, kMainToolBar, 45, 0, 50, true},
        {kStrip, kMainToolBar, 46, 20, 50, false},
        {kIgnoreBlank, kMainToolBar, 47, 18, 50, false},
        {kAutoFlash, kMainToolBar, 48, 13, 50, false},
        {kFlatBed, kMainToolBar, 4163, 20, 50, false},
        {kRoll, kMainToolBar, 4164, 20, 50, false},
        {kPvc, kMachineToolBar, 4169, 20, 58, false},
        {kVinyl, kMachineToolBar, 4170, 20, 58, false},
        {kStation1, kMachineToolBar, 4174, 20, 58, false},
        {kStation2, kMachineToolBar, 4175, 20, 58, false},
        {kMoisturize, kMachineToolBar, 4172, 13, 50, false},
    };
    return boxes;
}

// Commands without a rule here count as enabled, the two stations among them; their condition is
// in CommandEnabled.
bool CheckBoxEnabled(int command, const PrintParam& param) {
    const auto& m = param.MachineSettings;
    switch (command) {
    case kFlatBed:
    case kRoll:
        return m.RollerFlatIfInstall == 1;
    case kPvc:
    case kVinyl:
        return m.MediaTypeSwitchIfInstall == 1;
    case kMoisturize:
        return m.MoisturizeIfInstall == 1;
    default:
        return true;
    }
}

std::map<int, bool> InitialCheckStates(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    std::map<int, bool> states{{kOrigin, m.Origin == 1},
                               {kStrip, m.Strip == 1},
                               {kAutoFlash, m.AutoFlash == 1},
                               {kIgnoreBlank, m.IgnoreBlank == 1},
                               {kStation1, m.MultiOriginIndex == 0},
                               {kStation2, m.MultiOriginIndex != 0}};
    if (m.MoisturizeIfInstall == 1)
        states[kMoisturize] = m.AutoMoisturize == 1;
    if (m.RollerFlatIfInstall == 1) {
        states[kFlatBed] = m.RollerFlatMode == 0;
        states[kRoll] = m.RollerFlatMode != 0;
    }
    if (m.MediaTypeSwitchIfInstall == 1) {
        states[kPvc] = m.TarsMediaType == 0;
        states[kVinyl] = m.TarsMediaType != 0;
    }
    return states;
}

bool InkScrapingOffered(const PrintParam& param) {
    const std::string name = CurrentPrinterName(param);
    // With no such character find_first_of returns npos and substr keeps the whole name.
    // "Tarsel-2" is cut to "Tarsel"; the comparison is exact and minds upper and lower case.
    const std::string model = name.substr(0, name.find_first_of("0123456789-_"));
    return model == "Ta" || model == "Tarsel" || model == "Ombrine" || model == "Ombrin" ||
           param.MachineSettings.TarsCleanIfInstall == 1;
}

std::optional<bool> CommandEnabled(int command, const PrintParam& param) {
    const auto& m = param.MachineSettings;
    const std::string& series = m.CurrentPrinter.PrinterSeries;
    switch (command) {
    case 32892:
        return m.UVLampCtrl == 1;
    case 32922:
        return series == "VY" || series == "RV";
    case 32964:
        return series == "RV" || series == "TK";
    case kStation1:
    case kStation2:
        return m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1;
    default:
        // No value means that the settings do not decide, which the caller must keep apart from
        // false.
        return std::nullopt;
    }
}

// Simple options break out of the switch to the common SaveParam at the end. The roller and media
// options save before they send and return by themselves. A missing unit or an unknown command
// returns an empty outcome, with `acted` false and nothing saved or sent.
CheckBoxOutcome ApplyCheckBox(int command, bool checked, PrintParam& param,
                              device::CZorVanDeviceInterface* device,
                              const std::function<void(int ms)>& sleep) {
    auto& m = param.MachineSettings;
    const int state = checked ? 1 : 0;
    CheckBoxOutcome out;
    out.acted = true;
    switch (command) {
    case kOrigin:
        m.Origin = m.OriginX = m.OriginY = state;
        break;
    case kStrip:
        m.Strip = state;
        break;
    case kIgnoreBlank:
        m.IgnoreBlank = state;
        break;
    case kAutoFlash:
        m.AutoFlash = state;
        // Automatic flashing and automatic moisturising exclude each other: ticking one clears the
        // other's setting and reports its box for unticking. Unticking one leaves the other as it
        // is.
        if (checked) {
            out.boxes[kMoisturize] = false;
            m.AutoMoisturize = 0;
        }
        break;
    case kMoisturize:
        m.AutoMoisturize = state;
        if (checked) {
            out.boxes[kAutoFlash] = false;
            m.AutoFlash = 0;
        }
        break;
    case kFlatBed:
    case kRoll: {
        if (m.RollerFlatIfInstall == 0)
            return {};
        // The box that was clicked decides, not `checked`: clicking the ticked box again keeps it
        // ticked and sends the commands again.
        const bool flat = command == kFlatBed;
        out.boxes[kFlatBed] = flat;
        out.boxes[kRoll] = !flat;
        m.PrintVer = flat ? 5 : 4;
        m.RollerFlatMode = flat ? 0 : 1;
        // Each mode has its own stored X origin, and the one for the new mode becomes the origin
        // in use.
        m.OriginPos = flat ? m.RollerFlat_FlatOriginPosX : m.RollerFlat_RollerOriginPosX;
        SaveMachineParam();
        SaveParam();
        Send(device, flat ? 3540 : 3541);
        // Roll mode needs a second command carrying the roller's Y position, sent 100 ms after the
        // mode switch. An empty `sleep` skips the pause but not the command. The cast drops the
        // fraction, so 12.9 goes out as 12.
        if (!flat) {
            if (sleep)
                sleep(100);
            Send(device, 3073, static_cast<int>(m.RollerFlat_RollerYPos));
        }
        return out;
    }
    case kPvc:
    case kVinyl: {
        if (m.MediaTypeSwitchIfInstall == 0)
            return {};
        // As with the roller pair, the clicked box decides; the type is both the stored setting
        // and the command's parameter.
        const int type = command == kPvc ? 0 : 1;
        out.boxes[kPvc] = type == 0;
        out.boxes[kVinyl] = type == 1;
        m.TarsMediaType = type;
        SaveParam();
        Send(device, 3600, type);
        return out;
    }
    case kStation1:
    case kStation2:
        m.MultiOriginIndex = command == kStation1 ? 0 : 1;
        out.boxes[kStation1] = command == kStation1;
        out.boxes[kStation2] = command == kStation2;
        break;
    default:
        return {};
    }
    SaveParam();
    return out;
}

std::string FormatCarriageRise(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fmm", mm);
    return text;
}

CarriageRiseValue ParseCarriageRise(const std::string& text) {
    // The leading number as the C library reads it, whatever locale the program runs in.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double x = 0;
    // "1.5mm" gives 1.5, as reading stops at the unit. Text without a leading number gives 0, and
    // so does an overflowing one such as "1e999", which is not held to 2.
    if (!(in >> x) || !std::isfinite(x))
        x = 0;
    CarriageRiseValue value{x, std::nullopt};
    // 2.6 becomes 2 with the text "2.0mm", and -1 becomes 0 with "0.0mm". A value in range, such
    // as 1.25, leaves `rewritten` empty, so the typed text can stay.
    if (x < 0 || x > 2) {
        value.mm = x < 0 ? 0 : 2;
        value.rewritten = FormatCarriageRise(value.mm);
    }
    return value;
}

bool CarriageRise(double mm, PrintParam& param, device::CZorVanDeviceInterface* device) {
    auto& m = param.MachineSettings;
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // the division below needs a positive number.
    if (!(m.CarriageMmPerPulse > 0)) {
        platform::ShowMessageBox(
            "", res::LoadString(res::DialogTextId(res::kMainWindow, res::kStaticTexts + 23)));
        return false;
    }
    m.CarriageUp2MM = mm;
    SaveParam();
    if (device)
        device->SendLiftCommand(3243, static_cast<int>(mm / m.CarriageMmPerPulse + 0.5), 32);
    return true;
}

} // namespace app
