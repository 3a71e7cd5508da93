#pragma once

// The head temperature page of the Setup sheet without its window: the target temperatures, how the page
// lays itself out for the head arrangement, how the targets reach the boards, and how the temperatures the
// boards report become the texts of the readouts.
//
// Rows are the colour rows of the head arrangement (0 to ColorNo - 1), each with GroupNo heads; the last
// WhiteColorNo rows are white. A head's temperature channel is its JetTemp entry; a head has none when
// there is no head at the place, the list is too short, the entry is negative or lies outside the
// boards' table of 64 channels.

#include "params/printparam.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace device {
class CZorVanDeviceInterface;
}

namespace settings {

inline constexpr int kTempPageId = 107;
inline constexpr int kTempMin = 0;
inline constexpr int kTempMax = 80;
inline constexpr int kTempChannels = 64;

// The eight targets, in the order of the Temperature list.
enum SetPointIndex { kSetK, kSetC, kSetM, kSetY, kSetLC, kSetLM, kSetW, kSetO, kSetPointCount };
using SetPoints = std::array<std::int32_t, kSetPointCount>;

// A set-point input: its edit, its up-down control and its label (0: a label without identifier).
struct SetPointControls {
    int edit, spin, label;
};
inline constexpr SetPointControls kSetPointControls[kSetPointCount] = {
    {1024, 1037, 0},    {1030, 1040, 0},    {1031, 1042, 0},    {1032, 1043, 0},
    {1049, 1051, 1129}, {1053, 1055, 1128}, {1057, 1064, 1127}, {1058, 1065, 1130}};
inline constexpr const char* kSetPointLabels[kSetPointCount] = {"K", "C", "M", "Y", "LC", "LM", "W", "O"};

// The readouts, each a label and a read-only edit.
enum ReadoutIndex {
    kReadK,
    kReadC,
    kReadM,
    kReadY,
    kReadLC,
    kReadLM,
    kReadW,
    kReadW6W7,
    kReadW1, // W1 to W8 follow
    kReadoutCount = kReadW1 + 8
};
struct ReadoutControls {
    int label, readout;
};
inline constexpr ReadoutControls kReadoutControls[kReadoutCount] = {
    {1282, 1025}, {1283, 1034}, {1284, 1036}, {1285, 1039}, {1164, 1026}, {1165, 1027},
    {1314, 666},  {1315, 1297}, {2008, 2009}, {2010, 2017}, {2011, 2018}, {2012, 2019},
    {2013, 2020}, {2014, 2021}, {2015, 2022}, {2016, 2023}};
// The labels as the template has them.
inline constexpr const char* kReadoutLabels[kReadoutCount] = {
    "K0 - K1", "C0 - C1", "M0 - M1", "Y0 - Y1", "LC0-LC1", "LM0-LM1", "W0 - W7", "W6,W7",
    "W1",      "W2",      "W3",      "W4",      "W5",      "W6",      "W7",      "W8"};
inline constexpr int kSetButton = 1205;

// What the set-up changes on a control; a value left empty keeps the control's state.
struct ControlChange {
    std::optional<bool> enabled;
    std::optional<bool> visible;
    std::optional<std::string> text;
};
using ControlChanges = std::map<int, ControlChange>;

// The template's state before the set-up: the W6W7 row hidden and disabled, W1 to W8 hidden.
ControlChanges TemplateState();

// White rows that count as white: WhiteColorNo, but 0 with six rows, two of them white and one oil (a
// white and a varnish row that are set and shown like colour rows).
int EffectiveWhiteRows(const PrintParam& p);
// The targets may be changed and sent: (PrintVer >= 3 and UVLampCtrl 1) or IfTempCtrl 1.
bool TempEditable(const PrintParam& p);
// PrintHeadRowWCVMode 0 with eight white rows.
bool IsEightWhiteLayout(const PrintParam& p);
// The targets are sent on OK or Apply: PrintVer below 3 or UVLampCtrl 1.
bool SendSetPointsOnOk(const PrintParam& p);
// "UV_USB_V3" and "UV_PCIE_V3" are read by a worker thread; "UV_USB" on a timer.
bool IsCurrentBoardType(const PrintParam& p);
bool IsOlderBoardType(const PrintParam& p);

// The channel of head (row, group), or -1 when it has none.
int HeadTempChannel(const PrintParam& p, int row, int group);

// The changes of the page's set-up for the head arrangement: editability, labels and the enabling by
// layout, or the eight-white set-up.
ControlChanges TempPageLayout(const PrintParam& p);

// Targets from the Temperature list (entries missing count as 0).
SetPoints LoadSetPoints(const PrintParam& p);
// The Temperature list to store: exactly eight entries, each 0 when outside 0 to 80.
IntList StoredSetPoints(const SetPoints& s);

// The target of every channel (0: none), as the board type chooses targets for rows.
using ChannelTargets = std::array<std::uint8_t, kTempChannels>;
ChannelTargets ChannelTargetTable(const PrintParam& p, const SetPoints& s, bool currentBoards);

// Sends the targets by board type: per colour (3034 to 3039) for Polaris512 heads with UsbChannelsMode 0;
// else current boards get 3542 per channel with a target, in ascending order, older boards the whole
// table with SendData 3084. A target outside 0 to 80 goes out as 0 (on current boards: not at all). No
// reply is awaited.
void SendSetPoints(device::CZorVanDeviceInterface& device, const PrintParam& p, const SetPoints& s);

// The temperature of every channel as the reading keeps it.
using TempTable = std::array<std::int32_t, kTempChannels>;

// Readout texts; an empty entry keeps the readout's text.
using Readouts = std::array<std::optional<std::string>, kReadoutCount>;

// The worker's texts: one per row, then the readouts, for the layout the page shows.
std::vector<std::string> CurTempRowTexts(const PrintParam& p, const TempTable& t);
Readouts CurTempReadouts(const PrintParam& p, const std::vector<std::string>& rows);
std::vector<std::string> EightWhiteRowTexts(const PrintParam& p, const TempTable& t);
Readouts EightWhiteReadouts(const PrintParam& p, const std::vector<std::string>& rows);
// The older boards' timer.
std::vector<std::string> LegacyRowTexts(const PrintParam& p, const TempTable& t);
Readouts LegacyReadouts(const PrintParam& p, const std::vector<std::string>& rows);
// The texts of the layout in force: eight-white, else the worker's (or the timer's with `legacy`).
Readouts ComposeReadouts(const PrintParam& p, const TempTable& t, bool legacy = false);

} // namespace settings
