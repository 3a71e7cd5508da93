// The glyph fonts of the test patterns: which files a pattern opens, the reading of their cells, the
// composition of channel labels and the drawing of texts and numbers.

#include "testprint/testprintbase.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace testprint {

namespace {

constexpr int kNameCells = 16;   // colour-name cells before the number cells of the label font
constexpr int kLabelLines = 32;  // lines of a label cell
constexpr int kNumberLines = 20; // lines of a signed-number cell
constexpr int kMaxMagnitude = 20;
constexpr int kDigitWidth = CTestPrintBase::kDigitBytes;
constexpr int kDigitLines = 12;
constexpr int kWhiteNameCell = 6; // the name cell of a white channel
constexpr int kSecondWhiteNameCell = 11;

// The label, white and number fonts of an X resolution (files in the program folder), the label's
// number and name parts and the signed-number cell width (bytes).
struct LabelFonts {
    const char* label;
    const char* white;
    const char* numbers;
    int numberPart;
    int namePart;
    int numberCell;
};

// The steps are tried from the highest down: 300 misses the 301 step and takes the 200 set, whose
// labels are 4 + 7 = 11 bytes wide. A resolution below 200, 0 included, takes the last set.
LabelFonts FontsFor(std::int32_t xResolution) {
    if (xResolution >= 600)
        return {"\\ZiMoCH.bin", "\\ZiMoWH.bin", "\\DiGiH.bin", 10, 20, 15};
    if (xResolution >= 301)
        return {"\\ZiMoCL.bin", "\\ZiMoWL.bin", "\\DiGiL.bin", 6, 10, 10};
    if (xResolution >= 200)
        return {"\\ZiMoCM.bin", "\\ZiMoWM.bin", "\\DiGiM.bin", 4, 7, 7};
    return {"\\ZiMoCS.bin", "\\ZiMoWS.bin", "\\DiGiS.bin", 3, 5, 5};
}

constexpr const char* kDigitFont = "\\DiGiSS.bin";

struct TextFile {
    const char* name;
    int width;
    int height;
};
constexpr TextFile kOneBitText[] = {
    {"\\ZimoASC3220.bin", 4, 20}, {"\\ZimoASC4828.bin", 6, 28}, {"\\ZimoASC6432.bin", 8, 32}};
// Twice the bytes per line of the one-bit fonts at the same heights, since a dot takes two bits.
constexpr TextFile kTwoBitText[] = {
    {"\\ZimoASC6420.bin", 8, 20}, {"\\ZimoASC9628.bin", 12, 28}, {"\\ZimoASC12832.bin", 16, 32}};

constexpr const char* kOpenError = "Error open file %s";

// Opens `font`, named as the system names it, in `folder`; `complain` shows the missing file's path.
void Open(GlyphFont& font, const std::filesystem::path& folder, const char* name, int width, int height,
          bool complain) {
    font.path = platform::PathBelow(folder, name);
    font.width = width;
    font.height = height;
    font.file.open(font.path, std::ios::binary);
    // A font that fails to open keeps its width and height, so ReadCell still returns a blank cell
    // of the right size.
    if (!font.file.is_open() && complain) {
        const std::string path = font.path.string();
        std::vector<char> text(std::strlen(kOpenError) + path.size() + 1);
        std::snprintf(text.data(), text.size(), kOpenError, path.c_str());
        platform::ShowMessageBox("", text.data());
    }
}

} // namespace

// Leaves in `out` either the whole cell or zeros; a read cut short by the end of the file is wiped
// again, so that half a glyph does not print.
bool GlyphFont::Read(std::int64_t offset, std::uint8_t* out, std::int64_t bytes) {
    if (bytes <= 0)
        return true;
    std::fill_n(out, bytes, std::uint8_t{0});
    if (!file.is_open() || offset < 0)
        return false;
    // An earlier short read leaves the stream failed, and seekg would not move it until the flags
    // are cleared.
    file.clear();
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(out), bytes);
    if (file.gcount() == bytes)
        return true;
    std::fill_n(out, bytes, std::uint8_t{0});
    return false;
}

void CTestPrintBase::OpenGlyphFonts(const std::filesystem::path& folder) {
    const LabelFonts fonts = FontsFor(m_pTestTask ? m_pTestTask->PrintXResolution : 0);
    m_nLabelNumberWidth = fonts.numberPart;
    m_nLabelNameWidth = fonts.namePart;
    m_LabelCell = {fonts.numberPart + fonts.namePart, kLabelLines};
    m_NumberCell = {fonts.numberCell, kNumberLines};
    Open(m_ColorLabelFont, folder, fonts.label, fonts.namePart, kLabelLines, true);
    Open(m_NumberFont, folder, fonts.numbers, fonts.numberCell, kNumberLines, true);
    Open(m_WhiteLabelFont, folder, fonts.white, fonts.namePart, kLabelLines, true);
    Open(m_DigitFont, folder, kDigitFont, kDigitWidth, kDigitLines, true);
    const TextFile* text = m_nTestBits >= 2 ? kTwoBitText : kOneBitText;
    // Both tables hold three entries, so m_TextFonts may not grow beyond three without new rows.
    // These fonts open silently, and DrawAsciiText skips one that is missing.
    for (std::size_t i = 0; i < m_TextFonts.size(); ++i)
        Open(m_TextFonts[i], folder, text[i].name, text[i].width, text[i].height, false);
}

// A font file is read as a plain run of equal cells, so cell 3 of a font 15 bytes wide and 20
// lines high starts at byte 900. Index -1 is how callers ask for a blank cell.
GlyphBitmap CTestPrintBase::ReadCell(GlyphFont& font, std::int64_t index) {
    const std::int64_t size = std::int64_t{font.width} * font.height;
    GlyphBitmap bitmap(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), 0);
    if (index >= 0)
        font.Read(index * size, bitmap.data(), size);
    return bitmap;
}

// The sign comes apart from the magnitude: positive = 0 with magnitude 3 gives -3 and cell 17.
// Values beyond 20 either way give a blank cell.
GlyphBitmap CTestPrintBase::ReadNumberGlyph(std::uint8_t positive, int magnitude) {
    const int value = positive ? magnitude : -magnitude;
    const bool known = value >= -kMaxMagnitude && value <= kMaxMagnitude;
    return ReadCell(m_NumberFont, known ? kMaxMagnitude + value : -1);
}

GlyphBitmap CTestPrintBase::ReadDigitGlyph(int digit) {
    return ReadCell(m_DigitFont, digit >= 0 && digit <= 9 ? digit : -1);
}

// Cells start at the space, so 'A' (65) is cell 33 and begins at byte 2640 in a font of 4 bytes by
// 20 lines.
GlyphBitmap CTestPrintBase::ReadAsciiGlyph(int character, GlyphFont& font, int width, int height) {
    const std::int64_t size = std::int64_t{std::max(width, 0)} * std::max(height, 0);
    GlyphBitmap bitmap(static_cast<std::size_t>(size), 0);
    if (character >= 32 && character <= 127)
        font.Read((character - 32) * size, bitmap.data(), size);
    return bitmap;
}

// Number cells come from the colour label font even when the name comes from the white one. With
// parts of 10 and 20 bytes, the 16 name cells take 16 * 640 = 10240 bytes, and number 3 starts at
// 10240 + 3 * 320 = 11200. A negative number leaves its part blank.
GlyphBitmap CTestPrintBase::ComposeLabel(GlyphFont& nameFont, int nameCell, int number) {
    const int lw = m_LabelCell[0], numberPart = m_nLabelNumberWidth, namePart = m_nLabelNameWidth;
    GlyphBitmap label(static_cast<std::size_t>(lw) * kLabelLines, 0);
    const GlyphBitmap name = ReadCell(nameFont, nameCell);
    // The number cells of the colour label font follow its name cells.
    GlyphBitmap digits(static_cast<std::size_t>(numberPart) * kLabelLines, 0);
    if (number >= 0)
        m_ColorLabelFont.Read(std::int64_t{kNameCells} * namePart * kLabelLines +
                                  std::int64_t{number} * numberPart * kLabelLines,
                              digits.data(), static_cast<std::int64_t>(digits.size()));
    for (int y = 0; y < kLabelLines; ++y) {
        std::copy_n(digits.begin() + y * numberPart, numberPart, label.begin() + y * lw);
        std::copy_n(name.begin() + y * namePart, namePart, label.begin() + y * lw + numberPart);
    }
    return label;
}

// White channel 0 reads cell 1, not cell 0.
GlyphBitmap CTestPrintBase::GetWhiteLabelGlyph(int white, int number) {
    return ComposeLabel(m_WhiteLabelFont, white >= 0 ? white + 1 : -1, number);
}

// Later rules overrule earlier ones, so their order matters: first a possible white font, then the
// row step b, then name cell n and number d, last the second white name, which changes n but not
// d. A channel that meets no rule keeps its own index as name cell and `a` as number.
GlyphBitmap CTestPrintBase::GetChannelLabelGlyph(int c, int a, int b) {
    const PrintParam& p = Param();
    const auto& m = p.MachineSettings;
    const auto& h = m.HeadArrangement;
    const int colours = h.ColorNo, whites = h.WhiteColorNo, groups = h.GroupNo;
    const int cc = colours - whites;
    const int level = m_nMaxHeadLevel;
    const int v = GetMaxVerOffset(p);
    const int w = h.WhiteHeadVerPos;
    const int dummy = h.WhiteHeadNoDummy;

    // 1. White channels with a font of their own.
    if (c >= cc && (h.EightWhiteFlag != 0 || (colours == 8 && whites == 4 && w == 0 && v == 0)))
        return GetWhiteLabelGlyph(c - cc, a);

    // 2. The row step of white channels that share a name.
    if (whites > 0) {
        // The caller's b holds only where none of these layouts fits. Six channels with two
        // whites, four groups, level 1 and w = 0 get b = 4, so the second white with a = 1 shows 1
        // + 4 = 5, unless the glass, oil or dummy settings below keep d at a.
        if ((colours == 8 || colours == 6) && groups == 4 && level == 1)
            b = w > 0 && dummy == 0 ? 2 : 4;
        else if ((colours == 6 || colours == 8) && groups == 1 && level == 0)
            b = 1;
        else if ((colours == 10 || colours == 6) && groups == 8 && level == 3)
            b = w > 0 && dummy == 0 ? 4 : 8;
    }

    // 3. The name cell and the number shown.
    int n = c;
    int d = a;
    if (colours == 5 || colours == 7) {
        n = c < cc ? c : kWhiteNameCell;
    } else if (colours == 6) {
        if (m.GlassSixColor != 0) {
            n = c < 4 ? c : (c == 4 ? 8 : kWhiteNameCell);
        } else if (c >= cc) {
            n = kWhiteNameCell;
            if (h.OilColorNo != 1 && dummy != 1)
                d = a + b * (c - cc);
        }
    } else if (colours == 8 || colours == 10) {
        if (colours == 8 && whites == 0) {
            n = c < 4 ? c : c + 3;
            if (m.SpecialEightColor == 1 && c == 7)
                n = 15;
        } else if (c >= cc) {
            bool shared = true; // the two last rules: channels that share the white name
            if (h.OilColorNo == 1) {
                n = kWhiteNameCell;
                shared = false;
            } else if (groups == 4 && whites == 4 && w == 0 && v == 0) {
                // Eight channels with these values have already returned in step 1, so this
                // concerns ten, whose whites 6 to 9 read cells 7 to 10.
                n = c >= 6 ? c + 1 : kWhiteNameCell;
                shared = false;
            } else if (groups == 8 && w != 0) {
                // The first two whites share one name and the later ones the other, and both sets
                // count from a. With a = 1 and b = 8, k = 3 shows 9 beside the second name.
                const int k = c - cc;
                n = k < 2 ? kWhiteNameCell : kSecondWhiteNameCell;
                d = a + b * (k < 2 ? k : k - 2);
            } else {
                n = kWhiteNameCell;
                d = a + b * (c - cc);
            }
            if (shared && IsTwoWhiteRowLayout(p, false) && dummy == 0) {
                // The number can go back to `a` because step 4 gives the last channel the second
                // name, which tells the two apart.
                n = kWhiteNameCell;
                d = a;
            }
        }
    } else if (h.PrintHeadRowWCVMode == 1 && colours == 12 && whites == 8 && c >= cc) {
        n = kWhiteNameCell;
        d = c < cc + 4 ? a + b * (c - cc) : a + b * (c - cc - 4);
    }

    // 4. The layouts whose one channel reads the second white name.
    auto second = [&]() -> std::optional<bool> {
        // The first layout that fits decides, so the order counts where two fit. A false and an
        // empty result both leave n as step 3 set it.
        if (h.PrintHeadRowWCVMode == 1 && colours == 12 && whites == 8)
            return c >= cc + 4;
        if (colours == 6 && groups == 4 && whites == 2 && w != 0 && dummy == 1)
            return c == 5;
        if (colours == 6 && (groups == 6 || groups == 8) && whites == 2 && w == 0 && dummy == 0)
            return c == 5;
        if ((IsTwoWhiteRowLayout8(p, false) || IsTwoWhiteRowLayout(p, false)) && dummy == 0)
            return c == colours - 1;
        if (colours == 6 && groups == 4 && whites == 2 && w == 0 && h.OilColorNo == 1)
            return c == 5;
        return std::nullopt;
    }();
    if (second && *second)
        n = kSecondWhiteNameCell;

    // 5. Number part, then name part.
    return ComposeLabel(m_ColorLabelFont, n >= 0 && n < kNameCells ? n : -1, d);
}

// Sizes other than 0 and 1 take the third font. AsciiGlyphWidth and AsciiGlyphHeight repeat the
// rule, as a const method cannot call this one; the three have to agree.
GlyphFont& CTestPrintBase::TextFont(int size) {
    return m_TextFonts[size == 0 || size == 1 ? static_cast<std::size_t>(size) : 2];
}

std::int32_t CTestPrintBase::AsciiGlyphWidth(int size) const {
    return m_TextFonts[size == 0 || size == 1 ? static_cast<std::size_t>(size) : 2].width;
}

std::int32_t CTestPrintBase::AsciiGlyphHeight(int size) const {
    return m_TextFonts[size == 0 || size == 1 ? static_cast<std::size_t>(size) : 2].height;
}

void CTestPrintBase::DrawAsciiText(int channel, int group, std::string_view text, int x, int n, int size,
                                   int orBits) {
    GlyphFont& font = TextFont(size);
    CDataTransfer* t = Transfer(channel);
    if (!font.IsOpen() || !t)
        return;
    for (std::size_t j = 0; j < text.size(); ++j) {
        // The text is laid from its end: of "12:30" the final 0 goes to x and the 1 to x + 4 * 8 *
        // font.width.
        const auto character = static_cast<unsigned char>(text[text.size() - 1 - j]);
        const GlyphBitmap bitmap = ReadAsciiGlyph(character, font, font.width, font.height);
        t->CopyBitmapToNozzles(group, x + static_cast<int>(j) * 8 * font.width, n, bitmap.data(), font.width,
                               font.height, orBits);
    }
}

void CTestPrintBase::DrawDateTime(int channel, int group, int x, int n, int size, int orBits) {
    const std::time_t now =
        std::chrono::system_clock::to_time_t(m_Clock ? m_Clock() : std::chrono::system_clock::now());
    std::tm local{};
    if (!localtime_r(&now, &local))
        return;
    char date[32], time[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    DrawAsciiText(channel, group, date, x, n, size, orBits);
    // One glyph height further along the nozzles, so that the time does not print over the date.
    DrawAsciiText(channel, group, time, x, n + TextFont(size).height, size, orBits);
}

void CTestPrintBase::DrawDecimalNumber(int channel, int group, int value, int x, int n) {
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    for (int i = 0; text[i] != '\0'; ++i) {
        const int digit = text[i] == '-' ? 0 : text[i] - '0';
        const GlyphBitmap bitmap = ReadDigitGlyph(digit);
        // Unlike in DrawAsciiText, the first character goes to x and the later ones to higher
        // columns.
        t->CopyBitmapToNozzles(group, x + i * 8 * kDigitWidth, n, bitmap.data(), kDigitWidth, kDigitLines, 0);
    }
}

} // namespace testprint
