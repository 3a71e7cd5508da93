/*
 * Formats the arguments of Xaar head commands, cuts the fields out of the heads' answers, and
 * loads waveform files. The answer functions build on XaarReplyChars, which bounds each field, so
 * a short answer gives empty or shortened fields instead of a failure. Nothing here sends anything
 * or keeps state.
 */
#include "headdrive/xaar382.h"

#include "platform/regularfile.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace headdrive {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

std::optional<std::string> XaarChannelText(int channel) {
    if (channel < 0 || channel > kXaarMaxChannel)
        return std::nullopt;
    char text[4];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(channel));
    return std::string(text);
}

std::optional<std::string> XaarVtrimText(int vtrim) {
    if (vtrim < kXaarMinVtrim || vtrim > kXaarMaxVtrim)
        return std::nullopt;
    char text[4];
    // A negative value is moved up by 256 to its byte form. Without that, %X would print -10 with
    // eight digits and the buffer would cut them to three.
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(vtrim < 0 ? vtrim + 256 : vtrim));
    return std::string(text);
}

std::string XaarIndexText(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", index);
    return text;
}

std::string XaarReplyChars(std::string_view reply, std::size_t first, std::size_t count) {
    // substr throws when first lies past the end, hence this test; a count that runs over the end
    // is merely cut short.
    if (first >= reply.size())
        return {};
    // the record is zero after the answer's last character
    const auto taken = reply.substr(first, count);
    return std::string(taken.substr(0, taken.find('\0')));
}

std::array<std::string, 8> XaarHeadInfo(std::string_view reply) {
    // Positions count from the start of the whole answer, not from its first field.
    return {XaarReplyChars(reply, 24, 2), XaarReplyChars(reply, 28, 6), XaarReplyChars(reply, 34, 4),
            XaarReplyChars(reply, 38, 2), XaarReplyChars(reply, 40, 4), XaarReplyChars(reply, 44, 4),
            XaarReplyChars(reply, 48, 4), XaarReplyChars(reply, 52, 4)};
}

std::array<std::string, 8> XaarHeadStatus(std::string_view reply) {
    return {XaarReplyChars(reply, 24, 2),
            XaarReplyChars(reply, 28, 2),
            XaarReplyChars(reply, 30, 4),
            XaarReplyChars(reply, 34, 4),
            XaarVtrimShown(XaarReplyChars(reply, 38, 2)),
            XaarReplyChars(reply, 40, 4),
            XaarReplyChars(reply, 44, 2),
            XaarReplyChars(reply, 46, 2)};
}

std::string XaarVtrimShown(std::string_view twoChars) {
    std::string lower;
    int value = 0;
    for (char c : twoChars.substr(0, 2)) {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        value = value * 16 + HexDigit(c);
    }
    // "F6" is 15 * 16 + 6 = 246, which is over 127, so 256 comes off and -10 remains; "7F" stays
    // 127.
    if (value > kXaarMaxVtrim)
        value -= 256;
    return lower + "  " + std::to_string(value);
}

bool XaarBankIsDual(std::string_view reply) {
    // An answer too short to hold both characters compares unequal and so reads as not dual.
    return XaarReplyChars(reply, 28, 2) == "00";
}

std::string XaarChannelAnswer(std::string_view reply) {
    if (reply.size() <= 21)
        return {};
    char text[4];
    // Shows the byte's number, not its character: a byte of 10 gives "A" and a zero byte gives
    // "0". The cast keeps bytes above 127 from being sign-extended.
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned char>(reply[21]));
    return text;
}

XaarWaveFile ReadXaarWaveFile(const std::filesystem::path& path) {
    XaarWaveFile file;
    std::string bytes;
    // The status starts as CannotOpen, so faults without a case of their own keep it and leave the
    // bytes empty.
    switch (platform::ReadRegularFile(path, kXaarMaxWaveFile, bytes)) {
    case platform::FileReadFault::None:
        file.bytes.assign(bytes.begin(), bytes.end());
        file.status = XaarWaveFile::Status::Ok;
        break;
    case platform::FileReadFault::TooLarge:
        file.status = XaarWaveFile::Status::TooLarge;
        break;
    default: // a device or a pipe chosen by mistake is not opened, let alone waited on
        break;
    }
    return file;
}

} // namespace headdrive
