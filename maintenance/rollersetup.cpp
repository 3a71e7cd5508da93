/*
 * Loads and stores the pressure roller settings and drives the units by hand. The settings hold
 * each feed as a total that includes a base, while the dialog fields hold only the part above it,
 * so opening subtracts and storing adds. Hand commands go through the board talk object one at a
 * time and wait for an answer.
 */
#include "maintenance/rollersetup.h"

#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "res/windowtexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace maintenance {

namespace {

constexpr int kUnitCommand = 353;
constexpr int kUnitReply = 354;

double AtLeastZero(double value) {
    return value > 0 ? value : 0; // NaN too
}

// Returns a reference so that the caller can assign the base; a side other than kRvFront selects
// the rear one.
double& BaseKey(PrintParam& p, int side) {
    auto& m = p.MachineSettings;
    return side == kRvFront ? m.RVBeforePrintLengthRevDefault : m.RVBeforePrintLengthDefault;
}

} // namespace

std::string RvText(int text) {
    return res::LoadString(res::DialogTextId(kRvSetupDialog, res::kStaticTexts + text));
}

double RvBase(const PrintParam& p, int side) {
    const auto& m = p.MachineSettings;
    return side == kRvFront ? m.RVBeforePrintLengthRevDefault : m.RVBeforePrintLengthDefault;
}

std::string RvBaseText(double base) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f mm", base);
    return text;
}

// Parsing stops at the unit, so "12.3 mm" gives 12.3. Text without a leading number leaves end at
// begin and yields the fallback, as do "inf" and "nan", which strtod accepts.
double RvBaseFromText(const std::string& text, double fallback) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return end == begin || !std::isfinite(value) ? fallback : value;
}

void StoreRvBase(PrintParam& p, int side, double base) {
    BaseKey(p, side) = base;
    SaveParam();
}

RvFields OpenRvSetup(const PrintParam& p) {
    const auto& m = p.MachineSettings;
    RvFields f;
    f.posBarWidth = m.RVPosBarWidth;
    f.mediaDir = m.RVMediaDir;
    f.mediaLength = m.RVMediaLength;
    f.moveBeforePrint = m.RVMoveBeforePrintIfUse != 0;
    f.autoFrontBarBfPrint = m.RVAutoFrontBarBfPrint != 0;
    f.autoDownRearBarBfPrint = m.RVAutoDownRearBarBfPrint != 0;
    // A total of 15 over a base of 12 shows 3. If the base has since been raised to 20, the feed
    // shows 0 instead of -5.
    f.rearFeed = AtLeastZero(m.RVBeforePrintLength - m.RVBeforePrintLengthDefault);
    f.frontFeed = AtLeastZero(m.RVBeforePrintLengthRev - m.RVBeforePrintLengthRevDefault);
    f.ifUseMargin = m.RVIfUseMargin != 0;
    f.marginX = m.RVMarginX;
    f.marginY = m.RVMarginY;
    f.frontBeamIfUse = m.RVFrontBeamIfUse != 0;
    f.frontBeamDis = m.RVFrontBeamDis;
    f.autoFrontBarAfterPrint = m.RVAutoFrontBarAfterPrint != 0;
    f.ifUsePositionBar = m.RVIfUsePositionBar != 0;
    return f;
}

void StoreRvSetup(PrintParam& p, const RvFields& f, double rearBase, double frontBase) {
    auto& m = p.MachineSettings;
    m.RVPosBarWidth = f.posBarWidth;
    m.RVFrontBeamDis = f.frontBeamDis;
    m.RVMediaLength = f.mediaLength;
    m.RVFrontBeamIfUse = f.frontBeamIfUse ? 1 : 0;
    m.RVMoveBeforePrintIfUse = f.moveBeforePrint ? 1 : 0;
    m.RVAutoFrontBarBfPrint = f.autoFrontBarBfPrint ? 1 : 0;
    m.RVIfUsePositionBar = f.ifUsePositionBar ? 1 : 0;
    m.RVAutoDownRearBarBfPrint = f.autoDownRearBarBfPrint ? 1 : 0;
    m.RVAutoFrontBarAfterPrint = f.autoFrontBarAfterPrint ? 1 : 0;
    m.RVMediaDir = f.mediaDir;
    m.RVBeforePrintLengthDefault = rearBase;
    m.RVBeforePrintLengthRevDefault = frontBase;
    // The total is built from the same base that is stored above, so the next opening subtracts it
    // again: base 12.5 and feed 3 store 15.5. A feed of -2 counts as 0 and stores just the base.
    m.RVBeforePrintLength = rearBase + AtLeastZero(f.rearFeed);
    m.RVBeforePrintLengthRev = frontBase + AtLeastZero(f.frontFeed);
    m.RVIfUseMargin = f.ifUseMargin ? 1 : 0;
    m.RVMarginX = AtLeastZero(f.marginX);
    m.RVMarginY = AtLeastZero(f.marginY);
    SaveParam();
}

bool RvUnitRules::Drive(int button) {
    auto it = std::find_if(kRvUnitButtons.begin(), kRvUnitButtons.end(),
                           [button](const RvUnitButton& b) { return b.button == button; });
    if (it == kRvUnitButtons.end() || busy_)
        return false;
    // Guards against a second press while Ask waits, since the units share one reply code and the
    // answers could be confused. It is cleared before the message box, so a timeout does not leave
    // the buttons blocked.
    busy_ = true;
    const bool answered = talk_.Ask(kUnitReply, it->waitMs, kUnitCommand, it->unit, it->state).has_value();
    busy_ = false;
    if (!answered)
        platform::ShowMessageBox("", RvText(kRvTimeOutText));
    return answered;
}

} // namespace maintenance
