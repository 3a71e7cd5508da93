/*
 * Simulates a PCIe card's register window, FIFOs and data buffer, with elapsed time standing in
 * for the print heads' appetite. DrainByHeads turns that time into bytes taken and runs ahead of
 * register accesses, writes and takes, so that they meet an up-to-date fill level. Writes queue as
 * blocks; loop-back reads, takes and draining all consume from the front one. Changes of the fill
 * level or of a water mark end in NoteWaterLevel, which queues a notification when the status bits
 * flip. Finished blocks are kept as spares for later writes, and ChangeMemory counts the memory
 * behind them.
 */
#include "sim/simcard.h"

#include "platform/cardregisters.h"

#include <algorithm>

namespace sim {

using namespace platform::cardreg;

// The buffer size is at least 1 because CUR_WR and CUR_RD take their totals modulo it. The
// transfer sizes start no larger than the card's maxima.
SimCard::SimCard(const SimCardConfig& config, std::uint64_t drainBytesPerSecond,
                 std::shared_ptr<CardDataMemory> memory)
    : cardIndex_(config.cardIndex),
      bufferSize_(std::max<std::uint32_t>(config.bufferSize, 1)), tlp_{config.writeTlpSize,
                                                                       config.maxWriteTlpSize,
                                                                       config.readTlpSize,
                                                                       config.maxReadTlpSize},
      bars_(config.bars), fpgaClearBusyReads_(config.fpgaClearBusyReads),
      fpgaClearResult_(config.fpgaClearResult), fpgaLoadResult_(config.fpgaLoadResult),
      memory_(std::move(memory)), drainRate_(drainBytesPerSecond) {
    tlp_.writeSize = std::min(tlp_.writeSize, tlp_.maxWriteSize);
    tlp_.readSize = std::min(tlp_.readSize, tlp_.maxReadSize);
    Reg(HW_MARK) = config.highWaterMark;
    Reg(LW_MARK) = config.lowWaterMark;
    // Takes the starting bits as the baseline: an empty buffer under a nonzero low mark is already
    // below it, and that alone must not raise a notification.
    waterBits_ = IntStatus();
}

// `bytes` must be the capacity of the blocks that `change` makes or frees, since it moves both the
// shared count, if there is one, and this card's own memoryBytes_.
template <class Change> void SimCard::ChangeMemory(bool grow, std::size_t bytes, Change&& change) {
    if (!memory_)
        change();
    else if (grow)
        memory_->Grow(bytes, change);
    else
        memory_->Shrink(bytes, change);
    memoryBytes_ = grow ? memoryBytes_ + bytes : memoryBytes_ - bytes;
}

SimCard::~SimCard() {
    // memoryBytes_ covers the queued blocks and the spares alike, so both go in one step and the
    // card's share of the count returns to zero.
    ChangeMemory(false, memoryBytes_, [this] {
        data_.clear();
        spares_.clear();
    });
}

bool SimCard::ReadRegister(std::uint32_t offset, std::uint32_t& value) {
    if (offset >= kRegisterWindow || offset % 4 != 0)
        return false;
    DrainByHeads();
    switch (offset) {
    case VIRTEX5_MSG_FIFO:
        // Reading takes the word out of the FIFO. An empty FIFO also reads as 0, so only the depth
        // register tells a zero word from no word.
        value = messages_.empty() ? 0 : messages_.front();
        if (!messages_.empty())
            messages_.pop_front();
        break;
    case CUR_MARK:
        value = static_cast<std::uint32_t>(dataFill_);
        break;
    case CUR_WR:
        // The position in a ring of bufferSize_ bytes: with a size of 1000 and 2500 bytes written
        // it reads 500.
        value = static_cast<std::uint32_t>(totalWritten_ % bufferSize_);
        break;
    case CUR_RD:
        value = static_cast<std::uint32_t>(totalRead_ % bufferSize_);
        break;
    case CMD_DEPTH:
        value = static_cast<std::uint32_t>(commandDepth_);
        break;
    case VIRTEX5_MSG_FIFO_DEPTH:
        value = static_cast<std::uint32_t>(messages_.size());
        break;
    case VIRTEX5_INT_PENDING:
        value = IntStatus();
        break;
    case VIRTEX5_CARD_INDEX:
        value = cardIndex_;
        break;
    case DBG_CTL:
        // This read has effects too: during an image load it counts down the busy answers and can
        // move the load on.
        value = FpgaControlRead();
        break;
    default:
        value = Reg(offset);
    }
    return true;
}

bool SimCard::WriteRegister(std::uint32_t offset, std::uint32_t value, std::optional<Frame>& frame) {
    if (offset >= kRegisterWindow || offset % 4 != 0)
        return false;
    // Settles the elapsed time under the old register values, before a write to DBG_CTL or
    // INT_ENABLE can switch loop-back, and with it the draining, on or off.
    DrainByHeads();
    switch (offset) {
    case VIRTEX5_CMD_FIFO:
        // The words gather across calls; `frame` is set only by the fourth, which also starts the
        // next packet at depth 0.
        commandWords_[commandDepth_++] = value;
        if (commandDepth_ == 4) {
            Frame f{};
            for (std::size_t k = 0; k < 4; ++k)
                for (std::size_t b = 0; b < 4; ++b)
                    f[4 * k + b] = static_cast<std::uint8_t>(commandWords_[k] >> (24 - 8 * b));
            frame = f;
            commandDepth_ = 0;
        }
        return true;
    case VIRTEX5_MSG_FIFO:
    case CUR_MARK:
    case CUR_WR:
    case CUR_RD:
    case CMD_DEPTH:
    case VIRTEX5_MSG_FIFO_DEPTH:
    case VIRTEX5_INT_PENDING:
    case VIRTEX5_CARD_INDEX:
        return true; // read-only: the write is taken and has no effect
    case RESET_n:
        if (value == 0)
            ResetDataPath();
        break;
    case DBG_CTL:
        FpgaControlWrite(value);
        break;
    case FPGA_IMAGE_DATA:
        FpgaImageWord();
        break;
    }
    // Reset, control and image writes arrive here as well, so the plain register holds the last
    // value written besides the effect it had.
    Reg(offset) = value;
    // Moving a mark can flip a status bit although no data moved.
    if (offset == HW_MARK || offset == LW_MARK)
        NoteWaterLevel();
    return true;
}

bool SimCard::WriteData(std::span<const std::uint8_t> data, std::uint32_t limit, std::uint32_t& transferred) {
    transferred = 0;
    // The whole length is checked, not what `limit` leaves of it, so a simulated short transfer
    // may end inside a transfer unit.
    if (tlp_.writeSize == 0 || data.size() % tlp_.writeSize != 0)
        return false;
    DrainByHeads();
    auto n = std::min<std::size_t>(data.size(), limit);
    PushData(data.first(n));
    transferred = static_cast<std::uint32_t>(n);
    return true;
}

bool SimCard::ReadData(std::span<std::uint8_t> out, std::uint32_t limit, std::uint32_t& transferred) {
    transferred = 0;
    if (tlp_.readSize == 0 || out.size() % tlp_.readSize != 0)
        return false;
    // Outside loop-back the read succeeds with nothing transferred; the data stay for the heads.
    if (!InLoopBack())
        return true;
    auto bytes = PopData(std::min<std::size_t>(out.size(), limit));
    std::copy(bytes.begin(), bytes.end(), out.begin());
    transferred = static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool SimCard::SetTlpSizes(const platform::TlpSizeWord& word) {
    // Both sizes are checked before either is stored, so a refused word changes nothing.
    if (word.writeSize == 0 || word.writeSize > tlp_.maxWriteSize || word.readSize == 0 ||
        word.readSize > tlp_.maxReadSize)
        return false;
    tlp_.writeSize = word.writeSize;
    tlp_.readSize = word.readSize;
    return true;
}

void SimCard::SetTlpMaxima(std::uint16_t maxWrite, std::uint16_t maxRead) {
    tlp_.maxWriteSize = maxWrite;
    tlp_.maxReadSize = maxRead;
    // Lower maxima pull the current sizes down; higher ones leave them as they are.
    tlp_.writeSize = std::min(tlp_.writeSize, maxWrite);
    tlp_.readSize = std::min(tlp_.readSize, maxRead);
}

// A request the card takes: a BAR it has, a count within the block and the buffer, and whole registers
// in the register window.
bool SimCard::PioRequestFits(const platform::PioRequest& request, std::size_t bufferSize) {
    return request.bar <= 2 && request.count <= platform::PioRequest::kMaxCount &&
           request.count <= bufferSize && (!IsRegisterBar(request.bar) || request.count % 4 == 0);
}

bool SimCard::PioRead(const platform::PioRequest& request, std::span<std::uint8_t> out,
                      std::uint32_t& returned) {
    returned = 0;
    if (!PioRequestFits(request, out.size()))
        return false;
    if (IsRegisterBar(request.bar)) {
        // Each step reads the next register, not the same one again. With offset 0xFFC and count 8
        // the first word is read and the second, at 0x1000, fails the request; effects of the
        // words already read, such as a popped message, remain.
        for (std::uint32_t at = 0; at < request.count; at += 4) {
            std::uint32_t value = 0;
            if (!ReadRegister(request.offset + at, value))
                return false;
            platform::PutLe32(out, at, value);
        }
        returned = request.count;
        return true;
    }
    DrainByHeads();
    if (!InLoopBack())
        return true;
    auto bytes = PopData(request.count);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    returned = static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool SimCard::PioWrite(const platform::PioRequest& request, std::span<const std::uint8_t> data,
                       std::vector<Frame>& frames) {
    if (!PioRequestFits(request, data.size()))
        return false;
    if (IsRegisterBar(request.bar)) {
        // A block visits ascending registers, so it gives the command FIFO at most one word; the
        // four words of a packet come from separate requests.
        for (std::uint32_t at = 0; at < request.count; at += 4) {
            std::optional<Frame> frame;
            if (!WriteRegister(request.offset + at, platform::GetLe32(data, at), frame))
                return false;
            if (frame)
                frames.push_back(*frame);
        }
        return true;
    }
    DrainByHeads();
    PushData(data.first(request.count));
    return true;
}

void SimCard::RaiseNotification(const platform::NotifyAnswer& answer) {
    notifications_.push_back(answer);
    while (notifications_.size() > kMaxNotifications)
        notifications_.pop_front();
}

std::optional<platform::NotifyAnswer> SimCard::TakeNotification() {
    // Time passed since the last call may take the fill level across a mark, which queues the very
    // notification asked for here.
    DrainByHeads();
    if (notifications_.empty())
        return std::nullopt;
    auto answer = notifications_.front();
    notifications_.pop_front();
    return answer;
}

void SimCard::RaiseFromState() {
    std::uint32_t enable = Reg(INT_ENABLE);
    // With bit 0 clear the event is dropped, not held back until the bit is set.
    if ((enable & 1) == 0)
        return;
    platform::NotifyAnswer answer;
    answer.enable = enable;
    answer.pending = (messages_.empty() ? 0 : platform::NotifyAnswer::kMessages) | IntStatus();
    answer.depth = static_cast<std::uint32_t>(messages_.size());
    RaiseNotification(answer);
}

void SimCard::NoteWaterLevel() {
    std::uint32_t bits = IntStatus();
    // Only a change counts. With marks 20 and 100, going from 50 to 120 raises one notification,
    // going on to 150 none, and falling back to 50 another.
    if (bits == waterBits_)
        return;
    // Stored before the enable bit is looked at, so a crossing that happens while notifications
    // are off is not reported later.
    waterBits_ = bits;
    RaiseFromState();
}

void SimCard::PushMessageWords(std::span<const std::uint32_t> words) {
    // The words go in first so that the depth in the answer includes them; a batch raises one
    // notification, whatever its length.
    messages_.insert(messages_.end(), words.begin(), words.end());
    if (!words.empty())
        RaiseFromState();
}

std::vector<std::uint8_t> SimCard::TakeData(std::size_t maxBytes) {
    DrainByHeads();
    return PopData(maxBytes);
}

std::size_t SimCard::DropData(std::size_t maxBytes) {
    DrainByHeads();
    return Discard(maxBytes);
}

void SimCard::SetDrainRate(std::uint64_t bytesPerSecond) {
    // The time so far is charged at the old rate; the new one starts without leftover credit.
    DrainByHeads();
    drainRate_ = bytesPerSecond;
    drainCredit_ = 0;
}

// The loop code sits in DBG_CTL's low 24 bits (the register tool sets bit 30 around its reads) and
// needs the data interrupts of INT_ENABLE.
bool SimCard::InLoopBack() const {
    std::uint32_t enable = regs_[INT_ENABLE / 4];
    std::uint32_t control = regs_[DBG_CTL / 4] & 0xFFFFFF;
    return (enable & kDdrLoopIntEnable) == kDdrLoopIntEnable &&
           (control == kDdrLoopDbgCtl || control == kFiberLoopDbgCtl);
}

std::uint32_t SimCard::IntStatus() const {
    std::uint64_t fill = dataFill_;
    std::uint32_t status = 0;
    // Both comparisons are strict: a fill equal to a mark sets neither bit, and a low mark of 0
    // never reports below.
    if (fill > regs_[HW_MARK / 4])
        status |= kIntStatusAboveHighWater;
    if (fill < regs_[LW_MARK / 4])
        status |= kIntStatusBelowLowWater;
    return status;
}

std::uint32_t SimCard::FpgaControlRead() {
    constexpr std::uint32_t kBusy = 2;
    switch (fpgaLoad_) {
    case FpgaLoad::Idle:
        return Reg(DBG_CTL);
    case FpgaLoad::Clearing:
        // With fpgaClearBusyReads_ at 3, three reads answer busy and the fourth gives the result.
        // A result other than kFpgaCleared leaves the state as it is, so later reads repeat it.
        if (fpgaBusyLeft_ > 0) {
            --fpgaBusyLeft_;
            return kBusy;
        }
        if (fpgaClearResult_ == kFpgaCleared)
            fpgaLoad_ = FpgaLoad::Cleared;
        return fpgaClearResult_;
    case FpgaLoad::Cleared:
        return kFpgaCleared;
    case FpgaLoad::Receiving:
        return fpgaLoadResult_;
    }
    return Reg(DBG_CTL);
}

// Any other control word (a loop-back mode, say) ends a load.
void SimCard::FpgaControlWrite(std::uint32_t value) {
    // A clear start also restarts a load under way, with the full count of busy reads.
    fpgaLoad_ = value == kFpgaClearStart ? FpgaLoad::Clearing : FpgaLoad::Idle;
    fpgaBusyLeft_ = fpgaClearBusyReads_;
}

void SimCard::FpgaImageWord() {
    // Image words count only once a read of DBG_CTL has reported the clear as done; earlier ones
    // do not advance the load.
    if (fpgaLoad_ == FpgaLoad::Cleared)
        fpgaLoad_ = FpgaLoad::Receiving;
}

void SimCard::ResetDataPath() {
    // Clears the data path only: messages, gathered command words and the water marks survive the
    // reset.
    while (!data_.empty()) {
        KeepSpare(std::move(data_.front()));
        data_.pop_front();
    }
    dataOffset_ = 0;
    dataFill_ = 0;
    totalWritten_ = 0;
    totalRead_ = 0;
    drainCredit_ = 0;
    NoteWaterLevel();
}

// The heads take data at the drain rate since the last look; they never run ahead of the data, so time
// spent empty earns no credit. A loop-back card keeps its data for the reads.
void SimCard::DrainByHeads() {
    auto now = Clock::now();
    std::chrono::duration<double> elapsed = now - lastDrain_;
    // Moved on even when nothing drains, so that time spent in loop-back or at rate 0 is not
    // charged later.
    lastDrain_ = now;
    if (drainRate_ == 0 || InLoopBack())
        return;
    drainCredit_ += elapsed.count() * static_cast<double>(drainRate_);
    // Only whole bytes leave and the fraction carries over: at 1000 bytes per second, 2.5 ms earn
    // 2.5, so 2 bytes go and 0.5 stays for the next call.
    auto n = std::min<std::uint64_t>(dataFill_, static_cast<std::uint64_t>(drainCredit_));
    Discard(static_cast<std::size_t>(n));
    drainCredit_ = dataFill_ == 0 ? 0 : drainCredit_ - static_cast<double>(n);
}

std::vector<std::uint8_t> SimCard::PopData(std::size_t n) {
    n = std::min(n, dataFill_);
    std::vector<std::uint8_t> out;
    out.reserve(n);
    while (out.size() < n) {
        const Block& front = data_.front();
        // A take may span blocks: wanting 7 bytes from a front block of 10 with 6 read, it copies
        // 4 here and 3 from the next.
        const std::size_t k = std::min(n - out.size(), front.size - dataOffset_);
        const std::uint8_t* from = front.begin() + dataOffset_;
        out.insert(out.end(), from, from + k);
        // Comes last in the loop, because it may remove the block that `front` and `from` refer
        // to.
        ConsumeFront(k);
    }
    // Looked at once after the whole take, so levels passed between blocks raise nothing.
    if (n > 0)
        NoteWaterLevel();
    return out;
}

std::size_t SimCard::Discard(std::size_t n) {
    n = std::min(n, dataFill_);
    for (std::size_t left = n; left > 0;) {
        const std::size_t k = std::min(left, data_.front().size - dataOffset_);
        ConsumeFront(k);
        left -= k;
    }
    if (n > 0)
        NoteWaterLevel();
    return n;
}

void SimCard::ConsumeFront(std::size_t n) {
    dataOffset_ += n;
    dataFill_ -= n;
    totalRead_ += n;
    // A block read to its end leaves the queue at once, so the offset always refers to the present
    // front block.
    if (dataOffset_ == data_.front().size) {
        KeepSpare(std::move(data_.front()));
        data_.pop_front();
        dataOffset_ = 0;
    }
}

void SimCard::PushData(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty())
        data_.push_back(TakeBlock(bytes));
    dataFill_ += bytes.size();
    totalWritten_ += bytes.size();
    // Runs after the block is queued and counted, so that a notification reports the new level.
    NoteWaterLevel();
}

namespace {

// Large blocks take whole huge pages, so that the writes of one size share their blocks (a pass's
// last write is a little shorter than the others).
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t CapacityFor(std::size_t bytes) {
    // Below 2 MiB the size stays exact; from there it rounds up, so 3 MiB takes 4 MiB and exactly
    // 2 MiB stays 2 MiB.
    return bytes < kHugePage ? bytes : (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

SimCard::Block SimCard::TakeBlock(std::span<const std::uint8_t> bytes) {
    auto fit = spares_.end();
    // Searches all spares for the tightest fit, leaving larger ones for larger writes; among
    // equals the first wins.
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
        if (it->Capacity() >= bytes.size() && (fit == spares_.end() || it->Capacity() < fit->Capacity()))
            fit = it;
    Block block;
    if (fit == spares_.end()) {
        const std::size_t capacity = CapacityFor(bytes.size());
        ChangeMemory(true, capacity, [&] {
            block.memory = platform::LargeBuffer(capacity);
            // written whole: all of it is resident once counted
            std::fill(block.memory.data() + bytes.size(), block.memory.data() + capacity, std::uint8_t{0});
            std::copy(bytes.begin(), bytes.end(), block.memory.data());
        });
    } else {
        // The order of the spares does not matter, so swapping with the last avoids shifting the
        // rest. Their capacity was counted when they were made, hence no ChangeMemory here.
        std::iter_swap(fit, spares_.end() - 1);
        block = std::move(spares_.back());
        spares_.pop_back();
        std::copy(bytes.begin(), bytes.end(), block.memory.data());
    }
    // The capacity may be larger and hold bytes of an earlier write; readers must stop at `size`.
    block.size = bytes.size();
    return block;
}

void SimCard::KeepSpare(Block block) {
    // memoryBytes_ still includes this block and everything queued. With a buffer size of 8 MiB
    // and 10 MiB held, a finished 2 MiB block is freed, and the next one is kept if nothing was
    // added meanwhile.
    if (spares_.size() < kMaxSpares && memoryBytes_ <= bufferSize_) {
        spares_.push_back(std::move(block));
        return;
    }
    ChangeMemory(false, block.Capacity(), [&] { block.memory = {}; });
}

} // namespace sim
