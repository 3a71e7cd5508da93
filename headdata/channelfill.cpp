// Placing one colour's pass rows into the channel table of an output card.

#include "headdata/konicatransfer.h"

#include "params/bitcopy.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace {

// Dots that survive the column pattern of pass `pass` of `passes` (pass mask mode 2).
std::uint8_t ColumnPattern(int bitsPerPixel, int passes, int pass) {
    const int n = pass < 0 ? 0 : pass;
    if (passes == 2)
        return bitsPerPixel == 2 ? (n % 2 == 0 ? 0xCC : 0x33) : (n % 2 == 0 ? 0xAA : 0x55);
    if (passes == 4) {
        static constexpr std::uint8_t kTwoBit[4] = {0xC0, 0x30, 0x0C, 0x03};
        static constexpr std::uint8_t kOneBit[4] = {0x88, 0x44, 0x22, 0x11};
        return bitsPerPixel == 2 ? kTwoBit[n % 4] : kOneBit[n % 4];
    }
    if (passes == 8)
        return static_cast<std::uint8_t>(0x80 >> (n % 8));
    return 0xFF;
}

std::int64_t Columns(double mm, double dpi) {
    return static_cast<std::int64_t>(mm / 25.4 * dpi);
}

bool HeadOrderReversed(const std::string& type, int g, int h, const PrintParam& p, int maxLevel) {
    if (type == "N/A")
        return g % 2 != 0 && !(p.MachineSettings.HeadArrangement.GroupNo == 2 && maxLevel == 1);
    if (type == "KM512")
        return g % 2 != 0;
    if (type == "KM512i" || type == "KM512-2C" || type == "KM1024" || type == "KM1024i" ||
        type == "Kyocera-KJ4A")
        return h % 2 == 0;
    if (type == "KM1024a" || type == "Ricoh Gen5" || type == "Ricoh Gen6")
        return h % 2 != 0;
    return type == "Xaar382" || type == "SG1024-2C";
}

} // namespace

bool CKonicaTransfer::LevelCleared(int head) const {
    const auto& h = Param->MachineSettings.HeadArrangement;
    const bool colour = Colour < h.ColorNo - h.WhiteColorNo;
    if (!colour || h.IfPrintWhite != 1 || JobFlag != 0)
        return false;
    if (head < 0 || head >= static_cast<int>(h.HeadLevelList.size()))
        return false;
    const int v = h.HeadLevelList[static_cast<std::size_t>(head)];
    const int style = h.CWCModeStyle;
    if (h.PrintHeadRowCWCMode == 1)
        return (style == 1 && v > 1) || (style == 2 && v < 1);
    if (TwoWhiteRow)
        return (style == 1 && v >= (2 * MaxHeadLevel + 2) / 3) || (style == 2 && v < (MaxHeadLevel + 1) / 3);
    if (TwoWhiteRow8)
        return (style == 0 && v > 2) || (style == 1 && v > 1) || (style == 2 && v < 1);
    return false;
}

std::int32_t CKonicaTransfer::GetNozzleRow(int g, int k, int h, int& kHead) const {
    kHead = k;
    if (!Param || g < 0 || g >= static_cast<int>(Heads.size()))
        return -1;
    const int nozzles = Param->MachineSettings.HeadArrangement.HeadHoleNo;
    if (HeadOrderReversed(HeadType, g, h, *Param, MaxHeadLevel))
        kHead = nozzles - 1 - k;
    const int index = ReverseImage(*Param) == 1 ? nozzles - 1 - kHead : kHead;
    const auto& rows = Heads[static_cast<std::size_t>(g)].NozzleRow;
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return -1;
    const std::int32_t row = rows[static_cast<std::size_t>(index)];
    return row >= 0 && row < static_cast<std::int64_t>(Rows.size()) ? row : -1;
}

std::uint8_t* CKonicaTransfer::GetSlotRowAddress(int k, PassChannelTable& table, int bitWidth,
                                                 int channel) const {
    if (!Param || !table.Data)
        return nullptr;
    const auto& m = Param->MachineSettings;
    const auto& h = m.HeadArrangement;
    const std::int64_t slots = std::int64_t{h.PreBlankHoleNo} + h.HeadHoleNo + h.PostBlankHoleNo;
    const auto place = headdata::SlotOfNozzlePlace(HeadType, std::int64_t{k} + h.PreBlankHoleNo, bitWidth,
                                                   m.UsbChannelsMode);
    const std::int64_t c = std::int64_t{channel} + place.channelOffset;
    if (place.slot < 0 || place.slot >= slots || c < 0 || c >= bitWidth)
        return nullptr;
    const std::int64_t rowBytes = RowWidthBits / 8;
    const std::int64_t offset = (place.slot * bitWidth + c) * rowBytes;
    if (rowBytes <= 0 || offset + rowBytes > table.Bytes)
        return nullptr;
    return table.Data + offset;
}

std::int64_t CKonicaTransfer::ShiftKj4aStart(std::int64_t start, int h, int k, double xDpi) const {
    if (HeadType != "Kyocera-KJ4A")
        return std::max<std::int64_t>(start, 0);
    // Sideways offset of each of the eight nozzle sub-rows, in 1/600 inch, for even and odd heads.
    static constexpr int kEven[8] = {264, 108, 176, 20, 244, 88, 156, 0};
    static constexpr int kOdd[8] = {0, 156, 88, 244, 20, 176, 108, 264};
    const int r = ((k % 8) + 8) % 8;
    const int u = h % 2 == 0 ? kEven[r] : kOdd[r];
    const auto shift = static_cast<std::int64_t>(u * xDpi / 600 + 0.5);
    return std::max<std::int64_t>(start - BitsPerPixel * shift, 0);
}

std::int64_t CKonicaTransfer::StaggerShift(int g, int k) const {
    if (!Param || Param->SystemSettings.OfflineDebugMode == 1)
        return 0;
    std::int64_t e = 0;
    if (HeadType == "Polaris512") {
        e = k % 2 == 0 ? static_cast<std::int64_t>(XDpi / 25) : 0;
    } else if (HeadType == "KM1024i") {
        e = g % 2 == k % 2 ? static_cast<std::int64_t>(XDpi / 30) : 0;
    } else if (HeadType == "KM1024a") {
        e = g % 2 != k % 2 ? static_cast<std::int64_t>(XDpi / 30) : 0;
    } else if (HeadType == "SG1024-2C") {
        static constexpr double kMm[4] = {0, 5.588, 1.524, 7.112};
        e = Columns(kMm[((k % 4) + 4) % 4], XDpi);
    }
    return BitsPerPixel > 1 ? e * BitsPerPixel : e;
}

void CKonicaTransfer::FillChannelTable(PassChannelTable* table, int pass, int card) {
    if (!table || !table->Data || !Param || !Task)
        return;
    const PrintParam& p = *Param;
    const auto& m = p.MachineSettings;
    const auto& h = m.HeadArrangement;
    const int bitWidth = m.OutputBitWidth;
    const int firstWhite = h.ColorNo - h.WhiteColorNo;
    const bool white = Colour >= firstWhite;
    if (white && Colour > firstWhite + h.NumOfWhiteInUse - 1)
        return;
    const bool passMask = !white || h.WhiteSuperColor != 1;
    const std::uint8_t pattern = ColumnPattern(BitsPerPixel, Passes, pass);
    const std::int64_t rowBits = std::int64_t{RowBufferBytes} * 8;
    const bool offlineLog = p.SystemSettings.OfflineDebugMode == 1 && p.SystemSettings.IsMakeLog == 1;

    std::vector<std::uint8_t> work(static_cast<std::size_t>(std::max(RowBufferBytes, 0)));
    for (int g = 0; g < Groups && g < static_cast<int>(Heads.size()); ++g) {
        const int head =
            g < CDataTransfer::kTableEntries ? HeadIndexOfGroup[static_cast<std::size_t>(g)] : -1;
        if (head < 0 || head >= CDataTransfer::kTableEntries ||
            2 * head + 1 >= CDataTransfer::kMergeBitEntries)
            continue;
        const int channel = headdata::CardChannel(bitWidth, m.OutputCardNum, card,
                                                  MergeBitTable[static_cast<std::size_t>(2 * head + 1)]);
        if (channel < 0 || IsPrintedTable[static_cast<std::size_t>(head)] == 0)
            continue;
        const HeadChannel& group = Heads[static_cast<std::size_t>(g)];
        const bool levelCleared = LevelCleared(head);
        for (int k = 0; k < h.HeadHoleNo; ++k) {
            int kHead = k;
            const std::int32_t row = GetNozzleRow(g, k, head, kHead);
            if (row < 0)
                continue;
            const auto& source = Rows[static_cast<std::size_t>(row)];
            std::fill(work.begin(), work.end(), std::uint8_t{0});
            std::copy_n(source.begin(), std::min(source.size(), work.size()), work.begin());
            if (passMask && Task->FeatherFlag == 2)
                for (auto& b : work)
                    b &= pattern;
            if (BlankChannel || levelCleared) {
                const std::int64_t first = std::clamp<std::int64_t>(ImageStartByte, 0, RowBufferBytes);
                const std::int64_t last = std::clamp<std::int64_t>(first + ImageBytes, first, RowBufferBytes);
                std::fill(work.begin() + first, work.begin() + last, std::uint8_t{0});
            }
            std::uint8_t* dest = GetSlotRowAddress(k, *table, bitWidth, channel);
            if (!dest)
                continue;
            const std::int64_t shift = StaggerShift(g, k);
            std::int64_t start = 0;
            if (!offlineLog)
                start = Forward == 1 ? group.CurFwdLow : std::int64_t{group.CurRevHigh} - PassWidth + 1;
            start = ShiftKj4aStart(start, head, k, XDpi);
            // Bits past the end of the table row or of the work row are dropped.
            const std::int64_t count =
                std::min({std::int64_t{PassWidth}, std::int64_t{RowWidthBits} - shift, rowBits - start});
            if (count <= 0 || shift < 0)
                continue;
            params::CopyBits({std::span<const std::uint8_t>(work), 0}, static_cast<int>(start),
                             {std::span<std::uint8_t>(dest, static_cast<std::size_t>(RowWidthBits / 8)), 0},
                             static_cast<int>(shift), static_cast<std::uint32_t>(count));
        }
    }
}
