#pragma once

// The rules of the docked print set-up panels: origin rounding and range checks, the white rows and
// white print modes as the panel shows and stores them, the carriage height arithmetic, the RV extras
// and the tension pulses. No windows here: the panels only move values between these and their controls.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace settings {

// The origin as typed, rounded to a thousandth (a value just under a thousandth step rounds up).
float RoundOriginValue(float value);

// The origin as the panel shows it: without the locating pins when they are in use.
struct OriginView {
    float x = 0;
    float y = 0;
};
OriginView OriginForDisplay(const PrintParam& param);

// Stores a typed origin (shown form, without pins) and its two switches; checks every range before it
// writes, so a refused origin changes nothing. False when out of range (the operator gets string 209).
bool ApplyOrigin(PrintParam& param, float x, float y, bool xOn, bool yOn);

// How the white rows and the white print modes of the current heads are laid out.
enum class WhiteLayout { Cwc, TwoWhiteRow, Plain, Wcv128 };
WhiteLayout WhiteLayoutOf(const PrintParam& param);

// Items of the white print mode combo: cover, underlay, ..., double jetting back.
inline constexpr int kWhiteModeItems = 10;
// The item shown for the stored settings, `selected` being the item of WhiteHeadPrintStyle.
int WhiteModeSelection(const PrintParam& param, int selected);
// Stores item `selection` as the layout has it.
void SaveWhiteMode(PrintParam& param, int selection);

// The four white-row boxes and the colour box as loaded from IsPrinted (a head missing reads false).
struct WhiteRowBoxes {
    std::array<bool, 4> rows{};
    bool colour = false;
};
WhiteRowBoxes LoadWhiteRows(const PrintParam& param);
// Writes the boxes into IsPrinted: white heads of every group, then the colour heads.
void SaveWhiteRows(PrintParam& param, const WhiteRowBoxes& boxes);

// Marks the white print modes the layout cannot print with "(N/A)" (items 0 and 1 never change).
void MarkUnavailableWhiteModes(const PrintParam& param, std::vector<std::string>& items);
// In the WCV layout the list begins with the underlay item captioned "(WCV)"; elsewhere in template
// order. Applying it twice changes nothing more.
void ApplyWcvCaption(const PrintParam& param, std::vector<std::string>& items);

// The panel's carriage buttons are usable: the carriage is installed and the series drives it here.
bool CarriageButtonsUsable(const PrintParam& param);

// Pulses for a height in mm; none when the pulse size is 0 or less.
std::optional<int> CarriagePulses(double mm, double mmPerPulse);
// The move target (travel - pulses); none when below 0.
std::optional<int> CarriageTarget(int travel, int pulses);
// The height above the lowest carriage position, 0 for no travel or a position below the bottom.
double CarriageHeight(int travel, int position, double mmPerPulse);
// "%.2fmm".
std::string FormatCarriageHeight(double mm);

// The RV extra as shown (value - default, 0 when negative), and stored (default + extra, extra below 0
// taken as 0).
double RvExtraShown(double value, double defaultValue);
double RvExtraStored(double extra, double defaultValue);

// Tension pulses for a length; none when the Y pulse size is 0 or less.
std::optional<int> TensionPulses(double length, double mmPerPulse);
// Loosening takes lengths 0-100 only.
bool LoosenLengthAccepted(int length);

} // namespace settings
