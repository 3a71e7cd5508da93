#pragma once

// The bidirectional-effect plans of heads standing on head levels (G head groups, maximum head level L):
// which pass prints the reference bars, which the marks of single head groups or of pairs of them (bands
// A and B, or B and C, on passes of both directions), and which the labels; and the feed after a pass.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

namespace testprint {

enum class BidiOp : std::uint8_t { Bars, MarkA, MarkB, PairA, PairB, Labels };

struct BidiStep {
    std::int8_t pass;
    BidiOp op;
    std::int8_t t; // head group of a single mark, pair of head groups of a pair mark
};

struct BidiPlan {
    int groups, levels, passCount;
    std::span<const BidiStep> steps;
};

// The Konica plans: (4, 1), (2, 1), (6, 2), (3, 2) and (8, 3), the labels on the last pass.
extern const std::span<const BidiPlan> kKonicaBidiPlans;

// The first row of `tables` (in order) for (groups, levels); null for a layout none knows.
const BidiPlan* FindBidiPlan(std::initializer_list<std::span<const BidiPlan>> tables, int groups, int levels);

// What a test draws, for one channel, for each kind of step: the mark ones get the step's `t`; an empty
// `labels` leaves the labels to the bars.
struct BidiDrawing {
    std::function<void()> bars;
    std::function<void(int t)> markA, markB, pairA, pairB;
    std::function<void()> labels;
};

// Draws the steps of `plan` that fall on `pass`; a null plan draws nothing.
void DrawBidiPass(const BidiPlan* plan, int pass, const BidiDrawing& draw);

// The feed after `pass` of `rows` nozzle rows a channel: a level's share after the passes that end one.
std::int32_t BidiLevelFeed(std::int64_t rows, int levels, int pass);

} // namespace testprint
