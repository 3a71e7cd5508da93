/*
 * Moves the loader's settings between the parameters and a plain field record, and turns button
 * actions into board commands. AutoFeedingRules holds the parameters by reference, so they must
 * outlive it, and its commands go out through the hooks it was given. Apply joins the two halves:
 * it stores the fields, saves, then sends values read back from the parameters. The cycle flags
 * live outside the class, so its instances share them.
 */
#include "maintenance/autofeeding.h"

#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace maintenance {

namespace {

constexpr int kJog = 786;
constexpr int kLoadCycle = 1952;
constexpr int kUnloadCycle = 1954;
constexpr int kHomeBoard = 2990;
constexpr int kSetting = 355;
constexpr int kLoadingBoard = 0x2A;
constexpr int kUnloadingBoard = 0x2B;

int cycleFlags[2] = {0, 0};

} // namespace

const LoaderJog* FindLoaderJog(int controlId) {
    auto it = std::find_if(kLoaderJogs.begin(), kLoaderJogs.end(),
                           [controlId](const LoaderJog& j) { return j.button == controlId; });
    return it == kLoaderJogs.end() ? nullptr : &*it;
}

// Hands out a reference, so a caller can also set the flag; ToggleCycle goes on from whatever it
// finds there.
int& CycleFlag(LoaderSide side) {
    return cycleFlags[side == LoaderSide::Loading ? 0 : 1];
}

AutoFeedingFields LoadAutoFeeding(const PrintParam& p) {
    const auto& a = p.MachineSettings.AutoFeeding;
    AutoFeedingFields f;
    f.ifUse = a.AFIfUse != 0;
    f.loadFlatHeight = a.AFLoadFlatHeight;
    f.loadAlignPos = a.AFLoadAlignPos;
    f.loadFeedPos = a.AFLoadFeedPos;
    f.unloadFeedPos = a.AFUnloadFeedPos;
    f.workSpeedY = a.AFWorkSpeedY;
    f.highSpeedY = a.AFHighSpeedY;
    f.workSpeedU = a.AFWorkSpeedU;
    f.highSpeedU = a.AFHighSpeedU;
    f.shake = a.AFShakeSwitch != 0;
    // Bounded by both lengths, as the stored list may be shorter than the record; fields without a
    // stored entry keep their defaults.
    for (std::size_t i = 0; i < f.partition.size() && i < a.AFPartitionSwitch.size(); ++i)
        f.partition[i] = a.AFPartitionSwitch[i] != 0;
    for (std::size_t i = 0; i < f.originPos.size() && i < a.AFPrintOriginPos.size(); ++i)
        f.originPos[i] = a.AFPrintOriginPos[i];
    return f;
}

void StoreAutoFeeding(PrintParam& p, const AutoFeedingFields& f) {
    auto& a = p.MachineSettings.AutoFeeding;
    a.AFIfUse = f.ifUse ? 1 : 0;
    a.AFLoadFlatHeight = f.loadFlatHeight;
    a.AFLoadAlignPos = f.loadAlignPos;
    a.AFLoadFeedPos = f.loadFeedPos;
    a.AFUnloadFeedPos = f.unloadFeedPos;
    a.AFWorkSpeedY = f.workSpeedY;
    a.AFHighSpeedY = f.highSpeedY;
    a.AFWorkSpeedU = f.workSpeedU;
    a.AFHighSpeedU = f.highSpeedU;
    a.AFShakeSwitch = f.shake ? 1 : 0;
    // The list only grows, and before the indexed writes that need the room. A longer stored list
    // keeps its extra entries unchanged.
    if (a.AFPartitionSwitch.size() < f.partition.size())
        a.AFPartitionSwitch.resize(f.partition.size());
    for (std::size_t i = 0; i < f.partition.size(); ++i)
        a.AFPartitionSwitch[i] = f.partition[i] ? 1 : 0;
    // std::copy does not enlarge its target, so the room has to be made first.
    if (a.AFPrintOriginPos.size() < f.originPos.size())
        a.AFPrintOriginPos.resize(f.originPos.size());
    std::copy(f.originPos.begin(), f.originPos.end(), a.AFPrintOriginPos.begin());
}

std::uint8_t PartitionByte(const PrintParam& p) {
    const auto& switches = p.MachineSettings.AutoFeeding.AFPartitionSwitch;
    std::uint8_t byte = 0;
    // The first switch becomes the highest bit: with only the first and third on, the byte is 0x80
    // | 0x20 = 0xA0. Missing switches count as off, and those after the eighth are left out.
    for (std::size_t i = 0; i < 8 && i < switches.size(); ++i)
        if (switches[i] != 0)
            byte |= static_cast<std::uint8_t>(0x80u >> i);
    return byte;
}

std::int32_t LoaderValue(double value) {
    return platform::Saturate32(value);
}

AutoFeedingRules::AutoFeedingRules(PrintParam& param, BoardHooks hooks)
    : param_(param), talk_(std::move(hooks)) {}

// Pressing a jog button sends its direction, and releasing it sends the stop to the same axis and
// board. Control ids outside the jog table and other messages send nothing.
void AutoFeedingRules::Notice(int message, int firstParam) {
    const LoaderJog* jog = FindLoaderJog(firstParam);
    if (!jog)
        return;
    if (message == kLeftButtonDown)
        talk_.Send(kJog, jog->axis, jog->direction, jog->board);
    else if (message == kLeftButtonUp)
        talk_.Send(kJog, jog->axis, kJogStop, jog->board);
}

bool AutoFeedingRules::ToggleCycle(LoaderSide side) {
    int& flag = CycleFlag(side);
    // Anything but 1 counts as off and turns to 1. The flag changes before the send, so the
    // command carries the new setting, which is also what the caller gets back.
    flag = flag == 1 ? 0 : 1;
    talk_.Send(side == LoaderSide::Loading ? kLoadCycle : kUnloadCycle, flag);
    return flag == 1;
}

void AutoFeedingRules::Home(LoaderSide side) {
    talk_.Send(kHomeBoard, side == LoaderSide::Loading ? kLoadingBoard : kUnloadingBoard);
}

void AutoFeedingRules::Apply(const AutoFeedingFields& fields) {
    StoreAutoFeeding(param_, fields);
    SaveParam();
    const auto& a = param_.MachineSettings.AutoFeeding;
    // Each pair is a setting's index and its value, sent in the order listed. The speeds, the
    // origin positions and the use switch are stored above but not sent from here. The partition
    // byte is built from the stored list, so it includes entries beyond those the fields cover, up
    // to the eighth.
    const std::pair<int, std::int32_t> settings[] = {
        {0, LoaderValue(a.AFLoadFlatHeight)},
        {1, LoaderValue(a.AFLoadAlignPos)},
        {2, LoaderValue(a.AFLoadFeedPos)},
        {3, LoaderValue(a.AFUnloadFeedPos)},
        {17, a.AFShakeSwitch},
        {16, PartitionByte(param_)},
    };
    for (const auto& [index, value] : settings)
        talk_.Send(kSetting, kLoadingBoard, kLoadingBoard, index, value);
}

} // namespace maintenance
