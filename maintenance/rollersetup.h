#pragma once

// The pressure roller dialog (1025, `CDlgRvSetup`) and its base value dialog (1029, `CDlgRVYMoveSetup`)
// without their windows: the locating bar and the two rollers raised and lowered by hand, each command
// waiting for its own answer, and the roller and bar settings the print road carries out. The feed
// distances are stored as totals over a base value; the dialog shows the part above the base.
//
//   maintenance::RvUnitRules units(hooks);
//   units.Drive(1856);                                         // raise the front roller, up to 10 s
//   auto fields = maintenance::OpenRvSetup(*GetPrintParam());
//   maintenance::StoreRvSetup(*GetPrintParam(), fields, 12.3, 0);   // OK, with the bases shown

#include "maintenance/boardtalk.h"

#include <array>
#include <string>

struct PrintParam;

namespace maintenance {

inline constexpr int kRvSetupDialog = 1025;
inline constexpr int kRvBaseDialog = 1029;

// A hand button of a unit: 1 locating bar, 2 front roller, 3 rear roller; state 1 up, 0 down; how long
// its answer is awaited.
struct RvUnitButton {
    int button;
    int unit;
    int state;
    int waitMs;
};
inline constexpr std::array<RvUnitButton, 6> kRvUnitButtons = {{
    {1854, 1, 1, 5000},
    {1855, 1, 0, 5000},
    {1856, 2, 1, 10000}, // a roller takes longer to rise
    {1857, 2, 0, 5000},
    {1858, 3, 1, 10000},
    {1859, 3, 0, 5000},
}};

// The dialog's static texts that the rules show.
inline constexpr int kRvTimeOutText = 9;
std::string RvText(int text);

// The two feed sides: 0 rear (`RVBeforePrintLengthDefault`), 1 front (`RVBeforePrintLengthRevDefault`).
enum RvSide { kRvRear = 0, kRvFront = 1 };
double RvBase(const PrintParam& p, int side);
// "%.1f mm"
std::string RvBaseText(double base);
// The number in front of the unit of a base label; `fallback` when there is none.
double RvBaseFromText(const std::string& text, double fallback);
// 1029's OK: the side's base takes the value, saved at once.
void StoreRvBase(PrintParam& p, int side, double base);

// The fields of 1025 as the controls show them; the feeds are the parts above the bases.
struct RvFields {
    double posBarWidth = 0;
    int mediaDir = 0; // 0 rear, 1 front
    double mediaLength = 0;
    bool moveBeforePrint = false;
    bool autoFrontBarBfPrint = false;
    bool autoDownRearBarBfPrint = false;
    double rearFeed = 0;
    double frontFeed = 0;
    bool ifUseMargin = false;
    double marginX = 0;
    double marginY = 0;
    bool frontBeamIfUse = false;
    double frontBeamDis = 0;
    bool autoFrontBarAfterPrint = false;
    bool ifUsePositionBar = false;
};

// The feeds shown as total minus base, never below 0.
RvFields OpenRvSetup(const PrintParam& p);
// OK: the keys take the fields, the totals are the bases (as the labels show them) plus the feeds (below 0
// taken as 0), margins below 0 become 0; saved.
void StoreRvSetup(PrintParam& p, const RvFields& fields, double rearBase, double frontBase);

class RvUnitRules {
public:
    explicit RvUnitRules(BoardHooks hooks) : talk_(std::move(hooks)) {}

    // A hand button: 353 with its unit and state, then its answer 354 awaited for the button's time;
    // without one, "Time out!". True when answered; false as well for other buttons or while a command
    // waits.
    bool Drive(int button);
    bool Busy() const { return busy_; }

private:
    BoardTalk talk_;
    bool busy_ = false;
};

} // namespace maintenance
