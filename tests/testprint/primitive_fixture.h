#pragma once

// A stand-in pattern laid out without a device, for the tests of the drawing primitives: the dot
// columns of a nozzle or a pass row as drawn, and the bytes under a glyph.

#include "tests/testprint/testprint_fixture.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace testsupport {

class PrimitiveTest : public TestPrintTest {
protected:
    StandInPattern& Pattern(int bytesPerLine = 400) {
        pattern = std::make_unique<StandInPattern>(PatternFor(bytesPerLine));
        EXPECT_TRUE(pattern->PrepareWithoutDevice());
        return *pattern;
    }
    const std::vector<std::uint8_t>& Row(int c, int g, int n) const {
        const CDataTransfer& t = *pattern->Transfer(c);
        return t.Rows[static_cast<std::size_t>(
            t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(n)])];
    }
    // The dot columns of nozzle n of channel c, group g, and of pass row r of channel c.
    std::vector<int> Columns(int c, int g, int n) const { return Dots(c, Row(c, g, n)); }
    std::vector<int> RowColumns(int c, int r) const {
        return Dots(c, pattern->Transfer(c)->Rows[static_cast<std::size_t>(r)]);
    }
    std::vector<int> Dots(int c, const std::vector<std::uint8_t>& row) const {
        return DotColumns(*pattern->Transfer(c), row);
    }
    std::uint8_t ByteAt(int c, int g, int n, int column) const {
        return Row(c, g, n)[static_cast<std::size_t>(pattern->Transfer(c)->ImageStartByte + column / 8)];
    }
    static std::vector<int> Span(int first, int last) {
        std::vector<int> v;
        for (int x = first; x <= last; ++x)
            v.push_back(x);
        return v;
    }
    static std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> v;
        for (const auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }
    std::unique_ptr<StandInPattern> pattern;
};

} // namespace testsupport
