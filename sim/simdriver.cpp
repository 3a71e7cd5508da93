/*
 * Simulates the card driver: a device name opens a handle, and a request on that handle runs only
 * if its card is still live and no injected fault claims it. One non-recursive mutex guards the
 * cards, handles, faults, trace and bus; FindCard, LiveCard, TakeFault and Record expect their
 * caller to hold it. Command frames completed by a request are collected under the lock and passed
 * to the board bus after its release, so a board can answer through PushReply. Waiting
 * notification requests sleep on a condition variable and recheck handle, cancel count and card
 * each time they wake.
 */
#include "sim/simdriver.h"

#include "sim/faultcount.h"

#include <algorithm>
#include <cstdio>

namespace sim {

using platform::CardHandle;
using platform::kInvalidCardHandle;

namespace {

constexpr std::string_view kManufacturer = "TRAVOZ";

// Ends with the two-digit device number, so card 3 gets an identifier ending in \4&03 and two
// cards never share one.
std::string InstanceId(int deviceNumber) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "\\4&%02d", deviceNumber);
    return std::string(platform::kCardHardwareId) + "&SUBSYS_00071172&REV_00" + suffix;
}

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace

// AddCard reads the drain rate from config_ and the shared data memory, so both must be
// initialised before the body runs. A configured card whose number is out of range or already
// taken is skipped, and the first one with that number stays.
SimPcieDriver::SimPcieDriver(SimConfig config)
    : config_(std::move(config)), bus_(std::make_shared<RecordingBoardBus>()) {
    for (const auto& card : config_.cards)
        AddCard(card);
}

// Accepts exactly the prefix plus two decimal digits: a suffix of 07 gives 7, while 7, 007 or +7
// gives no number. The length test comes first, so the two character reads stay inside the name.
std::optional<int> SimPcieDriver::DeviceNumberOf(std::string_view deviceName) {
    auto prefix = platform::kCardDeviceNamePrefix;
    if (deviceName.size() != prefix.size() + 2 || deviceName.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    char tens = deviceName[prefix.size()];
    char ones = deviceName[prefix.size() + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return std::nullopt;
    return (tens - '0') * 10 + (ones - '0');
}

CardHandle SimPcieDriver::Open(std::string_view deviceName, platform::CardAccess, bool overlapped) {
    auto number = DeviceNumberOf(deviceName);
    std::lock_guard lock(mutex_);
    if (!number)
        return kInvalidCardHandle;
    auto it = cards_.find(*number);
    // The order matters for fault counts: an open on a missing or disabled card fails before
    // TakeFault runs, so it uses up none of a fault's skip or count.
    if (it == cards_.end() || !it->second->enabled || TakeFault(*number, FaultKind::Open))
        return kInvalidCardHandle;
    CardHandle handle = nextHandle_++;
    // The handle remembers the card object and its generation as well as the number. LiveCard
    // compares all three later, so a card removed and added again at the same number does not
    // revive old handles.
    handles_[handle] = {*number, it->second, it->second->generation};
    Record({*number, TraceKind::Open, 0, overlapped ? 1u : 0u});
    return handle;
}

// Works on dead handles too, since it looks only at handles_ and not at the card. An unknown or
// already closed handle does nothing and leaves no trace entry.
void SimPcieDriver::Close(CardHandle handle) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end())
        return;
    Record({it->second.deviceNumber, TraceKind::Close});
    handles_.erase(it);
    // A request still waiting on this handle wakes, finds the handle gone and completes as
    // cancelled.
    notifyCv_.notify_all();
}

// Sets deviceNumber only on success. The returned shared pointer keeps the card object in
// existence even if it is removed from cards_ while a notification request sleeps.
std::shared_ptr<SimCard> SimPcieDriver::LiveCard(CardHandle handle, int& deviceNumber) const {
    auto it = handles_.find(handle);
    if (it == handles_.end())
        return nullptr;
    const auto& info = it->second;
    if (FindCard(info.deviceNumber) != info.card || !info.card->enabled ||
        info.card->generation != info.generation)
        return nullptr;
    deviceNumber = info.deviceNumber;
    return info.card;
}

bool SimPcieDriver::IoControl(CardHandle handle, std::uint32_t code, std::span<const std::uint8_t> in,
                              std::span<std::uint8_t> out, std::uint32_t& returned) {
    returned = 0;
    // Must branch off before the lock is taken: NotifyIoctl locks the same mutex itself and may
    // sleep for a long time.
    if (code == platform::kIoctlNotify)
        return NotifyIoctl(handle, out, returned);
    std::vector<Frame> frames;
    int number = -1;
    std::shared_ptr<BoardBus> bus;
    {
        std::lock_guard lock(mutex_);
        auto card = LiveCard(handle, number);
        if (!card)
            return false;
        bool done = false;
        if (code == platform::kIoctlPioRead || code == platform::kIoctlPioWrite) {
            done = PioIoctl(number, *card, code, in, out, returned, frames);
        } else {
            std::optional<Frame> frame;
            done = RegisterIoctl(number, *card, code, in, out, returned, frame);
            if (frame)
                frames.push_back(*frame);
        }
        // Wakes the waiters even after a failed request; they recheck their conditions, so a
        // needless wake costs only one loop pass.
        notifyCv_.notify_all();
        if (!done)
            return false;
        // Copying the pointer under the lock keeps this bus in existence during delivery, even if
        // SetBoardBus replaces it meanwhile. A failed request returns above and delivers no
        // frames.
        bus = bus_;
    }
    // the boards see the packet after the card has let go, so they may answer from any thread
    if (bus)
        for (const auto& frame : frames)
            bus->OnCommandFrame(number, frame);
    return true;
}

// Checks the size of the request before decoding it, then asks for a fault before touching the
// card, so an injected failure leaves the card unchanged. Failed accesses leave no trace entry.
bool SimPcieDriver::PioIoctl(int number, SimCard& card, std::uint32_t code, std::span<const std::uint8_t> in,
                             std::span<std::uint8_t> out, std::uint32_t& returned,
                             std::vector<Frame>& frames) {
    if (in.size() < platform::PioRequest::kSize)
        return false;
    auto request = platform::PioRequest::Decode(in.first<platform::PioRequest::kSize>());
    if (code == platform::kIoctlPioRead) {
        if (TakeFault(number, FaultKind::PioRead) || !card.PioRead(request, out, returned))
            return false;
        // Only the byte count is traced for a read; the bytes themselves are not kept.
        Record({number, TraceKind::PioRead, request.bar, 0, returned});
        return true;
    }
    // the data block travels in the output buffer, which the driver reads
    if (TakeFault(number, FaultKind::PioWrite) || !card.PioWrite(request, out, frames))
        return false;
    Record({number, TraceKind::PioWrite, request.bar, 0, request.count, Copy(out.first(request.count))});
    // One block write can complete several packets. Each gets its own entry after the write that
    // carried it, in the order the boards will receive them.
    for (const auto& frame : frames)
        Record({number, TraceKind::CommandFrame, 0, 0, 16, Copy(frame), DecodeFrame(frame)});
    return true;
}

bool SimPcieDriver::NotifyIoctl(CardHandle handle, std::span<std::uint8_t> out, std::uint32_t& returned) {
    using platform::NotifyAnswer;
    if (out.size() < NotifyAnswer::kSize)
        return false;
    // The output buffer works both ways: it brings the command in and takes the answer back, so it
    // must hold a full record even for a cancel.
    auto request = NotifyAnswer::Decode(out.first<NotifyAnswer::kSize>());
    std::unique_lock lock(mutex_);
    int number = -1;
    auto card = LiveCard(handle, number);
    if (!card)
        return false;
    if (request.command == NotifyAnswer::kCancel) {
        // Cancelling is a counter, not a flag. If it goes from 3 to 4, each waiter that started at
        // 3 gives up, while a wait begun afterwards starts at 4 and is unaffected.
        ++card->notifyCancels;
        notifyCv_.notify_all();
        return true;
    }
    if (request.command != NotifyAnswer::kWait)
        return false;
    const auto cancels = card->notifyCancels;
    ++card->notifyWaiting;
    // Lowers the waiting count on every way out of the loop. It is declared after the lock and the
    // card pointer, so it is destroyed first, while the mutex is still held and the card still
    // exists.
    struct Leave {
        SimCard* card;
        ~Leave() { --card->notifyWaiting; }
    } leave{card.get()};
    for (;;) {
        // Tested before the notification is taken, so a cancelled or dead request does not swallow
        // one that another waiter could receive.
        if (LiveCard(handle, number) != card || card->notifyCancels != cancels)
            return false; // the request completes as cancelled
        if (auto answer = card->TakeNotification()) {
            // The answer carries the caller's own command back, whatever command the raised
            // notification held.
            answer->command = request.command;
            auto bytes = answer->Encode();
            std::copy(bytes.begin(), bytes.end(), out.begin());
            returned = NotifyAnswer::kSize;
            return true;
        }
        // the slice lets the heads' drain, which runs on no thread of its own, raise its water marks
        notifyCv_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

// Serves the fixed-size control codes. Each case checks its buffer length before decoding or
// encoding, and returned stays 0 unless an answer is written. An unknown code fails.
bool SimPcieDriver::RegisterIoctl(int number, SimCard& card, std::uint32_t code,
                                  std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                  std::uint32_t& returned, std::optional<Frame>& frame) {
    using platform::RegisterBlock;
    switch (code) {
    case platform::kIoctlGetBarInfo: {
        if (out.size() < platform::BarRecord::kSize)
            return false;
        auto bytes = card.Bars().Encode();
        std::copy(bytes.begin(), bytes.end(), out.begin());
        returned = platform::BarRecord::kSize;
        return true;
    }
    case platform::kIoctlReadRegister: {
        if (out.size() < RegisterBlock::kSize)
            return false;
        // A register read names its register in the output buffer, and the same block goes back
        // with the value filled in. A register write takes its block from the input buffer
        // instead.
        auto block = RegisterBlock::Decode(out.first<RegisterBlock::kSize>());
        if (block.space != platform::kFpgaRegisterSpace ||
            TakeFault(number, FaultKind::RegisterRead, block.offset) ||
            !card.ReadRegister(block.offset, block.value))
            return false;
        auto bytes = block.Encode();
        std::copy(bytes.begin(), bytes.end(), out.begin());
        returned = RegisterBlock::kSize;
        return true;
    }
    case platform::kIoctlWriteRegister: {
        if (in.size() < RegisterBlock::kSize)
            return false;
        auto block = RegisterBlock::Decode(in.first<RegisterBlock::kSize>());
        // A wrong register space fails before TakeFault and so is not counted against a fault. A
        // faulted write never reaches the card and is not traced.
        if (block.space != platform::kFpgaRegisterSpace ||
            TakeFault(number, FaultKind::RegisterWrite, block.offset) ||
            !card.WriteRegister(block.offset, block.value, frame))
            return false;
        Record({number, TraceKind::RegisterWrite, block.offset, block.value});
        // Some writes complete a command packet, which the card hands back in frame. It is traced
        // after the register write that finished it, and IoControl delivers it later.
        if (frame)
            Record({number, TraceKind::CommandFrame, 0, 0, 16, Copy(*frame), DecodeFrame(*frame)});
        return true;
    }
    case platform::kIoctlReadTlpSizes: {
        if (out.size() < platform::TlpSizeWord::kSize)
            return false;
        auto bytes = card.TlpSizes().Encode();
        std::copy(bytes.begin(), bytes.end(), out.begin());
        returned = platform::TlpSizeWord::kSize;
        return true;
    }
    case platform::kIoctlSetTlpSizes:
        return in.size() >= platform::TlpSizeWord::kSize &&
               card.SetTlpSizes(platform::TlpSizeWord::Decode(in.first<platform::TlpSizeWord::kSize>()));
    }
    return false;
}

bool SimPcieDriver::Read(CardHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& transferred) {
    return Transfer(
        handle, FaultKind::DmaRead, TraceKind::DmaRead, buffer, transferred,
        [&](SimCard& card, std::uint32_t limit) { return card.ReadData(buffer, limit, transferred); });
}

bool SimPcieDriver::Write(CardHandle handle, std::span<const std::uint8_t> buffer,
                          std::uint32_t& transferred) {
    return Transfer(
        handle, FaultKind::DmaWrite, TraceKind::DmaWrite, buffer, transferred,
        [&](SimCard& card, std::uint32_t limit) { return card.WriteData(buffer, limit, transferred); });
}

// Shared by both directions: checks the handle, applies a fault, lets move do the card's part and
// traces the result. The buffer is a read-only view of the caller's memory, used here only for the
// trace.
bool SimPcieDriver::Transfer(CardHandle handle, FaultKind faultKind, TraceKind traceKind,
                             std::span<const std::uint8_t> buffer, std::uint32_t& transferred,
                             const std::function<bool(SimCard&, std::uint32_t)>& move) {
    transferred = 0;
    std::lock_guard lock(mutex_);
    int number = -1;
    auto card = LiveCard(handle, number);
    if (!card)
        return false;
    auto fault = TakeFault(number, faultKind);
    // A fault with a short length does not fail the transfer but caps it: with shortLength 512, a
    // 4096-byte request moves at most 512 bytes. Without a fault the limit is UINT32_MAX.
    if (fault && !fault->shortLength)
        return false;
    bool moved = move(*card, fault ? *fault->shortLength : UINT32_MAX);
    notifyCv_.notify_all();
    if (!moved)
        return false;
    // Must follow move, because for a read the buffer holds the card's bytes only then. With 4096
    // bytes moved and a trace limit of 100, length says 4096 and data holds 100 bytes.
    Record({number, traceKind, 0, 0, transferred,
            Copy(buffer.first(std::min<std::size_t>(transferred, config_.traceTransferBytes)))});
    return true;
}

// Lists the cards by ascending device number, disabled ones included, then the other installed
// devices. ChangeState takes indexes into this order, so the two must stay in step.
std::vector<platform::InstalledDevice> SimPcieDriver::ListDevices(std::string_view setupClass) {
    std::lock_guard lock(mutex_);
    std::vector<platform::InstalledDevice> devices;
    if (setupClass != platform::kCardSetupClass)
        return devices;
    for (const auto& [number, card] : cards_)
        devices.push_back({std::string(kManufacturer), InstanceId(number)});
    devices.insert(devices.end(), config_.otherInstalledDevices.begin(), config_.otherInstalledDevices.end());
    return devices;
}

bool SimPcieDriver::ChangeState(std::string_view setupClass, std::size_t index,
                                platform::DeviceStateChange state, std::string& error) {
    std::lock_guard lock(mutex_);
    error.clear();
    if (setupClass != platform::kCardSetupClass ||
        index >= cards_.size() + config_.otherInstalledDevices.size())
        return false;
    std::shared_ptr<SimCard> card;
    // Stays at -1 for a device without a card, so a fault injected for number -1 hits state
    // changes of those devices.
    int number = -1;
    if (index < cards_.size()) {
        auto it = std::next(cards_.begin(), static_cast<std::ptrdiff_t>(index));
        number = it->first;
        card = it->second;
    }
    if (TakeFault(number, FaultKind::StateChange)) {
        error = "The device cannot be restarted now.";
        return false;
    }
    Record({number, TraceKind::StateChange, 0, static_cast<std::uint32_t>(state)});
    if (card && state == platform::DeviceStateChange::Disable && card->enabled) {
        card->enabled = false;
        // Handles opened at the old generation stay dead after the card is enabled again; programs
        // must open new ones. Disabling a card that is already disabled leaves the generation
        // alone.
        ++card->generation; // the driver lets go of every handle
    } else if (card && state == platform::DeviceStateChange::Enable) {
        card->enabled = true;
    }
    return true;
}

// Uses the current drain rate, so a card added after SetDrainRate drains like the others.
bool SimPcieDriver::AddCard(const SimCardConfig& config) {
    std::lock_guard lock(mutex_);
    if (config.deviceNumber < 0 || config.deviceNumber > 99 || cards_.count(config.deviceNumber))
        return false;
    cards_[config.deviceNumber] = std::make_shared<SimCard>(config, config_.drainBytesPerSecond, dataMemory_);
    return true;
}

bool SimPcieDriver::RemoveCard(int deviceNumber) {
    std::lock_guard lock(mutex_);
    // Waiters cannot run before this method releases the lock, so they wake to find the card
    // already erased.
    notifyCv_.notify_all();
    return cards_.erase(deviceNumber) > 0;
}

std::shared_ptr<SimCard> SimPcieDriver::FindCard(int deviceNumber) const {
    auto it = cards_.find(deviceNumber);
    return it == cards_.end() ? nullptr : it->second;
}

bool SimPcieDriver::SetCardIndex(int deviceNumber, std::uint32_t value) {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    if (card)
        card->SetCardIndex(value);
    return card != nullptr;
}

bool SimPcieDriver::SetTlpMaxima(int deviceNumber, std::uint16_t maxWrite, std::uint16_t maxRead) {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    if (card)
        card->SetTlpMaxima(maxWrite, maxRead);
    return card != nullptr;
}

// Stores the rate in config_ as well as in the present cards, because AddCard reads it from there.
void SimPcieDriver::SetDrainRate(std::uint64_t bytesPerSecond) {
    std::lock_guard lock(mutex_);
    config_.drainBytesPerSecond = bytesPerSecond;
    for (auto& [number, card] : cards_)
        card->SetDrainRate(bytesPerSecond);
}

std::vector<std::uint8_t> SimPcieDriver::TakeData(int deviceNumber, std::size_t maxBytes) {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    return card ? card->TakeData(maxBytes) : std::vector<std::uint8_t>{};
}

std::size_t SimPcieDriver::DropData(int deviceNumber, std::size_t maxBytes) {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    return card ? card->DropData(maxBytes) : 0;
}

bool SimPcieDriver::PushReply(int deviceNumber, const Frame& reply) {
    std::array<std::uint32_t, 4> words{};
    // Packs the bytes with the most significant first: 12 34 56 78 in hexadecimal becomes
    // 0x12345678. The cast keeps a first byte of 0x80 or more from being shifted into the sign bit
    // of an int.
    for (std::size_t k = 0; k < 4; ++k)
        words[k] = static_cast<std::uint32_t>(reply[4 * k]) << 24 | reply[4 * k + 1] << 16 |
                   reply[4 * k + 2] << 8 | reply[4 * k + 3];
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    if (!card)
        return false;
    card->PushMessageWords(words);
    Record({deviceNumber, TraceKind::Message, 0, 0, 16, Copy(reply)});
    notifyCv_.notify_all();
    return true;
}

bool SimPcieDriver::PushMessageWords(int deviceNumber, std::span<const std::uint32_t> words) {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    if (card)
        card->PushMessageWords(words);
    notifyCv_.notify_all();
    return card != nullptr;
}

bool SimPcieDriver::RaiseNotification(int deviceNumber, const platform::NotifyAnswer& answer) {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    if (card)
        card->RaiseNotification(answer);
    notifyCv_.notify_all();
    return card != nullptr;
}

int SimPcieDriver::WaitingNotifications(int deviceNumber) const {
    std::lock_guard lock(mutex_);
    auto card = FindCard(deviceNumber);
    return card ? card->notifyWaiting : 0;
}

void SimPcieDriver::SetBoardBus(std::shared_ptr<BoardBus> bus) {
    std::lock_guard lock(mutex_);
    bus_ = std::move(bus);
}

std::shared_ptr<BoardBus> SimPcieDriver::Bus() const {
    std::lock_guard lock(mutex_);
    return bus_;
}

// The device number is not checked, so a fault may be set up before its card is added.
void SimPcieDriver::InjectFault(int deviceNumber, const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back({deviceNumber, fault});
}

void SimPcieDriver::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> SimPcieDriver::TakeFault(int deviceNumber, FaultKind kind,
                                              std::optional<std::uint32_t> offset) {
    return TakeCountedFault(
        faults_, [](ActiveFault& a) -> Fault& { return a.fault; },
        [&](const ActiveFault& a) {
            // A fault without an offset matches any register. One with an offset needs an equal
            // one, so it never matches an operation that passes none.
            return a.deviceNumber == deviceNumber && a.fault.kind == kind &&
                   (!a.fault.offset || a.fault.offset == offset);
        });
}

void SimPcieDriver::Record(TraceEntry entry) {
    // An entry larger than the whole byte budget is cut to fit, or the loop below would throw it
    // out along with everything else.
    if (entry.data.size() > config_.traceBytes)
        entry.data.resize(config_.traceBytes);
    traceBytes_ += entry.data.size();
    trace_.push_back(std::move(entry));
    // Drops from the front until both limits hold. With a budget of 100 bytes, adding 50 to an
    // entry of 60 makes 110, so the older one goes and 50 remain.
    while (!trace_.empty() && (trace_.size() > config_.traceEntries || traceBytes_ > config_.traceBytes)) {
        traceBytes_ -= trace_.front().data.size();
        trace_.pop_front();
    }
}

std::vector<TraceEntry> SimPcieDriver::Trace() const {
    std::lock_guard lock(mutex_);
    return {trace_.begin(), trace_.end()};
}

void SimPcieDriver::ClearTrace() {
    std::lock_guard lock(mutex_);
    trace_.clear();
    traceBytes_ = 0;
}

// Counts handles not yet closed, including those whose card was disabled or removed.
std::size_t SimPcieDriver::OpenHandleCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

} // namespace sim
