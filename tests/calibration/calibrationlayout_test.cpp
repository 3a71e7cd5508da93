/*
 * Pins the rules that turn a head arrangement into the labels, colours and open edits of the
 * calibration panel. Most tests are tables: a row holds a LayoutArrangement and the expected
 * result, With writes the arrangement into a PrintParam, and a calibration function derives the
 * layout from it. Small helpers flatten the result into a string that can be compared with the
 * row. Only the tab texts take no arrangement; they depend on the installed language, which that
 * test switches by scope.
 */
#include "calibration/calibrationlayout.h"

#include "params/printparam.h"

#include "tests/support/installed_language.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using calibration::RowLabel;

// The head arrangement settings the layout rules look at.
struct LayoutArrangement {
    // The defaults describe a plain four-colour machine with one group, so a table row names only
    // what differs. The colour count includes the whites: 6 colours with 2 whites are K, C, M, Y
    // and two white channels. Designated initialisers must follow the declaration order, so moving
    // a field breaks the rows that use it.
    int colours = 4, whites = 0, groups = 1, verPos = 0, noDummy = 0, oil = 0, special = 0, maxVerOffset = 0,
        cw1RowVx = 0, wcv = 0, glass = 0;
};

// Overwrites every field it handles, defaults included, and returns the same object. One
// PrintParam can therefore be passed again and again without a setting of the previous arrangement
// leaking into the next.
PrintParam& With(PrintParam& p, const LayoutArrangement& a) {
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = a.colours;
    h.WhiteColorNo = a.whites;
    h.GroupNo = a.groups;
    h.WhiteHeadVerPos = a.verPos;
    h.WhiteHeadNoDummy = a.noDummy;
    h.OilColorNo = a.oil;
    h.PrintHead2RowCW1RowVXMode = a.cw1RowVx;
    h.PrintHeadRowWCVMode = a.wcv;
    // Derived, not taken from the row: eight whites set the flag only while the
    // white-colour-varnish mode is off. With 12 colours and 8 whites it is 1, and adding wcv = 1
    // turns it to 0.
    h.EightWhiteFlag = a.wcv == 0 && a.whites == 8 ? 1 : 0;
    p.MachineSettings.SpecialEightColor = a.special;
    p.MachineSettings.GlassSixColor = a.glass;
    // The offset sits in the second entry beside a zero, so a rule that looked at the first entry
    // alone would miss it.
    p.MachineSettings.Calibration.VerOffset = {0, a.maxVerOffset};
    return p;
}

std::string Texts(const calibration::VerticalHeader& header) {
    std::string out;
    for (const auto& c : header.columns)
        out += (out.empty() ? "" : " ") + c.text;
    return out;
}

// One digit per edit, V0 leftmost: 01110000 means that V1 to V3 are open and the rest are closed.
std::string Enabled(const calibration::VerticalHeader& header) {
    std::string out;
    for (bool e : header.enabled)
        out += e ? '1' : '0';
    return out;
}

// V0 is closed in every row. Labels and edits are checked separately because they vary
// independently: 4 and 12 colours share both, while 7 colours with 1 white keep the same labels
// and open V1 to V5 or V1 to V6 depending on verPos. The numbers on white labels can follow the
// group count: 8 colours with 2 whites give W0 W1 for one group and W0 W4 for four.
TEST(VerticalHeader, LabelsAndEditsFollowTheHeadArrangement) {
    struct Case {
        LayoutArrangement a;
        const char* texts;
        const char* enabled; // V0 .. V7
    };
    const Case cases[] = {
        {{.colours = 4}, "K C M Y LC LM W O", "01110000"},
        {{.colours = 12}, "K C M Y LC LM W O", "01110000"},
        {{.colours = 5, .whites = 1}, "K C M Y LC LM W O", "01110010"},
        {{.colours = 6}, "K C M Y LC LM O O", "01111100"},
        {{.colours = 6, .whites = 2, .oil = 1}, "K C M Y W V O O", "01111100"},
        {{.colours = 6, .whites = 2}, "K C M Y W0 W2 O O", "01111100"},
        {{.colours = 7, .whites = 1, .verPos = 1}, "K C M Y LC LM W O", "01111100"},
        {{.colours = 7, .whites = 1}, "K C M Y LC LM W O", "01111110"},
        {{.colours = 8}, "K C M Y B G R O", "01111111"},
        {{.colours = 8, .special = 1}, "K C M Y B G R Br", "01111111"},
        {{.colours = 8, .whites = 2, .groups = 1}, "K C M Y LC LM W0 W1", "01111111"},
        {{.colours = 8, .whites = 2, .groups = 4}, "K C M Y LC LM W0 W4", "01111111"},
        {{.colours = 8, .whites = 2, .groups = 6}, "K C M Y LC LM W O", "01111111"},
        {{.colours = 8, .whites = 2, .groups = 4, .verPos = 1, .noDummy = 1},
         "K C M Y LC LM W0 W4",
         "01111100"},
        {{.colours = 8, .whites = 2, .groups = 4, .verPos = 1}, "K C M Y LC LM W O", "01110000"},
        {{.colours = 8, .whites = 4, .groups = 1}, "K C M Y W0 W1 W2 W3", "01111111"},
        {{.colours = 8, .whites = 4, .groups = 2}, "K C M Y W0 W2 W4 W6", "01111111"},
        {{.colours = 8, .whites = 4, .groups = 4}, "K C M Y W V B G", "01111110"},
        {{.colours = 8, .whites = 4, .groups = 4, .maxVerOffset = 3}, "K C M Y LC LM W O", "01111111"},
        {{.colours = 8, .whites = 4, .groups = 6, .cw1RowVx = 1}, "K C M Y W1 W2 W3 W4", "01111111"},
        {{.colours = 8, .whites = 4, .groups = 6}, "K C M Y LC LM W O", "01111111"},
        {{.colours = 8, .whites = 4, .groups = 4, .verPos = 1}, "K C M Y LC LM W O", "01110000"},
        {{.colours = 10, .whites = 4, .groups = 4}, "K C M Y LC LM W O", "01111110"},
    };
    for (const auto& c : cases) {
        // A fresh object per row keeps settings that With does not touch at their defaults.
        PrintParam p;
        const auto header = calibration::MakeVerticalHeader(With(p, c.a));
        // Rows have no names, so the message repeats the expected strings to tell which one
        // failed.
        EXPECT_EQ(Texts(header), c.texts) << c.texts << " " << c.enabled;
        EXPECT_EQ(Enabled(header), c.enabled) << c.texts;
    }
}

TEST(VerticalHeader, ColoursOfTheRelabelledColumns) {
    PrintParam p;
    auto header = calibration::MakeVerticalHeader(With(p, {.colours = 4}));
    // Colours are written with red in the high byte and blue in the low one, as the B, G and R
    // columns below show: 0x0000FF, 0x00FF00 and 0xFF0000.
    EXPECT_EQ(header.columns[0].textColour, 0xFFFFFFu);
    EXPECT_EQ(header.columns[0].background, 0x000000u);
    EXPECT_EQ(header.columns[3].textColour, 0x000000u);
    EXPECT_EQ(header.columns[3].background, 0xFFFF00u);
    header = calibration::MakeVerticalHeader(With(p, {.colours = 8, .special = 1}));
    EXPECT_EQ(header.columns[4].background, 0x0000FFu);
    EXPECT_EQ(header.columns[5].background, 0x00FF00u);
    EXPECT_EQ(header.columns[6].background, 0xFF0000u);
    EXPECT_EQ(header.columns[7].background, 0xA0522Du);
    header =
        calibration::MakeVerticalHeader(With(p, {.colours = 8, .whites = 4, .groups = 6, .cw1RowVx = 1}));
    EXPECT_EQ(header.columns[4].background, 0xFAFAFAu);
    // The same column 4 is W0 in this arrangement and W1 in the one before, and its background
    // changes with the label. Column 6 is an O here.
    header = calibration::MakeVerticalHeader(With(p, {.colours = 6, .whites = 2}));
    EXPECT_EQ(header.columns[4].background, 0xE6E6E6u);
    EXPECT_EQ(header.columns[6].background, 0xBEBEBEu);
}

// The panel rows have rules of their own and need not agree with the vertical header: for 8
// colours, 4 whites and 4 groups the last label is O here but G there. A vertical offset of 2 on
// that same arrangement leaves all four labels as they were.
TEST(PanelRowLabels, FirstMatchingArrangementRelabelsLcLmWAndO) {
    struct Case {
        LayoutArrangement a;
        const char* labels; // Lc Lm W O; "." kept, "-" hidden, "''" empty
    };
    const Case cases[] = {
        {{.colours = 4}, ". . . ."},
        {{.colours = 6, .whites = 2, .oil = 1}, "W V - ."},
        {{.colours = 6, .whites = 1, .glass = 1}, "Gr - . ."},
        {{.colours = 8}, "B G R O"},
        {{.colours = 8, .special = 1}, "B G R Br"},
        {{.colours = 12, .whites = 8, .wcv = 1}, "W V '' ."},
        {{.colours = 8, .whites = 4, .groups = 6, .verPos = 1, .cw1RowVx = 1}, "W1 W2 W3 W4"},
        {{.colours = 8, .whites = 4, .groups = 4}, "W V B O"},
        {{.colours = 8, .whites = 4, .groups = 4, .maxVerOffset = 2}, ". . . ."},
        {{.colours = 8, .whites = 2, .groups = 6}, ". . W V"},
        {{.colours = 8, .whites = 2, .groups = 8}, ". . W V"},
        {{.colours = 8, .whites = 2, .groups = 4}, ". . . ."},
        {{.colours = 10, .whites = 4, .groups = 8, .verPos = 1}, ". . . V"},
        {{.colours = 10, .whites = 2, .groups = 4}, "B G R O"},
    };
    for (const auto& c : cases) {
        PrintParam p;
        std::string out;
        for (const RowLabel& label : calibration::PanelRowLabels(With(p, c.a))) {
            // The kind is tested before the text, since only a relabelled row carries a text that
            // matters. A relabel to nothing gets its own mark, which keeps it apart from a hidden
            // row and stops it from vanishing in the joined string.
            const std::string shown = label.kind == RowLabel::Kind::Keep     ? "."
                                      : label.kind == RowLabel::Kind::Hidden ? "-"
                                      : label.text.empty()                   ? "''"
                                                                             : label.text;
            out += (out.empty() ? "" : " ") + shown;
        }
        EXPECT_EQ(out, c.labels);
    }
}

// The rows come in near pairs that isolate one condition. Eight whites qualify until wcv is set; 8
// colours with 2 whites need verPos; 6 colours with 1 white need verPos and noDummy together, and
// either alone is not enough.
TEST(WhiteHorizontalTest, OfferedForEightWhiteAndShiftedWhiteHeads) {
    struct Case {
        LayoutArrangement a;
        bool shown;
    };
    const Case cases[] = {
        {{.colours = 12, .whites = 8}, true},
        {{.colours = 12, .whites = 8, .wcv = 1}, false},
        {{.colours = 8, .whites = 2, .verPos = 1}, true},
        {{.colours = 10, .whites = 4, .verPos = 1}, true},
        {{.colours = 8, .whites = 2}, false},
        {{.colours = 6, .whites = 1, .verPos = 1, .noDummy = 1}, true},
        {{.colours = 6, .whites = 1, .verPos = 1}, false},
        {{.colours = 6, .whites = 1, .noDummy = 1}, false},
    };
    for (const auto& c : cases) {
        PrintParam p;
        EXPECT_EQ(calibration::ShowsWhiteHorizontalTest(With(p, c.a)), c.shown)
            << c.a.colours << " " << c.a.whites << " " << c.a.verPos << " " << c.a.noDummy;
    }
}

TEST(PanelTabTexts, FollowTheInstalledLanguage) {
    // With no language installed by the test, the built-in Chinese text is expected.
    EXPECT_EQ(calibration::PanelTabTexts()[1], "反向校准");
    {
        // The braces end the English installation before the Turkish one starts, so the two never
        // overlap.
        testsupport::InstalledLanguage english(testsupport::kEnglishLibraryPath);
        EXPECT_EQ(calibration::PanelTabTexts()[0], "Positive Alignment");
        EXPECT_EQ(calibration::PanelTabTexts()[1], "Reverse Alignment");
    }
    testsupport::InstalledLanguage turkish(testsupport::kTurkishLibraryPath);
    EXPECT_EQ(calibration::PanelTabTexts()[0], "İleri hizalama");
}

} // namespace
