// The simulated heads' reading of the print data a pass takes from the card, in the words of either
// board generation.

#include "fuzz/fuzzinput.h"
#include "sim/headwords.h"

namespace {

// Layout fields go in as read, with no range check here, so the layout and wiring code must cope
// with any value. The reads' order fixes which input bytes feed which field.
void OlderHeads(fuzzing::Input& in) {
    sim::OlderHeadLayout layout;
    layout.colours = in.Small();
    layout.groups = in.Small();
    layout.nozzles = in.Medium();
    layout.boardVersion = in.Small();
    const std::int32_t flags = in.Int();
    layout.twoBits = (flags & 1) != 0;
    layout.reversed = (flags & 2) != 0;
    const int group = in.Small();
    const int firstBit = in.Small();
    const int secondBit = in.Small();
    // Built after the field reads, so the pass holds just the bytes they left, possibly none.
    const sim::HeadWordsView pass =
        sim::ViewHeadWords(sim::OlderWordFormat(layout, (flags & 4) != 0), {in.data, in.size});
    const auto wires = sim::OlderHeadWires(layout, group, firstBit, secondBit);
    sim::HeadNozzleDots(pass, wires);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    const std::int32_t kind = in.Int();
    if ((kind & 0x100) != 0) {
        OlderHeads(in);
        return 0;
    }
    sim::HeadWordFormat format;
    static const int kWidths[] = {16, 24, 32, 48, 64, 8};
    // The cast keeps the index in range for a negative kind: -257 has bit 0x100 clear and gives
    // index 5, 8 bits, where a signed remainder would be -5.
    format.bitWidth = kWidths[static_cast<unsigned>(kind) % 6];
    format.slotsPerColumn = in.Medium();
    format.forward = (in.Int() & 1) != 0;
    sim::HeadWiring head;
    head.channel = in.Small();
    head.firstSlot = in.Medium();
    head.nozzles = in.Small();
    const sim::HeadWordsView pass = sim::ViewHeadWords(format, {in.data, in.size});
    // The dots are not compared with anything; a run fails only if a call itself faults.
    sim::HeadNozzleDots(pass, head);
    return 0;
}
