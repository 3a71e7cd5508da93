/*
 * Builds the grid and merge-bit texts that tests put into settings files.
 */
#include "tests/params/layout_fixture.h"

namespace testsupport {

std::string GridOrder(int rows, int groups) {
    std::string out;
    for (int r = 0; r < rows; ++r)
        for (int g = 0; g < groups; ++g)
            out += (out.empty() ? "" : "&") + std::to_string(r) + "," + std::to_string(g);
    return out;
}

std::string MergeBits(int heads, int mergedHead) {
    std::string out;
    // MergeBits(2, 0) gives "-1,5,-1,-1"; the default -1 makes the wanted index -1, which i never
    // reaches.
    for (int i = 0; i < 2 * heads; ++i)
        out += std::string(i ? "," : "") + (i == 2 * mergedHead + 1 ? "5" : "-1");
    return out;
}

} // namespace testsupport
