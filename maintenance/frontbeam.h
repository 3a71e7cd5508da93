#pragma once

// The front pressure beam dialog (259, `CFrontBeamAutoControl`) without its window: the beam's state
// asked of the boards, the beam moved while a button is held, raised, lowered and positioned for a media
// thickness or by hand, and what the print road does with it. Its commands are older framing: boards of
// the 16-byte packets take none of them, so there nothing is sent and the state stays unknown.
//
//   maintenance::FrontBeamRules rules(*GetPrintParam(), hooks);
//   rules.QueryState();                 // 3060, up to 5 s
//   rules.HoldDown(465);                // held "上升"; every left-button release: rules.Release()
//   if (!maintenance::CheckFrontBeam(fields)) rules.AutoPosition(fields.mediaPly);

#include "maintenance/boardtalk.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct PrintParam;

namespace maintenance {

inline constexpr int kFrontBeamDialog = 259;
inline constexpr int kBeamUpButton = 465;   // held: raise
inline constexpr int kBeamDownButton = 647; // held: lower
inline constexpr int kBeamQueryMs = 5000;
// The gap the positioned beam keeps above the media, mm.
inline constexpr int kBeamClearanceMm = 6;

// The dialog's static texts that the rules show.
enum FrontBeamText {
    kOutOfRangeText = 0,
    kBeamPulseUnsetText = 7,
    kBeamTooThickText = 8,
};
std::string FrontBeamText(int text);

enum class BeamState { Down, Up, Initial, Unknown };
BeamState BeamStateOf(std::uint8_t stateByte);
// The state's text: strings 25, 258, 261 and 260.
int BeamStateStringId(BeamState state);

struct FrontBeamFields {
    int mediaPly = 0;               // edit 562, 0-40
    bool ifAutoControl = false;     // check box 1210
    int disBetweenBeamAndMedia = 0; // edit 1214, 0-500
    int disBeforePrint = 0;         // edit 670, 0-800
};
enum class BeamField { Thickness, LowerDistance, StepBefore };

FrontBeamFields LoadFrontBeam(const PrintParam& p);
// The first field out of its range ("Out of range!" told), in the dialog's order; none when all fit.
std::optional<BeamField> CheckFrontBeam(const FrontBeamFields& fields);
// Pulses that set the beam for a thickness: (wheel height - thickness - 6) / `MmPerPulseBeam`.
std::optional<int> BeamPulses(const PrintParam& p, int thicknessMm);

struct FrontBeamHooks {
    BoardHooks board{};
    // The boards' last reply data; empty: the feedback thread's shared record.
    std::function<device::BoardReplyState()> replies{};
};

class FrontBeamRules {
public:
    FrontBeamRules(PrintParam& param, FrontBeamHooks hooks);

    // 3060 and its answer within kBeamQueryMs; Unknown without one, and at once on packet boards.
    BeamState QueryState();
    // A held button's left-button-down notice: 465 raises, 647 lowers, others nothing.
    void HoldDown(int controlId);
    // Every left-button release over the dialog, a held button losing the mouse, the dialog closing.
    void Release();
    // 1217 and 1216: the move, then the state.
    BeamState Raise();
    BeamState Lower();
    // 1215, on checked fields: the thickness stored and saved, then the beam set for it (refused, with a
    // message, without a usable pulse length or when the beam would go below the media); the state.
    std::optional<BeamState> AutoPosition(int thicknessMm);
    // 650: raised when it is down (string 262 otherwise); the last state read.
    BeamState ManualPosition();
    // OK, on checked fields: stored and saved.
    void Store(const FrontBeamFields& fields);
    // A state query waits.
    bool Busy() const { return busy_; }

private:
    bool Legacy() const;

    PrintParam& param_;
    FrontBeamHooks hooks_;
    BoardTalk talk_;
    bool busy_ = false;
};

} // namespace maintenance
