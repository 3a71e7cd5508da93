// The extra-white, vertical-offset and Polaris patterns printed on the simulated machine: every pass's
// head dots against the pass as drawn, KM512i and Polaris512 heads, and the Y-motor move carried out by
// the motion board between the two crosses.

#include "tests/testprint/levels_fixture.h"

#include "testprint/polarisfactory.h"
#include "testprint/veroffsetfactory.h"
#include "testprint/xwhitefactory.h"
#include "tests/testprint/headsprinted.h"
#include "tests/testprint/station_fixture.h"

namespace {

namespace code = testprint::code;

class OffsetPolarisStationTest : public testsupport::StationTest<testsupport::LevelFamilyTest> {
protected:
    // Prints `code` of `family` on a simulated machine of the fixture's settings; every pass the heads
    // printed is compared with the pass as drawn. The heads' passes, in order.
    std::vector<sim::HeadPassData> PrintOnStation(std::unique_ptr<testprint::CTestFactroryBase> family,
                                                  testprint::TestPrintCode c,
                                                  const testsupport::HeadWiringRule& wiring) {
        auto [snapshots, printed] =
            RunOnStation(*family, [&] { EXPECT_TRUE(family->RunTestPrint(hooks, c, -1, -1, 720, 1)); });
        EXPECT_EQ(printed.size(), snapshots.size()) << folder.LogText();
        std::int64_t dots = 0;
        for (std::size_t p = 0; p < std::min(printed.size(), snapshots.size()); ++p) {
            SCOPED_TRACE(testing::Message() << "pass " << p);
            dots += snapshots[p].DotCount();
            testsupport::ExpectHeadsPrinted(printed[p], snapshots[p], 16, std::numeric_limits<int>::max(),
                                            wiring);
        }
        EXPECT_GT(dots, 0);
        return printed;
    }
};

TEST_F(OffsetPolarisStationTest, ExtraWhiteNozzleCheckPrintsAsDrawn) {
    Layout(4, 2, 256, 0);
    PrintOnStation(std::make_unique<testprint::CxWhiteHeadHoriArray>(param), code::kNozzleCheck,
                   testsupport::kKm512iWiring);
}

TEST_F(OffsetPolarisStationTest, VerticalOffsetPatternsPrintAsDrawn) {
    Layout(4, 2, 256, 0);
    auto& offsets = param->MachineSettings.Calibration.VerOffset;
    offsets = {0, 0, 0, 0, 64, 64, 64, 64};
    for (const auto c : {code::kNozzleCheck, code::kBidiEffect}) {
        SCOPED_TRACE(c);
        PrintOnStation(std::make_unique<testprint::CVerOffsetTestFactroty>(param), c,
                       testsupport::kKm512iWiring);
    }
}

TEST_F(OffsetPolarisStationTest, PolarisPatternsPrintAsDrawn) {
    Layout(4, 2, 256, 0);
    param->MachineSettings.CurrentPrinter.HeadManufacturer = "Polaris512";
    for (const auto c : {code::kNozzleCheck, code::kHoriCheck}) {
        SCOPED_TRACE(c);
        PrintOnStation(std::make_unique<testprint::CPolarisTestFactory>(param), c,
                       testsupport::kPolaris512Wiring);
    }
}

TEST_F(OffsetPolarisStationTest, YMotorMoveLiesBetweenTheCrosses) {
    // Started by the motor calibration whatever the heads: a KM512i machine.
    Layout(4, 2, 256, 0);
    param->MachineSettings.YMotorMoveLength = 500;
    param->MachineSettings.MmPerPulseY = 0.01;
    const auto printed = PrintOnStation(std::make_unique<testprint::CPolarisTestFactory>(param),
                                        code::kYMotorCali, testsupport::kKm512iWiring);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1].feedPosition, printed[0].feedPosition);
    EXPECT_EQ(printed[2].feedPosition - printed[1].feedPosition, 50000);
}

} // namespace
