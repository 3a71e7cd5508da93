/*
 * Turns the raw output words of one print pass into a colour picture and saves it in the GRF
 * folder. TakePassSnapshot drives it: MeasureSnapshot derives the sizes, SnapshotSizeAllowed
 * refuses what is too big, DrawPassSnapshot decodes and paints, and the result is saved as BMP or
 * JPEG. SnapDrawer resolves the settings into tables once, then maps a nozzle row to a data row, a
 * word, channel bits and a colour. For Word32 and Word64 the groups are shared out to threads,
 * which report through global counters and an event that hold the state of one threaded snapshot
 * at a time.
 */
#include "engine/passsnapshot.h"

#include "engine/pipeline.h"
#include "headdata/headwords.h"
#include "params/headlayout.h"
#include "params/logwriter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

constexpr int kMaxSnapChannels = 128; // two cards of 64-bit words
constexpr int kFullChannels = 4;      // black, cyan, magenta, yellow
constexpr double kFullValue = 255;
constexpr double kPartValue = 128;
constexpr std::int64_t kFoldedRowStart = 664; // the second row of a folded two-row head
// A JPEG header stores the width in 16 bits, so 65535 is the widest picture it can describe; the
// eight-colour member changes to BMP above that.
constexpr std::int64_t kBmpWidthAbove = 65535;
constexpr int kWorkerStartPauseMs = 10;
const char* const kTooLargeText = "The preview image is too large!";
const char* const kCommandLog = "command.log";

const char* const kKj4a = "Kyocera-KJ4A";

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

// An index outside the list, such as the negative one of a missing head, reads as 0 instead of
// touching memory beyond the list.
template <typename List> std::int64_t EntryOrZero(const List& list, std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(list.size())
               ? list[static_cast<std::size_t>(index)]
               : 0;
}

} // namespace

// ---- choice, rules, names -------------------------------------------------------------------------

std::optional<SnapMember> ChooseSnapMember(const PrintParam& param, bool rasterStream, int bitsPerPixel) {
    const auto& m = param.MachineSettings;
    const std::string& head = m.CurrentPrinter.HeadManufacturer;
    switch (m.OutputBitWidth) {
    case 16:
        return SnapMember::Word16;
    case 24:
        return SnapMember::Word24;
    case 48:
        return SnapMember::Word48;
    case 64:
        return SnapMember::Word64;
    case 32: {
        // This test comes first, so a KJ4A head keeps its own member even when the eight-colour
        // conditions below hold as well.
        if (head == kKj4a)
            return SnapMember::Word32KJ4A;
        // Two-bit Ricoh data stays with Word32, because the eight-colour member would otherwise
        // take it whenever its colour counts match.
        const bool ricohTwoBits = IsOneOf(head, {"Ricoh Gen5", "Ricoh Gen6"}) && bitsPerPixel == 2;
        if (rasterStream && m.HeadArrangement.ColorNo == 8 && m.HeadArrangement.WhiteColorNo == 0 &&
            !ricohTwoBits)
            return SnapMember::Word32EightColor;
        return SnapMember::Word32;
    }
    default:
        return std::nullopt;
    }
}

// These two members differ from the rest in three ways that must stay together: they are drawn by
// worker threads, their columns are thinned by SnapColumnScale, and SnapDrawer builds a row-owner
// table for them.
bool IsThreadedSnapMember(SnapMember member) {
    return member == SnapMember::Word32 || member == SnapMember::Word64;
}

// The default covers all four 32-bit members, so a new member of another width needs its own case;
// word size, card split and words per column are all derived from this value.
int SnapWordBits(SnapMember member) {
    switch (member) {
    case SnapMember::Word16:
        return 16;
    case SnapMember::Word24:
        return 24;
    case SnapMember::Word48:
        return 48;
    case SnapMember::Word64:
        return 64;
    default:
        return 32;
    }
}

namespace {

// The data-row rule of the 64-bit workers, which the alternative member also follows.
DataRowRule Workers64Rule(const std::string& head) {
    if (IsOneOf(head, {"KM512", "KM1024", "KM1024i"}))
        return DataRowRule::RE;
    if (head == "KM1024a")
        return DataRowRule::A;
    if (IsOneOf(head, {"Ricoh Gen5", "Ricoh Gen6"}))
        return DataRowRule::RO;
    if (head == kKj4a)
        return DataRowRule::K;
    return DataRowRule::I;
}

} // namespace

DataRowRule SnapDataRowRule(SnapMember member, const std::string& head) {
    switch (member) {
    case SnapMember::Word16:
        if (head == "Polaris512")
            return DataRowRule::P;
        if (IsOneOf(head, {"KM512", "KM512i", "KM1024i"}))
            return DataRowRule::RO;
        return head == "KM1024" ? DataRowRule::SW : DataRowRule::I;
    case SnapMember::Word24:
    case SnapMember::Word48:
    case SnapMember::Word32EightColor:
        if (head == "Polaris512")
            return DataRowRule::P;
        // KM512i is the head on which these three members part: the eight-colour member reverses
        // odd groups, while the 24-bit and 48-bit ones read the rows straight.
        if (head == "KM512i")
            return member == SnapMember::Word32EightColor ? DataRowRule::RO : DataRowRule::I;
        return IsOneOf(head, {"KM512", "KM1024", "KM1024i"}) ? DataRowRule::RO : DataRowRule::I;
    // KM512i is the one head for which Word32 leaves the rule of the 64-bit workers: it gets RE
    // here, where Workers64Rule would give I.
    case SnapMember::Word32:
        return head == "KM512i" ? DataRowRule::RE : Workers64Rule(head);
    case SnapMember::Word64:
        return Workers64Rule(head);
    case SnapMember::Word32KJ4A:
        return head == kKj4a ? DataRowRule::K : DataRowRule::I;
    case SnapMember::Word32Alt:
        return head == "Polaris512" ? DataRowRule::P : Workers64Rule(head);
    }
    return DataRowRule::I;
}

// Maps nozzle row n of group g, counted from 0 in a head of d rows, to the row at which its data
// lies in a column. The result feeds WordIndex, so a wrong rule shows as shuffled or mirrored
// lines and not as an error.
std::int64_t SnapDataRow(DataRowRule rule, std::int64_t n, std::int64_t g, std::int64_t d) {
    const bool evenN = n % 2 == 0;
    const bool evenG = g % 2 == 0;
    switch (rule) {
    // Rows go in pairs: n = 0, 1, 2, 3 give 0, 1, 4, 5, and n = 128, 129, 130, 131 fill the gaps
    // with 2, 3, 6, 7. Over 256 nozzles each data row is used once, ending with 127 at 253 and 255
    // at 255.
    case DataRowRule::P:
        if (n < 128)
            return evenN ? 2 * n : 2 * n - 1;
        return evenN ? 2 * n - 254 : 2 * n - 255;
    // Odd groups are read from the far end: with d = 512, n = 0 of group 1 is row 511. RE below
    // does the same to the even groups.
    case DataRowRule::RO:
        return evenG ? n : d - 1 - n;
    case DataRowRule::RE:
        return evenG ? d - 1 - n : n;
    // Neighbouring rows change places, so 0 and 1 become 1 and 0 in an even group. An odd group is
    // also reversed pair by pair: with d = 512, n = 0 and 1 give 510 and 511, n = 2 and 3 give 508
    // and 509. This needs an even d, otherwise the last row has no partner.
    case DataRowRule::SW:
        if (evenG)
            return evenN ? n + 1 : n - 1;
        return evenN ? d - 2 - n : d - n;
    // First reverses odd groups as RO does, then separates even from odd rows: t = 0, 2, 4 give 0,
    // 1, 2 and t = 1, 3, 5 give 256, 257, 258. With d = 512 the two halves fill rows 0 to 511
    // exactly.
    case DataRowRule::A: {
        const std::int64_t t = SnapDataRow(DataRowRule::RO, n, g, d);
        return t % 2 == 0 ? t / 2 : (t + 1) / 2 + 255;
    }
    // Both halves of the head share the same data rows, so n = 664 reads row 0 again. The row
    // alone no longer tells the halves apart, which is why ChannelSet takes n too and moves to the
    // next bit for the second half.
    case DataRowRule::K:
        return n >= kFoldedRowStart ? n - kFoldedRowStart : n;
    case DataRowRule::I:
        return n;
    }
    return n;
}

// Gives how many output columns stand behind one drawn column. For 40000 columns a test print
// gives 2; another job starts at 4, which doubles to 8 with image type 0 and again to 16 with
// density 1.
int SnapColumnScale(std::int64_t columns, bool testPrint, int logImageType, int logImageDensity) {
    if (testPrint)
        return columns > 65535 ? 4 : columns > 32767 ? 2 : 1;
    int scale = columns > 131070 ? 12 : columns > 65535 ? 8 : columns > 32767 ? 4 : columns > 16383 ? 2 : 1;
    if (logImageType == 0)
        scale *= 2;
    if (logImageDensity == 1)
        scale *= 2;
    return scale;
}

// The table is indexed by the number of groups: 6 groups go to 3 workers, 7 to 2, 8 to 4. For one
// group or more the result never exceeds the group count, so each worker in DrawThreaded has at
// least one group.
int SnapWorkerCount(int groupNo, SnapMember member) {
    static constexpr std::array<int, 9> kWorkers32 = {0, 1, 1, 3, 4, 5, 3, 2, 4};
    if (groupNo < 1 || groupNo > 8)
        return 2;
    if (groupNo == 2 && member == SnapMember::Word64)
        return 2;
    return kWorkers32[static_cast<std::size_t>(groupNo)];
}

// The pass number has at least two digits, so pass 3 at scale 4 gives
// "TestSnapOutput(Scale4)03.jpg". Some members have a fixed extension and ignore bmp; SavesAsBmp
// must give the matching format for them, or the extension would not fit the content. A later pass
// with the same name and number uses the same path.
std::string SnapFileName(SnapMember member, int passIndex, int scale, bool bmp) {
    char name[96];
    switch (member) {
    case SnapMember::Word16:
        std::snprintf(name, sizeof name, "TestSnapOutput%.2d.jpg", passIndex);
        break;
    case SnapMember::Word24:
        std::snprintf(name, sizeof name, "TestSnapOutput_24bit_%.2d.jpg", passIndex);
        break;
    case SnapMember::Word48:
        std::snprintf(name, sizeof name, "TestSnapOutput_48bit_%.2d.jpg", passIndex);
        break;
    case SnapMember::Word32KJ4A:
    case SnapMember::Word32Alt:
        std::snprintf(name, sizeof name, "TestSnapOutput%.2d.bmp", passIndex);
        break;
    case SnapMember::Word32EightColor:
        std::snprintf(name, sizeof name, "TestSnapOutput%.2d.%s", passIndex, bmp ? "bmp" : "jpg");
        break;
    case SnapMember::Word32:
    case SnapMember::Word64:
        if (scale >= 2)
            std::snprintf(name, sizeof name, "TestSnapOutput(Scale%d)%.2d.%s", scale, passIndex,
                          bmp ? "bmp" : "jpg");
        else
            std::snprintf(name, sizeof name, "TestSnapOutput%.2d.%s", passIndex, bmp ? "bmp" : "jpg");
        break;
    }
    return name;
}

// The range test comes before the shift because shifting by a negative count or by the full width
// is undefined in C++.
bool TestBit64(std::uint64_t value, int b) {
    return b >= 0 && b < 64 && ((value >> b) & 1u) != 0;
}

bool TestBit32(std::uint32_t value, int b) {
    return b >= 0 && b < 32 && ((value >> b) & 1u) != 0;
}

// Bits are counted from the low end of the first byte, so bit 13 is bit 5 of word[1]. Reading
// bytewise also handles 24-bit and 48-bit words, which have no integer type of their own, and
// needs no alignment.
bool TestBitInWord(const std::uint8_t* word, int wordBytes, int b) {
    return b >= 0 && b < 8 * wordBytes && ((word[b / 8] >> (b % 8)) & 1u) != 0;
}

// ---- geometry -------------------------------------------------------------------------------------

std::optional<SnapGeometry> MeasureSnapshot(const PassSnapshotInput& input) {
    if (input.param == nullptr || input.channels < 1 || input.channels > kMaxSnapChannels)
        return std::nullopt;
    const auto& m = input.param->MachineSettings;
    const auto& h = m.HeadArrangement;
    SnapGeometry g;
    g.rowsPerHead = std::int64_t{h.HeadHoleNo} + h.PreBlankHoleNo + h.PostBlankHoleNo;
    g.groups = h.GroupNo;
    if (g.rowsPerHead <= 0 || g.groups <= 0 || h.HeadHoleNo < 0 || h.PreBlankHoleNo < 0 ||
        h.PostBlankHoleNo < 0)
        return std::nullopt;
    // Sizes from the settings: a height past 64 bits is simply too large.
    if (__builtin_mul_overflow(g.groups, g.rowsPerHead, &g.height))
        g.height = INT64_MAX;
    // Levels are counted from 0, hence the + 1. With 4 groups of 100 rows on 2 levels the height
    // is 400, a level takes 200 rows, and 2 groups interleave within it.
    g.levels = std::int64_t{GetMaxHeadLevel(*input.param)} + 1;
    g.levelRows = g.height / g.levels;
    g.levelGroups = g.groups / g.levels;
    const int bits = SnapWordBits(input.member);
    // Packed 32-bit and 64-bit columns may hold a different number of words than the head has
    // rows, so the count must come from the packer's own rule; the other widths use one word per
    // row.
    g.wordsPerColumn = bits == 32 || bits == 64
                           ? headdata::PackedSlotsPerColumn(m.CurrentPrinter.HeadManufacturer, bits,
                                                            h.PreBlankHoleNo, h.HeadHoleNo, h.PostBlankHoleNo)
                           : g.rowsPerHead;
    if (g.wordsPerColumn <= 0 || input.sendWords <= 0)
        return std::nullopt;
    // The division drops an incomplete last column, so no drawn column starts beyond the words
    // that were sent.
    g.columns = input.sendWords / g.wordsPerColumn;
    if (IsThreadedSnapMember(input.member))
        g.scale = SnapColumnScale(g.columns, input.testPrint, input.param->SystemSettings.LogImageType,
                                  input.param->SystemSettings.LogImageDensity);
    // Only whole steps of the scale are drawn, and the width is then rounded up to a multiple of
    // 8. From 40010 columns at scale 4 come 10002 drawn ones and a width of 10008; the 6 extra
    // columns keep the white background.
    g.drawnColumns = g.columns / g.scale;
    if (g.drawnColumns <= 0)
        return std::nullopt;
    // Beyond the int range the width is refused anyway; below it rounding up cannot overflow.
    g.width = g.drawnColumns > INT32_MAX ? g.drawnColumns : (g.drawnColumns + 7) / 8 * 8;
    return g;
}

bool SnapshotSizeAllowed(const SnapGeometry& geometry, int channels) {
    if (!imaging::Image::SizeAllowed(geometry.width, geometry.height))
        return false;
    // groups <= height here, so the table's size cannot overflow
    return geometry.groups * channels * std::int64_t{sizeof(std::int32_t)} <= imaging::Image::kMaxBytes;
}

// ---- drawing --------------------------------------------------------------------------------------

namespace {

// The members are in the byte order that Put writes to the picture. Colour takes red, green, blue,
// so the constants below can be read in the usual order.
struct Bgr {
    std::uint8_t b, g, r;
};

constexpr Bgr Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {b, g, r};
}

constexpr Bgr kGrey = Colour(192, 192, 192);
constexpr Bgr kPurple = Colour(192, 0, 192);
constexpr Bgr kGreen = Colour(0, 255, 0);
constexpr Bgr kBlue = Colour(0, 0, 255);
constexpr Bgr kRed = Colour(204, 0, 0);
constexpr Bgr kBrown = Colour(160, 82, 45);
constexpr Bgr kOrange = Colour(255, 153, 0);
constexpr Bgr kMidGrey = Colour(128, 128, 128);

// The pixel of one column: a signal colour, or the ink formula (which the 16-bit member draws on the
// head's ink row).
struct SnapPixel {
    Bgr colour;
    bool signal;
};

// The channel values of one pixel; channels past N read as 0.
class Channels {
public:
    // At least 12 values are kept whatever the channel count, because Merge and the colour rules
    // index up to channel 11 without checking the count.
    explicit Channels(int count) : values_(static_cast<std::size_t>(std::max(count, 12)), 0.0) {}
    double& operator[](int c) { return values_[static_cast<std::size_t>(c)]; }
    double operator[](int c) const { return values_[static_cast<std::size_t>(c)]; }
    bool Any(int first, int last) const {
        for (int c = first; c <= last; ++c)
            if (values_[static_cast<std::size_t>(c)] != 0)
                return true;
        return false;
    }
    // Light cyan and light magenta darken cyan and magenta.
    void Merge() {
        // The cap keeps the value within 255: a full cyan with a light cyan of 128 would make 383,
        // and Formula would then convert a negative number to an unsigned byte, which is
        // undefined.
        values_[1] = std::min(kFullValue, values_[1] + values_[4]);
        values_[2] = std::min(kFullValue, values_[2] + values_[5]);
    }
    void Clear() { std::fill(values_.begin(), values_.end(), 0.0); }

private:
    std::vector<double> values_;
};

// Each ink takes away its opposite colour: cyan lowers red, magenta green, yellow blue, and black
// scales all three. Cyan 128 alone gives red 127 with green and blue at 255; black 255 makes k
// zero and the pixel black. Channels from 4 up count only if Merge ran before.
SnapPixel Formula(const Channels& ch) {
    const float k = static_cast<float>((255 - ch[0]) / 255);
    const auto part = [k](double v) { return static_cast<std::uint8_t>((255 - v) * k); };
    return {{part(ch[3]), part(ch[2]), part(ch[1])}, false};
}

SnapPixel Signal(Bgr colour) {
    return {colour, true};
}

} // namespace

// The settings the colour rules read; the drawer holds them, so they stand outside the anonymous namespace.
struct ColourSettings {
    int inkChannels = 0; // C, the 16-bit member's full channels
    int whiteColorNo = 0;
    int whiteHeadVerPos = 0;
    int glassSixColor = 0;
    int specialEightColor = 0;
    int eightWhite = 0;
};

namespace {

// The channel count n and the number of inks without white decide which channels are marks. If one
// of those is set, the pixel is grey whatever the inks hold; otherwise the inks are mixed. The
// order of the branches matters: whiteHeadVerPos moves the marks of an eight-channel layout from 6
// and 7 to 4 to 7, so light inks must not be merged there.
SnapPixel Rule16(const ColourSettings& s, int n, Channels& ch) {
    if (s.inkChannels == 6) {
        ch.Merge();
        if ((n == 10 && ch.Any(6, 9)) || (n == 7 && ch.Any(6, 6)) || (n == 8 && ch.Any(6, 7)))
            return Signal(kGrey);
    } else if (s.inkChannels == 4 && n == 8 && s.whiteHeadVerPos != 0) {
        if (ch.Any(4, 7))
            return Signal(kGrey);
    } else if (s.inkChannels == 4 && n == 8) {
        ch.Merge();
        if (ch.Any(6, 7))
            return Signal(kGrey);
    } else if (s.inkChannels == 4 && n == 6 && ch.Any(4, 5)) {
        return Signal(kGrey);
    }
    return Formula(ch);
}

SnapPixel Rule24(const ColourSettings& s, int n, Channels& ch) {
    switch (n) {
    case 6:
        if (s.whiteColorNo == 0)
            ch.Merge();
        else if (ch.Any(4, 5))
            return Signal(kGrey);
        break;
    case 7:
        ch.Merge();
        if (ch.Any(6, 6))
            return Signal(kGrey);
        break;
    case 10:
        ch.Merge();
        if (ch.Any(6, 9))
            return Signal(kGrey);
        break;
    case 8:
        if (ch.Any(s.whiteHeadVerPos != 0 ? 4 : 6, 7))
            return Signal(kGrey);
        break;
    default:
        break;
    }
    return Formula(ch);
}

// Blue, then a second colour, red, then a fourth, for the first of channels 4 to 7 that is set.
std::optional<SnapPixel> EightColourSignal(const Channels& ch, Bgr second, Bgr fourth) {
    const std::array<Bgr, 4> colours = {kBlue, second, kRed, fourth};
    for (int c = 4; c <= 7; ++c)
        if (ch[c] != 0)
            return Signal(colours[static_cast<std::size_t>(c - 4)]);
    return std::nullopt;
}

// Eight channels on the two-card and threaded members: white rows, or four extra inks.
SnapPixel RuleWide8(SnapMember member, const ColourSettings& s, Channels& ch) {
    const bool kj4a = member == SnapMember::Word32KJ4A;
    const int wc = s.whiteColorNo;
    if (s.whiteHeadVerPos != 0) {
        if (kj4a && wc == 2) {
            ch.Merge();
            return ch.Any(6, 7) ? Signal(kGrey) : Formula(ch);
        }
        return ch.Any(4, 7) ? Signal(kPurple) : Formula(ch);
    }
    const Bgr white = kj4a ? kGrey : kPurple;
    if (wc == 2) {
        ch.Merge();
        if (ch.Any(6, 7))
            return Signal(white);
    } else if (wc == 4) {
        if (ch.Any(4, 7))
            return Signal(white);
    } else if (wc == 0 && (member == SnapMember::Word32 || member == SnapMember::Word64)) {
        const bool special = member == SnapMember::Word32 && s.specialEightColor == 1;
        if (auto p =
                special ? EightColourSignal(ch, kGreen, kBrown) : EightColourSignal(ch, kMidGrey, kOrange))
            return *p;
    }
    return Formula(ch);
}

// The rules of the two-card and threaded members; `member` is Word32, Word64, Word32KJ4A or Word32Alt.
SnapPixel RuleWide(SnapMember member, const ColourSettings& s, int n, Channels& ch) {
    const bool w32 = member == SnapMember::Word32;
    const bool kj4a = member == SnapMember::Word32KJ4A;
    const Bgr mark = w32 ? kPurple : kGrey; // the signal of the seven- and ten-channel layouts
    switch (n) {
    case 5:
        if (!kj4a && ch.Any(4, 4))
            return Signal(member == SnapMember::Word64 ? kPurple : kGrey);
        break;
    case 6:
        // glassSixColor has priority over the white count; only when both are 0 are channels 4 and
        // 5 treated as light inks.
        if (s.glassSixColor != 0) {
            if (ch.Any(4, 4))
                return Signal(kGreen);
            if (ch.Any(5, 5))
                return Signal(kGrey);
        } else if (s.whiteColorNo != 0) {
            if (ch.Any(4, 5))
                return Signal(kPurple);
        } else {
            ch.Merge();
        }
        break;
    case 7:
        ch.Merge();
        if (ch.Any(6, 6))
            return Signal(mark);
        break;
    case 10:
        ch.Merge();
        if (ch.Any(6, 9))
            return Signal(mark);
        break;
    case 8:
        return RuleWide8(member, s, ch);
    case 12:
        if ((w32 && s.eightWhite != 0 && ch.Any(4, 11)) || (kj4a && s.whiteColorNo == 8 && ch.Any(4, 11)))
            return Signal(w32 ? kPurple : kGrey);
        break;
    default:
        break;
    }
    return Formula(ch);
}

} // namespace

// Decodes one pass: which channel bits a column holds at a nozzle row, and the colour they make.
class SnapDrawer {
public:
    // Keeps a reference to the geometry and views of the card buffers, so both must outlive the
    // drawer. After construction nothing in it changes, which lets several workers call DrawGroup
    // on the same drawer without a lock.
    SnapDrawer(const PassSnapshotInput& input, const SnapGeometry& geometry);

    // Draws the rows of group g; a threaded snapshot draws only the rows a later group does not draw
    // over, so that workers never share a row and the picture is the one drawn group by group.
    void DrawGroup(std::int64_t g, imaging::Image& picture) const;
    const std::vector<std::int32_t>& HeadBits() const { return headBits_; }

private:
    struct Card {
        std::span<const std::uint8_t> bytes;
        std::int64_t words = 0; // words of the pass that the buffer holds
    };

    std::int64_t WordIndex(std::int64_t x, std::int64_t r) const;
    bool ChannelSet(std::int64_t word, std::int64_t n, int b) const;
    bool TestCardBit(const Card& card, std::int64_t word, int b) const;
    SnapPixel PixelColour(Channels& ch) const;
    // The groups of a level interleave, so a nozzle step moves levelGroups rows. As `first` counts
    // groups across all levels, levelGroups is taken off once per level. With 200 rows and 2
    // groups a level, group 1 on level 0 has n = 3 on row 7, and group 2 on level 1 starts on row
    // 198 + 2 = 200.
    std::int64_t PictureRow(std::int64_t first, std::int64_t n, std::int64_t lev) const {
        return (geometry_.levelRows - geometry_.levelGroups) * lev + n * geometry_.levelGroups + first;
    }
    void Put(imaging::Image& picture, std::int64_t row, std::int64_t x, Bgr colour) const;
    void FindRowOwners();

    const SnapGeometry& geometry_;
    SnapMember member_;
    int channels_;
    DataRowRule rule_;
    ColourSettings colours_;
    int wordBits_;
    int wordBytes_;
    int fullChannels_;
    bool pixelPairs_;
    bool secondCardBits_;
    Card first_;
    Card second_;
    std::vector<std::int32_t> headBits_;  // Z x N: the word bit of channel c in group g, or -1
    std::vector<std::int64_t> levels_;    // per group: the level of its channel-0 head
    std::vector<std::int64_t> inks_;      // per group: the ink order of its channel-0 head
    std::vector<std::int32_t> rowOwners_; // threaded only: per picture row, the last g x d + n drawing it
};

SnapDrawer::SnapDrawer(const PassSnapshotInput& input, const SnapGeometry& geometry)
    : geometry_(geometry), member_(input.member), channels_(input.channels) {
    const PrintParam& param = *input.param;
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    rule_ = SnapDataRowRule(member_, m.CurrentPrinter.HeadManufacturer);
    colours_ = {h.ColorNo - h.WhiteColorNo, h.WhiteColorNo,  h.WhiteHeadVerPos, m.GlassSixColor,
                m.SpecialEightColor,        h.EightWhiteFlag};
    wordBits_ = SnapWordBits(member_);
    wordBytes_ = wordBits_ / 8;
    // Sets which channels count as 255 and which as 128. On the 16-bit member all inks are full;
    // elsewhere channel 4 counts 128, so light cyan alone merges to cyan 128 and draws a paler
    // tone.
    fullChannels_ = member_ == SnapMember::Word16 ? colours_.inkChannels : kFullChannels;
    const bool twoBits = input.bitsPerPixel == 2;
    // As the packer writes: two words a slot for two-bit pixels at 64 bits and on one 32-bit card.
    pixelPairs_ = twoBits && (wordBits_ == 64 || (wordBits_ == 32 && m.OutputCardNum != 2)) &&
                  member_ != SnapMember::Word16 && member_ != SnapMember::Word24 &&
                  member_ != SnapMember::Word48;
    // Tells whether bits past the first word are looked up on the second card. Where this stays
    // false, a channel with such a bit reads as not set.
    switch (member_) {
    case SnapMember::Word32KJ4A:
    case SnapMember::Word32EightColor:
        secondCardBits_ = true;
        break;
    case SnapMember::Word64:
        secondCardBits_ = m.OutputCardNum == 2;
        break;
    case SnapMember::Word32Alt:
        secondCardBits_ = !twoBits && m.OutputCardNum != 1;
        break;
    default:
        secondCardBits_ = false;
    }
    // The word count is limited by what the buffer really holds, so a short or empty card buffer
    // yields blank pixels in TestCardBit instead of a read past its end.
    const auto wordsIn = [&](std::span<const std::uint8_t> bytes) {
        return Card{bytes, std::min<std::int64_t>(input.sendWords,
                                                  static_cast<std::int64_t>(bytes.size()) / wordBytes_)};
    };
    first_ = wordsIn(input.firstCard);
    second_ = wordsIn(input.secondCard);

    const auto groups = static_cast<std::size_t>(geometry.groups);
    headBits_.assign(groups * static_cast<std::size_t>(channels_), -1);
    levels_.assign(groups, 0);
    inks_.assign(groups, 0);
    for (std::size_t g = 0; g < groups; ++g) {
        for (int c = 0; c < channels_; ++c) {
            // MergeBit has two entries per head and the second is used, so head 3 reads entry 7.
            // The product is formed in 64 bits for the bounds test, and a missing head or entry
            // leaves -1, which ChannelSet takes as never set.
            const int head = GetHeadIndex(param, c, static_cast<int>(g));
            const std::int64_t bit =
                head >= 0 && 2LL * head + 1 < static_cast<std::int64_t>(h.MergeBit.size())
                    ? h.MergeBit[static_cast<std::size_t>(2 * head + 1)]
                    : -1;
            headBits_[g * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)] =
                static_cast<std::int32_t>(bit);
        }
        const int h0 = GetHeadIndex(param, 0, static_cast<int>(g));
        levels_[g] = EntryOrZero(h.HeadLevelList, h0);
        inks_[g] = EntryOrZero(h.HeadPrintInkOrder, h0);
    }
    if (IsThreadedSnapMember(member_))
        FindRowOwners();
}

// Runs through the rows in drawing order, so a later group overwrites an earlier owner and the
// last writer remains. The table has one entry per picture row, which is why the size must be
// accepted before a drawer is made.
void SnapDrawer::FindRowOwners() {
    const std::int64_t d = geometry_.rowsPerHead;
    rowOwners_.assign(static_cast<std::size_t>(geometry_.height), -1);
    for (std::int64_t g = 0; g < geometry_.groups; ++g)
        for (std::int64_t n = 0; n < d; ++n) {
            const std::int64_t row = PictureRow(g, n, levels_[static_cast<std::size_t>(g)]);
            if (row >= 0 && row < geometry_.height)
                rowOwners_[static_cast<std::size_t>(row)] = static_cast<std::int32_t>(g * d + n);
        }
}

// With pixel pairs two neighbouring columns share one block, and their words alternate. At scale 1
// with 256 words a column and r = 5, x = 2 gives 512 + 10 = 522 and x = 3 gives 523. Rounding odd
// x down keeps both halves of a pair together at larger scales too.
std::int64_t SnapDrawer::WordIndex(std::int64_t x, std::int64_t r) const {
    const std::int64_t column = geometry_.scale * geometry_.wordsPerColumn;
    if (pixelPairs_)
        return x % 2 == 0 ? x * column + 2 * r : (x - 1) * column + 2 * r + 1;
    return x * column + r;
}

bool SnapDrawer::TestCardBit(const Card& card, std::int64_t word, int b) const {
    if (word < 0 || word >= card.words)
        return false;
    return TestBitInWord(card.bytes.data() + word * wordBytes_, wordBytes_, b);
}

bool SnapDrawer::ChannelSet(std::int64_t word, std::int64_t n, int b) const {
    if (b < 0)
        return false;
    // The second row of a folded head sits one channel up.
    const int folded = rule_ == DataRowRule::K && n >= kFoldedRowStart ? 1 : 0;
    // Bits are numbered on across the cards: with 32-bit words, bit 37 is bit 5 of the second
    // card. The card is chosen before the folded row adds its 1, so the top bit of a word does not
    // run over into the next card but reads as not set.
    if (b < wordBits_)
        return TestCardBit(first_, word, b + folded);
    if (secondCardBits_ && b < 2 * wordBits_)
        return TestCardBit(second_, word, b - wordBits_ + folded);
    return false;
}

SnapPixel SnapDrawer::PixelColour(Channels& ch) const {
    switch (member_) {
    case SnapMember::Word16:
        return Rule16(colours_, channels_, ch);
    case SnapMember::Word24:
    case SnapMember::Word48:
        return Rule24(colours_, channels_, ch);
    case SnapMember::Word32EightColor:
        if (channels_ == 8)
            if (auto p = EightColourSignal(ch, kMidGrey, kOrange))
                return *p;
        return Formula(ch);
    default:
        return RuleWide(member_, colours_, channels_, ch);
    }
}

void SnapDrawer::Put(imaging::Image& picture, std::int64_t row, std::int64_t x, Bgr colour) const {
    if (row < 0 || row >= geometry_.height)
        return;
    // Picture row 0 is the bottom line.
    std::uint8_t* p = picture.Row(static_cast<int>(geometry_.height - 1 - row)) + x * 3;
    p[0] = colour.b;
    p[1] = colour.g;
    p[2] = colour.r;
}

void SnapDrawer::DrawGroup(std::int64_t g, imaging::Image& picture) const {
    const std::int64_t d = geometry_.rowsPerHead;
    const std::int64_t lev = levels_[static_cast<std::size_t>(g)];
    const std::int32_t* bits = headBits_.data() + g * channels_;
    Channels ch(channels_);
    for (std::int64_t n = 0; n < d; ++n) {
        const std::int64_t row = PictureRow(g, n, lev);
        // The 16-bit member draws the inks on the row of the head's ink order.
        const std::int64_t inkRow =
            member_ == SnapMember::Word16 ? PictureRow(inks_[static_cast<std::size_t>(g)], n, lev) : row;
        // An empty table means that the groups are drawn one after another and may overwrite each
        // other. With a table a row is painted only by its owner, so no two threads write the same
        // pixels.
        const bool rowOwned = rowOwners_.empty() || (row >= 0 && row < geometry_.height &&
                                                     rowOwners_[static_cast<std::size_t>(row)] == g * d + n);
        // The row is skipped only if both targets lie outside the picture; with one of them
        // inside, Put drops just the pixels that miss.
        if (!rowOwned || ((row < 0 || row >= geometry_.height) && (inkRow < 0 || inkRow >= geometry_.height)))
            continue;
        const std::int64_t r = SnapDataRow(rule_, n, g, d);
        for (std::int64_t x = 0; x < geometry_.drawnColumns; ++x) {
            const std::int64_t word = WordIndex(x, r);
            ch.Clear();
            for (int c = 0; c < channels_; ++c)
                if (ChannelSet(word, n, bits[c]))
                    ch[c] = c < fullChannels_ ? kFullValue : kPartValue;
            // Marks go to the nozzle's own row and inks to inkRow. The two differ only on the
            // 16-bit member, where one nozzle row may therefore paint on two picture rows.
            const SnapPixel pixel = PixelColour(ch);
            Put(picture, pixel.signal ? row : inkRow, x, pixel.colour);
        }
    }
}

namespace {

// The count follows the drawing, so the done event cannot be set while this worker still has
// groups to paint.
int RunPreviewWorker(PreviewWorkerJob* job) {
    for (std::int64_t g = job->firstGroup; g < job->endGroup; ++g)
        job->drawer->DrawGroup(g, *job->picture);
    CountPreviewWorkerDone();
    return 0;
}

void DrawThreaded(const PassSnapshotInput& input, const SnapGeometry& geometry, const SnapDrawer& drawer,
                  imaging::Image& picture) {
    const auto groups = static_cast<std::int32_t>(geometry.groups);
    const int workers = SnapWorkerCount(groups, input.member);
    const std::int32_t each = groups / workers;
    {
        // The counters and the event are reset before the first thread starts. Otherwise a quick
        // worker could be compared with an old count, or its signal wiped out by a late reset.
        std::lock_guard lock(PreviewCountMutex);
        PreviewWorkerCount = workers;
        PreviewWorkersDone = 0;
    }
    PreviewDoneEvent.Reset();
    const auto proc = input.member == SnapMember::Word64 ? PreviewWorker64Proc : PreviewWorker32Proc;
    // The vector gets its full size at once because the threads hold pointers to its elements;
    // growing it in the loop would move them.
    std::vector<PreviewWorkerJob> jobs(static_cast<std::size_t>(workers));
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) {
        PreviewWorkerJob& job = jobs[static_cast<std::size_t>(t)];
        job.wordWidth = SnapWordBits(input.member);
        job.firstGroup = t * each;
        // The last worker also takes the remainder: 7 groups on 2 workers make 0 to 2 and 3 to 6.
        job.endGroup = t == workers - 1 ? groups : (t + 1) * each;
        job.scale = geometry.scale;
        job.channels = input.channels;
        job.rowsPerHead = static_cast<std::int32_t>(geometry.rowsPerHead);
        job.drawnColumns = geometry.drawnColumns;
        job.bitsPerPixel = input.bitsPerPixel;
        job.headBits = drawer.HeadBits().data();
        job.pictureWidth = geometry.width;
        job.firstCard = input.firstCard;
        job.picture = &picture;
        job.outputCards = input.param->MachineSettings.OutputCardNum;
        job.secondCard = input.secondCard;
        job.drawer = &drawer;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerStartPauseMs));
        try {
            threads.emplace_back(proc, &job);
        } catch (const std::system_error&) {
            proc(&job); // no thread to be had: this worker's groups are drawn here
        }
    }
    // Every worker ends after its groups; the join is the hand-over of the picture.
    for (auto& thread : threads)
        thread.join();
    // By now every worker has been joined or has run in the loop above, so the last of them has
    // already set the event.
    PreviewDoneEvent.Wait(0);
}

bool SavesAsBmp(const PassSnapshotInput& input, const SnapGeometry& geometry) {
    switch (input.member) {
    case SnapMember::Word32KJ4A:
    case SnapMember::Word32Alt:
        return true;
    case SnapMember::Word32EightColor:
        return geometry.width > kBmpWidthAbove;
    case SnapMember::Word32:
    case SnapMember::Word64:
        return input.param->SystemSettings.LogImageType == 1;
    default:
        return false;
    }
}

// The members whose failed image steps go to the command log.
bool LogsImageSteps(SnapMember member) {
    return member != SnapMember::Word16 && member != SnapMember::Word24 && member != SnapMember::Word48 &&
           member != SnapMember::Word32KJ4A;
}

} // namespace

int PreviewWorker32Proc(PreviewWorkerJob* job) {
    return RunPreviewWorker(job);
}

int PreviewWorker64Proc(PreviewWorkerJob* job) {
    return RunPreviewWorker(job);
}

// The last worker to finish sets the event. Counting and comparing under one lock makes sure that
// exactly one of them sees the full count.
void CountPreviewWorkerDone() {
    std::lock_guard lock(PreviewCountMutex);
    ++PreviewWorkersDone;
    if (PreviewWorkersDone == PreviewWorkerCount)
        PreviewDoneEvent.Set();
}

bool DrawPassSnapshot(const PassSnapshotInput& input, const SnapGeometry& geometry, imaging::Image& picture) {
    // Emptied first, so a refused size cannot leave an older picture in the caller's hands.
    picture.Clear();
    if (!SnapshotSizeAllowed(geometry, input.channels))
        return false;
    try {
        if (!picture.Create(static_cast<int>(geometry.width), static_cast<int>(geometry.height)))
            return false;
        // White stands for unprinted media: picture rows that no group reaches and the columns
        // added by rounding the width keep it.
        picture.FillBytes(255);
        const SnapDrawer drawer(input, geometry);
        if (IsThreadedSnapMember(input.member)) {
            DrawThreaded(input, geometry, drawer, picture);
        } else {
            for (std::int64_t g = 0; g < geometry.groups; ++g)
                drawer.DrawGroup(g, picture);
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Covers memory that runs out in the drawer's tables as well as in the picture. The
        // half-made picture is dropped, and the caller sees the same false as for a failed Create.
        picture.Clear();
        return false;
    }
}

// Each step that fails ends the snapshot with its own outcome, and nothing is saved unless the
// drawing was complete. Size and drawing failures are logged for the threaded members only, failed
// saves for all members that LogsImageSteps accepts.
SnapOutcome TakePassSnapshot(const PassSnapshotInput& input, const std::filesystem::path& programFolder) {
    const auto geometry = MeasureSnapshot(input);
    if (!geometry)
        return SnapOutcome::NothingToDraw;
    const bool logged = LogsImageSteps(input.member);
    if (!SnapshotSizeAllowed(*geometry, input.channels)) {
        if (IsThreadedSnapMember(input.member))
            params::WriteLog(kCommandLog, kTooLargeText, true);
        return SnapOutcome::TooLarge;
    }
    imaging::Image picture;
    if (!DrawPassSnapshot(input, *geometry, picture)) {
        // The picture may have no error text when memory ran out elsewhere, so a fixed text stands
        // in for an empty one.
        if (IsThreadedSnapMember(input.member))
            params::WriteLog(
                kCommandLog,
                picture.LastError().empty() ? "out of memory for the snapshot" : picture.LastError(), true);
        return SnapOutcome::CreateFailed;
    }
    const bool bmp = SavesAsBmp(input, *geometry);
    const auto path =
        programFolder / "GRF" / SnapFileName(input.member, input.passIndex, geometry->scale, bmp);
    if (picture.Save(path, bmp ? imaging::ImageFormat::Bmp : imaging::ImageFormat::Jpeg))
        return SnapOutcome::Saved;
    if (logged)
        params::WriteLog(kCommandLog, picture.LastError(), true);
    return SnapOutcome::SaveFailed;
}

} // namespace engine
