#pragma once

// Xaar 382 heads, as the head command dialog talks to them: the ASCII data of the head commands, the
// fields of the head's answers at their character positions, and the waveform files sent byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace headdrive {

inline constexpr int kXaarSelectWaveform = 3200;
inline constexpr int kXaarQueryStatus = 3201;
inline constexpr int kXaarQueryInfo = 3202;
inline constexpr int kXaarSetVtrim = 3203;
inline constexpr int kXaarResetHead = 3204;
inline constexpr int kXaarQueryBank = 3205;
inline constexpr int kXaarSetBank = 3206;
inline constexpr int kXaarWaveTransfer = 3207;
inline constexpr int kXaarSelectChannel = 3210;

inline constexpr int kXaarMaxChannel = 15;
inline constexpr int kXaarMinVtrim = -128;
inline constexpr int kXaarMaxVtrim = 127;
// A waveform file larger than this is no waveform of a head: refused before anything is read into memory.
inline constexpr std::uintmax_t kXaarMaxWaveFile = 1024 * 1024;

// "%X" of a channel 0 to 15; none outside.
std::optional<std::string> XaarChannelText(int channel);
// "%02X" of the Vtrim value as a byte (-10 gives "F6"); none outside -128 to 127.
std::optional<std::string> XaarVtrimText(int vtrim);
// "%02d" of a list index (waveform 0-3, bank mode 0-1).
std::string XaarIndexText(int index);

// `count` characters of the answer from `first` on, up to a zero; positions past its end read as nothing.
std::string XaarReplyChars(std::string_view reply, std::size_t first, std::size_t count);

// The head information of an answer to 3202: address, SerNo, FirmVer, Type, WaveformID1 to 4.
std::array<std::string, 8> XaarHeadInfo(std::string_view reply);
// The head status of an answer to 3201: address, Temp, PWM, Errors, Vtrim (as XaarVtrimShown), InkOffset,
// TableOffset, Chksum.
std::array<std::string, 8> XaarHeadStatus(std::string_view reply);
// The two Vtrim characters in lower case, two spaces and their signed value as a hexadecimal byte
// ("F6" gives "f6  -10"); a character that is not a hexadecimal digit counts as 0.
std::string XaarVtrimShown(std::string_view twoChars);
// An answer to 3205: true for dual bank (characters 28-29 "00").
bool XaarBankIsDual(std::string_view reply);
// An answer to 3210: "%X" of character 21.
std::string XaarChannelAnswer(std::string_view reply);

struct XaarWaveFile {
    enum class Status { Ok, CannotOpen, TooLarge };
    Status status = Status::CannotOpen;
    std::vector<std::uint8_t> bytes;
};
// The exact bytes of a waveform file; files over kXaarMaxWaveFile are refused unread.
XaarWaveFile ReadXaarWaveFile(const std::filesystem::path& path);

} // namespace headdrive
