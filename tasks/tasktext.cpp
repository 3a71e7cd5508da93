/*
 * Decides whether a byte string is UTF-8, cuts it at character boundaries and converts GBK to
 * UTF-8. The validity check and the cut share one routine that measures a single character. Text
 * read from a file is checked first and converted only when that check fails, so GBK bytes that
 * happen to form valid UTF-8 are kept as they are.
 */
#include "tasks/tasktext.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace tasks {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 character at `text[i]`, 0 when there is none.
std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    // The narrowed ranges shut out overlong forms (E0 below A0, F0 below 90), surrogates (ED above
    // 9F) and values above U+10FFFF (F4 above 8F).
    uint8_t low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read: a character cut off by the end of the text
    // counts as malformed.
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

struct IconvHandle {
    iconv_t handle = reinterpret_cast<iconv_t>(-1);
    IconvHandle() : handle(iconv_open("UTF-8", "GBK")) {}
    ~IconvHandle() {
        if (Ok())
            iconv_close(handle);
    }
    bool Ok() const { return handle != reinterpret_cast<iconv_t>(-1); }
};

} // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = Utf8CharLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = 0;
    for (std::size_t i = 0; i < maxBytes;) {
        std::size_t length = Utf8CharLength(text, i);
        if (length == 0)
            length = 1; // a stray byte is its own piece
        // With "a" plus a three-byte character and a limit of 3, the second piece would end at 4,
        // so only "a" is kept.
        if (i + length > maxBytes)
            break;
        i += length;
        end = i;
    }
    return std::string(text.substr(0, end));
}

std::string GbkToUtf8(std::string_view text) {
    // A converter carries state between calls, so every thread has its own.
    thread_local IconvHandle converter; // opening a converter costs more than converting one field
    // Without a converter the bytes come back unchanged.
    if (!converter.Ok())
        return std::string(text);
    // Clears the state that the previous text may have left in the reused converter.
    iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> buffer(text.size() * 3 + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        char* in = const_cast<char*>(text.data() + i);
        std::size_t inLeft = text.size() - i;
        char* dest = buffer.data();
        std::size_t destLeft = buffer.size();
        std::size_t result = iconv(converter.handle, &in, &inLeft, &dest, &destLeft);
        // On an error too, the characters converted before the bad byte are already in the buffer
        // and are kept.
        out.append(buffer.data(), dest);
        i = text.size() - inLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        // EILSEQ or EINVAL: one byte that starts no GBK character; E2BIG cannot happen with 3 bytes a byte
        out.append(kReplacement);
        // Skipping one byte guarantees progress; conversion restarts at the next one from a clean
        // state.
        ++i;
        iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string TextFromFile(std::string_view text) {
    if (IsValidUtf8(text))
        return std::string(text);
    return GbkToUtf8(text);
}

} // namespace tasks
