/*
 * Turns simulator.ini into a machine description and builds the running machine from such a
 * description. Reading starts from the defaults and replaces a value only if it parses and lies in
 * range; a rejected value is described in the notes. The card list comes first, since the default
 * boards and the meaning of the board sections depend on it. The machine then creates the driver,
 * the boards that use it and, if wanted, a USB link, and unhooks them before stopping the boards.
 */
#include "sim/simmachine.h"

#include "platform/profile.h"
#include "platform/programfolder.h"
#include "sim/boardpacket.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace sim {

namespace {

using platform::profile::IniDocument;
using platform::profile::NamesEqual;

constexpr std::string_view kMainSection = "Simulator";

// Blank or empty text gives an empty view. Otherwise the result points into the caller's text,
// which must outlive it.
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
    // The whole text must be used up, so 12x is refused rather than read as 12. Empty text, a
    // leading plus sign and numbers too large for long are refused as well.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> ParseReal(std::string_view text, double low, double high) {
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    std::string s(Trim(text));
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    // The range test is written as a negated "inside", so that NaN, for which both comparisons are
    // false, is refused too.
    if (s.empty() || end != s.c_str() + s.size() || !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

std::string Shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// simulator.ini with the notes on the values it held that were not taken: a value the simulation
// ignores must not go unseen, or a test run on the wrong machine looks like a fault of the program.
struct SimIni {
    // Both members are references, so the document and the notes must outlive this object, and
    // const methods can still add notes.
    const IniDocument& ini;
    std::vector<std::string>& notes;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const {
        return ini.Get(section, key);
    }
    void NoteIgnored(std::string_view section, std::string_view key, std::string_view text,
                     const std::string& kept, const std::string& allowed) const {
        // Keeps a note to one readable line: at most 40 characters of the value, with control
        // characters shown as question marks. The unsigned cast keeps bytes from 0x80 up out of
        // the control range where char is signed.
        std::string shown(text.substr(0, 40));
        for (auto& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        notes.push_back("simulator.ini [" + std::string(section) + "] " + std::string(key) + "=" + shown +
                        (text.size() > 40 ? "..." : "") + " ignored, " + kept + " kept (allowed: " + allowed +
                        ")");
    }
    // A missing key leaves the field as it is without a note. The caller must choose a range that
    // fits T, because the cast does not check; 0 to 255 suits a byte, for example.
    template <typename T>
    void Int(std::string_view section, std::string_view key, long low, long high, T& field) const {
        auto text = ini.Get(section, key);
        if (!text)
            return;
        if (auto value = ParseInt(*text, low, high))
            field = static_cast<T>(*value);
        else
            NoteIgnored(section, key, *text, std::to_string(field),
                        std::to_string(low) + " to " + std::to_string(high));
    }
    void Real(std::string_view section, std::string_view key, double low, double high, double& field) const {
        auto text = ini.Get(section, key);
        if (!text)
            return;
        if (auto value = ParseReal(*text, low, high))
            field = *value;
        else
            NoteIgnored(section, key, *text, Shown(field), Shown(low) + " to " + Shown(high));
    }
};

// Returns at least one part, so callers may read the first without a check. Empty parts are kept:
// "0," gives "0" and an empty part, which then fails to parse as a number.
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
std::vector<int> ReadCardNumbers(const SimIni& ini) {
    std::vector<int> numbers;
    auto text = ini.Get(kMainSection, "Cards");
    if (!text)
        return {0};
    // One bad part rejects the whole list instead of keeping the good ones, so "0,x", "1,1" and
    // "0,1,2" each give the single card 0 and a note.
    auto ignored = [&] {
        ini.NoteIgnored(kMainSection, "Cards", *text, "0", "one or two distinct numbers 0 to 99");
        return std::vector<int>{0};
    };
    for (auto part : Split(*text, ',')) {
        auto value = ParseInt(part, 0, 99);
        if (!value || std::count(numbers.begin(), numbers.end(), *value))
            return ignored();
        numbers.push_back(static_cast<int>(*value));
    }
    // The order in the file is kept: the first number is the primary card and the second is the
    // one the "@2" sections refer to.
    return numbers.size() <= 2 ? numbers : ignored();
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

// No value means no fault to set, whether the key is missing, says none or holds an unknown word;
// only the last leaves a note.
std::optional<BoardFault> ReadFault(const SimIni& ini, std::string_view section) {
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
    else if (NamesEqual(*text, "none"))
        return std::nullopt;
    else {
        ini.NoteIgnored(section, "Fault", *text, "none", "none, silent, late, crc or half");
        return std::nullopt;
    }
    // Set before the key is read, so it is both the default and the value a note reports as kept.
    // The word count stops at 3 because a whole reply has four words.
    fault.delayMs = 1000;
    ini.Int(section, "FaultDelayMs", 0, 600000, fault.delayMs);
    ini.Int(section, "FaultWords", 1, 3, fault.words);
    return fault;
}

// "CB", "CB@2", "0x2A": the card and address of a board section, or nothing for another section.
std::optional<std::pair<int, std::uint8_t>> BoardOfSection(std::string_view section,
                                                           const std::vector<int>& cards) {
    auto parts = Split(section, '@');
    auto address = packet::BoardAddress(parts[0]);
    if (!address || parts.size() > 2 || (parts.size() == 2 && parts[1] != "2"))
        return std::nullopt;
    // Three addresses belong to the second card even without "@2". A section for the second card
    // is passed over when only one is configured.
    bool second = parts.size() == 2 || *address == packet::MB_ROUTER2 || *address == packet::CB2_1 ||
                  *address == packet::CB2_2;
    if (second && cards.size() < 2)
        return std::nullopt;
    // With cards 4 and 7, "CB" leads to card 4 and "CB@2" to card 7.
    return std::pair{cards[second ? 1 : 0], *address};
}

void ReadBoardSection(const SimIni& ini, const std::string& section, int latencyMs,
                      std::pair<int, std::uint8_t> where, std::vector<BoardConfig>& boards) {
    auto it = std::find_if(boards.begin(), boards.end(), [&](const BoardConfig& b) {
        return b.deviceNumber == where.first && b.address == where.second;
    });
    // The default is whether the board is already in the list. A default board therefore stays
    // without a Present key, while a further board needs Present=1 to be added.
    int present = it != boards.end();
    ini.Int(section, "Present", 0, 1, present);
    if (!present) {
        if (it != boards.end())
            boards.erase(it);
        return;
    }
    // A new board starts with the machine's latency, which the section's own LatencyMs may then
    // replace. The insertion can move the vector's elements, so the iterator is taken from its
    // result.
    if (it == boards.end())
        it = boards.insert(boards.end(), BoardConfig{where.first, where.second, {}, latencyMs, {}});
    if (auto text = ini.Get(section, "Version")) {
        if (auto version = ParseVersion(*text))
            it->version = *version;
        else
            ini.NoteIgnored(section, "Version", *text, "the board's own",
                            "major.minor.revision, each 0 to 255");
    }
    ini.Int(section, "LatencyMs", 0, 10000, it->latencyMs);
    // A configured fault replaces the board's whole fault list; without one the list is untouched.
    if (auto fault = ReadFault(ini, section))
        it->faults = {*fault};
}

// [Media1] to [Media6]: the media on the table, each a Position and a Width in X pulses (24 bits on the
// wire); the list ends at the first section missing or without both values.
void ReadMedia(const SimIni& ini, std::vector<Medium>& media) {
    constexpr long kMost24 = 0xFFFFFF;
    for (int k = 1; k <= 6; ++k) {
        const std::string section = "Media" + std::to_string(k);
        auto position = ini.Get(section, "Position");
        auto width = ini.Get(section, "Width");
        auto p = position ? ParseInt(*position, 0, kMost24) : std::nullopt;
        auto w = width ? ParseInt(*width, 0, kMost24) : std::nullopt;
        // Stopping here keeps the list free of gaps: if Media2 lacks a width, Media3 is not read.
        // A missing value ends the list silently, while an unusable one leaves a note.
        if (!p || !w) {
            if (position && !p)
                ini.NoteIgnored(section, "Position", *position, "no medium from here on", "0 to 16777215");
            if (width && !w)
                ini.NoteIgnored(section, "Width", *width, "no medium from here on", "0 to 16777215");
            return;
        }
        media.push_back({static_cast<std::uint32_t>(*p), static_cast<std::uint32_t>(*w)});
    }
}

SimConfig CardsOf(const std::vector<int>& numbers) {
    SimConfig cards;
    // The default configuration already holds one card, which would otherwise stand beside the
    // configured ones.
    cards.cards.clear();
    for (int number : numbers) {
        SimCardConfig card;
        card.deviceNumber = number;
        // Only the first of two cards is marked primary: 4 and 7 get indexes 1 and 0. A single
        // card gets 0.
        card.cardIndex = numbers.size() > 1 && number == numbers.front() ? 1 : 0;
        cards.cards.push_back(card);
    }
    return cards;
}

} // namespace

SimMachine::SimMachine(SimMachineConfig config) : driver_(std::make_shared<SimPcieDriver>(config.cards)) {
    // Replaces any boards already listed in the configuration, so a caller with its own list must
    // clear defaultBoards.
    if (config.defaultBoards)
        config.boards.boards = DefaultBoards(config.cards);
    // The boards work through a reference to the driver, so the driver must be created first and
    // outlive them.
    boards_ = std::make_shared<SimBoards>(*driver_, std::move(config.boards));
    driver_->SetBoardBus(boards_);
    if (config.usbLink) {
        usbBoards_ = PrimaryDeviceNumber(config.cards);
        usbLink_ = std::make_shared<SimUsbLink>(boards_, usbBoards_);
        boards_->AttachLink(usbBoards_, usbLink_);
    }
}

// Undoes the connections before stopping the boards: with no bus set, later driver requests pass
// them no further frames. A delivery already under way still holds its own pointer to them.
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
    IniDocument document;
    if (!document.Load(file)) {
        // A missing file is normal and gives the default machine silently; any other failure to
        // read it is noted.
        if (document.LoadFault() != platform::FileReadFault::Missing)
            machine.notes.push_back(
                "simulator.ini not read, the default machine used: " +
                platform::FileReadFaultText(document.LoadFault(), platform::kMaxSettingsFileBytes));
        return machine;
    }
    const SimIni ini{document, machine.notes};
    auto numbers = ReadCardNumbers(ini);
    machine.cards = CardsOf(numbers);
    // These keys stand in the main section, so each card gets the same buffer size and water
    // levels.
    for (auto& card : machine.cards.cards) {
        ini.Int(kMainSection, "BufferBytes", 1 << 20, 4000000000L, card.bufferSize);
        ini.Int(kMainSection, "HighWaterMark", 0, 4000000000L, card.highWaterMark);
        ini.Int(kMainSection, "LowWaterMark", 0, 4000000000L, card.lowWaterMark);
    }
    ini.Int(kMainSection, "DrainBytesPerSecond", 0, 4000000000L, machine.cards.drainBytesPerSecond);
    auto& boards = machine.boards;
    int latencyMs = 0;
    ini.Int(kMainSection, "LatencyMs", 0, 10000, latencyMs);
    ini.Real(kMainSection, "MotionTimeScale", 0, 100, boards.motionTimeScale);
    ini.Int(kMainSection, "BytesPerColumn", 0, 1 << 20, boards.bytesPerColumn);
    ini.Int(kMainSection, "DataPacketIntervalMs", 0, 1000, boards.dataPacketIntervalMs);
    ini.Real(kMainSection, "EncoderCountsPerPulse", 0.001, 1000, boards.encoderCountsPerPulse);
    // Only axes already in the default settings are looked up, so a section for another axis
    // number has no effect.
    for (auto& [axis, settings] : boards.axes) {
        const std::string section = "Axis" + std::to_string(axis);
        ini.Int(section, "Travel", 0, 2000000000L, settings.travel);
        ini.Int(section, "PulsesPerSecondPerLevel", 1, 100000000L, settings.pulsesPerSecondPerLevel);
    }
    auto& tension = boards.tension;
    ini.Int("Tension", "FrontTension", -2147483647L, 2147483647L, tension.frontTension);
    ini.Int("Tension", "RearTension", -2147483647L, 2147483647L, tension.rearTension);
    ini.Int("Tension", "FrontWriteStatus", 0, 255, tension.frontWriteStatus);
    ini.Int("Tension", "RearWriteStatus", 0, 255, tension.rearWriteStatus);
    ReadMedia(ini, boards.media);
    // Must come after the cards and the latency are known and before the board sections, which
    // edit this list.
    boards.boards = DefaultBoards(machine.cards, latencyMs);
    // Without this, SimMachine would rebuild the default boards and lose what the sections below
    // change.
    machine.defaultBoards = false;
    for (const auto& section : document.Sections())
        if (auto where = BoardOfSection(section, numbers))
            ReadBoardSection(ini, section, latencyMs, *where, boards.boards);
    return machine;
}

SimMachineConfig LoadSimulatorConfig() {
    return ReadSimulatorIni(SimulatorIniPath());
}

} // namespace sim
