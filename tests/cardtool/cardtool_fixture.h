/*
 * Puts a set of simulated cards behind a real device list and reads back from the driver's trace
 * what the code under test sent. A test calls Cards() before Sim(), OfKind() or Writes(), since
 * these go through the cards it creates. Words and Counting bring block bytes and the expected
 * pattern into the same 32-bit form for comparison.
 */
#pragma once

// The register tool on simulated cards: the cards and their list, a program folder for the test files,
// and a recorder that answers the message boxes.

#include "device/pciecard.h"
#include "sim/simdriver.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/patternfile.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace cardtooltest {

// A card's words as the tool's patterns write them.
inline std::vector<std::uint32_t> Words(const std::vector<std::uint8_t>& bytes) {
    // One to three bytes left over at the end are dropped by the division.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = platform::GetLe32(bytes, 4 * i);
    return words;
}

inline std::vector<std::uint32_t> Counting(std::uint32_t from, std::size_t n) {
    std::vector<std::uint32_t> words(n);
    for (std::size_t i = 0; i < n; ++i)
        words[i] = from + static_cast<std::uint32_t>(i);
    return words;
}

class CardToolTest : public ::testing::Test {
protected:
    device::CPcieDeviceList& Cards(sim::SimConfig config = testsupport::CardsAt({0})) {
        // The list goes before the cards it was built on, and the new cards must stand before the
        // new list is made.
        list.reset();
        cards.reset();
        cards = std::make_unique<testsupport::SimulatedCards>(std::move(config));
        list = std::make_unique<device::CPcieDeviceList>();
        return *list;
    }
    sim::SimPcieDriver& Sim() { return cards->Driver(); }

    std::vector<sim::TraceEntry> OfKind(sim::TraceKind kind, int deviceNumber = 0) {
        std::vector<sim::TraceEntry> out;
        for (auto& e : Sim().Trace())
            if (e.kind == kind && e.deviceNumber == deviceNumber)
                out.push_back(std::move(e));
        return out;
    }
    std::vector<std::uint32_t> Writes(std::uint32_t offset, int deviceNumber = 0) {
        std::vector<std::uint32_t> values;
        for (const auto& e : OfKind(sim::TraceKind::RegisterWrite, deviceNumber))
            if (e.offset == offset)
                values.push_back(e.value);
        return values;
    }

    testsupport::ProgramFolder folder;
    testsupport::MessageBoxRecorder recorder;
    std::unique_ptr<testsupport::SimulatedCards> cards;
    // Declared after the cards so that it is destroyed before them, as in Cards().
    std::unique_ptr<device::CPcieDeviceList> list;
};

} // namespace cardtooltest
