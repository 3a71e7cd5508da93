// The simulated heads' reading of the print data a pass takes from the card.

#include "fuzz/fuzzinput.h"
#include "sim/headwords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    sim::HeadWordFormat format;
    static const int kWidths[] = {16, 24, 32, 48, 64, 8};
    format.bitWidth = kWidths[static_cast<unsigned>(in.Int()) % 6];
    format.slotsPerColumn = in.Medium();
    format.forward = (in.Int() & 1) != 0;
    sim::HeadWiring head;
    head.channel = in.Small();
    head.firstSlot = in.Medium();
    head.nozzles = in.Small();
    const sim::HeadWordsView pass = sim::ViewHeadWords(format, {in.data, in.size});
    sim::HeadNozzleDots(pass, head);
    return 0;
}
