/*
 * Turns a command code and its parameters into the board packets that carry it, and leaves the
 * writing to the caller. A table maps each code to a builder, usually composed from small
 * functions: values for the data, destinations for the boards, and Send, Then or ToHead to join
 * them. The table is built on the first lookup and is constant afterwards. Parameters and settings
 * are read only when EncodeCommand runs the builder, so a changed setting takes effect with the
 * next command encoded.
 */
#include "device/commandcodes.h"

#include "params/printparam.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace device {

namespace {

// Holds references only, so it is valid just for the EncodeCommand call that makes it; a builder
// must not keep it.
struct CommandCall {
    const CommandParams& params;
    const PrintParam& settings;

    const MachineSettingsRecord& Machine() const { return settings.MachineSettings; }
    // Any number outside 1 to 4 reads p5, so a mistyped number in a table row gives no error.
    std::int32_t P(int n) const {
        switch (n) {
        case 1:
            return params.p1;
        case 2:
            return params.p2;
        case 3:
            return params.p3;
        case 4:
            return params.p4;
        default:
            return params.p5;
        }
    }
};

// --- values and data layouts -------------------------------------------------------------------------

using Value = std::function<std::int32_t(const CommandCall&)>;

// Returns a reader, not a number: the table is built before any parameters exist, so the lookup
// has to wait until the command is encoded.
Value P(int n) {
    return [n](const CommandCall& c) { return c.P(n); };
}
Value K(std::int32_t constant) {
    return [constant](const CommandCall&) { return constant; };
}
// Takes a pointer to member so that the row names the setting, while its value is fetched anew for
// each command.
Value Setting(std::int32_t MachineSettingsRecord::*field) {
    return [field](const CommandCall& c) { return c.Machine().*field; };
}
// A speed given by the caller, or the setting when the caller passes a negative one.
Value GivenOr(int n, std::int32_t MachineSettingsRecord::*field) {
    // Zero counts as given. With P(n) at its default of -1 the setting is used; with 0 the board
    // gets 0.
    return [n, field](const CommandCall& c) { return c.P(n) < 0 ? c.Machine().*field : c.P(n); };
}
Value Limited(int n, std::int32_t low, std::int32_t high) {
    return [n, low, high](const CommandCall& c) { return std::clamp(c.P(n), low, high); };
}
// Hand-move direction from a direction setting: 1 keeps the board's sense, anything else turns it round.
Value HandDirection(std::int32_t MachineSettingsRecord::*field, bool forward) {
    // With the setting at 1, forward gives 1 and backward 0; with the setting at 2, forward gives
    // 0 and backward 1. The two directions of an axis therefore always differ.
    return [field, forward](const CommandCall& c) { return (c.Machine().*field == 1) == forward ? 1 : 0; };
}
Value FeedDirection(DeviceCommandCode code) {
    return [code](const CommandCall& c) {
        return static_cast<std::int32_t>(FeedMoveDirection(c.settings, code));
    };
}

// The width decides both how a value is written and how far the next field moves on: 1, 2, 4 or 3
// bytes.
enum class Width { Byte, Word, Long, SignMagnitude };

struct Field {
    Width width;
    Value value;
};

Field B(Value v) {
    return {Width::Byte, std::move(v)};
}
Field W(Value v) {
    return {Width::Word, std::move(v)};
}
Field L(Value v) {
    return {Width::Long, std::move(v)};
}
Field SM(Value v) {
    return {Width::SignMagnitude, std::move(v)};
}

// Data bytes laid out one field after the other from D0.
using Payload = std::vector<Field>;

// Fields are packed without alignment, so their order in the row is the wire layout: inserting one
// shifts all that follow. Code 273, a byte and a long, puts the long at D1. Values are cut to
// their width without a range check, so an unused parameter of -1 in a byte field goes out as
// 0xFF.
void Lay(const Payload& payload, const CommandCall& call, BoardPacket& packet) {
    std::size_t at = 0;
    for (const auto& field : payload) {
        std::int32_t v = field.value(call);
        switch (field.width) {
        case Width::Byte:
            packet.SetData(at, static_cast<std::uint8_t>(v));
            at += 1;
            break;
        case Width::Word:
            packet.SetData16(at, static_cast<std::uint16_t>(v));
            at += 2;
            break;
        case Width::Long:
            packet.SetData32(at, static_cast<std::uint32_t>(v));
            at += 4;
            break;
        case Width::SignMagnitude:
            packet.SetSignMagnitude24(at, v);
            at += 3;
            break;
        }
    }
}

// --- destinations ------------------------------------------------------------------------------------

struct Route {
    std::uint8_t board;
    Card card;
};
using Destinations = std::function<std::vector<Route>(const CommandCall&)>;

// The list is copied into a vector because an initializer list's elements do not outlive this
// call, while the returned function stays in the table.
Destinations To(std::initializer_list<std::uint8_t> boards) {
    std::vector<Route> routes;
    for (auto b : boards)
        routes.push_back({b, Card::Primary});
    return [routes](const CommandCall&) { return routes; };
}
Destinations To(std::uint8_t board) {
    return To({board});
}
// The board whose address the caller passes in parameter n.
Destinations BoardIn(int n) {
    // Only the low eight bits of the parameter become the address, and nothing here checks that
    // such a board exists.
    return [n](const CommandCall& c) {
        return std::vector<Route>{{static_cast<std::uint8_t>(c.P(n)), Card::Primary}};
    };
}
// Through the second card when P5 is 1.
Destinations CardByP5(Destinations boards) {
    // Wraps another destination and changes only the card, so the boards and their order stay as
    // that one chose them. An unused P5 is -1 and keeps the primary card.
    return [boards = std::move(boards)](const CommandCall& c) {
        auto routes = boards(c);
        for (auto& r : routes)
            r.card = c.P(5) == 1 ? Card::Secondary : Card::Primary;
        return routes;
    };
}
// MB_FIRE (and MCB), the first head board, the second head board when there is one, and both head
// boards behind the second card on two-card machines.
Destinations FireAndHeadBoards(bool withMcb) {
    // The card counts are read per command. With withMcb set and both MoveCardNum and
    // OutputCardNum at 2, the list has six routes: MB_FIRE, MCB, CB, CB_2, then CB2_1 and CB2_2 on
    // the second card. The two counts are tested independently, so either pair can appear without
    // the other.
    return [withMcb](const CommandCall& c) {
        std::vector<Route> routes{{MB_FIRE, Card::Primary}};
        if (withMcb)
            routes.push_back({MCB, Card::Primary});
        routes.push_back({CB, Card::Primary});
        if (c.Machine().MoveCardNum == 2)
            routes.push_back({CB_2, Card::Primary});
        if (c.Machine().OutputCardNum == 2) {
            routes.push_back({CB2_1, Card::Secondary});
            routes.push_back({CB2_2, Card::Secondary});
        }
        return routes;
    };
}

// --- rows --------------------------------------------------------------------------------------------

using Builder = std::function<EncodedCommand(const CommandCall&)>;

// One packet with the same identifier word and data to each destination.
Builder Send(std::uint16_t identifierWord, Destinations to, Payload payload = {}) {
    // Everything is captured by value because the builder outlives the function that adds it. An
    // empty payload leaves a packet with just its identifier word.
    return [identifierWord, to = std::move(to), payload = std::move(payload)](const CommandCall& c) {
        EncodedCommand out;
        for (const auto& route : to(c)) {
            BoardPacket packet(route.board, identifierWord);
            Lay(payload, c, packet);
            out.packets.push_back({packet, route.card});
        }
        return out;
    };
}

// Runs the steps in the order given and joins their packets in that order. One refused step marks
// the whole command refused, even if other steps produced packets.
Builder Then(std::initializer_list<Builder> steps) {
    std::vector<Builder> all(steps);
    return [all](const CommandCall& c) {
        EncodedCommand out;
        for (const auto& step : all) {
            auto part = step(c);
            out.refused = out.refused || part.refused;
            out.packets.insert(out.packets.end(), part.packets.begin(), part.packets.end());
        }
        return out;
    };
}

// Head-indexed commands: the head index in P1 picks board, card and the index as the board counts it;
// `fill` sets identifier word and data, or refuses the head.
using HeadFill = std::function<bool(const CommandCall&, int index, BoardPacket&)>;

// HeadIndexedDestination translates the caller's index, so `fill` must use the index it is handed
// and not P1.
Builder ToHead(int ricohGroupSize, HeadFill fill) {
    return [ricohGroupSize, fill = std::move(fill)](const CommandCall& c) {
        const auto& m = c.Machine();
        auto target = HeadIndexedDestination(c.P(1), m.CurrentPrinter.HeadManufacturer, m.OutputCardNum,
                                             m.MoveCardNum, ricohGroupSize);
        // The identifier word is not known yet: 0 holds its place until `fill` sets it, as some
        // heads need a different word for the same command.
        BoardPacket packet(target.board, 0);
        EncodedCommand out;
        if (!fill(c, target.index, packet))
            out.refused = true;
        else
            out.packets.push_back({packet, target.card});
        return out;
    };
}

bool HeadTypeIs(const CommandCall& c, std::string_view type) {
    return c.Machine().CurrentPrinter.HeadManufacturer == type;
}

// Head voltage setting. Ricoh Gen5 boards take only the odd indexes.
bool FillVoltageSetting(const CommandCall& c, int j, BoardPacket& p) {
    p.SetIdentifierWord(0x3500);
    if (HeadTypeIs(c, kHeadRicohGen5)) {
        // An even index ends the command as refused, and ToHead drops the half-filled packet.
        if (j % 2 == 0)
            return false;
        // Splits the index into a group of four and one of two places inside it: 5 gives 1 and 0,
        // 7 gives 1 and 1.
        p.SetData(0, Byte(j / 4));
        p.SetData(1, Byte((j / 2) % 2));
        p.SetData(2, Byte(c.P(2)));
    } else if (HeadTypeIs(c, kHeadRicohGen6)) {
        // Here all four places of a group are used: index 6 gives 1 and 2. One voltage value is
        // sent, from P2.
        p.SetData(0, Byte(j / 4));
        p.SetData(1, Byte(j % 4));
        p.SetData(2, Byte(c.P(2)));
    } else {
        // Kyocera boards count their voltage steps from 16
        int offset = HeadTypeIs(c, kHeadKyoceraKJ4A) ? 16 : 0;
        // The other heads take the index undivided and two values, from P2 and P3. With the
        // offset, a P2 of 10 goes out as 26.
        p.SetData(0, Byte(j));
        p.SetData(1, Byte(c.P(2) + offset));
        p.SetData(2, Byte(c.P(3) + offset));
    }
    return true;
}

// Must split the index exactly as FillVoltageSetting does, or a query would ask about a different
// head from the one that was set.
bool FillVoltageQuery(const CommandCall& c, int j, BoardPacket& p) {
    if (HeadTypeIs(c, kHeadRicohGen5)) {
        if (j % 2 == 0)
            return false;
        p.SetIdentifierWord(0x2501);
        p.SetData(0, Byte(j / 4));
        p.SetData(1, Byte((j / 2) % 2));
    } else if (HeadTypeIs(c, kHeadRicohGen6)) {
        p.SetIdentifierWord(0x2501);
        p.SetData(0, Byte(j / 4));
        p.SetData(1, Byte(j % 4));
    } else {
        p.SetIdentifierWord(0x1501);
        p.SetData(0, Byte(j));
    }
    return true;
}

// Tension set-up parameter write. Drive 6 of device 4 is a motion-board parameter.
EncodedCommand TensionParameter(const CommandCall& c) {
    const std::int32_t p1 = c.P(1), p2 = c.P(2);
    // This pair goes to MCB instead of KB, with the value at D4; D2 and D3 are not set here.
    if (p1 == 4 && p2 == 6) {
        BoardPacket p(MCB, 0x8160);
        p.SetData(0, 4);
        p.SetData(1, 6);
        p.SetData16(4, static_cast<std::uint16_t>(c.P(3)));
        return {false, {{p, Card::Primary}}};
    }
    BoardPacket p(KB, 0x8160);
    if (p2 == 1 || p2 == 2 || (p2 >= 0x20 && p2 <= 0x23)) {
        // The order is the reverse of the branch above: P2 comes first, then P1, and the value
        // sits at D2. P4 is sent only for device 6.
        p.SetData(0, Byte(p2));
        p.SetData(1, Byte(p1));
        p.SetData16(2, static_cast<std::uint16_t>(c.P(3)));
        if (p1 == 6)
            p.SetData32(4, static_cast<std::uint32_t>(c.P(4)));
    }
    return {false, {{p, Card::Primary}}};
}

using Table = std::unordered_map<DeviceCommandCode, Builder>;

// All codes in the list share the same packets. emplace leaves an existing row alone and reports
// it, so a duplicate throws instead of being silently ignored. The throw comes while the table is
// being built, which makes the first EncodeCommand call fail whatever code it asked for.
void Add(Table& table, std::initializer_list<DeviceCommandCode> codes, const Builder& builder) {
    for (auto code : codes)
        if (!table.emplace(code, builder).second)
            throw std::logic_error("command code listed twice: " + std::to_string(code));
}

// In the BoardIn(1) rows P1 is the board address; several of them repeat it as the first data
// byte, so the two cannot be chosen separately.
void AddBoardManagement(Table& t) {
    Add(t, {266}, Send(0x110A, To(CB), {B(P(1))}));
    Add(t, {267}, Send(0x110B, To(MB_ROUTER), {B(P(1))}));
    Add(t, {289}, Send(0x1121, CardByP5(To(MB_ROUTER)), {B(P(1))}));
    Add(t, {2900}, Send(0x0102, CardByP5(BoardIn(1))));
    // The board is chosen by P1: 3 goes to MCB, any other value to MB_ROUTER.
    Add(t, {2902},
        Send(0x2107,
             [](const CommandCall& c) {
                 return std::vector<Route>{{c.P(1) == 3 ? MCB : MB_ROUTER, Card::Primary}};
             },
             {B(P(1)), B(P(2))}));
    Add(t, {2990}, Send(0x0100, BoardIn(1)));
    Add(t, {3000}, Send(0x0100, To(MCB)));
    Add(t, {3702}, Send(0x0104, To(MCB)));

    Add(t, {269}, Send(0x310D, BoardIn(1), {B(P(1)), B(P(2)), B(P(3))}));
    Add(t, {273}, Send(0x5111, BoardIn(1), {B(P(1)), L(P(2))}));
    Add(t, {277}, Send(0x0115, BoardIn(1), {B(P(1))}));
    Add(t, {355}, Send(0x8163, BoardIn(1), {B(P(1)), B(P(2)), B(P(3)), L(P(4))}));
    Add(t, {356}, Send(0x3164, BoardIn(1), {B(P(1)), B(P(2)), B(P(3))}));
    Add(t, {358}, Send(0x1166, To(MB_ROUTER), {B(P(1))}));
    // P3 names the board, and leaving it at its default of -1 selects MCB. P3 itself is not part
    // of the data.
    Add(t, {786},
        Send(0x2312,
             [](const CommandCall& c) {
                 auto board = c.P(3) == -1 ? MCB : static_cast<std::uint8_t>(c.P(3));
                 return std::vector<Route>{{board, Card::Primary}};
             },
             {B(P(1)), B(P(2))}));
}

void AddPrintFlow(Table& t) {
    // The packet for MB_FIRE comes before the one for MCB; the order of the steps is the order in
    // the result.
    Add(t, {3002}, Then({Send(0x0713, To(MB_FIRE)), Send(0x0391, To(MCB))}));
    Add(t, {3013}, Send(0x0390, FireAndHeadBoards(true)));
    Add(t, {3016}, Then({Send(0x0713, To(MB_FIRE)), Send(0x0398, To(MCB))}));
    // MCB is left out of the shared destinations because it gets its own identifier word in the
    // second step.
    Add(t, {3017, 3558}, Then({Send(0x0713, FireAndHeadBoards(false)), Send(0x0714, To(MCB))}));
    Add(t, {3556}, Send(0x0712, FireAndHeadBoards(false)));
    Add(t, {3557}, Send(0x0713, FireAndHeadBoards(false)));
    Add(t, {836}, Send(0x2344, To(MCB), {W(Setting(&MachineSettingsRecord::RasterRes))}));

    // plain requests to the motion board
    const struct {
        DeviceCommandCode code;
        std::uint16_t word;
    } plain[] = {{3001, 0x0396}, {3008, 0x0710}, {3554, 0x0710}, {3018, 0x0392},
                 {3710, 0x0742}, {3712, 0x0744}, {3560, 0x0780}, {3561, 0x0781},
                 {3578, 0x0750}, {3580, 0x0752}, {3582, 0x0754}, {3585, 0x0770},
                 {3586, 0x0771}, {3587, 0x0772}, {3588, 0x0773}, {1913, 0x0779}};
    for (const auto& row : plain)
        Add(t, {row.code}, Send(row.word, To(MCB)));
}

void AddFiringBoard(Table& t) {
    Add(t, {837, 3222}, Send(0x0345, To(MB_FIRE)));
    Add(t, {839}, Send(0x4347, To(MB_FIRE), {L(P(1))}));
    Add(t, {3051}, Send(0x1381, To(MB_FIRE), {B(P(1))}));
    // flash: the frequency in P1 (limited per packet), the intensity step in P2 (10 at the least)
    Value intensity = [](const CommandCall& c) { return c.P(2) <= 10 ? 10 : c.P(2); };
    // Both packets are always produced, each with its own limit on P1: 300 becomes 250 in the
    // first and stays 300 in the second, while 5 stays 5 in the first and becomes 10 in the
    // second.
    Add(t, {3048, 3553},
        Then({Send(0x3700, To(MB_FIRE), {B(K(100)), B(intensity), B(Limited(1, 1, 250))}),
              Send(0x4700, To(MB_FIRE), {B(K(100)), B(intensity), W(Limited(1, 10, 50000))})}));
}

// Takes the place of direction 0 or 1 in the hand-move rows, so a stop is the same command with
// another direction byte.
constexpr std::int32_t kStop = 0x80;
// Stands where the axis number otherwise goes, in the rows for 6000 and 6001.
constexpr std::int32_t kTensionDrive = 0xB0;

// Motion commands to the motion board carry the axis in D0.
using M = MachineSettingsRecord;

// Several codes may yield the same packet, such as 3011 and 3500 for axis 0. They stay separate
// rows because callers use both numbers.
void AddAxisRequests(Table& t) {
    // identifier words that carry the axis alone
    const struct {
        std::uint16_t word;
        std::vector<std::pair<DeviceCommandCode, std::int32_t>> codes;
    } axisOnly[] = {
        {0x1300,
         {{3011, 0},
          {3500, 0},
          {3072, 1},
          {3501, 1},
          {3080, 2},
          {3502, 2},
          {3245, 3},
          {3503, 3},
          {3400, 4},
          {3504, 4}}},
        {0x1302, {{3505, 0}, {3506, 1}, {3507, 2}, {3249, 3}, {3508, 3}, {3509, 4}}},
        {0x1304, {{3510, 0}, {3511, 1}, {3512, 2}, {3513, 3}, {3514, 4}}},
        {0x1305, {{3515, 0}, {3516, 1}, {3517, 2}, {3251, 3}, {3518, 3}, {3519, 4}}},
        {0x130A, {{3620, 0}, {3621, 1}, {3622, 2}, {3623, 3}, {3624, 4}}},
        {0x1310, {{3630, 0}, {3631, 1}, {3081, 2}, {3632, 2}, {3247, 3}, {3633, 3}, {3634, 4}}},
        {0x1382, {{3540, 0}, {3541, 1}}},
    };
    for (const auto& group : axisOnly)
        for (const auto& [code, axis] : group.codes)
            Add(t, {code}, Send(group.word, To(MCB), {B(K(axis))}));
}

// The direction is a Value, so fixed directions and those that depend on settings fit the same
// row.
struct AxisMove {
    DeviceCommandCode code;
    std::int32_t axis;
    Value direction;
};

void AddMoves(Table& t) {
    // These moves carry no distance, so the direction byte alone starts or stops them. The rows
    // for axes 1 and 3 follow their settings; the others are fixed.
    const AxisMove handMoves[] = {
        {3005, 0, K(0)},
        {3006, 0, K(1)},
        {3007, 0, K(kStop)},
        {3530, 0, K(kStop)},
        {3003, 1, HandDirection(&M::YMotorHandMoveDir, false)},
        {3004, 1, HandDirection(&M::YMotorHandMoveDir, true)},
        {3531, 1, K(kStop)},
        {3076, 2, K(0)},
        {3077, 2, K(1)},
        {3078, 2, K(kStop)},
        {3532, 2, K(kStop)},
        {3240, 3, HandDirection(&M::UMotorHandMoveDir, false)},
        {3241, 3, HandDirection(&M::UMotorHandMoveDir, true)},
        {3242, 3, K(kStop)},
        {3533, 3, K(kStop)},
        {3536, 4, K(0)},
        {3535, 4, K(1)},
        {3534, 4, K(kStop)},
    };
    for (const auto& row : handMoves)
        Add(t, {row.code}, Send(0x2312, To(MCB), {B(K(row.axis)), B(row.direction)}));

    // Moves by a distance: P1 follows axis and direction as four bytes, six data bytes in all.
    // Axis 1 takes its direction from the automatic feed setting, unlike its hand moves.
    const AxisMove movesBy[] = {
        {3053, 0, K(0)},
        {3054, 0, K(1)},
        {3047, 1, FeedDirection(3047)},
        {3050, 1, FeedDirection(3050)},
        {3074, 2, K(0)},
        {3075, 2, K(1)},
        {3243, 3, HandDirection(&M::UMotorHandMoveDir, false)},
        {3244, 3, HandDirection(&M::UMotorHandMoveDir, true)},
        {3537, 4, K(0)},
        {3538, 4, K(1)},
        {6000, kTensionDrive, K(0)},
        {6001, kTensionDrive, K(1)},
    };
    for (const auto& row : movesBy)
        Add(t, {row.code}, Send(0x6313, To(MCB), {B(K(row.axis)), B(row.direction), L(P(1))}));

    // Moves to a position need no direction byte, only the axis and the target from P1.
    const std::pair<DeviceCommandCode, std::int32_t> movesTo[] = {
        {3012, 0}, {3073, 1}, {3079, 2}, {3253, 3}, {3539, 4}};
    for (const auto& [code, axis] : movesTo)
        Add(t, {code}, Send(0x5314, To(MCB), {B(K(axis)), L(P(1))}));
}

void AddSpeeds(Table& t) {
    // axis, hand speed, the caller's speed, fast speed
    Value handY = GivenOr(2, &M::HandSpeedY);
    Add(t, {3520},
        Send(0x4307, To(MCB), {B(K(0)), B(GivenOr(2, &M::HandSpeedX)), B(P(1)), B(Setting(&M::FastSpeedX))}));
    // The hand speed fills the fast speed's place too, so a P2 of 0 or more changes both.
    Add(t, {3082, 3521}, Send(0x4307, To(MCB), {B(K(1)), B(handY), B(P(1)), B(handY)}));
    Add(t, {3522}, Send(0x4307, To(MCB), {B(K(2)), B(K(6)), B(P(1)), B(K(8))}));
    Add(t, {3523}, Send(0x4307, To(MCB), {B(K(3)), B(K(6)), B(P(1)), B(K(8))}));
    Add(t, {3524}, Send(0x4307, To(MCB), {B(K(4)), B(K(2)), B(P(1)), B(K(2))}));

    // Axis 0 sends P2 before P1, while the loop below sends P1 first. Folding this row into the
    // loop would swap its two words.
    Add(t, {3525}, Send(0x5308, To(MCB), {B(K(0)), W(P(2)), W(P(1))}));
    // The codes run on from 3525 with the axis number, so axis 4 is code 3529.
    for (std::int32_t axis = 1; axis <= 4; ++axis)
        Add(t, {3525 + axis}, Send(0x5308, To(MCB), {B(K(axis)), W(P(1)), W(P(2))}));
}

// The number given to ToHead is the Ricoh group size used to find the board: 8 for the first two
// commands, 32 for the voltage commands. The voltage setting and its query need the same size to
// reach the same head.
void AddHeadBoards(Table& t) {
    Add(t, {3542}, ToHead(8, [](const CommandCall& c, int index, BoardPacket& p) {
            p.SetIdentifierWord(0x2503);
            p.SetData(0, Byte(index));
            p.SetData(1, Byte(c.P(2)));
            return true;
        }));
    Add(t, {3543}, ToHead(8, [](const CommandCall&, int index, BoardPacket& p) {
            p.SetIdentifierWord(0x1504);
            p.SetData(0, Byte(index));
            return true;
        }));
    Add(t, {3545}, ToHead(32, FillVoltageSetting));
    Add(t, {3546}, ToHead(32, FillVoltageQuery));
}

void AddSupplyAndTension(Table& t) {
    Add(t, {1360}, Send(0x3550, To(ISB), {B(P(1)), W(P(2))}));
    Add(t, {1361}, Send(0x3551, To(ISB), {B(P(1))}));
    Add(t, {1374}, Send(0x555E, To(ISB), {B(P(1)), B(P(2)), B(P(3))}));
    Add(t, {3567}, Send(0x1545, To(ISB), {B(P(1))}));
    Add(t, {3656}, Send(0x1547, To(ISB), {B(P(1))}));

    Add(t, {1952}, Send(0x17A0, To(AUTO_LOADER_1), {B(P(1))}));
    Add(t, {1954}, Send(0x17A2, To(AUTO_LOADER_2), {B(P(1))}));

    Add(t, {352}, TensionParameter);
    Add(t, {353}, Send(0x2161, To(KB), {B(P(1)), B(P(2))}));
    Add(t, {62240}, Send(0x6320, To(KB), {B(P(1)), B(P(2)), L(P(3))}));
    // Two packets with the same data, MCB first and then KB.
    Add(t, {899}, Send(0x1383, To({MCB, KB}), {B(P(1))}));
    Add(t, {900}, Send(0x1384, To({MCB, KB}), {B(P(1))}));
}

void AddLampsAndUnits(Table& t) {
    const Payload p1 = {B(P(1))};
    const Payload p123 = {B(P(1)), B(P(2)), B(P(3))};
    Add(t, {3548}, Send(0x1580, To(MCB), p1));
    Add(t, {3549}, Send(0x1581, To(MCB), p1));
    Add(t, {3550}, Send(0x3590, To(MCB), p123));
    Add(t, {3551}, Send(0x0591, To(MCB)));
    Add(t, {3651}, Send(0x1593, To(MCB), p1));
    Add(t, {3653}, Send(0x4595, To(MCB), {B(P(1)), B(P(2)), B(P(3)), B(P(4))}));
    Add(t, {3654}, Send(0x1596, To(MCB), p1));
    Add(t, {3660}, Send(0x4582, To(MCB), {L(P(1))}));
    Add(t, {3661}, Send(0x4583, To(MCB), {L(P(1))}));
    Add(t, {3662}, Send(0x8584, To(MCB), {L(P(1)), L(P(2))}));
    // The three-byte fields start at D2 and D5, so the data fills D0 to D7.
    Add(t, {3663}, Send(0x8585, To(MCB), {B(P(1)), B(P(2)), SM(P(3)), SM(P(4))}));
    Add(t, {3664}, Send(0x4598, To(MCB), p123));
    Add(t, {3666}, Send(0x359A, To(MCB), p123));
    Add(t, {3563}, Send(0x1792, To(MCB), p1));
    Add(t, {3565}, Send(0x1794, To(MCB), p1));
    Add(t, {3584}, Send(0x3760, To(MCB), {B(P(1)), W(P(2))}));
    Add(t, {3600}, Send(0x179F, To(MCB), p1));
}

// A local static is initialised once even when several threads arrive together, and lookups
// afterwards only read it. If building throws, the next call tries again.
const Table& Commands() {
    static const Table table = [] {
        Table t;
        AddBoardManagement(t);
        AddPrintFlow(t);
        AddFiringBoard(t);
        AddAxisRequests(t);
        AddMoves(t);
        AddSpeeds(t);
        AddHeadBoards(t);
        AddSupplyAndTension(t);
        AddLampsAndUnits(t);
        return t;
    }();
    return table;
}

} // namespace

// An empty optional means the code has no row; a result with `refused` set means the row exists
// but does not apply to this head. Callers must tell the two apart.
std::optional<EncodedCommand> EncodeCommand(DeviceCommandCode code, const CommandParams& params,
                                            const PrintParam& settings) {
    const auto& table = Commands();
    auto row = table.find(code);
    if (row == table.end())
        return std::nullopt;
    return row->second(CommandCall{params, settings});
}

// All three conditions must hold; a WhiteHeadVerPos of 0 turns the layout off whatever the other
// two say.
bool WhiteAheadLayout(const PrintParam& settings) {
    const auto& h = settings.MachineSettings.HeadArrangement;
    return h.IfPrintWhite == 1 && h.WhiteHeadPrintStyle == 1 && h.WhiteHeadVerPos > 0;
}

// With YMotorAutoMoveDir at 2, 3047 gives 1 and 3050 gives 0; the white-ahead layout swaps them to
// 0 and 1. The two moves stay opposite in each case.
std::uint8_t FeedMoveDirection(const PrintParam& settings, DeviceCommandCode code) {
    bool reversedMotor = settings.MachineSettings.YMotorAutoMoveDir == 2;
    bool direction = code == 3047 ? reversedMotor : !reversedMotor;
    if (WhiteAheadLayout(settings))
        direction = !direction;
    return direction ? 1 : 0;
}

} // namespace device
