/*
 * Takes command frames from the cards, runs them against the simulated boards and sends back their
 * messages. OnCommandFrame records a frame and queues it; on the scheduler, Process finds the
 * board and its route and calls the handler, which changes the state and usually answers through
 * Send. Send applies latency and faults and queues Deliver, which pushes the message to the card
 * or the link. Boards, configuration and motion are used under mutex_, while the trace with the
 * kept head data, the links and the partly received Xaar frames have locks of their own. Those are
 * taken inside mutex_ where both are needed.
 */
#include "sim/boardscore.h"

#include "sim/faultcount.h"

#include "sim/simdriver.h"

#include <algorithm>
#include <iterator>

namespace sim {

using namespace packet;
using std::chrono::milliseconds;

namespace {

// Once the trace holds this many entries, each new one pushes out the oldest.
constexpr std::size_t kTraceEntries = 20000;
// The most room made for a pass's kept data before it comes: a pass length from a board command is
// not trusted with more.
constexpr std::uint64_t kMaxPassReserve = 256u << 20;

// A kind is a single bit that Process tests against a route's mask, so one route can serve several
// kinds. EPC and unlisted addresses become kOtherBoard.
unsigned KindOf(std::uint8_t address) {
    switch (address) {
    case MB_ROUTER:
    case MB_ROUTER2:
        return kRouter;
    case MB_FIRE:
        return kFire;
    case MCB:
        return kMotion;
    case kLoader1:
    case kLoader2:
        return kLoader;
    case CB:
    case CB_2:
    case CB2_1:
    case CB2_2:
        return kHead;
    case ISB:
        return kInk;
    case KB:
        return kKeyboard;
    }
    return kOtherBoard;
}

// The length code can be as high as 15 while a packet holds eight data bytes, so a code of 12
// yields eight.
std::vector<std::uint8_t> DataOf(const Packet& p) {
    auto n = std::min<std::size_t>(p.length, p.data.size());
    return {p.data.begin(), p.data.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The first byte of each group goes into the top bits: 55 F0 06 11 becomes 0x55F00611.
std::array<std::uint32_t, 4> FifoWords(const Frame& frame) {
    std::array<std::uint32_t, 4> words{};
    for (std::size_t k = 0; k < 4; ++k)
        words[k] = static_cast<std::uint32_t>(frame[4 * k]) << 24 | frame[4 * k + 1] << 16 |
                   frame[4 * k + 2] << 8 | frame[4 * k + 3];
    return words;
}

} // namespace

// Each entry is the axis number, its travel in pulses, and its pulses per second for one speed
// level: axis 0 travels 100000 pulses at 5000 per level.
std::map<std::uint8_t, AxisConfig> SimBoardsConfig::DefaultAxes() {
    return {{0, {100000, 5000}}, {1, {1000000, 2000}}, {2, {20000, 1000}},
            {3, {20000, 1000}},  {4, {1000000, 2000}}, {0xB0, {1000000, 2000}}};
}

std::array<std::uint8_t, 16> SimBoardsConfig::FullInk() {
    std::array<std::uint8_t, 16> levels{};
    levels.fill(100);
    return levels;
}

// With several cards reporting index 1 the first in the list wins. With indexes 0 and 2 only, the
// front card is taken.
int PrimaryDeviceNumber(const SimConfig& cards) {
    if (cards.cards.empty())
        return 0;
    auto primary = std::find_if(cards.cards.begin(), cards.cards.end(),
                                [](const SimCardConfig& c) { return c.cardIndex == 1; });
    return primary == cards.cards.end() ? cards.cards.front().deviceNumber : primary->deviceNumber;
}

std::vector<BoardConfig> DefaultBoards(const SimConfig& cards, int latencyMs) {
    std::vector<BoardConfig> boards;
    const int primary = PrimaryDeviceNumber(cards);
    for (const auto& card : cards.cards) {
        // The comparison is by device number, so the numbers must differ between cards for only
        // one of them to get the primary set.
        bool first = card.deviceNumber == primary;
        // CB occurs behind every card, which is why boards are looked up by card and address
        // together.
        std::vector<std::uint8_t> addresses =
            first ? std::vector<std::uint8_t>{MB_ROUTER, MB_FIRE, MCB,  EPC, kLoader1,
                                              kLoader2,  CB,      CB_2, ISB, KB}
                  : std::vector<std::uint8_t>{MB_ROUTER2, CB, CB2_1, CB2_2};
        for (auto address : addresses)
            boards.push_back({card.deviceNumber, address, {}, latencyMs, {}});
    }
    return boards;
}

BoardsCore::BoardsCore(SimPcieDriver& cards, SimBoardsConfig config)
    : cards_(cards), config_(std::move(config)) {
    // Reads config_, because the parameter has already been moved from.
    for (const auto& bc : config_.boards) {
        Board board;
        board.config = bc;
        board.kind = KindOf(bc.address);
        // Heads start at ambient temperature with the same target, so they have nothing to move
        // towards until a target is set.
        board.temperature.fill(config_.ambientTemperature);
        board.target.fill(config_.ambientTemperature);
        // emplace keeps the first entry for a card and address; a later duplicate is dropped, and
        // the added flag keeps it out of the bookkeeping below.
        auto [it, added] = boards_.emplace(std::pair{bc.deviceNumber, bc.address}, std::move(board));
        // mcb_ points into boards_, so that entry must stay where it is for as long as the core
        // lives. A second motion board is reachable by command but does not become mcb_.
        if (added && it->second.kind == kMotion && !mcb_)
            mcb_ = &it->second;
        // Lists each card with at least one head board once, however many head boards sit behind
        // it.
        if (added && it->second.kind == kHead &&
            std::find(headCards_.begin(), headCards_.end(), bc.deviceNumber) == headCards_.end())
            headCards_.push_back(bc.deviceNumber);
    }
}

BoardsCore::~BoardsCore() {
    Stop();
}

void BoardsCore::Stop() {
    {
        // The flag is set first, so a task that gets the mutex from now on sees it and does
        // nothing. The lock must be released before the scheduler stops: that joins the thread,
        // and a task there may be waiting for this same mutex.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    scheduler_.Stop();
}

// Commands as the boards take them; the work and every message happen later, on the scheduler.
const std::vector<BoardsCore::Route>& BoardsCore::Routes() {
    // Each row gives the command, the kinds of board that obey it, the handler and the identifier
    // handed to it for its answer. Process takes the first row that fits both command and kind, so
    // an identifier may appear twice for different kinds: 0x312 moves an axis on the motion board
    // and jogs on a loader. Rows for the same identifier with overlapping kinds would hide the
    // later one.
    static const std::vector<Route> routes = {
        {0x100, kAnyBoard, &BoardsCore::OnRestart, 0x101},
        {0x102, kAnyBoard, &BoardsCore::OnVersion, 0x103},
        {0x104, kMotion, &BoardsCore::OnSystemAlarm, 0x105},
        {0x107, kRouter | kMotion, &BoardsCore::OnOption, 0x108},
        {0x10B, kRouter, &BoardsCore::OnEcho, 0x10C},
        {0x10A, kHead, &BoardsCore::OnHeadDataWidth, 0},
        {0x10D, kAnyBoard, &BoardsCore::OnSwitchQuery, 0x10E},
        {0x110, kHead, &BoardsCore::OnWaveData, 0},
        {0x160, kAnyBoard, &BoardsCore::OnRegister, 0x160},
        {0x161, kKeyboard, &BoardsCore::OnEcho, 0x162},
        {0x163, kAnyBoard, &BoardsCore::OnParamSet, 0},
        {0x164, kAnyBoard, &BoardsCore::OnParamQuery, 0x165},
        {0x166, kRouter, &BoardsCore::OnTaken, 0},
        {0x180, kHead, &BoardsCore::OnWaveHeader, 0x181},
        {0x182, kHead, &BoardsCore::OnWaveQuery, 0x183},
        {0x188, kHead, &BoardsCore::OnWaveHeader, 0x189},
        {0x18A, kHead, &BoardsCore::OnWaveQuery, 0x18B},
        {0x18E, kHead, &BoardsCore::OnEcho, 0x18F},
        {0x300, kMotion, &BoardsCore::OnPosition, 0x301},
        {0x302, kMotion, &BoardsCore::OnTravelDetect, 0x303},
        {0x305, kMotion, &BoardsCore::OnTravel, 0x306},
        {0x307, kMotion, &BoardsCore::OnSpeeds, 0},
        {0x308, kMotion, &BoardsCore::OnCompensationSet, 0x309},
        {0x30A, kMotion, &BoardsCore::OnCompensationQuery, 0x30B},
        {0x310, kMotion, &BoardsCore::OnHome, 0x311},
        {0x312, kMotion, &BoardsCore::OnHandMove, 0x315},
        {0x312, kLoader, &BoardsCore::OnLoaderJog, 0},
        {0x313, kMotion, &BoardsCore::OnMoveBy, 0x315},
        {0x314, kMotion, &BoardsCore::OnMoveTo, 0x315},
        {0x383, kMotion | kKeyboard, &BoardsCore::OnPrintOrigins, 0},
        {0x320, kKeyboard, &BoardsCore::OnTensionWrite, 0x160},
        {0x340, kFire, &BoardsCore::OnPassStartColumn, 0},
        {0x341, kFire, &BoardsCore::OnPassColumns, 0},
        {0x345, kFire, &BoardsCore::OnEncoder, 0x346},
        {0x700, kFire, &BoardsCore::OnFlash, 0},
        {0x390, kFire | kMotion, &BoardsCore::OnPrintStart, 0},
        {0x391, kMotion, &BoardsCore::OnPrintStop, 0},
        {0x392, kMotion, &BoardsCore::OnPrintEnd, 0x393},
        {0x396, kMotion, &BoardsCore::OnPause, 0x397},
        {0x398, kMotion, &BoardsCore::OnContinue, 0x399},
        {0x500, kHead, &BoardsCore::OnVoltageSet, 0},
        {0x501, kHead, &BoardsCore::OnVoltageQuery, 0x502},
        {0x503, kHead, &BoardsCore::OnTemperatureSet, 0},
        {0x504, kHead, &BoardsCore::OnTemperatureQuery, 0x505},
        {0x545, kInk, &BoardsCore::OnInkLevels, 0x546},
        {0x547, kInk, &BoardsCore::OnInkLevels, 0x548},
        {0x550, kInk, &BoardsCore::OnInkParamSet, 0},
        {0x551, kInk, &BoardsCore::OnInkParamQuery, 0x552},
        {0x55E, kInk, &BoardsCore::OnInkErrorClear, 0x55F},
        {0x580, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x581, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x582, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x583, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x584, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x585, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x590, kMotion, &BoardsCore::OnLampSet, 0},
        {0x591, kMotion, &BoardsCore::OnLampQuery, 0x592},
        {0x593, kMotion, &BoardsCore::OnLampCounters, 0x594},
        {0x595, kMotion, &BoardsCore::OnAuxLampSet, 0},
        {0x596, kMotion, &BoardsCore::OnAuxLampQuery, 0x597},
        {0x598, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x599, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x59A, kMotion, &BoardsCore::OnLampSetup, 0},
        {0x710, kMotion, &BoardsCore::OnAcknowledge, 0x711},
        {0x714, kMotion, &BoardsCore::OnAcknowledge, 0x715},
        {0x742, kMotion, &BoardsCore::OnAcknowledge, 0x743},
        {0x744, kMotion, &BoardsCore::OnAcknowledge, 0x745},
        {0x750, kMotion, &BoardsCore::OnAcknowledge, 0x751},
        {0x752, kMotion, &BoardsCore::OnAcknowledge, 0x753},
        {0x754, kMotion, &BoardsCore::OnAcknowledge, 0x755},
        {0x770, kMotion, &BoardsCore::OnAcknowledge, 0x774},
        {0x771, kMotion, &BoardsCore::OnAcknowledge, 0x774},
        {0x772, kMotion, &BoardsCore::OnAcknowledge, 0x774},
        {0x773, kMotion, &BoardsCore::OnAcknowledge, 0x774},
        {0x780, kMotion, &BoardsCore::OnHeightDetect, 0x782},
        {0x760, kMotion, &BoardsCore::OnCleaningItem, 0},
        {0x792, kMotion, &BoardsCore::OnMediaMeasure, 0x793},
        {0x794, kMotion, &BoardsCore::OnMediaRead, 0x795},
        {0x7A0, kLoader, &BoardsCore::OnLoaderCycle, 0x7A1},
        {0x7A2, kLoader, &BoardsCore::OnLoaderCycle, 0x7A3},
    };
    return routes;
}

// A Xaar data frame longer than the FIFO's 16 bytes arrives in units of kXaarUnit bytes: the first says
// the frame's length (byte 2 plus 3), the following ones carry the rest. True when `frame` was such a unit;
// the frame, once whole, is in the trace.
bool BoardsCore::JoinXaarUnit(int deviceNumber, const Frame& frame) {
    constexpr std::size_t kXaarUnit = 15;
    std::lock_guard lock(xaarMutex_);
    // Once a frame is pending for this card, whatever comes next is taken as its continuation,
    // without a look at its first byte. Cards are kept apart, so their units may interleave.
    auto pending = xaarPending_.find(deviceNumber);
    if (pending == xaarPending_.end()) {
        // A frame of up to 16 bytes in all is left to the caller: byte 2 may be at most 13 for
        // that.
        if (frame[0] != kXaarFrameStart || frame[1] != 0x02 || frame[2] + 3u <= frame.size())
            return false;
        pending = xaarPending_.emplace(deviceNumber, std::vector<std::uint8_t>{}).first;
    }
    auto& bytes = pending->second;
    // Only the first unit carries the length, so later ones read it from the bytes gathered so
    // far. With byte 2 = 40 the total is 43, taken as 15, 15 and 13 bytes.
    const std::size_t total = (bytes.empty() ? frame[2] : bytes[2]) + 3u;
    const std::size_t take = std::min(kXaarUnit, total - bytes.size());
    bytes.insert(bytes.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(take));
    if (bytes.size() == total) {
        // The bytes are moved into the trace before the map entry that holds them is erased.
        Record({deviceNumber, BoardTraceKind::Command, 0, 0, std::move(bytes), frame});
        xaarPending_.erase(pending);
    }
    return true;
}

void BoardsCore::OnCommandFrame(int deviceNumber, const Frame& frame) {
    if (JoinXaarUnit(deviceNumber, frame))
        return; // data frames are taken in silence
    if (frame[0] == kXaarFrameStart) {
        Record({deviceNumber, BoardTraceKind::Command, 0, 0, {frame.begin(), frame.end()}, frame});
        // The task captures a copy of the frame, because the caller's reference may be gone when
        // it runs.
        scheduler_.After(milliseconds(0), [this, deviceNumber, frame] { OnXaarFrame(deviceNumber, frame); });
        return;
    }
    // Decoded before the check, so that a rejected frame also shows its destination, identifier
    // and data in the trace.
    Packet p = Decode(frame);
    bool intact = IsIntact(frame);
    Record({deviceNumber, intact ? BoardTraceKind::Command : BoardTraceKind::Rejected, p.destination,
            p.identifier, DataOf(p), frame});
    // Even with no delay the work goes through the scheduler, so the thread that handed over the
    // command does not run the handlers.
    if (intact)
        scheduler_.After(milliseconds(0), [this, deviceNumber, frame] { Process(deviceNumber, frame); });
}

void BoardsCore::Process(int deviceNumber, const Frame& frame) {
    // Held for the whole handler, which is why handlers use the boards, the configuration and Send
    // without locking.
    std::lock_guard lock(mutex_);
    Packet p = Decode(frame);
    Board* board = Find(deviceNumber, p.destination);
    if (!board || stopped_)
        return; // nobody at that address behind this card
    // A command with no route for this kind of board gets no answer; its trace entry is all that
    // remains of it.
    for (const auto& route : Routes()) {
        if (route.identifier == p.identifier && (route.kinds & board->kind)) {
            (this->*route.handler)(*board, p, route.reply);
            return;
        }
    }
}

// The caller must hold mutex_ for as long as it uses the returned board.
Board* BoardsCore::Find(int deviceNumber, std::uint8_t address) {
    auto it = boards_.find({deviceNumber, address});
    return it == boards_.end() ? nullptr : &it->second;
}

// The list lives only until the call ends, which is enough because the bytes are copied into the
// frame before the other overload returns.
void BoardsCore::Send(Board& from, std::uint16_t identifier, std::initializer_list<std::uint8_t> data,
                      milliseconds extra, std::uint16_t sequence) {
    Send(from, identifier, std::span(data.begin(), data.size()), extra, sequence);
}

// Called with mutex_ held. The frame is built now, so later changes to the board do not alter a
// message that is still waiting out its delay.
void BoardsCore::Send(Board& from, std::uint16_t identifier, std::span<const std::uint8_t> data,
                      milliseconds extra, std::uint16_t sequence) {
    Frame frame = Encode(Message(from.config.address, identifier, data, sequence));
    int device = from.config.deviceNumber;
    std::uint32_t words = 4;
    // The parts add up: a latency of 5 ms, an extra of 20 and a Late fault of 100 send the message
    // after 125 ms.
    auto delay = milliseconds(from.config.latencyMs) + extra;
    // Faults are counted in the order messages are sent, not delivered, so a delayed message does
    // not change which one the next fault hits.
    auto fault = TakeFault(from);
    std::optional<BoardFaultKind> kind;
    if (fault) {
        kind = fault->kind;
        switch (fault->kind) {
        case BoardFaultKind::Silent:
            // A silent board's message is recorded at once and nothing is scheduled, so its
            // latency does not show in the trace.
            Record({device, BoardTraceKind::Dropped, from.config.address, identifier, DataOf(Decode(frame)),
                    frame, 0, kind});
            return;
        case BoardFaultKind::Late:
            delay += milliseconds(std::max(fault->delayMs, 0));
            break;
        case BoardFaultKind::CorruptCrc:
            // Done after Encode has stored the right check byte; flipping one bit is enough to
            // make the CRC over the frame nonzero.
            frame[15] ^= 0x01;
            break;
        case BoardFaultKind::HalfMessage:
            // The limits keep the message partial: 0 words become 1 and 4 become 3.
            words = static_cast<std::uint32_t>(std::clamp(fault->words, 1, 3));
            break;
        }
    }
    scheduler_.After(delay, [this, device, frame, words, kind] { Deliver(device, frame, words, kind); });
}

// A new link replaces the card's previous one. Messages already scheduled follow the change,
// because Deliver looks the link up when it runs.
void BoardsCore::AttachLink(int deviceNumber, std::shared_ptr<BoardLink> link) {
    std::lock_guard lock(linkMutex_);
    if (link)
        links_[deviceNumber] = std::move(link);
    else
        links_.erase(deviceNumber);
}

void BoardsCore::Deliver(int deviceNumber, const Frame& frame, std::uint32_t words,
                         std::optional<BoardFaultKind> fault) {
    // The shared pointer is copied and the lock released before the call, so the link may call
    // AttachLink from its callback and stays alive if it is detached meanwhile.
    std::shared_ptr<BoardLink> link;
    {
        std::lock_guard lock(linkMutex_);
        if (auto it = links_.find(deviceNumber); it != links_.end())
            link = it->second;
    }
    if (link) {
        // A link receives bytes instead of FIFO words, so a message cut to 2 words arrives as its
        // first 8 bytes.
        link->OnBoardMessage(std::span(frame).first(std::size_t{4} * words));
    } else if (words == 4) {
        cards_.PushReply(deviceNumber, frame);
    } else {
        auto all = FifoWords(frame);
        cards_.PushMessageWords(deviceNumber, std::span(all).first(words));
    }
    // Recorded after the push, so a Reply in the trace has already been handed over. Its data
    // comes from the full frame even when only part was sent; the word count in the entry tells
    // how much.
    Packet p = Decode(frame);
    Record({deviceNumber, BoardTraceKind::Reply, p.source, p.identifier, DataOf(p), frame, words, fault,
            std::this_thread::get_id()});
}

// The list holds plain BoardFault values, so the first function returns the element itself, and
// the second accepts every fault because they apply to all messages of the board.
std::optional<BoardFault> BoardsCore::TakeFault(Board& board) {
    return TakeCountedFault(
        board.config.faults, [](BoardFault& f) -> BoardFault& { return f; },
        [](const BoardFault&) { return true; });
}

void BoardsCore::ClearFaults() {
    std::lock_guard lock(mutex_);
    for (auto& [key, board] : boards_)
        board.config.faults.clear();
}

// Takes only the trace lock, so it can be called with mutex_ held, as Send does, or without it, as
// Deliver does.
void BoardsCore::Record(BoardTraceEntry entry) const {
    std::lock_guard lock(traceMutex_);
    trace_.push_back(std::move(entry));
    if (trace_.size() > kTraceEntries)
        trace_.pop_front();
}

std::vector<BoardTraceEntry> BoardsCore::Trace() const {
    std::lock_guard lock(traceMutex_);
    return {trace_.begin(), trace_.end()};
}

std::vector<HeadPassData> BoardsCore::HeadPasses() const {
    std::lock_guard lock(traceMutex_);
    return headPasses_;
}

std::vector<HeadPassData> BoardsCore::TakeHeadPasses() {
    std::lock_guard lock(traceMutex_);
    // Only the unbroken run of complete passes at the front is taken. With complete, complete,
    // running, complete, two go out and the last waits, which keeps the passes in starting order.
    const auto end = std::find_if(headPasses_.begin(), headPasses_.end(),
                                  [](const HeadPassData& p) { return !p.complete; });
    std::vector<HeadPassData> taken(std::make_move_iterator(headPasses_.begin()),
                                    std::make_move_iterator(end));
    headPasses_.erase(headPasses_.begin(), end);
    // Running passes remember their entries by number, so the count of removed ones must grow with
    // every removal for those numbers to stay right.
    headPassesTaken_ += taken.size();
    return taken;
}

void BoardsCore::KeepHeadData(RunningMove& pass, int card, std::vector<std::uint8_t>&& bytes) {
    std::lock_guard lock(traceMutex_);
    // The number counts passes since the start, not the place in the vector: with 5 taken and 2
    // kept, a new pass gets 7 and sits at index 7 - 5 = 2. Each card of a pass has its own entry,
    // made when its first data comes.
    auto [entry, added] = pass.headEntry.try_emplace(card, headPassesTaken_ + headPasses_.size());
    if (added) {
        // Forward is towards lower positions; a pass that does not move counts as forward too.
        const bool forward = pass.target <= pass.from;
        headPasses_.push_back({card,
                               pass.move.passColumns,
                               {},
                               pass.move.passStartColumn,
                               forward,
                               AxisOf(kFeedAxis).position,
                               pass.move.dotBits});
    }
    if (entry->second < headPassesTaken_)
        return; // taken out already: a pass that went on after its heads had given up waiting
    // The first piece of a pass is kept as it came; the room for a whole pass is made once.
    auto& kept = headPasses_[entry->second - headPassesTaken_].bytes;
    // The limit is 256 MiB. It bounds only the room reserved in advance, so a longer pass is still
    // kept whole.
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(pass.move.passBytes, kMaxPassReserve));
    // A first piece that already fills the expected room is moved in without copying, which
    // includes an expected size of 0.
    if (kept.empty() && bytes.size() >= room) {
        kept = std::move(bytes);
        return;
    }
    // Reserved once, while the buffer is empty, so the following pieces append without
    // reallocating until the room is used up.
    if (kept.empty())
        kept.reserve(room);
    kept.insert(kept.end(), bytes.begin(), bytes.end());
}

void BoardsCore::EndHeadData(const RunningMove& pass) {
    std::lock_guard lock(traceMutex_);
    // Entries already removed by TakeHeadPasses or ClearTrace are skipped, since their numbers no
    // longer lead to an element. A pass that brought no data has no entries to mark.
    for (const auto& [card, entry] : pass.headEntry)
        if (entry >= headPassesTaken_ && entry - headPassesTaken_ < headPasses_.size())
            headPasses_[entry - headPassesTaken_].complete = true;
}

void BoardsCore::ClearTrace() {
    std::lock_guard lock(traceMutex_);
    trace_.clear();
    // Dropped passes count as taken. Otherwise a running pass with number 7 could later write its
    // data into an unrelated new entry; now its number is below the count and KeepHeadData
    // discards the rest.
    headPassesTaken_ += headPasses_.size();
    headPasses_.clear();
}

void BoardsCore::PowerOn() {
    std::lock_guard lock(mutex_);
    // Sends 0x101, the same message that OnRestart gives for a restart command, after the motion
    // board's latency.
    if (mcb_ && !stopped_)
        Send(*mcb_, 0x101, {});
}

void BoardsCore::Inject(int deviceNumber, std::uint8_t source, std::uint16_t identifier,
                        std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return;
    // A configured sender goes through its own latency and faults, just as when it answers a
    // command.
    if (Board* board = Find(deviceNumber, source)) {
        Send(*board, identifier, data);
        return;
    }
    // a sender that is not configured still speaks, straight away and without faults
    Board stranger;
    // The temporary board has no latency and no faults. It may end with this function because Send
    // copies its address and card number into the scheduled message.
    stranger.config.deviceNumber = deviceNumber;
    stranger.config.address = source;
    Send(stranger, identifier, data);
}

// ---- handlers every board has ----

void BoardsCore::OnVersion(Board& board, const Packet&, std::uint16_t reply) {
    const auto& v = board.config.version;
    Send(board, reply, {v.major, v.minor, v.revision});
}

// A board forgets what it was told since it started; only the motion board reports its start.
void BoardsCore::OnRestart(Board& board, const Packet&, std::uint16_t reply) {
    board.options.clear();
    board.loader.jogging.clear();
    if (board.kind == kHead)
        RestartHeadBoard(board);
    // The pass width goes too, so the firing board has none until it is told again.
    if (board.kind == kFire) {
        motion_.passColumns.reset();
        board.flash = {};
    }
    if (board.kind == kMotion) {
        // The motion is ended before the start report is sent, so the report comes from a board at
        // rest.
        AbortMotion();
        motion_.passReports = false;
        Send(board, reply, {});
    }
}

void BoardsCore::OnOption(Board& board, const Packet& p, std::uint16_t reply) {
    board.options[p.data[0]] = p.data[1];
    // Routers accept options as well, but item 3 switches pass reports only when the motion board
    // gets it.
    if (board.kind == kMotion && p.data[0] == 3)
        motion_.passReports = p.data[1] != 0; // item 3: report every printed pass
    Send(board, reply, {p.data[0], 0});
}

void BoardsCore::OnSwitchQuery(Board& board, const Packet& p, std::uint16_t reply) {
    // D1 is the group and D2 the item. D0 takes no part in the lookup and is only returned. A
    // signal that is not configured reads as 0, inactive.
    auto it = config_.switchSignals.find({board.config.address, p.data[1], p.data[2]});
    std::uint8_t value = it == config_.switchSignals.end() ? 0 : it->second;
    Send(board, reply, {p.data[0], p.data[1], p.data[2], value, 0, 0, 0, 0});
}

void BoardsCore::OnParamSet(Board& board, const Packet& p, std::uint16_t) {
    // The index is high byte first, the value low byte first: data 00 01 02 E8 03 00 00 sets
    // parameter 0x0102 to 1000.
    const std::uint32_t value = platform::GetLe32(p.data, 3);
    board.params[static_cast<std::uint16_t>(p.data[1] << 8 | p.data[2])] = value;
    if (board.kind != kLoader)
        return;
    auto& settings = board.loader.settings;
    // Loader settings go by D2 alone. A repeated index changes its value in place, so the list
    // keeps the order in which the indexes first came.
    auto it =
        std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.first == p.data[2]; });
    if (it == settings.end())
        settings.emplace_back(p.data[2], value);
    else
        it->second = value;
}

void BoardsCore::OnParamQuery(Board& board, const Packet& p, std::uint16_t reply) {
    std::array<std::uint8_t, 7> out{p.data[0], p.data[1], p.data[2]};
    // Looking up a parameter that was not set creates it as 0, so the query is answered with 0
    // instead of failing. The seven bytes of the array give the answer a length code of 7.
    platform::PutLe32(out, 3, board.params[static_cast<std::uint16_t>(p.data[1] << 8 | p.data[2])]);
    Send(board, reply, out);
}

// Drive registers: D0 node, D1 access (3 read, 6 write), D2-D3 register, D4-D7 value. The answer
// carries the access + 0x10, and the value (read) or the status 0 (write).
namespace {

constexpr std::uint32_t kTensionReading = 0x12;
constexpr std::uint32_t kFanRun = 0x2000;
constexpr std::uint32_t kFanSpeed = 0x2001;
constexpr std::uint32_t kFanState = 0x2101;
constexpr std::uint32_t kFanSpeedRead = 0x2102;
constexpr std::uint32_t kFanRunning = 2;
constexpr std::uint32_t kFanStateRunning = 3;
constexpr std::uint32_t kFanStateStopped = 1;

// The register number must fit 16 bits so that nodes do not overlap; node 1 with register 0x12
// gives 0x10012. Callers read it from a 16-bit field or use the constants above.
std::uint32_t RegisterKey(std::uint32_t node, std::uint32_t reg) {
    return node << 16 | reg;
}

} // namespace

// The keyboard board's drives: the tension drives report their tension and answer a write with their
// status byte; a fan reports state 3 and its speed while it runs.
std::optional<std::uint32_t> BoardsCore::KeyboardRegister(Board& board, std::uint8_t node,
                                                          std::uint32_t reg) const {
    const auto& tension = config_.tension;
    // A negative tension travels in two's complement: -5 is sent as 0xFFFFFFFB.
    if (reg == kTensionReading && (node == 1 || node == 2))
        return static_cast<std::uint32_t>(node == 1 ? tension.frontTension : tension.rearTension);
    // No value means that the drive has nothing special to report here, and OnRegister falls back
    // to what was last written.
    if (node < 0x20 || node > 0x23 || (reg != kFanState && reg != kFanSpeedRead))
        return std::nullopt;
    // A fan runs while the last value written to its run register is 2. One that was not written
    // reads as 0 and counts as stopped; the lookup may add that entry, so the board cannot be
    // const.
    const bool running = board.registers[RegisterKey(node, kFanRun)] == kFanRunning;
    if (reg == kFanState)
        return running ? kFanStateRunning : kFanStateStopped;
    return running ? board.registers[RegisterKey(node, kFanSpeed)] : 0;
}

void BoardsCore::OnRegister(Board& board, const Packet& p, std::uint16_t reply) {
    const std::uint8_t node = p.data[0];
    const std::uint32_t reg = platform::GetLe16(p.data, 2);
    const std::uint32_t key = RegisterKey(node, reg);
    // A read (3) is answered with 0x13 and a write (6) with 0x16. D4-D7 start as 0, which already
    // is the success status of a write and the answer to any other access code.
    std::array<std::uint8_t, 8> out{node, static_cast<std::uint8_t>(p.data[1] + 0x10), p.data[2], p.data[3]};
    const bool keyboard = (board.kind & kKeyboard) != 0;
    if (p.data[1] == 6) {
        // The value is stored even when a failure status is configured for the drive, so a later
        // read can still return it.
        board.registers[key] = platform::GetLe32(p.data, 4);
        if (keyboard && (node == 1 || node == 2))
            out[4] = node == 1 ? config_.tension.frontWriteStatus : config_.tension.rearWriteStatus;
    } else if (p.data[1] == 3) {
        const auto value = keyboard ? KeyboardRegister(board, node, reg) : std::nullopt;
        // A computed value wins over the stored one; a register that was not written reads as 0.
        platform::PutLe32(out, 4, value.value_or(board.registers[key]));
    }
    Send(board, reply, out);
}

void BoardsCore::OnTensionWrite(Board& board, const Packet& p, std::uint16_t reply) {
    // Its route answers with 0x160, so this looks like a successful register write: 0x16 is write
    // access 6 + 0x10, followed by status 0. The value in the command is not kept.
    Send(board, reply, {p.data[0], 0x16, 0, 0, 0, 0, 0, 0});
}

void BoardsCore::OnEcho(Board& board, const Packet& p, std::uint16_t reply) {
    // The answer has the command's own data length, at most eight bytes.
    auto data = DataOf(p);
    Send(board, reply, data);
}

void BoardsCore::OnAcknowledge(Board& board, const Packet&, std::uint16_t reply) {
    // The answer is the identifier alone, with length code 0 and all data bytes 0.
    Send(board, reply, {});
}

} // namespace sim
