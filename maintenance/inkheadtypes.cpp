/*
 * Translates ink and head types between list positions, the carriage boards' codes and the card's
 * register bits, and moves them in both directions. Reading asks each board for one parameter at a
 * time, reassembles the answer into a 32-bit value and looks its low byte up in the code tables;
 * the card's register is decoded directly into positions. Writing validates the selections first,
 * then sends codes to the boards and positions to the card. Nothing is kept between calls: the
 * hooks supply the card and the board link, and the caller owns the values.
 */
#include "maintenance/inkheadtypes.h"

#include "device/deviceinterface.h"
#include "device/pciecard.h"
#include "machine/machinestate.h"
#include "params/logwriter.h"
#include "platform/messagebox.h"
#include "res/strings.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace maintenance {

namespace {

// Set and query both carry a board address, a group and an item; set adds the value. The answer
// arrives under its own number, which is what AskParameter waits for.
constexpr int kParamSet = 355;
constexpr int kParamQuery = 356;
constexpr int kParamAnswer = 357;
constexpr int kBoardSelect = 358;
constexpr int kTypeGroup = 1;
constexpr int kHeadItem = 1;
constexpr int kInkItem = 2;
constexpr int kRasterGroup = 0x20;
constexpr int kRasterItem = 2;

// The dialog's own texts (static texts of its template).
constexpr int kBusyText = 0;
constexpr int kRegisterReadText = 1;

void Show(const std::string& text) {
    platform::ShowMessageBox("", text);
}

void ShowOwn(int n) {
    Show(res::LoadString(res::DialogTextId(kInkHeadTypeDialogId, res::kStaticTexts + n)));
}

// The same code can sit at different positions: 16 is item 4 among the heads but item 1 among the
// inks, so the right table matters.
template <std::size_t N> int ItemOf(const std::array<int, N>& codes, int code) {
    const auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}

// The reverse of ItemOf. An item outside the table gives 0, which is a code in neither table.
template <std::size_t N> int CodeOf(const std::array<int, N>& codes, int item) {
    return item >= 0 && item < static_cast<int>(N) ? codes[static_cast<std::size_t>(item)] : 0;
}

device::CPcieCard* Card(const InkHeadHooks& hooks) {
    return hooks.card ? hooks.card() : nullptr;
}

// A board parameter of the types group; none when no answer came within the bound.
std::optional<std::uint32_t> AskParameter(BoardTalk& talk, const InkHeadHooks& hooks, int board, int group,
                                          int item) {
    const auto reply = talk.Ask(kParamAnswer, hooks.replyLimitMs, kParamQuery, board, group, item);
    if (!reply)
        return std::nullopt;
    return BoardParameterValue(*reply);
}

// One type of a carriage board into its box: a time-out shows `error` and counts as code 0.
void ReadBoardType(BoardTalk& talk, const InkHeadHooks& hooks, int board, int item, const char* error,
                   int& box) {
    const auto value = AskParameter(talk, hooks, board, kTypeGroup, item);
    if (!value)
        Show(error);
    // Only the low byte carries the type. Code 0 is in neither table, so a time-out ends up as -1
    // in the box, that is, no selection.
    const int code = value ? static_cast<int>(*value & 0xFF) : 0;
    box = item == kHeadItem ? HeadTypeItem(code) : InkTypeItem(code);
}

// Failure is logged and shown here, so callers only have to choose what their own values become.
bool ReadRegister(device::CPcieCard& card, std::uint32_t offset, std::uint32_t& value) {
    if (card.ReadRegister(offset, value))
        return true;
    char line[64];
    std::snprintf(line, sizeof line, "Card register 0x%X could not be read.", offset);
    params::WriteLog(params::kCommandLog, line);
    ShowOwn(kRegisterReadText);
    return false;
}

void ReadCardTypes(device::CPcieCard& card, InkHeadTypeValues& values) {
    // Cleared first so that a failed read leaves no selection instead of the previous one.
    values.pcieInk = values.pcieHead = -1;
    std::uint32_t value = 0;
    if (!ReadRegister(card, kTypeRegister, value))
        return;
    const TypeRegister types = DecodeTypeRegister(value);
    values.pcieInk = types.inkItem;
    values.pcieHead = types.headItem;
    char text[64];
    // The two halves are judged separately: one may be filled in while the other is reported, or
    // both may be reported with their raw bits.
    if (types.inkItem < 0) {
        std::snprintf(text, sizeof text, "PCIE Ink Type error code : 0x%X", types.inkBits);
        Show(text);
    }
    if (types.headItem < 0) {
        std::snprintf(text, sizeof text, "PCIE Head Type error code : 0x%X", types.headBits);
        Show(text);
    }
}

} // namespace

int HeadTypeItem(int code) {
    return ItemOf(kHeadTypeCodes, code);
}

int InkTypeItem(int code) {
    return ItemOf(kInkTypeCodes, code);
}

// Takes list positions, not board codes. A -1 on either side matches nothing.
bool InkHeadMatch(int inkItem, int headItem) {
    switch (inkItem) {
    case 0:
        return headItem == 0;
    case 1:
        return headItem >= 1 && headItem <= 3;
    case 2:
        return headItem == 1 || headItem == 2;
    default:
        return false;
    }
}

std::uint32_t TypeRegisterValue(int headItem, int inkItem) {
    // Head 2 with ink 1 gives 2 * 8 + 1 = 17. The masks keep each position within its three bits,
    // so -1 would become 7; callers rule out missing selections beforehand.
    return static_cast<std::uint32_t>((headItem & 7) * 8 + (inkItem & 7));
}

// 0x12 splits into ink 2 and head 2, both listed. 0x2B splits into ink 3 and head 5, both beyond
// the lists, so the items are -1 while the raw bits stay available for the message.
TypeRegister DecodeTypeRegister(std::uint32_t value) {
    TypeRegister r;
    r.inkBits = static_cast<int>(value & 7);
    r.headBits = static_cast<int>((value >> 3) & 7);
    r.inkItem = r.inkBits < static_cast<int>(kInkTypeCodes.size()) ? r.inkBits : -1;
    r.headItem = r.headBits < kPcieHeadTypes ? r.headBits : -1;
    return r;
}

int BoardCountItem(std::uint32_t value) {
    return value == 1 ? 0 : value == 3 ? 1 : -1;
}

// The reverse of BoardCountItem. No selection gives no value, which makes WriteBoardCount leave
// the register alone.
std::optional<std::uint32_t> BoardCountValue(int item) {
    if (item == 0)
        return 1;
    if (item == 1)
        return 3;
    return std::nullopt;
}

std::uint32_t BoardParameterValue(const device::BoardReplyState& reply) {
    // the record keeps bytes 5-8, 9-10 and 11 of the message
    const auto& d = reply.Data165;
    // Byte 8 is the top byte of Value and becomes the lowest of the result; the cast to unsigned
    // keeps the shift from spreading a sign bit. Value 0x78000000, Word 0x3456 and Byte 0x12
    // combine to 0x12345678.
    const std::uint32_t byte8 = static_cast<std::uint32_t>(d.Value) >> 24;
    return byte8 | static_cast<std::uint32_t>(d.Word) << 8 | static_cast<std::uint32_t>(d.Byte) << 24;
}

ReadEnd ReadEverything(InkHeadTypeValues& values, const InkHeadHooks& hooks) {
    const std::uint8_t state = hooks.machineState ? hooks.machineState() : machine::state::kReady;
    if (state > machine::state::kReady) {
        ShowOwn(kBusyText);
        return ReadEnd::Refused;
    }
    // Looked up before anything is sent, so without a card the boards are not asked either and the
    // values stay as they were.
    device::CPcieCard* card = Card(hooks);
    if (!card)
        return ReadEnd::NoCard;
    BoardTalk talk(hooks.board);
    // The reset and its pause come before all the queries and register reads below.
    card->WriteRegister(kResetRegister, 0);
    talk.Sleep(hooks.resetPauseMs);
    const auto dpi = AskParameter(talk, hooks, kMotionBoard, kRasterGroup, kRasterItem);
    if (!dpi)
        Show("MCB get raster dpi error!");
    values.rasterDpi = dpi ? static_cast<int>(*dpi) : 0;
    ReadCardTypes(*card, values);
    ReadBoardType(talk, hooks, kCarriageBoard1, kHeadItem, "CB1 get head type error!", values.cb1Head);
    ReadBoardType(talk, hooks, kCarriageBoard1, kInkItem, "CB1 get ink type error!", values.cb1Ink);
    // Decided by the board count already in the values, which this reading does not refresh. With
    // the second board off, its two boxes keep their earlier contents.
    if (SecondBoardOn(values)) {
        ReadBoardType(talk, hooks, kCarriageBoard2, kHeadItem, "CB2 get head type error!", values.cb2Head);
        ReadBoardType(talk, hooks, kCarriageBoard2, kInkItem, "CB2 get ink type error!", values.cb2Ink);
    }
    return ReadEnd::Read;
}

WriteEnd WriteEverything(const InkHeadTypeValues& v, const InkHeadHooks& hooks) {
    // All checks precede the first command, so a refused write changes nothing on the boards or
    // the card. The second board's boxes are not checked because their contents are never sent.
    if (v.pcieInk < 0 || v.pcieHead < 0) {
        Show("Data error PCIE!");
        return WriteEnd::MissingPcie;
    }
    if (v.cb1Ink < 0 || v.cb1Head < 0) {
        Show("Data error CB1!");
        return WriteEnd::MissingCb1;
    }
    if (!InkHeadMatch(v.pcieInk, v.pcieHead)) {
        Show("Ink and Head not match in PCIE");
        return WriteEnd::MismatchPcie;
    }
    if (!InkHeadMatch(v.cb1Ink, v.cb1Head)) {
        Show("Ink and Head not match in CB1");
        return WriteEnd::MismatchCb1;
    }
    device::CPcieCard* card = Card(hooks);
    if (!card)
        return WriteEnd::NoCard;
    // Boards get codes while the card gets positions: with head item 1 and ink item 2 on both
    // sides, the boards receive 2 and 32 and the register 1 * 8 + 2 = 10.
    const int head = CodeOf(kHeadTypeCodes, v.cb1Head);
    const int ink = CodeOf(kInkTypeCodes, v.cb1Ink);
    BoardTalk talk(hooks.board);
    talk.Send(kParamSet, kCarriageBoard1, kTypeGroup, kHeadItem, head);
    talk.Send(kParamSet, kCarriageBoard1, kTypeGroup, kInkItem, ink);
    // The match check has already limited the head to positions 0-3, all of which the card's list
    // contains.
    card->WriteRegister(kTypeRegister, TypeRegisterValue(v.pcieHead, v.pcieInk));
    if (SecondBoardOn(v)) {
        // the second board takes the first one's types
        talk.Send(kParamSet, kCarriageBoard2, kTypeGroup, kHeadItem, head);
        talk.Send(kParamSet, kCarriageBoard2, kTypeGroup, kInkItem, ink);
    }
    talk.Send(kParamSet, kMotionBoard, kRasterGroup, kRasterItem, v.rasterDpi);
    return WriteEnd::Written;
}

void ReadBoardCount(InkHeadTypeValues& values, const InkHeadHooks& hooks) {
    device::CPcieCard* card = Card(hooks);
    if (!card)
        return;
    std::uint32_t value = 0;
    // A failed read and an unlisted register value both end as no selection.
    values.boardCount = ReadRegister(*card, kBoardCountRegister, value) ? BoardCountItem(value) : -1;
}

void WriteBoardCount(const InkHeadTypeValues& values, const InkHeadHooks& hooks) {
    device::CPcieCard* card = Card(hooks);
    const auto value = BoardCountValue(values.boardCount);
    if (card && value)
        card->WriteRegister(kBoardCountRegister, *value);
}

void SelectBoard(int board, const InkHeadHooks& hooks) {
    BoardTalk(hooks.board).Send(kBoardSelect, board);
}

void SelectCard(const InkHeadHooks& hooks) {
    if (device::CPcieCard* card = Card(hooks))
        card->WriteRegister(kSelectRegister, 3);
}

void GetCarriageTypes(int& inkItem, int& headItem, const InkHeadHooks& hooks) {
    // The card is only a condition here; both types come from the carriage board.
    if (!Card(hooks))
        return;
    BoardTalk talk(hooks.board);
    const auto head = AskParameter(talk, hooks, kCarriageBoard1, kTypeGroup, kHeadItem);
    // A missing head answer ends the call before the ink is asked for. If only the ink answer is
    // missing, the head found above stays stored.
    if (!head) {
        Show("Get head type error!");
        return;
    }
    if (const int item = HeadTypeItem(static_cast<int>(*head & 0xFF)); item >= 0)
        headItem = item;
    const auto ink = AskParameter(talk, hooks, kCarriageBoard1, kTypeGroup, kInkItem);
    if (!ink) {
        Show("Get ink type error!");
        return;
    }
    if (const int item = InkTypeItem(static_cast<int>(*ink & 0xFF)); item >= 0)
        inkItem = item;
}

void SetCarriageTypes(int inkItem, int headItem, const InkHeadHooks& hooks) {
    // Requires both selections but, unlike WriteEverything, does not test whether ink and head go
    // together.
    if (inkItem < 0 || headItem < 0) {
        Show("Data error!");
        return;
    }
    device::CPcieCard* card = Card(hooks);
    if (!card)
        return;
    BoardTalk talk(hooks.board);
    talk.Send(kParamSet, kCarriageBoard1, kTypeGroup, kHeadItem, CodeOf(kHeadTypeCodes, headItem));
    talk.Send(kParamSet, kCarriageBoard1, kTypeGroup, kInkItem, CodeOf(kInkTypeCodes, inkItem));
    // The register takes positions, head over ink, as the card reads it back (the type dialog's "查询"):
    // the ink code alone (32 for UV) would read as water-based ink on a head the card does not know. The
    // Ricoh heads are not in the card's list, so the card keeps what it holds rather than bits that read
    // as an error code.
    if (headItem >= kPcieHeadTypes) {
        const std::string code = std::to_string(CodeOf(kHeadTypeCodes, headItem));
        params::WriteLog(params::kCommandLog, "Card register 0x44 kept: no card entry for head type " + code);
        return;
    }
    card->WriteRegister(kTypeRegister, TypeRegisterValue(headItem, inkItem));
}

} // namespace maintenance
