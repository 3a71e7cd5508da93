#pragma once

// The row-cross family's checks (four head groups on one level, each head named by colour and group):
// CRowCrossHoriSmartTest (code 1), the horizontal check of the (G, L) plans with the four-groups-on-one-
// level row; CRowCrossJetHoleTest (code 6), the nozzle-check staircase of one head group a pass;
// CRowCrossLeanCheck (code 9), one full-height line per head on two passes and the labels on a third;
// CRowCrossTestBidiEffect (code 14), reference bars and the marks of every head group printed both ways;
// CRowCrossVertTest (code 5), thick and thin blocks of every channel between the K blocks, then the
// vertical staircases.
//
// Where a figure reaches past the row width the family gives, the task is widened to hold it: dots past
// the width would not print.

#include "testprint/levelplan.h"
#include "testprint/testprintbase.h"

#include <cstdint>

namespace testprint {

class CRowCrossHoriSmartTest : public CLevelCheckPattern {
public:
    explicit CRowCrossHoriSmartTest(const PatternContext& context);

protected:
    bool SkipsChannel(int channel) const override;
    // Every channel draws every figure at its own column, whatever the head-row mode.
    bool CwcMode() const override { return false; }
};

class CRowCrossJetHoleTest : public CTestPrintBase {
public:
    explicit CRowCrossJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool Draws(int channel) const;
};

class CRowCrossLeanCheck : public CTestPrintBase {
public:
    explicit CRowCrossLeanCheck(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    // The column of the line of channel a's head group i.
    std::int64_t LineColumn(int channel, int group) const;
    std::int32_t m_nStartX = 0;    // X0
    std::int32_t m_nLineWidth = 0; // Lw, the field a label is centred on
    std::int32_t m_nPitch = 0;     // Hp
};

class CRowCrossTestBidiEffect : public CTestPrintBase {
public:
    explicit CRowCrossTestBidiEffect(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // A single white row standing apart from the colour rows (five or seven channels).
    bool WhiteOffset() const;

private:
    bool Marked(int channel) const;
    void DrawMarks(int channel, NozzleBand first, NozzleBand second);
    void DrawLabels(int channel);
    std::int64_t SlotColumn(std::int64_t slot) const;
    std::int64_t LastColumn() const;
};

class CRowCrossVertTest : public CTestPrintBase {
public:
    explicit CRowCrossVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The three forms of the block figure: A, one white row offset (five or seven channels); B, five or
    // seven channels in line; C, any other.
    enum class Form : std::uint8_t { A, B, C };
    Form FigureForm() const;

private:
    // Start of the thin section and length of one thin row.
    std::int64_t ThinStart() const;
    std::int64_t ThinRowLength() const;
    void SetSizes();
    void DrawBlockFigure(int channel);
    void DrawThickBlocks(int channel, Form form);
    void DrawThinRows(int channel, Form form);
    std::int64_t ThickStep() const;
    std::int64_t LastColumn() const;
    std::int32_t m_nThickOverlap = 0;
};

} // namespace testprint
