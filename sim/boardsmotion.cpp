// The motion board: one queue of moves, taken in order, each ending after its distance at its speed;
// and the print flow around it (passes whose heads take their data from the card as they fire it,
// pause, continue, end).

#include "sim/boardscore.h"

#include "platform/saturate.h"
#include "sim/simdriver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

using namespace packet;
using Clock = Scheduler::Clock;
using std::chrono::milliseconds;

namespace {

constexpr std::uint8_t kStopDirection = 0x80;
constexpr std::uint8_t kCarriage = 0;
// How often a printing pass looks at its data: the heads fire from the card's buffer in these steps.
constexpr milliseconds kFiringStep{2};

std::int32_t Interpolate(const RunningMove& r, Clock::time_point now) {
    if (r.move.kind == MoveKind::Pass)
        return platform::Saturate32(r.from +
                                    std::llround(static_cast<double>(r.target - r.from) * r.progress));
    if (!r.moving || r.duration.count() <= 0 || now >= r.start + r.duration)
        return r.moving ? r.target : r.from;
    double done = std::chrono::duration<double>(now - r.start) / std::chrono::duration<double>(r.duration);
    return platform::Saturate32(r.from + std::llround(static_cast<double>(r.target - r.from) * done));
}

std::int64_t Signed(std::uint8_t direction, std::uint32_t distance) {
    return direction ? static_cast<std::int64_t>(distance) : -static_cast<std::int64_t>(distance);
}

} // namespace

Axis& BoardsCore::AxisOf(std::uint8_t axis) {
    auto it = motion_.axes.find(axis);
    if (it != motion_.axes.end())
        return it->second;
    Axis a;
    auto configured = config_.axes.find(axis);
    if (configured != config_.axes.end())
        a.config = configured->second;
    return motion_.axes.emplace(axis, a).first->second;
}

std::int32_t BoardsCore::PositionOf(std::uint8_t axis) const {
    const auto& r = motion_.running;
    if (r && r->move.axis == axis)
        return Interpolate(*r, Clock::now());
    auto it = motion_.axes.find(axis);
    return it == motion_.axes.end() ? 0 : it->second.position;
}

void BoardsCore::SendPosition(std::uint16_t identifier, std::uint8_t axis) {
    std::array<std::uint8_t, 5> out{axis};
    platform::PutLe32(out, 1, static_cast<std::uint32_t>(PositionOf(axis)));
    Send(*mcb_, identifier, out);
}

// ---- answers about the axes ----

void BoardsCore::OnPosition(Board&, const Packet& p, std::uint16_t reply) {
    SendPosition(reply, p.data[0]);
}

void BoardsCore::OnTravelDetect(Board& board, const Packet& p, std::uint16_t reply) {
    Send(board, reply, {p.data[0], 0});
}

void BoardsCore::OnTravel(Board& board, const Packet& p, std::uint16_t reply) {
    std::array<std::uint8_t, 5> out{p.data[0]};
    platform::PutLe32(out, 1, static_cast<std::uint32_t>(AxisOf(p.data[0]).config.travel));
    Send(board, reply, out);
}

void BoardsCore::OnSpeeds(Board&, const Packet& p, std::uint16_t) {
    Axis& axis = AxisOf(p.data[0]);
    axis.handLevel = p.data[1];
    axis.workLevel = p.data[2];
}

void BoardsCore::OnCompensationSet(Board& board, const Packet& p, std::uint16_t reply) {
    std::copy_n(p.data.begin() + 1, 4, AxisOf(p.data[0]).compensation.begin());
    Send(board, reply, {p.data[0], 0});
}

void BoardsCore::OnCompensationQuery(Board& board, const Packet& p, std::uint16_t reply) {
    const auto& c = AxisOf(p.data[0]).compensation;
    Send(board, reply, {p.data[0], c[0], c[1], c[2], c[3]});
}

// ---- moves ----

void BoardsCore::OnHome(Board&, const Packet& p, std::uint16_t) {
    Enqueue({MoveKind::Home, p.data[0], 0, false});
}

// A hand move runs towards the end of the axis until it is stopped (direction 0x80).
void BoardsCore::OnHandMove(Board&, const Packet& p, std::uint16_t) {
    if (p.data[1] == kStopDirection) {
        StopAxis(p.data[0]);
        return;
    }
    Enqueue({MoveKind::Hand, p.data[0], p.data[1] ? AxisOf(p.data[0]).config.travel : 0, false});
}

// While printing, a carriage move after the firing board has been told a pass's width is that pass.
void BoardsCore::OnMoveBy(Board&, const Packet& p, std::uint16_t) {
    Move move{MoveKind::Plain, p.data[0], Signed(p.data[1], platform::GetLe32(p.data, 2)), true};
    if (move.axis == kCarriage && motion_.printMode && motion_.passColumns) {
        move.kind = MoveKind::Pass;
        move.passBytes = std::uint64_t{*motion_.passColumns} * config_.bytesPerColumn * motion_.dotBits;
        move.passColumns = *motion_.passColumns;
        move.passStartColumn = motion_.passStartColumn;
        move.dotBits = motion_.dotBits;
        motion_.passColumns.reset();
    }
    Enqueue(move);
}

void BoardsCore::OnMoveTo(Board&, const Packet& p, std::uint16_t) {
    Enqueue({MoveKind::Plain, p.data[0], static_cast<std::int32_t>(platform::GetLe32(p.data, 1)), false});
}

void BoardsCore::Enqueue(const Move& move) {
    motion_.queue.push_back(move);
    StartNext();
}

void BoardsCore::StartNext() {
    while (!motion_.running && !motion_.queue.empty()) {
        Move next = motion_.queue.front();
        if (next.kind == MoveKind::Pass && motion_.paused)
            break;
        motion_.queue.pop_front();
        if (next.kind == MoveKind::PrintEnd) {
            motion_.printMode = false;
            Send(*mcb_, 0x393, {});
            continue;
        }
        Begin(next);
    }
    ReportPauseWhenHeld();
}

void BoardsCore::Begin(const Move& move) {
    Axis& axis = AxisOf(move.axis);
    RunningMove r;
    r.move = move;
    r.from = axis.position;
    r.target = platform::Saturate32(move.relative ? axis.position + move.amount : move.amount);
    std::uint32_t level =
        std::max<std::uint8_t>(move.kind == MoveKind::Hand ? axis.handLevel : axis.workLevel, 1);
    double speed = static_cast<double>(axis.config.pulsesPerSecondPerLevel) * level;
    double seconds = std::abs(static_cast<double>(r.target) - r.from) / std::max(speed, 1.0);
    r.duration = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds * config_.motionTimeScale));
    r.serial = ++motion_.serial;
    motion_.running = r;
    if (move.kind == MoveKind::Pass) {
        auto& pass = *motion_.running;
        pass.moving = true;
        pass.start = pass.lastLook = Clock::now();
        pass.dataDeadline = pass.start + milliseconds(config_.passDataWaitMs);
        FirePass();
        return;
    }
    SetOff();
}

void BoardsCore::SetOff() {
    auto& r = *motion_.running;
    r.moving = true;
    r.start = Clock::now();
    r.task =
        scheduler_.After(std::chrono::duration_cast<milliseconds>(r.duration), [this, serial = r.serial] {
            std::lock_guard lock(mutex_);
            if (motion_.running && motion_.running->serial == serial)
                Finish();
        });
}

// A pass sets off at once and its heads fire the pass's data from the card's buffer as the carriage
// crosses the columns, so the buffer drains while it prints. When the data runs short the carriage
// waits for it (a pass never prints more than it was given) until the heads give up waiting; once the
// pass's data is all in, the boards report it received.
void BoardsCore::FirePass() {
    auto& r = *motion_.running;
    const auto now = Clock::now();
    const double total = std::chrono::duration<double>(r.duration).count();
    const double elapsed = std::chrono::duration<double>(now - r.lastLook).count();
    r.lastLook = now;
    const double due = total > 0 ? std::min(1.0, r.progress + elapsed / total) : 1.0;
    const double before = PassDataShare(r);
    const bool complete = TakePassData(r, due);
    const double share = PassDataShare(r);
    if (share > before)
        r.dataDeadline = now + milliseconds(config_.passDataWaitMs);
    const bool givenUp = !complete && now >= r.dataDeadline;
    r.progress = givenUp ? due : std::min(due, share);
    if ((complete || givenUp) && !r.dataReported) {
        r.dataReported = true;
        for (const auto& [card, taken] : r.taken)
            if (taken > 0)
                Record({card, BoardTraceKind::DataTaken, MCB, 0, {}, {}, static_cast<std::uint32_t>(taken)});
        EndHeadData(r);
        Send(*mcb_, 0x395, {});
    }
    if (r.progress >= 1.0 && (complete || givenUp)) {
        Finish();
        return;
    }
    r.task = scheduler_.After(kFiringStep, [this, serial = r.serial] {
        std::lock_guard lock(mutex_);
        if (motion_.running && motion_.running->serial == serial)
            FirePass();
    });
}

double BoardsCore::PassDataShare(const RunningMove& pass) const {
    if (pass.move.passBytes == 0)
        return 1.0;
    double share = 1.0;
    for (int card : headCards_) {
        auto it = pass.taken.find(card);
        const std::uint64_t taken = it == pass.taken.end() ? 0 : it->second;
        share = std::min(share, static_cast<double>(taken) / static_cast<double>(pass.move.passBytes));
    }
    return share;
}

bool BoardsCore::TakePassData(RunningMove& pass, double share) {
    bool complete = true;
    const auto wanted =
        static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(pass.move.passBytes)));
    const std::uint64_t limit = std::min(wanted, pass.move.passBytes);
    for (int card : headCards_) {
        auto& taken = pass.taken[card];
        if (taken < limit) {
            const auto want = static_cast<std::size_t>(limit - taken);
            std::size_t got = 0;
            if (config_.keepHeadData) {
                auto bytes = cards_.TakeData(card, want);
                got = bytes.size();
                if (got > 0)
                    KeepHeadData(pass, card, std::move(bytes));
            } else {
                got = cards_.DropData(card, want);
            }
            taken += got;
        }
        complete = complete && taken >= pass.move.passBytes;
    }
    return complete;
}

void BoardsCore::Finish() {
    if (!motion_.running)
        return;
    RunningMove r = *motion_.running;
    motion_.running.reset();
    AxisOf(r.move.axis).position = r.target;
    switch (r.move.kind) {
    case MoveKind::Home:
        Send(*mcb_, 0x311, {r.move.axis});
        break;
    case MoveKind::Pass:
        if (motion_.passReports)
            Send(*mcb_, 0x39B, {});
        break;
    default:
        SendPosition(0x315, r.move.axis);
        // a carriage move by a distance outside a print also reports its end as the print passes do
        if (r.move.kind == MoveKind::Plain && r.move.relative && r.move.axis == kCarriage &&
            !motion_.printMode)
            Send(*mcb_, 0x395, {});
    }
    StartNext();
}

// A stop ends the move of that axis where it is and reports it; passes are not stopped this way.
void BoardsCore::StopAxis(std::uint8_t axis) {
    auto& r = motion_.running;
    if (!r || r->move.axis != axis || r->move.kind == MoveKind::Pass)
        return;
    scheduler_.Cancel(r->task);
    AxisOf(axis).position = Interpolate(*r, Clock::now());
    r.reset();
    SendPosition(0x315, axis);
    StartNext();
}

// Everything stops where it is, without reports: a print stop or a restart.
void BoardsCore::AbortMotion() {
    if (motion_.running) {
        EndHeadData(*motion_.running);
        scheduler_.Cancel(motion_.running->task);
        AxisOf(motion_.running->move.axis).position = Interpolate(*motion_.running, Clock::now());
        motion_.running.reset();
    }
    motion_.queue.clear();
    motion_.printMode = false;
    motion_.paused = false;
    motion_.pauseReported = true;
    motion_.passColumns.reset();
}

// ---- print flow ----

void BoardsCore::OnPassColumns(Board&, const Packet& p, std::uint16_t) {
    motion_.passColumns = platform::GetLe32(p.data, 0);
}

void BoardsCore::OnPassStartColumn(Board&, const Packet& p, std::uint16_t) {
    motion_.passStartColumn = platform::GetLe32(p.data, 0);
}

void BoardsCore::OnFlash(Board& board, const Packet& p, std::uint16_t) {
    std::vector<std::uint8_t> data(p.data.begin(), p.data.begin() + std::min<std::size_t>(p.length, 8));
    (p.length >= 4 ? board.flash.longPacket : board.flash.shortPacket) = std::move(data);
}

void BoardsCore::OnEncoder(Board& board, const Packet&, std::uint16_t reply) {
    std::array<std::uint8_t, 5> out{};
    const double counts = static_cast<double>(PositionOf(kCarriage)) * config_.encoderCountsPerPulse;
    platform::PutLe32(out, 1, static_cast<std::uint32_t>(platform::Saturate32(std::llround(counts))));
    Send(board, reply, out);
}

void BoardsCore::OnPrintStart(Board& board, const Packet&, std::uint16_t) {
    if (board.kind == kFire) {
        motion_.passColumns.reset();
        return;
    }
    motion_.printMode = true;
    motion_.paused = false;
    motion_.pauseReported = true;
}

void BoardsCore::OnPrintStop(Board&, const Packet&, std::uint16_t) {
    AbortMotion();
}

// The job's end is reported once every move before it has been made.
void BoardsCore::OnPrintEnd(Board&, const Packet&, std::uint16_t) {
    Enqueue({MoveKind::PrintEnd});
}

void BoardsCore::OnPause(Board&, const Packet&, std::uint16_t) {
    motion_.paused = true;
    motion_.pauseReported = false;
    ReportPauseWhenHeld();
}

void BoardsCore::OnContinue(Board& board, const Packet&, std::uint16_t reply) {
    motion_.paused = false;
    motion_.pauseReported = true;
    Send(board, reply, {});
    StartNext();
}

// Paused is reported once no pass is printing and the next thing to do is a pass (or nothing).
void BoardsCore::ReportPauseWhenHeld() {
    if (!motion_.paused || motion_.pauseReported || !mcb_)
        return;
    if (motion_.running && motion_.running->move.kind == MoveKind::Pass)
        return;
    if (!motion_.queue.empty() && motion_.queue.front().kind != MoveKind::Pass)
        return;
    motion_.pauseReported = true;
    Send(*mcb_, 0x397, {});
}

} // namespace sim
