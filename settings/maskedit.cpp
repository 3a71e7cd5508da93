/*
 * Moves feather-mask values between a mask and the editor's fields. A mask holds one overall set
 * and one set per colour, and the per-colour switch with the colour index decides which is read or
 * written. Saving limits the values and returns a changed copy; the comparison afterwards reads
 * that copy back through the same selection to find edits whose text differs from what was kept. A
 * separate check screens names for new masks.
 */
#include "settings/maskedit.h"

#include <algorithm>

namespace settings {

MaskValues ShownMaskValues(const OneMaskConfig& mask, bool perColour, int colour) {
    // A colour outside the channels falls through to the overall values, so the arrays are never
    // indexed with -1.
    if (perColour && colour >= 0 && colour < kMaskChannels)
        return {mask.spcMaskKind[colour], mask.spcStartPercent[colour], mask.spcAddScale[colour],
                mask.spcBigX[colour],     mask.spcBigY[colour],         mask.spcNiose[colour]};
    return {mask.nMaskKind, mask.nStartPercent, mask.nAddScale, mask.nBigX, mask.nBigY, mask.nNiose};
}

OneMaskConfig StoreMaskValues(OneMaskConfig mask, bool perColour, int colour, const MaskValues& values,
                              const MaskBasics& basics, int rowLimit) {
    // Limited before either branch, so both sets obey the same ranges: kind 7 becomes 5, a big-dot
    // width of 0 becomes 1, noise 3 becomes 8.
    const MaskValues v{std::clamp(values.kind, 0, 5),       std::clamp(values.startPercent, 0, 100),
                       std::clamp(values.addScale, 0, 100), std::clamp(values.bigX, 1, 100),
                       std::clamp(values.bigY, 1, 100),     std::clamp(values.noise, 8, 200)};
    // The mode is stored even when no valid colour is chosen; the set not selected keeps its old
    // values, so switching back finds them again.
    mask.nSpColorMode = perColour ? 1 : 0;
    if (perColour) {
        if (colour >= 0 && colour < kMaskChannels) {
            mask.spcMaskKind[colour] = v.kind;
            mask.spcStartPercent[colour] = v.startPercent;
            mask.spcAddScale[colour] = v.addScale;
            mask.spcBigX[colour] = v.bigX;
            mask.spcBigY[colour] = v.bigY;
            mask.spcNiose[colour] = v.noise;
        }
    } else {
        mask.nStartPercent = v.startPercent;
        mask.nMaskKind = v.kind;
        mask.nAddScale = v.addScale;
        mask.nBigX = v.bigX;
        mask.nBigY = v.bigY;
        mask.nNiose = v.noise;
    }
    mask.nFeatherMode = basics.featherMode;
    mask.nFeatherBoost = basics.featherBoost;
    // A negative row limit counts as 0, because clamp needs its upper bound not below its lower
    // one; the line count then becomes 0.
    mask.nFeatherLine = std::clamp(basics.featherLine, 0, std::max(rowLimit, 0));
    mask.nSCMode = basics.scMode;
    return mask;
}

std::vector<machine::StoredOtherwise> MaskStoredOtherwise(const OneMaskConfig& stored, bool perColour,
                                                          int colour,
                                                          const std::array<std::string, 6>& typed) {
    std::vector<machine::StoredOtherwise> changed;
    const auto check = [&](std::size_t edit, int value) {
        if (!machine::TypedAsStored(typed[edit], value))
            changed.push_back({kMaskEditorId, kMaskValueEdits[edit], typed[edit], std::to_string(value)});
    };
    // with no colour chosen the per-colour values were not saved
    if (!perColour || (colour >= 0 && colour < kMaskChannels)) {
        const MaskValues v = ShownMaskValues(stored, perColour, colour);
        // Must follow the order of kMaskValueEdits, since the index picks both the typed text and
        // the control id. The kind is left out, coming from a combo rather than typed text.
        const int values[] = {v.startPercent, v.addScale, v.bigX, v.bigY, v.noise};
        for (std::size_t i = 0; i < std::size(values); ++i)
            check(i, values[i]);
    }
    // Index 5 is the feather line edit, which is saved in both modes and so is compared whatever
    // the colour.
    check(5, stored.nFeatherLine);
    return changed;
}

NameRefusal CheckNewMaskName(const std::string& name, const std::vector<std::string>& names) {
    // Exact, case-sensitive comparison, made first, so a name already in the list is reported as
    // existing even if it would also be invalid.
    if (std::find(names.begin(), names.end(), name) != names.end())
        return NameRefusal::Exists;
    const bool control = std::any_of(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    // An empty name is a name like any other: the file keeps it ("Name3=") and reads it back.
    if (control || !IsValidMaskName(name))
        return NameRefusal::Invalid;
    return NameRefusal::None;
}

} // namespace settings
