// Pass snapshots from settings and pass buffers as files and the packer give them: any head layout,
// merge bits, levels and ink orders, head model, member, channel count, pixel depth and pass length,
// and any buffer bytes, shorter or longer than the pass claims. Sizes past the limit are refused
// without drawing; pictures are drawn only while small enough to keep the run quick.

#include "engine/passsnapshot.h"
#include "fuzz/fuzzinput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kHeadTypes[] = {"KM1024a", "Kyocera-KJ4A", "Polaris512", "SG1024-2C",
                                  "KM1024",  "KM512i",       "KM512",      "Ricoh Gen5"};
constexpr std::int64_t kDrawCap = std::int64_t{1} << 16; // pixels drawn per input

IntList SmallList(fuzzing::Input& in) {
    IntList list;
    const int count = static_cast<std::uint8_t>(in.Int()) % 40;
    for (int i = 0; i < count; ++i)
        list.push_back(in.Small());
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam param;
    auto& m = param.MachineSettings;
    auto& h = m.HeadArrangement;
    m.CurrentPrinter.HeadManufacturer = kHeadTypes[static_cast<std::uint32_t>(in.Int()) % 8];
    m.OutputCardNum = in.Small();
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Medium();
    h.HeadHoleNo = in.Medium();
    h.PreBlankHoleNo = in.Small();
    h.PostBlankHoleNo = in.Small();
    h.WhiteHeadVerPos = in.Small();
    h.EightWhiteFlag = in.Small();
    m.GlassSixColor = in.Small();
    m.SpecialEightColor = in.Small();
    param.SystemSettings.LogImageType = in.Small();
    param.SystemSettings.LogImageDensity = in.Small();
    const int heads = static_cast<std::uint8_t>(in.Int()) % 40;
    for (int i = 0; i < heads; ++i)
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
    h.MergeBit = SmallList(in);
    h.HeadLevelList = SmallList(in);
    h.HeadPrintInkOrder = SmallList(in);

    engine::PassSnapshotInput snap;
    snap.param = &param;
    snap.member = static_cast<engine::SnapMember>(static_cast<std::uint32_t>(in.Int()) % 8);
    snap.channels = in.Small();
    snap.passIndex = in.Int();
    snap.sendWords = in.Int();
    snap.bitsPerPixel = in.Small();
    snap.testPrint = in.Small() & 1;
    const std::size_t split = static_cast<std::uint16_t>(in.Int());
    std::vector<std::uint8_t> first(in.data, in.data + std::min(split, in.size));
    std::vector<std::uint8_t> second(in.data + first.size(), in.data + in.size);
    snap.firstCard = first;
    snap.secondCard = second;

    (void)engine::SnapFileName(snap.member, snap.passIndex, snap.sendWords & 0xFF, snap.testPrint);
    const auto geometry = engine::MeasureSnapshot(snap);
    if (!geometry || !engine::SnapshotSizeAllowed(*geometry, snap.channels))
        return 0;
    if (geometry->width * geometry->height * snap.channels > kDrawCap)
        return 0;
    imaging::Image picture;
    if (!engine::DrawPassSnapshot(snap, *geometry, picture) || picture.Width() != geometry->width ||
        picture.Height() != geometry->height)
        __builtin_trap();
    return 0;
}
