#pragma once

// Head arrangements for the horizontal grid tests: the settings that decide the layout, a full head
// order of rows x groups (the white rows from group 2 on in the colour-white-colour layout), and
// horizontal lists whose entries tell list and head apart.

#include "params/printparam.h"
#include "params/textutil.h"

#include <map>
#include <memory>
#include <string>

namespace testsupport {

struct Arrangement {
    int colours = 4, whites = 0, groups = 1;
    int verPos = 0, maxVerOffset = 0, varnish = 0, hasOil = 0, cwc = 0, wcv = 0, cw1RowVx = 0;
    // heads of even groups have a second data bit
    bool evenGroupsMerged = false;
};

inline int FirstGroupOfRow(const Arrangement& a, int row) {
    return a.cwc == 1 && row >= a.colours - a.whites ? 2 : 0;
}

// "0,0&0,1&..." row by row.
inline std::string HeadOrderText(const Arrangement& a) {
    std::string out;
    for (int row = 0; row < a.colours; ++row)
        for (int g = 0; g < a.groups; ++g)
            out += (out.empty() ? "" : "&") + std::to_string(row) + "," +
                   std::to_string(g + FirstGroupOfRow(a, row));
    return out;
}

inline std::string MergeBitText(const Arrangement& a) {
    std::string out;
    for (int row = 0; row < a.colours; ++row)
        for (int g = 0; g < a.groups; ++g)
            out +=
                std::string(out.empty() ? "" : "&") + "0&" + (a.evenGroupsMerged && g % 2 == 0 ? "3" : "-1");
    return out;
}

// Entry h of list k: forward 1000 x k + h, reverse the negative.
inline int ForwardEntry(int list, int head) {
    return 1000 * list + head;
}

// The arrangement written into a record in memory, with all 15 lists of `entries` entries (-1: one per
// head).
inline void ApplyArrangement(PrintParam& p, const Arrangement& a, int entries = -1) {
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = a.colours;
    h.WhiteColorNo = a.whites;
    h.GroupNo = a.groups;
    h.WhiteHeadVerPos = a.verPos;
    h.OilColorNo = a.varnish;
    h.IfHasOil = a.hasOil;
    h.PrintHeadRowCWCMode = a.cwc;
    h.PrintHeadRowWCVMode = a.wcv;
    h.PrintHead2RowCW1RowVXMode = a.cw1RowVx;
    h.EightWhiteFlag = a.wcv == 0 && a.whites == 8 ? 1 : 0;
    SplitToStringList(h.HeadArrayOrder, HeadOrderText(a), "&");
    SplitToIntList(h.MergeBit, MergeBitText(a), "&");
    auto& c = p.MachineSettings.Calibration;
    c.VerOffset = {0, a.maxVerOffset};
    const int heads = entries >= 0 ? entries : a.colours * a.groups;
    for (int k = 0; k < kHoriErrCombinations; ++k) {
        auto& positive = c.HoriPositiveErr[static_cast<std::size_t>(k)];
        auto& negative = c.HoriNagetiveErr[static_cast<std::size_t>(k)];
        positive.resize(static_cast<std::size_t>(heads));
        negative.resize(static_cast<std::size_t>(heads));
        for (int head = 0; head < heads; ++head) {
            positive[static_cast<std::size_t>(head)] = ForwardEntry(k, head);
            negative[static_cast<std::size_t>(head)] = -ForwardEntry(k, head);
        }
    }
    // the stored sets as the reader completes them
    for (HoriErrTable* stored :
         {&c.HoriPositiveErr01, &c.HoriNagetiveErr01, &c.HoriPositiveErr02, &c.HoriNagetiveErr02,
          &c.HoriPositiveErr03, &c.HoriNagetiveErr03, &c.HoriPositiveErr01_2bit, &c.HoriNagetiveErr01_2bit,
          &c.HoriPositiveErr02_2bit, &c.HoriNagetiveErr02_2bit, &c.HoriPositiveErr03_2bit,
          &c.HoriNagetiveErr03_2bit})
        stored->fill(IntList(static_cast<std::size_t>(heads), 0));
}

// A record of its own with the arrangement applied.
inline std::unique_ptr<PrintParam> Printer(const Arrangement& a = {}, int entries = -1) {
    auto p = std::make_unique<PrintParam>();
    ApplyArrangement(*p, a, entries);
    return p;
}

// The settings keys of an arrangement for a printer file: printer-section keys and list keys.
inline std::map<std::string, std::string> ArrangementKeys(const Arrangement& a) {
    return {{"ColorNo", std::to_string(a.colours)},
            {"WhiteColorNo", std::to_string(a.whites)},
            {"GroupNo", std::to_string(a.groups)},
            {"WhiteHeadVerPos", std::to_string(a.verPos)},
            {"OilColorNo", std::to_string(a.varnish)},
            {"IfHasOil", std::to_string(a.hasOil)},
            {"PrintHeadRowCWCMode", std::to_string(a.cwc)},
            {"PrintHeadRowWCVMode", std::to_string(a.wcv)},
            {"PrintHead2RowCW1RowVXMode", std::to_string(a.cw1RowVx)}};
}
inline std::map<std::string, std::string> ArrangementListKeys(const Arrangement& a) {
    return {{"HeadArrayOrder", HeadOrderText(a)},
            {"MergeBit", MergeBitText(a)},
            {"VerOffset", "0&" + std::to_string(a.maxVerOffset)}};
}

} // namespace testsupport
