// The engine's pass snapshots: which buffers a member reads, and the pause that replaces a snapshot.

#include "engine/passsnapshot.h"
#include "engine/print.h"
#include "platform/programfolder.h"

#include <chrono>
#include <span>
#include <thread>

namespace engine {

namespace {

// Picks the output buffers that go with a snapshot member, packs them with the print's current
// send state and hands the result to TakePassSnapshot along with the program folder. The
// SnapPassData methods each fix one member and go straight to Snap, whatever the log setting.
// SnapPassOrPause checks the setting first and lets ChooseSnapMember pick the member, or sleeps
// instead. The bit tests at the end share no state with the snapshots.
constexpr int kPassLoopPauseMs = 200;
constexpr int kTestPrintPauseMs = 100;

// Views only, so the print's output buffers must outlive them. An empty second span means the
// member reads a single buffer.
struct SnapBuffers {
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
};

// The send index is read once, so both buffers of a pair belong to the same send. Word32KJ4A,
// Word32EightColor and Word32Alt have no case of their own: they take the default and read both
// 32-bit buffers, while Word32 reads only buffer 0. A new member without a case would also get the
// 32-bit pair.
SnapBuffers BuffersFor(const CPrint& print, SnapMember member) {
    const int i = print.SendIndex();
    switch (member) {
    case SnapMember::Word16:
        return {print.OutputBufferOf(16, 0, i), {}};
    case SnapMember::Word24:
        return {print.OutputBufferOf(24, 0, i), {}};
    case SnapMember::Word48:
        return {print.OutputBufferOf(48, 0, i), {}};
    case SnapMember::Word32:
        return {print.OutputBufferOf(32, 0, i), {}};
    case SnapMember::Word64:
        return {print.OutputBufferOf(64, 0, i), print.OutputBufferOf(64, 1, i)};
    default:
        return {print.OutputBufferOf(32, 0, i), print.OutputBufferOf(32, 1, i)};
    }
}

// The input points into the print instead of copying its parameters, so the print must stay alive
// and unchanged until TakePassSnapshot returns.
void Snap(const CPrint& print, SnapMember member, std::int32_t channels, std::int32_t passIndex) {
    const SnapBuffers buffers = BuffersFor(print, member);
    PassSnapshotInput input;
    input.param = &print.Param();
    input.member = member;
    input.channels = channels;
    input.passIndex = passIndex;
    input.sendWords = print.SendWords();
    input.firstCard = buffers.first;
    input.secondCard = buffers.second;
    input.bitsPerPixel = print.JobBitsPerPixel();
    input.testPrint = print.IsTestPrint();
    TakePassSnapshot(input, platform::ProgramFolder());
}

} // namespace

void CPrint::SnapPassData16(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word16, channels, passIndex);
}

void CPrint::SnapPassData24(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word24, channels, passIndex);
}

void CPrint::SnapPassData48(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word48, channels, passIndex);
}

void CPrint::SnapPassData32KJ4A(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word32KJ4A, channels, passIndex);
}

void CPrint::SnapPassData32EightColor(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word32EightColor, channels, passIndex);
}

void CPrint::SnapPassData32(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word32, channels, passIndex);
}

void CPrint::SnapPassData64(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word64, channels, passIndex);
}

void CPrint::SnapPassData32Alt(std::int32_t channels, std::int32_t passIndex) {
    Snap(*this, SnapMember::Word32Alt, channels, passIndex);
}

// The calling thread blocks for the pause, 100 ms for a test print and 200 ms for any other
// caller.
void CPrint::SnapPassOrPause(std::int32_t channels, std::int32_t passIndex, SnapCaller caller) {
    if (m_pParam->SystemSettings.IsMakeLog != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(
            caller == SnapCaller::TestPrint ? kTestPrintPauseMs : kPassLoopPauseMs));
        return;
    }
    // Only the raster stream caller sets the flag here; a test print and the pass loop look the
    // same to the choice. When no member is chosen, the call returns at once, with neither
    // snapshot nor pause.
    const auto member = ChooseSnapMember(*m_pParam, caller == SnapCaller::RasterStream, m_nBitsPerPixel);
    if (member)
        Snap(*this, *member, channels, passIndex);
}

// The word is widened to 32 bits, so bit 15 of 0x8000 is still found, while b = 16 gives false
// without a lookup.
bool CPrint::TestBit16(std::uint16_t word, int b) {
    return b < 16 && TestBit32(word, b);
}

// The engine:: prefix is needed: without it the name would find this member and the call would
// recurse without end.
bool CPrint::TestBit32(std::uint32_t word, int b) {
    return engine::TestBit32(word, b);
}

bool CPrint::TestBitAt32(const std::uint8_t* word, int b) {
    return TestBitInWord(word, 3, b);
}

bool CPrint::TestBitAt64(const std::uint8_t* word, int b) {
    return TestBitInWord(word, 6, b);
}

} // namespace engine
