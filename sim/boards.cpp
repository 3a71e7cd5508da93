/*
 * Passes the calls of the card and of tests on to one BoardsCore, which holds the boards' state.
 * What is added here is small: events are turned into message bytes for the primary card's boards,
 * numeric settings are limited, and getters copy a board's state out through a callback. Setters
 * hand the core a function that edits the board or the configuration, instead of touching either
 * directly. The core exists from construction to destruction, also after Stop, so traces stay
 * readable.
 */
#include "sim/boards.h"

#include "sim/boardscore.h"

#include <algorithm>

namespace sim {

SimBoards::SimBoards(SimPcieDriver& cards, SimBoardsConfig config) {
    // The first motion board listed decides the primary card; without one it stays 0. This has to
    // run before the configuration is moved into the core below.
    for (const auto& board : config.boards) {
        if (board.address == packet::MCB) {
            primaryDevice_ = board.deviceNumber;
            break;
        }
    }
    core_ = std::make_unique<BoardsCore>(cards, std::move(config));
}

SimBoards::~SimBoards() {
    core_->Stop();
}

void SimBoards::OnCommandFrame(int deviceNumber, const Frame& frame) {
    core_->OnCommandFrame(deviceNumber, frame);
}

void SimBoards::AttachLink(int deviceNumber, std::shared_ptr<BoardLink> link) {
    core_->AttachLink(deviceNumber, std::move(link));
}

void SimBoards::PowerOn() {
    core_->PowerOn();
}

void SimBoards::Inject(int deviceNumber, std::uint8_t source, std::uint16_t identifier,
                       std::span<const std::uint8_t> data) {
    core_->Inject(deviceNumber, source, identifier, data);
}

// The key code is the whole message: Pause goes out as identifier 0x106 with the single data byte
// 02.
void SimBoards::PressKey(BoardKey key) {
    const std::uint8_t data[] = {static_cast<std::uint8_t>(key)};
    core_->Inject(primaryDevice_, packet::MCB, 0x106, data);
}

void SimBoards::RaiseAlarm(std::uint8_t unit, std::uint8_t code, std::uint8_t detail) {
    // The record starts at the message's first data byte: kind, unit, code, detail.
    const std::uint8_t data[] = {0, unit, code, detail, 0, 0, 0, 0};
    // The core also sends for a sender that is not configured, so an alarm of unit 4 goes out even
    // without an ink board.
    core_->Inject(primaryDevice_, unit == 4 ? packet::ISB : packet::MCB, 0x109, data);
}

void SimBoards::SetDoorOpen(bool open) {
    // The closing code is the opening code with bit 7 set: 5 + 128 = 133.
    RaiseAlarm(2, open ? 5 : 133);
}

bool SimBoards::SetVersion(int deviceNumber, std::uint8_t address, BoardVersion version) {
    return core_->ChangeBoard(deviceNumber, address, [&](Board& b) { b.config.version = version; });
}

bool SimBoards::SetLatency(int deviceNumber, std::uint8_t address, int latencyMs) {
    // A negative latency counts as 0, so a message is not scheduled before its command.
    return core_->ChangeBoard(deviceNumber, address,
                              [&](Board& b) { b.config.latencyMs = std::max(latencyMs, 0); });
}

bool SimBoards::AddFault(int deviceNumber, std::uint8_t address, const BoardFault& fault) {
    // Appended, so one board can carry several faults at once.
    return core_->ChangeBoard(deviceNumber, address, [&](Board& b) { b.config.faults.push_back(fault); });
}

void SimBoards::ClearFaults() {
    core_->ClearFaults();
}

void SimBoards::SetMotionTimeScale(double scale) {
    // A negative scale counts as 0, which ends every move at once.
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.motionTimeScale = std::max(scale, 0.0); });
}

void SimBoards::SetBytesPerColumn(std::uint32_t bytes) {
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.bytesPerColumn = bytes; });
}

void SimBoards::SetDataPacketInterval(int ms) {
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.dataPacketIntervalMs = std::max(ms, 0); });
}

void SimBoards::SetSwitchSignal(std::uint8_t board, std::uint8_t group, std::uint8_t item,
                                std::uint8_t value) {
    // The key order board, group, item must match the lookup in BoardsCore::OnSwitchQuery.
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.switchSignals[{board, group, item}] = value; });
}

void SimBoards::SetInkLevel(std::size_t slot, std::uint8_t percent) {
    core_->ChangeConfig([&](SimBoardsConfig& c) {
        // A slot past the sixteen levels is ignored.
        if (slot < c.inkLevels.size())
            c.inkLevels[slot] = percent;
    });
}

void SimBoards::SetSystemAlarm(std::uint8_t bits) {
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.systemAlarm = bits; });
}

std::map<std::uint8_t, std::uint16_t> SimBoards::CleaningItems() const {
    return core_->CleaningItems();
}

void SimBoards::SetHeightDetectStatus(std::uint8_t status) {
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.heightDetectStatus = status; });
}

void SimBoards::SetTension(const TensionConfig& tension) {
    core_->ChangeConfig([&](SimBoardsConfig& c) { c.tension = tension; });
}

std::uint8_t SimBoards::PrintOrigins(int deviceNumber, std::uint8_t address) const {
    std::uint8_t origins = 0;
    // The callback sets the result only for a board that exists, so 0 stands for an unknown one.
    // The other getters that look at a board rely on their default values in the same way.
    core_->LookAtBoard(deviceNumber, address, [&](const Board& b) { origins = b.printOrigins; });
    return origins;
}

FlashState SimBoards::Flash(int deviceNumber) const {
    FlashState flash;
    // Fixed to the MB_FIRE address, so the caller names just the card.
    core_->LookAtBoard(deviceNumber, packet::MB_FIRE, [&](const Board& b) { flash = b.flash; });
    return flash;
}

LoaderState SimBoards::Loader(int deviceNumber, std::uint8_t address) const {
    LoaderState state;
    core_->LookAtBoard(deviceNumber, address, [&](const Board& b) { state = b.loader; });
    return state;
}

LampState SimBoards::Lamps() const {
    return core_->Lamps();
}

void SimBoards::SetLamps(const LampState& lamps) {
    core_->SetLamps(lamps);
}

std::vector<BoardTraceEntry> SimBoards::Trace() const {
    return core_->Trace();
}

std::vector<HeadPassData> SimBoards::HeadPasses() const {
    return core_->HeadPasses();
}

std::vector<HeadPassData> SimBoards::TakeHeadPasses() {
    return core_->TakeHeadPasses();
}

void SimBoards::ClearTrace() {
    core_->ClearTrace();
}

bool SimBoards::WaitIdle(int timeoutMs) {
    return core_->WaitIdle(timeoutMs);
}

void SimBoards::Stop() {
    core_->Stop();
}

} // namespace sim
