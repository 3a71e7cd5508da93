/*
 * Drives one or two PCIe cards as a print device: it binds cards from the shared list, writes
 * command frames into a register FIFO, assembles messages from another, and sends pass data by DMA
 * in blocks. Bindings are shared pointers copied out under a mutex, so work in progress keeps its
 * card when the device is rebound. Commands, second-card commands and messages each have their own
 * lock, and rebinding takes all three. Each send holds a numbered ticket; a stop marks the numbers
 * issued so far, which ends running sends without touching later ones. Rebinding and reset first
 * wait for sends to finish.
 */
#include "device/pciedevice.h"

#include "device/devicelog.h"
#include "params/printparam.h"
#include "platform/cardregisters.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace device {

using namespace platform::cardreg;

namespace {

constexpr std::uint16_t kTlpSize = 128;

// The high-water bit is tested first, so it wins if both are set. SendInBlocks holds back on 2 and
// treats 1 and 0 alike.
int IntStatusFromRegister(std::uint32_t value) {
    if (value & kIntStatusAboveHighWater)
        return 2;
    if (value & kIntStatusBelowLowWater)
        return 1;
    return 0;
}

// The head interface code of GRAY_SCALE_SEL; first match, any other head type 0.
std::uint32_t HeadInterfaceCode(std::string_view headType) {
    static constexpr std::pair<std::string_view, std::uint32_t> codes[] = {
        {kHeadKyoceraKJ4A, 1}, {kHeadKM1024i, 0}, {kHeadRicohGen5, 2},
        {kHeadRicohGen6, 2},   {kHeadKM1024a, 0}, {kHeadKM512i, 3}};
    // A linear search is enough for six names. An unknown head type gets the same code 0 as the
    // types listed with 0.
    for (const auto& [type, code] : codes)
        if (type == headType)
            return code;
    return 0;
}

// The results are not looked at: a card that refuses one size keeps its old one, and DMA lengths
// are then checked against that.
void SetTlpSizes(const std::shared_ptr<CPcieCard>& card) {
    card->SetDmaTlpSize(kTlpSize, true);
    card->SetDmaTlpSize(kTlpSize, false);
}

std::uint32_t ReadCardIndex(const std::shared_ptr<CPcieCard>& card) {
    std::uint32_t value = 0; // an unreadable card does not claim to be the primary one
    card->ReadRegister(VIRTEX5_CARD_INDEX, value);
    return value;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text = " ( ";
    char one[8];
    for (auto b : bytes) {
        std::snprintf(one, sizeof one, "0x%x ", b);
        text += one;
    }
    return text + ")";
}

// Writes to the primary card first and skips an empty place, so the same call serves one card, two
// or none. Failed writes are not reported.
template <typename Cards> void WriteBoth(const Cards& cards, std::uint32_t offset, std::uint32_t value) {
    for (const auto& card : {cards.primary, cards.secondary})
        if (card)
            card->WriteRegister(offset, value);
}

} // namespace

// Needs no device object and writes no log. It gives -1 both for a null card and for a register
// that cannot be read.
int CardIntStatus(CPcieCard* card) {
    std::uint32_t value = 0;
    if (!card || !card->ReadRegister(VIRTEX5_INT_PENDING, value))
        return -1;
    return IntStatusFromRegister(value);
}

CDevicePCIE::CDevicePCIE(CPcieDeviceList& cards, DeviceWaits waits) : cards_(cards), waits_(waits) {}

// --- binding -----------------------------------------------------------------------------------------

CDevicePCIE::BoundCards CDevicePCIE::Bound() const {
    // Both pointers are copied under one lock, so a caller never gets the primary of one binding
    // with the secondary of another.
    std::lock_guard lock(bindMutex_);
    return {primary_, secondary_};
}

CDevicePCIE::CardPtr CDevicePCIE::Resolve(CPcieCard* card, const BoundCards& bound) {
    // A null argument means the primary card. Any other pointer is only compared, not
    // dereferenced, so a stale one is harmless and yields null.
    if (!card || card == bound.primary.get())
        return bound.primary;
    if (card == bound.secondary.get())
        return bound.secondary;
    return nullptr; // not bound (any more): nothing here keeps it alive
}

// Returns -1 when a send would not stop, with the binding untouched; otherwise the result of
// BindCards, 1 with a card and 0 without.
int CDevicePCIE::ReconnectDevice() {
    // a send still writing to the cards would go on into a card list that has changed under it
    if (!StopRunningSend()) {
        LogCommand("ReconnectDevice: the data send did not stop within %d ms, the cards stay bound",
                   static_cast<int>(waits_.busyLimit.count()));
        return -1;
    }
    // Taking the three locks in one scoped_lock avoids a deadlock over their order, and no command
    // or message is half done while the cards change.
    std::scoped_lock lock(commandLock_, secondaryLock_, messageLock_);
    Unbind();
    cards_.RebuildDeviceList();
    return BindCards();
}

int CDevicePCIE::DisconnectDevice() {
    return ReconnectDevice();
}

int CDevicePCIE::OpenDevice() {
    // The same locks as in ReconnectDevice, because BindCards clears the pending words, which
    // InCom uses under the message lock.
    std::scoped_lock lock(commandLock_, secondaryLock_, messageLock_);
    return BindCards();
}

void CDevicePCIE::Unbind() {
    {
        std::lock_guard lock(bindMutex_);
        primary_.reset();
        secondary_.reset();
    }
    // The words are stored by card address. A new card may get the address of a freed one and must
    // not inherit its leftovers.
    pendingWords_.clear();
}

// The new pair is built in a local and stored at the end, so Bound never shows a half-made choice.
// In between it shows no cards at all.
int CDevicePCIE::BindCards() {
    Unbind();
    CardPtr card0 = cards_.GetDeviceCount() > 0 ? cards_.ShareDevice(0) : nullptr;
    if (!card0)
        return 0;
    SetTlpSizes(card0);
    BoundCards bound{card0, nullptr};
    CardPtr card1 = cards_.GetDeviceCount() > 1 ? cards_.ShareDevice(1) : nullptr;
    // With one output card configured, the first card in the list is primary whatever index it
    // reports, and the secondary place stays empty even if a second card was found.
    if (DeviceSettings()->MachineSettings.OutputCardNum > 1) {
        std::uint32_t index0 = ReadCardIndex(card0);
        LogCommandDebug("Device(0) VIRTEX5_CARD_INDEX: %d", static_cast<int>(index0));
        if (card1) {
            std::uint32_t index1 = ReadCardIndex(card1);
            SetTlpSizes(card1);
            LogCommandDebug("Device(1) VIRTEX5_CARD_INDEX: %d", static_cast<int>(index1));
            // the card that reports 1 serves as the primary card; card 0 when both do, card 1 when
            // neither does
            bool card0First = index0 == 1;
            // If card 0 reports 0 and card 1 reports 1, card 1 becomes primary and card 0
            // secondary. Only the index of card 0 decides the order.
            bound = {card0First ? card0 : card1, card0First ? card1 : card0};
        }
    }
    // The lock covers just these two assignments; the register reads above run outside it, so
    // Bound is not held up by slow hardware.
    std::lock_guard lock(bindMutex_);
    primary_ = bound.primary;
    secondary_ = bound.secondary;
    return 1;
}

int CDevicePCIE::GetDeviceStatus() {
    // A card taken out keeps its handle here, dead: only a card that still answers counts as bound, so
    // that a reset or a reconnection binds the card that is there now.
    const CardPtr card = Bound().primary;
    std::uint32_t index = 0;
    return card && card->ReadRegister(VIRTEX5_CARD_INDEX, index) ? kDeviceBound : kDeviceAbsent;
}

std::string CDevicePCIE::BoundCardName() const {
    const CardPtr card = Bound().primary;
    return card ? card->DeviceName() : std::string();
}

int CDevicePCIE::FlushDevice() {
    if (cards_.GetDeviceCount() == 0)
        return 1;
    if (CardPtr card = Bound().primary) {
        std::vector<std::uint8_t> zeros(kFlushSize, 0);
        std::uint32_t written = 0;
        if (card->WriteDMA(zeros, written) <= 0)
            LogCommand("DMA ERROR!");
    }
    platform::ShowMessageBox("", "OK");
    std::this_thread::sleep_for(waits_.flushSettle);
    ResetDevicePipe();
    return 1;
}

// --- command and message FIFOs -----------------------------------------------------------------------

int CDevicePCIE::OutCom(std::span<const std::uint8_t> frame, Card target) {
    if (target == Card::Secondary) {
        // the firing board hangs behind the primary card only
        if (frame.size() == BoardPacket::kSize && frame[1] == MB_FIRE)
            return 0;
        return OutCom2(frame);
    }
    std::lock_guard lock(commandLock_);
    return WriteFrame(Bound().primary, frame, "--> OutCom: %d bytes", true);
}

// The command lock is held across all units, so no other thread's frame gets between them. Two
// units of 16 and 8 bytes return 24. A failure returns -1 at once, with the earlier units already
// in the FIFO.
int CDevicePCIE::OutComUnits(std::span<const std::span<const std::uint8_t>> units) {
    std::lock_guard lock(commandLock_);
    int total = 0;
    for (auto unit : units) {
        const int written = WriteFrame(Bound().primary, unit, "--> OutCom: %d bytes", true);
        if (written < 0)
            return -1;
        total += written;
    }
    return total;
}

// The second card has its own lock, so a command to it does not wait for one to the primary card.
int CDevicePCIE::OutCom2(std::span<const std::uint8_t> frame) {
    std::lock_guard lock(secondaryLock_);
    return WriteFrame(Bound().secondary, frame, "--> OutCom(2): %d bytes", false);
}

// A frame always fills four 32-bit FIFO words, with zeros after a short one. It returns the
// frame's own length, not the 16 bytes written, 0 without a card and -1 when a word failed.
int CDevicePCIE::WriteFrame(const CardPtr& card, std::span<const std::uint8_t> frame, const char* logPrefix,
                            bool markError) {
    static constexpr const char* kWordErrors[4] = {
        "WriteRegister VIRTEX5_CMD_FIFO error reg[0]!", "WriteRegister VIRTEX5_CMD_FIFO error reg[1]!",
        "WriteRegister VIRTEX5_CMD_FIFO error reg[2]!", "WriteRegister VIRTEX5_CMD_FIFO error reg[3]!"};
    if (!card)
        return 0;
    const int length = static_cast<int>(frame.size());
    if (frame.size() > BoardPacket::kSize) {
        // the FIFO takes 16 bytes a frame; a longer one would arrive cut
        LogCommand("OutCom: a frame of %d bytes does not fit the command FIFO", length);
        return -1;
    }
    PacketBytes bytes{};
    std::copy(frame.begin(), frame.end(), bytes.begin());
    // Only full-size frames carry a check byte: whatever the caller left in byte 15 is replaced by
    // the CRC of bytes 0 to 14. A shorter frame goes out without one.
    if (frame.size() == BoardPacket::kSize)
        bytes[15] = Crc8(std::span(bytes).first(15));

    bool failed = false, lastFailed = false;
    // A failed word does not end the loop: the remaining words are still written, and the failure
    // shows in the result.
    for (std::size_t k = 0; k < 4; ++k) {
        bool ok = card->WriteRegister(VIRTEX5_CMD_FIFO, FifoWord(bytes, k));
        if (!ok)
            LogCommandLine(kWordErrors[k]);
        failed = failed || !ok;
        lastFailed = !ok;
    }
    // Frames starting with 0xFF are left out of the debug log.
    if (DebugLogOn() && bytes[0] != 0xFF) {
        char head[48];
        std::snprintf(head, sizeof head, logPrefix, length);
        LogCommandLine(std::string(head) + (markError && lastFailed ? "(ERR)" : "") +
                       HexBytes(std::span(bytes).first(frame.size())));
    }
    return failed ? -1 : length;
}

int CDevicePCIE::WritePackets(std::span<const RoutedPacket> packets) {
    int result = 0;
    bool failed = false;
    // Packets after a failed one are still sent. Without a failure the result is that of the last
    // packet, so it is no total; a last packet held back by OutCom gives 0.
    for (const auto& routed : packets) {
        result = OutCom(routed.packet.Bytes(), routed.card);
        failed = failed || result < 0;
    }
    return failed ? -1 : result;
}

bool CDevicePCIE::ReadMessageDepth(CPcieCard* card, std::uint32_t& depth) {
    if (card->ReadRegister(VIRTEX5_MSG_FIFO_DEPTH, depth))
        return true;
    LogCommandLine("ReadRegister VIRTEX5_MSG_FIFO_DEPTH error!");
    return false;
}

// Reading the FIFO register takes the word out of the card, so each word is stored at once. After
// a failed read, the words already fetched wait in `pending` for the next call.
bool CDevicePCIE::FillPending(CPcieCard* card, std::deque<std::uint32_t>& pending, std::size_t words) {
    while (pending.size() < words) {
        std::uint32_t word = 0;
        if (!card->ReadRegister(VIRTEX5_MSG_FIFO, word)) {
            LogCommandLine("ReadRegister VIRTEX5_MSG_FIFO error!");
            return false;
        }
        pending.push_back(word);
    }
    return true;
}

// Returns 1 with a whole checked message, otherwise 0 with `length` 0 and `message` unchanged; a
// read error also gives 0. Words are counted over both places: those already fetched and those
// still in the card.
int CDevicePCIE::InCom(PacketBytes& message, int& length, CPcieCard* which) {
    length = 0;
    std::lock_guard lock(messageLock_);
    const BoundCards bound = Bound();
    CardPtr owned = Resolve(which, bound);
    const bool secondary = owned && owned != bound.primary;
    CPcieCard* card = owned.get();
    if (!card)
        return 0;
    // Each card has its own queue, so leftovers of one never mix with words of the other. The map
    // is used under the message lock.
    auto& pending = pendingWords_[card];
    std::uint32_t depth = 0;
    if (!ReadMessageDepth(card, depth))
        return 0;
    if (pending.size() + depth == 0)
        return 0;
    // Gives the rest of a message time to arrive. With one word pending and a depth of 2 the sum
    // is 3, so it waits and reads the depth again, up to the retry limit.
    for (int retry = 0; pending.size() + depth < 4 && retry < waits_.messageRetries; ++retry) {
        std::this_thread::sleep_for(waits_.messageRetry);
        if (!ReadMessageDepth(card, depth))
            return 0;
    }
    // a message still arriving stays in the FIFO; taking part of it would put every later one out of step
    std::size_t available = pending.size() + depth;
    if (available < 4) {
        LogCommandDebug("VIRTEX5_MSG_FIFO_DEPTH < 4");
        return 0;
    }
    // out of step (a lost or extra word): move on a word at a time until a start byte and a good check
    // line up
    for (; available >= 4; --available) {
        // FillPending reads only what is missing: four words on the first round, one on each later
        // round.
        if (!FillPending(card, pending, 4))
            return 0;
        std::array<std::uint32_t, 4> words{pending[0], pending[1], pending[2], pending[3]};
        PacketBytes bytes = FromFifoWords(words);
        // The CRC here runs over all 16 bytes including the check byte, and a sound message gives
        // 0.
        if (bytes[0] == kPacketStart && Crc8(bytes) == 0) {
            pending.erase(pending.begin(), pending.begin() + 4);
            message = bytes;
            length = static_cast<int>(BoardPacket::kSize);
            if (DebugLogOn()) {
                char head[48];
                std::snprintf(head, sizeof head,
                              secondary ? "<-- InCom(2) : %d bytes" : "<-- InCom : %d bytes", length);
                LogCommandLine(head + HexBytes(bytes));
            }
            return 1;
        }
        if (bytes[0] == kPacketStart)
            LogCommandLine("LAST COMMAND CRC ERROR!");
        // Only one word is dropped, not four, since the real start may lie in the next word.
        pending.pop_front();
    }
    return 0;
}

// --- DMA -------------------------------------------------------------------------------------------------

int CDevicePCIE::ReadIntStatus(CPcieCard* which) {
    CardPtr card = Resolve(which, Bound());
    return card ? ReadIntStatusOf(*card) : -1;
}

// Takes a reference because the caller already holds the card; SendInBlocks uses it to avoid
// looking the binding up for each block.
int CDevicePCIE::ReadIntStatusOf(CPcieCard& card) {
    std::uint32_t value = 0;
    if (!card.ReadRegister(VIRTEX5_INT_PENDING, value)) {
        LogCommandLine("ReadRegister VIRTEX5_INT_PENDING error!");
        return -1;
    }
    return IntStatusFromRegister(value);
}

void CDevicePCIE::LogBufferState(CPcieCard& card, bool start) {
    // Leaves early so that a normal send does not spend three register reads on a log line nobody
    // sees.
    if (!DebugLogOn())
        return;
    std::uint32_t mark = 0, wr = 0, rd = 0;
    card.ReadRegister(CUR_MARK, mark);
    card.ReadRegister(CUR_WR, wr);
    card.ReadRegister(CUR_RD, rd);
    if (start)
        LogCommand("Start WritePipe0: CUR_WM = %X  "
                   "CUR_WR_PTR = %X  "
                   "CUR_RD_PTR = %X",
                   mark, wr, rd);
    else
        LogCommand("End WritePipe0: CUR_WM = %X  "
                   "CUR_WR_PTR = %X  "
                   "CUR_RD_PTR = %X",
                   mark, wr, rd);
}

// The busy count and the new number change under the abort mutex, so RaiseAbort sees either both
// or neither. If three tickets were issued before, this one gets number 4.
CDevicePCIE::SendTicket::SendTicket(CDevicePCIE& device) : device_(device) {
    std::lock_guard lock(device_.abortMutex_);
    ++device_.busy_;
    generation = ++device_.sendGeneration_;
}

CDevicePCIE::SendTicket::~SendTicket() {
    // The count drops on every way out of a send; StopRunningSend waits for it to reach 0.
    --device_.busy_;
}

bool CDevicePCIE::WaitAboveHighWater(std::uint64_t generation) {
    std::unique_lock lock(abortMutex_);
    // The count is read under the same lock that NoteDataTaken needs, so a signal between this
    // line and the wait cannot be lost.
    const std::uint64_t taken = dataTaken_;
    // The wait ends after one poll interval at the latest, so the register is read again even if
    // nobody signals.
    abortSignal_.wait_for(lock, waits_.highWaterPoll,
                          [&] { return StopRequested(generation) || dataTaken_ != taken; });
    return StopRequested(generation);
}

void CDevicePCIE::NoteDataTaken() {
    {
        std::lock_guard lock(abortMutex_);
        ++dataTaken_;
    }
    abortSignal_.notify_all();
}

// Stops by number and not by flag: if tickets up to 7 were issued, the mark becomes 7, and a send
// starting afterwards gets 8. No flag has to be cleared.
void CDevicePCIE::RaiseAbort() {
    {
        std::lock_guard lock(abortMutex_);
        stopGeneration_ = sendGeneration_;
    }
    abortSignal_.notify_all();
}

// Returns the bytes sent, so a result below `length` tells the caller that the send ended early
// through a stop, a register failure, a full buffer or a DMA error. The status is read before
// every block.
int CDevicePCIE::SendInBlocks(CPcieCard& card, std::size_t length, std::uint64_t generation,
                              const BlockWriter& writeBlock) {
    LogBufferState(card, true);
    std::size_t remaining = length, sent = 0;
    // A buffer that the heads do not drain ends the send: the caller decides what the job does.
    std::optional<std::chrono::steady_clock::time_point> fullSince;
    while (remaining > 0) {
        if (StopRequested(generation)) {
            LogCommandDebug("Stop Send Data");
            return static_cast<int>(sent);
        }
        // the card's buffer is above its high water: let the heads drain it
        const int status = ReadIntStatusOf(card);
        if (status == -1)
            return static_cast<int>(sent); // a card whose registers fail cannot be fed safely
        if (status == 2) {
            // The clock starts at the first full reading and runs on over repeated waits, so the
            // limit covers the whole stretch and not a single wait.
            const auto now = std::chrono::steady_clock::now();
            if (!fullSince)
                fullSince = now;
            if (now - *fullSince >= waits_.highWaterLimit) {
                LogCommand("The card's buffer stayed above its high water for %d ms; %d of %d bytes sent",
                           static_cast<int>(waits_.highWaterLimit.count()), static_cast<int>(sent),
                           static_cast<int>(length));
                return static_cast<int>(sent);
            }
            WaitAboveHighWater(generation);
            continue;
        }
        // One reading below high water ends the stretch; a slow but moving buffer therefore never
        // runs into the limit.
        fullSince.reset();
        // The last block is whatever remains. Its length must also suit the card's transfer size,
        // or WriteDMA refuses it and the send ends there.
        auto n = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, kDmaBlockSize));
        BlockResult block = writeBlock(sent, n);
        if (!block.ok) {
            LogCommandLine("DMA ERROR!");
            return static_cast<int>(sent + block.count);
        }
        if (block.count < n)
            LogCommand("DMA took %u of %u bytes; the rest follows", block.count, n);
        // A short block is no error: if 1024 bytes of a larger block were taken, the next one
        // starts 1024 bytes further on.
        remaining -= block.count;
        sent += block.count;
    }
    LogBufferState(card, false);
    LogCommandDebug("One Pass Date Output. "
                    "( Send:%d  Actually:%d )",
                    static_cast<int>(length), static_cast<int>(sent));
    return static_cast<int>(sent);
}

namespace {

// One DMA write; a refusal (-1), a failure (0) and a write that moved nothing all end the send.
bool WriteBlock(CPcieCard* card, std::span<const std::uint8_t> block, std::uint32_t& written) {
    written = 0;
    // Demanding at least one byte also guarantees progress, as SendInBlocks would otherwise offer
    // the same block again and again.
    return card->WriteDMA(block, written) > 0 && written > 0;
}

} // namespace

int CDevicePCIE::WritePipe0(std::span<const std::uint8_t> buffer) {
    // The ticket lives until the send returns, so the device counts as busy for the whole time.
    SendTicket ticket(*this);
    return SendPipe0(buffer, ticket.generation);
}

int CDevicePCIE::WritePipeDual(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second) {
    SendTicket ticket(*this);
    return SendPipeDual(buffer, second, ticket.generation);
}

int CDevicePCIE::SendPipe0(std::span<const std::uint8_t> buffer, std::uint64_t generation) {
    CardPtr card = Bound().primary; // kept by this send even when the device is rebound meanwhile
    // The byte count is returned as an int, so a larger buffer is refused as a whole.
    if (!card || buffer.size() > INT_MAX)
        return 0;
    return SendInBlocks(*card, buffer.size(), generation, [&](std::size_t offset, std::uint32_t n) {
        std::uint32_t written = 0;
        bool ok = WriteBlock(card.get(), buffer.subspan(offset, n), written);
        return BlockResult{ok, written};
    });
}

int CDevicePCIE::SendPipeDual(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second,
                              std::uint64_t generation) {
    BoundCards cards = Bound();
    // Both cards must be bound and the second buffer must be at least as long as the first,
    // because the same offsets are cut from both. Nothing is sent otherwise.
    if (!cards.primary || !cards.secondary || second.size() < buffer.size() || buffer.size() > INT_MAX)
        return 0;
    // Only the primary card's water level and registers steer the loop.
    return SendInBlocks(*cards.primary, buffer.size(), generation, [&](std::size_t offset, std::uint32_t n) {
        std::uint32_t written = 0;
        if (!WriteBlock(cards.primary.get(), buffer.subspan(offset, n), written))
            return BlockResult{false, written};
        // the second card takes as much as the first did, so both stay at the same place of the pass
        std::uint32_t secondWritten = 0;
        bool ok = WriteBlock(cards.secondary.get(), second.subspan(offset, written), secondWritten);
        return BlockResult{ok, secondWritten};
    });
}

int CDevicePCIE::SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second) {
    SendTicket ticket(*this); // first: a stop from now on reaches this send
    // A second buffer alone is not enough: the settings must name exactly two output cards.
    // Otherwise only the first buffer is sent, to the primary card.
    const bool dual = DeviceSettings()->MachineSettings.OutputCardNum == 2 && !second.empty();
    return dual ? SendPipeDual(buffer, second, ticket.generation) : SendPipe0(buffer, ticket.generation);
}

bool CDevicePCIE::StopRunningSend() {
    // a running send stops at its next look at the abort flag: after one block or at once in a wait
    const auto deadline = std::chrono::steady_clock::now() + waits_.busyLimit;
    // Returns at once when nothing is being sent. The busy count covers all sends, so several
    // running ones are waited for together.
    while (busy_.load()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Raised again on every round, because a send that started since the last one has a newer
        // number and would not be covered.
        RaiseAbort();
        std::this_thread::sleep_for(waits_.busyPoll);
    }
    return true;
}

void CDevicePCIE::StopSendingPrintData() {
    // Only signals and returns; the send may still be finishing its current block. StopRunningSend
    // is the one that waits.
    RaiseAbort();
    LogCommandDebug("StopSendingPrintData");
}

// --- card registers ----------------------------------------------------------------------------------

void CDevicePCIE::ResetDevicePipe() {
    if (!Bound().primary)
        return;
    // the card is reset only once a running send has let go of it
    if (!StopRunningSend())
        LogCommand("ResetDevicePipe: the data send did not stop within %d ms",
                   static_cast<int>(waits_.busyLimit.count()));
    LogCommandDebug("ResetDevicePipe");
    // The binding is read again here, since the wait above may have lasted long enough for the
    // cards to be bound anew.
    BoundCards cards = Bound();
    WriteBoth(cards, INT_ENABLE, kDdrLoopIntEnable);
    WriteBoth(cards, RESET_n, 0);
    std::this_thread::sleep_for(waits_.resetPulse);
    WriteBoth(cards, RESET_n, 0);
}

void CDevicePCIE::EnableInterrupts() {
    WriteBoth(Bound(), INT_ENABLE, 7);
}

// The order is the head code and data width on the cards, the width for the head boards, the fibre
// setting, then the wave set and a pause. Passing -1 takes the bit depth from the machine
// settings.
void CDevicePCIE::ConfigureHeadInterface(int bitsPerPixel) {
    const auto settings = DeviceSettings();
    const auto& m = settings->MachineSettings;
    if (bitsPerPixel == -1)
        bitsPerPixel = m.BitsPerPixel;
    // Depths 0 and 1 count as one bit and every other value as two. The head boards get the same
    // choice below as 1 or 2.
    const std::uint32_t twoBit = bitsPerPixel != 0 && bitsPerPixel != 1 ? 1 : 0;
    // The shift binds before the OR: a Ricoh Gen5 head (code 2) with two bits gives 2 | 0x10,
    // which is 0x12.
    const std::uint32_t gray = HeadInterfaceCode(m.CurrentPrinter.HeadManufacturer) | twoBit << 4;
    WriteBoth(Bound(), GRAY_SCALE_SEL, gray);
    LogCommandDebug("Set GRAY_SCALE_SEL 0x%02X", gray);

    // the head boards learn the data width whatever the board type
    SendCommandPacket(kHeadInterfaceCommand, static_cast<int>(twoBit) + 1, -1, -1, -1, 0);

    const std::uint32_t fiber = m.OutputBitWidth == 64 ? 3 : 1;
    WriteBoth(Bound(), FIBER_CHANNEL, fiber);
    LogCommandDebug("Set FIBER_CHANNEL 0x%02X", fiber);

    // Only the low byte of the wave set index fits into the block.
    std::array<std::uint8_t, 4> waveSet{0xFF, 0xFF, static_cast<std::uint8_t>(m.WaveSetIndex), CB};
    SendDataPackets(kWaveSetCommand, waveSet);
    // With the wide output and two motion cards the same block is sent a second time, and only its
    // last byte differs.
    if (m.OutputBitWidth == 64 && m.MoveCardNum == 2) {
        waveSet[3] = CB_2;
        SendDataPackets(kWaveSetCommand, waveSet);
    }
    std::this_thread::sleep_for(waits_.headInterfaceSettle);
}

// Any nonzero flag is written as 1, and only to the primary card. The log line appears even when
// no card is bound.
void CDevicePCIE::SetReverseBit(int flag) {
    const std::uint32_t value = flag != 0 ? 1 : 0;
    if (CardPtr card = Bound().primary)
        card->WriteRegister(REVERSE_BIT_SEL, value);
    LogCommandDebug("Set REVERSE_BIT_SEL 0x%02X", value);
}

} // namespace device
