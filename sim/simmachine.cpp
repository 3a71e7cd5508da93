#include "sim/simmachine.h"

#include "platform/profile.h"
#include "platform/programfolder.h"
#include "sim/boardpacket.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

namespace sim {

namespace {

using platform::profile::IniDocument;
using platform::profile::NamesEqual;

constexpr std::string_view kMainSection = "Simulator";

std::string_view Trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal integer within [low, high]; anything else is no value.
std::optional<long> ParseInt(std::string_view text, long low, long high) {
    text = Trim(text);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> ParseReal(std::string_view text, double low, double high) {
    std::string s(Trim(text));
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

template <typename T>
void ReadInt(const IniDocument& ini, std::string_view section, std::string_view key, long low, long high,
             T& field) {
    if (auto text = ini.Get(section, key))
        if (auto value = ParseInt(*text, low, high))
            field = static_cast<T>(*value);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(Trim(text.substr(0, at)));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// "0" or "0,1": one or two distinct device numbers; anything else keeps the default card.
std::vector<int> ReadCardNumbers(const IniDocument& ini) {
    std::vector<int> numbers;
    auto text = ini.Get(kMainSection, "Cards");
    if (!text)
        return {0};
    for (auto part : Split(*text, ',')) {
        auto value = ParseInt(part, 0, 99);
        if (!value || std::count(numbers.begin(), numbers.end(), *value))
            return {0};
        numbers.push_back(static_cast<int>(*value));
    }
    return numbers.size() <= 2 ? numbers : std::vector<int>{0};
}

std::optional<BoardVersion> ParseVersion(std::string_view text) {
    auto parts = Split(text, '.');
    if (parts.size() != 3)
        return std::nullopt;
    std::array<std::uint8_t, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = ParseInt(parts[i], 0, 255);
        if (!value)
            return std::nullopt;
        v[i] = static_cast<std::uint8_t>(*value);
    }
    return BoardVersion{v[0], v[1], v[2]};
}

std::optional<BoardFault> ReadFault(const IniDocument& ini, std::string_view section) {
    auto text = ini.Get(section, "Fault");
    if (!text)
        return std::nullopt;
    BoardFault fault;
    if (NamesEqual(*text, "silent"))
        fault.kind = BoardFaultKind::Silent;
    else if (NamesEqual(*text, "late"))
        fault.kind = BoardFaultKind::Late;
    else if (NamesEqual(*text, "crc"))
        fault.kind = BoardFaultKind::CorruptCrc;
    else if (NamesEqual(*text, "half"))
        fault.kind = BoardFaultKind::HalfMessage;
    else
        return std::nullopt;
    fault.delayMs = 1000;
    ReadInt(ini, section, "FaultDelayMs", 0, 600000, fault.delayMs);
    ReadInt(ini, section, "FaultWords", 1, 3, fault.words);
    return fault;
}

// "CB", "CB@2", "0x2A": the card and address of a board section, or nothing for another section.
std::optional<std::pair<int, std::uint8_t>> BoardOfSection(std::string_view section,
                                                           const std::vector<int>& cards) {
    auto parts = Split(section, '@');
    auto address = packet::BoardAddress(parts[0]);
    if (!address || parts.size() > 2 || (parts.size() == 2 && parts[1] != "2"))
        return std::nullopt;
    bool second = parts.size() == 2 || *address == packet::MB_ROUTER2 || *address == packet::CB2_1 ||
                  *address == packet::CB2_2;
    if (second && cards.size() < 2)
        return std::nullopt;
    return std::pair{cards[second ? 1 : 0], *address};
}

void ReadBoardSection(const IniDocument& ini, const std::string& section, int latencyMs,
                      std::pair<int, std::uint8_t> where, std::vector<BoardConfig>& boards) {
    auto it = std::find_if(boards.begin(), boards.end(), [&](const BoardConfig& b) {
        return b.deviceNumber == where.first && b.address == where.second;
    });
    int present = it != boards.end();
    ReadInt(ini, section, "Present", 0, 1, present);
    if (!present) {
        if (it != boards.end())
            boards.erase(it);
        return;
    }
    if (it == boards.end())
        it = boards.insert(boards.end(), BoardConfig{where.first, where.second, {}, latencyMs, {}});
    if (auto text = ini.Get(section, "Version"))
        if (auto version = ParseVersion(*text))
            it->version = *version;
    ReadInt(ini, section, "LatencyMs", 0, 10000, it->latencyMs);
    if (auto fault = ReadFault(ini, section))
        it->faults = {*fault};
}

// [Media1] to [Media6]: the media on the table, each a Position and a Width in X pulses (24 bits on the
// wire); the list ends at the first section missing or without both values.
void ReadMedia(const IniDocument& ini, std::vector<Medium>& media) {
    constexpr long kMost24 = 0xFFFFFF;
    for (int k = 1; k <= 6; ++k) {
        const std::string section = "Media" + std::to_string(k);
        auto position = ini.Get(section, "Position");
        auto width = ini.Get(section, "Width");
        auto p = position ? ParseInt(*position, 0, kMost24) : std::nullopt;
        auto w = width ? ParseInt(*width, 0, kMost24) : std::nullopt;
        if (!p || !w)
            return;
        media.push_back({static_cast<std::uint32_t>(*p), static_cast<std::uint32_t>(*w)});
    }
}

SimConfig CardsOf(const std::vector<int>& numbers) {
    SimConfig cards;
    cards.cards.clear();
    for (int number : numbers) {
        SimCardConfig card;
        card.deviceNumber = number;
        card.cardIndex = numbers.size() > 1 && number == numbers.front() ? 1 : 0;
        cards.cards.push_back(card);
    }
    return cards;
}

} // namespace

SimMachine::SimMachine(SimMachineConfig config) : driver_(std::make_shared<SimPcieDriver>(config.cards)) {
    if (config.defaultBoards)
        config.boards.boards = DefaultBoards(config.cards);
    boards_ = std::make_shared<SimBoards>(*driver_, std::move(config.boards));
    driver_->SetBoardBus(boards_);
    if (config.usbLink) {
        usbBoards_ = PrimaryDeviceNumber(config.cards);
        usbLink_ = std::make_shared<SimUsbLink>(boards_, usbBoards_);
        boards_->AttachLink(usbBoards_, usbLink_);
    }
}

SimMachine::~SimMachine() {
    driver_->SetBoardBus(nullptr);
    if (usbLink_)
        boards_->AttachLink(usbBoards_, nullptr);
    boards_->Stop();
}

std::filesystem::path SimulatorIniPath() {
    return platform::ProgramFolder() / "simulator.ini";
}

SimMachineConfig ReadSimulatorIni(const std::filesystem::path& file) {
    SimMachineConfig machine;
    IniDocument ini;
    if (!ini.Load(file))
        return machine;
    auto numbers = ReadCardNumbers(ini);
    machine.cards = CardsOf(numbers);
    for (auto& card : machine.cards.cards) {
        ReadInt(ini, kMainSection, "BufferBytes", 1 << 20, 4000000000L, card.bufferSize);
        ReadInt(ini, kMainSection, "HighWaterMark", 0, 4000000000L, card.highWaterMark);
        ReadInt(ini, kMainSection, "LowWaterMark", 0, 4000000000L, card.lowWaterMark);
    }
    ReadInt(ini, kMainSection, "DrainBytesPerSecond", 0, 4000000000L, machine.cards.drainBytesPerSecond);
    auto& boards = machine.boards;
    int latencyMs = 0;
    ReadInt(ini, kMainSection, "LatencyMs", 0, 10000, latencyMs);
    if (auto text = ini.Get(kMainSection, "MotionTimeScale"))
        boards.motionTimeScale = ParseReal(*text, 0, 100).value_or(boards.motionTimeScale);
    ReadInt(ini, kMainSection, "BytesPerColumn", 0, 1 << 20, boards.bytesPerColumn);
    ReadInt(ini, kMainSection, "DataPacketIntervalMs", 0, 1000, boards.dataPacketIntervalMs);
    if (auto text = ini.Get(kMainSection, "EncoderCountsPerPulse"))
        boards.encoderCountsPerPulse = ParseReal(*text, 0.001, 1000).value_or(boards.encoderCountsPerPulse);
    for (auto& [axis, settings] : boards.axes) {
        const std::string section = "Axis" + std::to_string(axis);
        ReadInt(ini, section, "Travel", 0, 2000000000L, settings.travel);
        ReadInt(ini, section, "PulsesPerSecondPerLevel", 1, 100000000L, settings.pulsesPerSecondPerLevel);
    }
    auto& tension = boards.tension;
    ReadInt(ini, "Tension", "FrontTension", -2147483647L, 2147483647L, tension.frontTension);
    ReadInt(ini, "Tension", "RearTension", -2147483647L, 2147483647L, tension.rearTension);
    ReadInt(ini, "Tension", "FrontWriteStatus", 0, 255, tension.frontWriteStatus);
    ReadInt(ini, "Tension", "RearWriteStatus", 0, 255, tension.rearWriteStatus);
    ReadMedia(ini, boards.media);
    boards.boards = DefaultBoards(machine.cards, latencyMs);
    machine.defaultBoards = false;
    for (const auto& section : ini.Sections())
        if (auto where = BoardOfSection(section, numbers))
            ReadBoardSection(ini, section, latencyMs, *where, boards.boards);
    return machine;
}

SimMachineConfig LoadSimulatorConfig() {
    std::error_code error;
    auto file = SimulatorIniPath();
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    return ReadSimulatorIni(file);
}

} // namespace sim
