#pragma once

// The engine of jobs taken from the task list: raster files on disk, printed as one task, as one copy
// that the print thread repeats, or as a layered job made of the layer tasks of a group. It plans the
// media steps and the pass count, reads the lines of every pass through its row loader, has every
// colour's packer place and pack them, and hands each pass to the pass sender.

#include "engine/passloop.h"
#include "engine/print.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CLoadData;

namespace device {
struct PassCommandRecord;
class CZorVanDeviceInterface;
} // namespace device

namespace engine {

// What the step table depends on.
struct StepPlan {
    std::int32_t C = 0; // interleaved line positions between two nozzles
    std::int32_t D = 0; // passes per interleave position
    std::int32_t J = 0; // usable nozzle rows of a pass
    std::int32_t K = 0; // J less the feather lines
    std::int32_t FeatherMode = 0;
    std::int32_t FeatherBoostMode = 0;
    std::int32_t SolidColorMode = 0;
    std::int32_t GroupNo = 0;
    bool Cwc = false;     // PrintHeadRowCWCMode 1 without white
    bool Xaar382 = false; // PrintVer 4 with 382 nozzles
};

// Entries of the step table: C x D, or 2, 4 or 6 times that in the CWC layout.
std::int32_t StepTableSize(const StepPlan& plan);
// The media steps after each pass, used cyclically. Entries that a rule leaves unfilled repeat the
// filled ones. Empty when C or D is below 1 or the base height is below D.
std::vector<std::int32_t> BuildStepTable(const StepPlan& plan);

class CLumentaPrint : public CPrint {
public:
    // `param` must outlive the engine. The packers come from `parts` (not owned) or, when it brings
    // none, from `ownedPackers`.
    CLumentaPrint(machine::FrameServices* frame, machine::TaskViewServices* taskView, std::uint8_t multiCopy,
                  std::int32_t startOffset, std::uint8_t patternJob, std::uint8_t layered,
                  const PrintParam& param, EngineParts parts = {},
                  std::unique_ptr<PackerProvider> ownedPackers = nullptr);
    ~CLumentaPrint() override;

    void PlanPasses() override;
    void PlanPassesTwoFiles() override;
    void PrepareLeadIn() override;
    bool RunPasses(std::int32_t& resultA, std::int32_t& resultB) override;
    bool RunPassesAlt(std::int32_t& resultA, std::int32_t& resultB) override;
    bool RunCoverPasses(std::int32_t& resultA, std::int32_t& resultB) override;
    bool RunCoverPassesAlt(std::int32_t& resultA, std::int32_t& resultB) override;
    int GetPassCount() override { return m_nPassCount; }

    void GetResumeRange(std::int32_t& first, std::int32_t& resume);
    // The loop has started: the history line is due at the job's end, for `totalPasses`.
    void RecordStartTime(double area, std::int32_t totalPasses);
    // Decides at a pass boundary whether the job goes on; false with the resume lines and the quiet
    // byte (1 unless the machine went away or a purge failed) when it stops.
    bool CheckPassStop(std::int32_t& resumeLines, std::uint8_t& quiet);
    void ApplyLineWidth(std::int32_t n);
    void WriteHistory(double area, int printedPasses, int totalPasses);
    void UpdateOutputStatistics(double area);

    // The packing of one pass for each output width: every colour places its rows into the channel
    // table (on worker threads where the settings ask for them), then colour 0 packs the table.
    void ConvertPass16(int colours, int pass);
    void ConvertPass24(int colours, int pass);
    void ConvertPass48(int colours, int pass);
    void ConvertPass32(int colours, int pass);
    void ConvertPass64(int colours, int pass);
    // The routine of OutputBitWidth.
    void ConvertPass(int colours, int pass);

    // The job's area in square metres for the history line.
    double JobArea() const;
    CDataTransfer* Transfer(int colour) const;

    // Off, the fixed sleeps between passes are left out (benchmarks of the data path alone).
    void SetPacingSleeps(bool on) { m_bPacingSleeps = on; }
    // The planned media steps, the step the next pass feeds and its place in the table.
    const std::vector<std::int32_t>& Steps() const { return m_pSteps; }
    std::int32_t CurrentStep() const { return m_nCurStep; }
    std::int32_t StepIndex() const { return m_nStepIndex; }
    // The raster lines fed so far; set, the job stands at that point of its run.
    std::int32_t FedLines() const { return m_nFedLines; }
    void SetFedLines(std::int32_t lines) { m_nFedLines = lines; }

protected:
    void RecordJobEnd(std::int32_t confirmedPasses) override;

private:
    struct LoopState;
    bool RunPassesOf(std::int32_t& resultA, std::int32_t& resultB, bool outputStatistics);
    std::int32_t ModePasses() const;
    std::int32_t ExtraPasses() const;
    std::int32_t WhiteLayerFactor() const;
    bool RefusePlan(const char* why);
    bool CreateLoader();
    std::int32_t JobWidthBytes() const;
    std::int32_t ReadPass(std::int32_t n, bool skip);
    void LoadPass();
    void SetBlankChannels(int cover);
    void AdvanceStep(std::int32_t stepModulo);
    bool WaitForFreeBuffer(int sliceMs, bool pump, LoopState& loop, bool coverLoop);
    void FillRecord(LoopState& loop, int i);
    void FillBlankFeeds(LoopState& loop, device::PassCommandRecord& r, bool lastPass);
    void FlipDirections();
    std::int32_t FirstFeedPulses(std::int32_t n);
    void FinishLastPass(LoopState& loop, int i, std::int32_t& resultB);
    // The pass record's last values (copy feed, last pass) and the pass's hand-over to the sender.
    void CompletePass(device::CZorVanDeviceInterface& board, LoopState& loop, int i, std::int32_t& resultB,
                      std::int32_t sendWords, bool lastPass);
    void SetSendWords(std::int32_t passWidth);
    bool HandOver(LoopState& loop, bool lastPass);
    bool IsStartPass(const LoopState& loop, int i) const;
    bool StartPrint();
    bool StopPathA();
    bool StopPathB(LoopState& loop, std::int32_t& resultA);
    bool EndLoop(int sliceMs);
    void PassPacing(int i);
    void SetTaskState(int id);
    void FillTestPattern();

    std::unique_ptr<PackerProvider> m_ownedPackers;
    std::unique_ptr<CLoadData> m_loader;
    std::vector<std::int32_t> m_pSteps;
    std::int32_t m_nStepCount = 0;
    std::int32_t m_nStepIndex = 0;
    std::int32_t m_nCurStep = 0;
    std::int32_t m_nPassCount = 0;
    std::array<std::int32_t, 6> m_startTime{0, 0, 0, -1, -1, -1};
    passloop::JobRecord m_jobRecord;
    // The loop that adds the job's area to "output.dat" instead of writing its history line.
    bool m_bOutputStatistics = false;
    std::int32_t m_nFedLines = 0;
    // The lines the loader's last read gave, which the packers load with the next pass.
    std::int32_t m_nLastReadLines = 0;
    std::uint8_t m_bLayered = 0;
    std::int32_t m_nShrinkCount = 0;
    bool m_bPacingSleeps = true;
};

// Workers of a threaded placement of `colours` colours on a machine of `cores` cores, and the colour
// range [first, end) of worker k.
int ConvertWorkerCountFor(int colours, unsigned cores);
std::pair<int, int> ConvertWorkerRange(int colours, int workers, int k);

// The numbered nozzle test pattern that replaces a 32-bit pass when TestDexDataList enables it. Writes
// `words` 32-bit words at `out`; false, writing nothing, for a head without a period, a list that does
// not enable it, or too few entries for its kind.
bool FillTestDexPattern(std::uint8_t* out, std::int64_t words, const std::string& headType, int bitsPerPixel,
                        const std::vector<std::int32_t>& list, int autoIncrement);

} // namespace engine
