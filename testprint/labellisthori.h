#pragma once

// The label-list horizontal alignment tests. Every head is named by a label ("K,0", "W2,5"); for each
// label channel 0 on head group 0 prints a numbered reference scale carrying the label's glyph, and on
// two later passes over the same media the labelled head prints a lower and an upper vernier scale. The
// families differ only in their lists, pass table, feeds and scale sizes.

#include "testprint/testprintbase.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace testprint {

class CLabelListHori : public CTestPrintBase {
public:
    using LabelList = std::vector<std::string>;
    using LabelLists = std::array<LabelList, 16>;

    enum class Row : std::uint8_t { Reference, Lower, Upper };
    // Nozzle base of a row: 0, a, a + b or b.
    enum class Base : std::uint8_t { Zero, A, AB, B };
    struct PassRow {
        int pass;
        Row row;
        int list;
        Base base;
    };

    // What a family fixes of the pattern.
    struct Config {
        LabelLists lists;
        int perList = 0; // n: the labels drawn of each list; 0 draws nothing
        NozzleBand bandA, bandB, bandC;
        int halfCount = 8;
        double pitch = 120;    // bar-pair step at scale 1
        int markWidth = 0;     // columns of the centre mark's half; 0 none
        bool stepped = false;  // distances in pixels of the task's bits per pixel
        int bandHeight = 0;    // a
        int widthConstant = 8; // bytes added to the figure's width
        std::span<const PassRow> rows;
    };

    void DrawChannel(int pass, int channel) override;

    // The scale of DrawHoriScale with the vernier offsets and the marks stepped by the bits per pixel.
    void DrawHoriScaleStepped(int channel, int group);
    void DrawLabelListReferences(int list, int base, int referenceChannel);
    void DrawLabelListLowerVerniers(int list, int base, int referenceChannel);
    void DrawLabelListUpperVerniers(int list, int base);

    const LabelLists& Lists() const { return m_Lists; }
    int PerList() const { return m_nPerList; }
    int BandHeight() const { return m_nA; }
    int LabelStep() const { return m_nStep; }

protected:
    explicit CLabelListHori(const PatternContext& context);
    // Takes the family's values, lays out the scales and sets the task's bytes per line (kept when no
    // label is drawn).
    void Configure(Config config);
    // The feeds shared by the families (L the highest head level): F = HeadHoleNo x GroupNo / (L + 1),
    // S = 2a x (GroupNo / (L + 1)).
    std::int32_t FullFeed() const;
    std::int32_t BandFeed() const;
    // The two-bit and white-colour-varnish family's feeds of the colour-white-colour arrangement.
    std::int32_t CwcFeed(int pass) const;
    // The row-cross and KM1024 feeds: S after passes 3, 9 and 11, F after pass 7.
    std::int32_t RowCrossFeed(int pass) const;
    // Width in dot columns of one label's scale.
    std::int32_t ScaleWidth() const;

private:
    struct Target {
        int channel = -1, group = 0;
    };
    // The channel and head group a label names; channel -1 for a label the layout has no head for.
    Target Resolve(const std::string& label) const;
    template <class Draw> void ForLabels(int list, Draw draw);

    LabelLists m_Lists;
    int m_nPerList = 0;
    int m_nA = 0, m_nB = 0, m_nM = 0, m_nG = 0, m_nStep = 0;
    std::span<const PassRow> m_Rows;
};

// The two-bit family's pattern (grey-level heads).
class CTwoBitTestHori : public CLabelListHori {
public:
    explicit CTwoBitTestHori(const PatternContext& context);
    std::int32_t GetPassFeed(int pass) override;
};

// The white-colour-varnish arrangement: white row, colour rows, varnish row along the feed.
class CWCVTestHori : public CLabelListHori {
public:
    explicit CWCVTestHori(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

class CRowCrossTestHori : public CLabelListHori {
public:
    explicit CRowCrossTestHori(const PatternContext& context);
    std::int32_t GetPassFeed(int pass) override;
};

// The row-cross pattern with its own lists and pass counts, and centre and outer marks on its scales.
class CKM1024TestHori : public CLabelListHori {
public:
    explicit CKM1024TestHori(const PatternContext& context);
    std::int32_t GetPassFeed(int pass) override;
};

} // namespace testprint
