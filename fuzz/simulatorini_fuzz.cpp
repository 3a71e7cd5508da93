// "simulator.ini": any file gives a machine description within the documented limits, and a note of
// one short line for each value it held that was not taken.

#include "sim/simmachine.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzsupport::ProgramFolder() / "simulator.ini";
    fuzzsupport::WriteFile(file, fuzzsupport::Text(data, size));
    const sim::SimMachineConfig config = sim::ReadSimulatorIni(file);
    if (config.cards.cards.size() > 2)
        std::abort();
    for (const auto& card : config.cards.cards)
        if (card.deviceNumber < 0 || card.deviceNumber > 99)
            std::abort();
    const auto& media = config.boards.media;
    if (media.size() > 6)
        std::abort();
    for (const auto& medium : media)
        if (medium.position > 0xFFFFFF || medium.width > 0xFFFFFF)
            std::abort();
    for (const auto& note : config.notes)
        if (note.size() > 400 || note.find_first_of("\r\n") != std::string::npos)
            std::abort();
    return 0;
}
