// What the register tool takes from the operator: the text of a "W" edit, the text of PIO Write, and the
// format index that sizes the hex dump.

#include "cardtool/cardwright.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // a value is only ever read from hexadecimal digits, an "0x" and blanks
    if (cardtool::WriteButtonValue(text) &&
        text.find_first_not_of("0123456789abcdefABCDEFxX \t\r\n\v\f") != std::string_view::npos)
        std::abort();

    std::u16string wide;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    std::uint32_t counter = size;
    auto block = cardtool::PioWriteBlock(size % 2 == 0, wide, counter);

    int width = size > 0 ? static_cast<int>(data[0]) - 128 : 0;
    auto dump = cardtool::DumpHex(std::span(data, size), width);
    std::size_t unit = width >= 0 && width <= 3 ? std::size_t{1} << width : 1;
    std::size_t lines = 0;
    for (auto at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2))
        ++lines;
    if (lines != (size / unit * unit + 15) / 16)
        std::abort();
    (void)cardtool::ButtonPioRequest(width, static_cast<int>(block[0]) - 1);
    return 0;
}
