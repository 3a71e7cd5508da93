#pragma once

// The ink and head types that the carriage boards and the PCIe card keep (`CDlgInkHeadTypeSet`, and the
// hidden Get and Set of the motion page): the code tables, the matching rules, the card registers' layout,
// and the reading and writing of everything. The combo boxes' positions stand for the types; -1 is no
// selection.

#include "maintenance/boardtalk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace device {
class CPcieCard;
}

namespace maintenance {

inline constexpr int kInkHeadTypeDialogId = 1057;

// Positions of the head type lists (6 entries on the carriage boards, the first 4 on the card) and of
// the ink type list, with the carriage boards' one-byte codes.
inline constexpr std::array<int, 6> kHeadTypeCodes = {1, 2, 3, 4, 16, 17};
inline constexpr std::array<int, 3> kInkTypeCodes = {1, 16, 32};
inline constexpr int kPcieHeadTypes = 4;

// Board addresses, and the card registers (register space 3).
inline constexpr int kCarriageBoard1 = 0x30;
inline constexpr int kCarriageBoard2 = 0x3A;
inline constexpr int kMotionBoard = 0x20;
inline constexpr std::uint32_t kResetRegister = 0x28;
inline constexpr std::uint32_t kTypeRegister = 0x44;
inline constexpr std::uint32_t kSelectRegister = 0x6C;
inline constexpr std::uint32_t kBoardCountRegister = 0x70;

// The position of a code in its table, or -1.
int HeadTypeItem(int code);
int InkTypeItem(int code);
// The ink may go with the head (water-based: KM1024iMAE-C; solvent: KM1024iMHE, KM1024iSHE, KM512iLH; UV:
// KM1024iMHE, KM1024iSHE). The Ricoh heads go with none.
bool InkHeadMatch(int inkItem, int headItem);

// Register 0x44: the ink position in bits 0-2, the head position in bits 3-5.
std::uint32_t TypeRegisterValue(int headItem, int inkItem);
struct TypeRegister {
    int inkBits = 0;
    int headBits = 0;
    int inkItem = -1; // -1: a value the card list has no entry for
    int headItem = -1;
};
TypeRegister DecodeTypeRegister(std::uint32_t value);
// Register 0x70: 1 one board ("1"), 3 two boards ("2"); any other value is no selection.
int BoardCountItem(std::uint32_t value);
std::optional<std::uint32_t> BoardCountValue(int item);

// The 32-bit value of a board parameter answer (bytes 8 to 11 of message 0x165).
std::uint32_t BoardParameterValue(const device::BoardReplyState& reply);

struct InkHeadHooks {
    BoardHooks board{};
    // The first card of the card list; null: there is none.
    std::function<device::CPcieCard*()> card{};
    // The machine state; empty: ready.
    std::function<std::uint8_t()> machineState{};
    int replyLimitMs = 500;
    int resetPauseMs = 500;
};

// The dialog's members.
struct InkHeadTypeValues {
    int cb1Ink = -1;     // 1756
    int cb1Head = -1;    // 1757
    int cb2Ink = -1;     // 1758
    int cb2Head = -1;    // 1759
    int pcieInk = -1;    // 1760
    int pcieHead = -1;   // 1761
    int boardCount = -1; // 1170: 0 "1", 1 "2"
    int rasterDpi = 0;   // 1168
};
// The carriage board 2 boxes are on only with two boards.
inline bool SecondBoardOn(const InkHeadTypeValues& v) {
    return v.boardCount == 1;
}

// "查询" (1723). Refused while a job may run (the read resets the card's data path): only disconnected,
// starting and ready allow it. Nothing at all without a card. Every failure is shown and the rest of the
// reading goes on.
enum class ReadEnd { Refused, NoCard, Read };
ReadEnd ReadEverything(InkHeadTypeValues& values, const InkHeadHooks& hooks);

// "发送" (1115): the checks, then the commands and the register. The control to focus on a mismatch.
enum class WriteEnd { MissingPcie, MissingCb1, MismatchPcie, MismatchCb1, NoCard, Written };
WriteEnd WriteEverything(const InkHeadTypeValues& values, const InkHeadHooks& hooks);

// "查询" and "设置" beside the board count (1208, 1209).
void ReadBoardCount(InkHeadTypeValues& values, const InkHeadHooks& hooks);
void WriteBoardCount(const InkHeadTypeValues& values, const InkHeadHooks& hooks);
// "set CB1", "set CB2", "set MCB": 358 to the router; "set PCIE": register 0x6C := 3.
void SelectBoard(int board, const InkHeadHooks& hooks);
void SelectCard(const InkHeadHooks& hooks);

// The motion page's hidden "Get" (1723) and "Set" (1115) for carriage board 1, with plain 500 ms waits.
// Get leaves a position unchanged for an unknown code; both do nothing without a card.
void GetCarriageTypes(int& inkItem, int& headItem, const InkHeadHooks& hooks);
void SetCarriageTypes(int inkItem, int headItem, const InkHeadHooks& hooks);

} // namespace maintenance
