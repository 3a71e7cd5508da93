#pragma once

// Offsets of the card's FPGA registers in address space 3, as both the programs and the simulated card
// use them. Names are the card's own; where the programs' logs use another name, that name is the one
// given here.

#include <cstdint>

namespace platform::cardreg {

// Each write appends one 32-bit word; four words make one board packet.
inline constexpr std::uint32_t VIRTEX5_CMD_FIFO = 0x00;
// Each read removes one word.
inline constexpr std::uint32_t VIRTEX5_MSG_FIFO = 0x04;
inline constexpr std::uint32_t INT_ENABLE = 0x08;
inline constexpr std::uint32_t INT_PENDING = 0x0C;
// Control word of the FPGA image load and of the loop-back tests.
inline constexpr std::uint32_t DBG_CTL = 0x10;
inline constexpr std::uint32_t HW_MARK = 0x14;
inline constexpr std::uint32_t LW_MARK = 0x18;
// Fill level, write pointer and read pointer of the data buffer.
inline constexpr std::uint32_t CUR_MARK = 0x1C;
inline constexpr std::uint32_t CUR_WR = 0x20;
inline constexpr std::uint32_t CUR_RD = 0x24;
// Writing 0 resets the data path.
inline constexpr std::uint32_t RESET_n = 0x28;
inline constexpr std::uint32_t CMD_DEPTH = 0x2C;
inline constexpr std::uint32_t VIRTEX5_MSG_FIFO_DEPTH = 0x30;
// The card's INT_STATUS: bit 2 above the high-water level, bit 1 below the low-water level.
inline constexpr std::uint32_t VIRTEX5_INT_PENDING = 0x34;
// 1 on the card that serves as the primary card of a two-card machine.
inline constexpr std::uint32_t VIRTEX5_CARD_INDEX = 0x38;
// Bits 0-3 the head interface code, bit 4 set for two-bit print data.
inline constexpr std::uint32_t GRAY_SCALE_SEL = 0x40;
inline constexpr std::uint32_t GRAY_INK_TYPE = 0x44;
inline constexpr std::uint32_t REVERSE_BIT_SEL = 0x5C;
// FPGA image words during an image load.
inline constexpr std::uint32_t FPGA_IMAGE_DATA = 0x60;
// 3 for 64-bit output words, else 1.
inline constexpr std::uint32_t FIBER_CHANNEL = 0xA0;
inline constexpr std::uint32_t FIBER_LOOPBACK = 0xA4;
inline constexpr std::uint32_t CB_DATA_SIZE = 0xA8;
// Eight firing-pulse values, each as a pair of nibble registers.
inline constexpr std::uint32_t PULSE_TIMING_FIRST = 0x160;
inline constexpr std::uint32_t PULSE_TIMING_LAST = 0x19C;

inline constexpr std::uint32_t kIntStatusAboveHighWater = 1u << 2;
inline constexpr std::uint32_t kIntStatusBelowLowWater = 1u << 1;

// INT_ENABLE and DBG_CTL values that switch the card's loop-back modes.
inline constexpr std::uint32_t kDdrLoopIntEnable = 0x18;
inline constexpr std::uint32_t kDdrLoopDbgCtl = 0x11F;
inline constexpr std::uint32_t kFiberLoopIntEnable = 0x1F;
inline constexpr std::uint32_t kFiberLoopDbgCtl = 0x11E;

// DBG_CTL during an FPGA image load: written 10 to clear the configuration; reads 4 once cleared, 6 once
// the streamed image is accepted, and above 200 when the clear failed.
inline constexpr std::uint32_t kFpgaClearStart = 10;
inline constexpr std::uint32_t kFpgaCleared = 4;
inline constexpr std::uint32_t kFpgaImageAccepted = 6;
inline constexpr std::uint32_t kFpgaClearFailedAbove = 200;

} // namespace platform::cardreg
