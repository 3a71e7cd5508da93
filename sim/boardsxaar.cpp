// The Xaar 382 heads behind the simulated head boards: they answer the queries with fixed texts (Vtrim
// F6, dual bank) and the channel command with the channel; every other frame is taken in silence.

#include "sim/boardscore.h"

#include <string>

namespace sim {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kPiece = 7;

// Characters 0-23 of every answer: the head board's own header.
std::string Header() {
    return "XR382 HB00 ANSWER 00 0  ";
}

std::string AnswerTo(const Frame& frame) {
    if (frame[1] == 0x03) {
        // channel selection: the channel as a byte at character 21
        std::string text = Header();
        const char digit = static_cast<char>(frame[2]);
        text[21] = static_cast<char>(std::stoi(std::string(1, digit), nullptr, 16));
        return text;
    }
    if (frame[1] != 0x01)
        return {};
    const std::string command{static_cast<char>(frame[7]), static_cast<char>(frame[8])};
    if (command == "03") // head information: address, SerNo, FirmVer, Type, four waveform ids
        return Header() + "00  1234560107380001000200030004";
    if (command == "01") // head status: address, Temp, PWM, Errors, Vtrim, InkOffset, TableOffset, Chksum
        return Header() + "00  3502000000F600100577";
    if (command == "0E") // bank mode: dual
        return Header() + "00  00";
    return {};
}

} // namespace

void BoardsCore::OnXaarFrame(int deviceNumber, const Frame& frame) {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return;
    std::string answer;
    try {
        answer = AnswerTo(frame);
    } catch (const std::exception&) {
        return; // a channel that is no hexadecimal digit: the head stays silent
    }
    if (answer.empty())
        return;
    Board* head = nullptr;
    for (auto& [key, board] : boards_)
        if (key.first == deviceNumber && board.kind == kHead) {
            head = &board;
            break;
        }
    if (!head)
        return;
    for (std::size_t at = 0; at < answer.size(); at += kPiece) {
        std::array<std::uint8_t, 8> data{};
        const bool last = at + kPiece >= answer.size();
        data[0] = static_cast<std::uint8_t>(at | (last ? 0x80 : 0));
        for (std::size_t i = 0; i < kPiece && at + i < answer.size(); ++i)
            data[1 + i] = static_cast<std::uint8_t>(answer[at + i]);
        Send(*head, kXaarAnswerIdentifier, std::span<const std::uint8_t>(data), milliseconds(at / kPiece));
    }
}

} // namespace sim
