#pragma once

// The engine of a job that an outside raster image processor streams while it prints. It reads the
// stream's header before planning, reads every pass's lines from the stream loader's ring, packs on the
// print thread and hands each pass to the pass sender.
//
// A job the engine cannot print is refused before anything starts: a stream header that is missing or
// damaged, and a print mode with cover passes (each pass printed more than once), which this engine has
// no loop for.

#include "engine/passloop.h"
#include "engine/print.h"
#include "engine/riploader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace device {
struct PassCommandRecord;
}

namespace engine {

// The media steps of a streamed job after each pass, C x D entries used cyclically. Empty when C or D
// is below 1 or the base height (K with feathering, else J) is below D.
std::vector<std::int32_t> BuildRipStepTable(std::int32_t C, std::int32_t D, std::int32_t J, std::int32_t K,
                                            std::int32_t featherMode, std::int32_t groupNo);

// One worker block of the older packers' split: the colours [FirstColour, EndColour) of a pass.
struct RipPackJob {
    std::int32_t EventIndex = 0;
    std::int32_t Pass = 0;
    std::int32_t Colours = 0;
    std::int32_t FirstColour = 0;
    std::int32_t EndColour = 0;
    std::uint8_t* Out16 = nullptr;
    std::uint8_t* Out32 = nullptr;
    PackerProvider* Packers = nullptr;
};
// The worker events of the running pass loop, one per block.
inline std::vector<std::unique_ptr<platform::AutoResetEvent>>* RipPackEvents = nullptr;
// Packs the block's colours 16 bits wide and sets its event. Returns 0.
int RipPackWorker(RipPackJob* job);

class CRipPrint : public CPrint {
public:
    // How long the boards may take to close an earlier job before this one starts.
    static constexpr int kJobEndWaitMs = 10000;

    // `param` must outlive the engine. The packers come from `parts` (not owned) or, when it brings none,
    // from `ownedPackers`.
    CRipPrint(machine::FrameServices* frame, machine::TaskViewServices* taskView, std::uint8_t multiCopy,
              std::int32_t startOffset, std::uint8_t patternJob, const PrintParam& param,
              EngineParts parts = {}, std::unique_ptr<PackerProvider> ownedPackers = nullptr);
    ~CRipPrint() override;

    void ReadStreamHeader() override;
    void PlanPasses() override;
    void PrepareLeadIn() override;
    bool RunPasses(std::int32_t& resultA, std::int32_t& resultB) override;
    bool RunPassesAlt(std::int32_t& resultA, std::int32_t& resultB) override {
        return NoLoop(resultA, resultB);
    }
    bool RunCoverPasses(std::int32_t& resultA, std::int32_t& resultB) override;
    bool RunCoverPassesAlt(std::int32_t& resultA, std::int32_t& resultB) override {
        return NoLoop(resultA, resultB);
    }
    int GetPassCount() override { return m_nPassCount; }

    // Decides at a pass boundary whether the job goes on; false with the resume lines and the quiet byte
    // (1 unless the machine went away or a purge failed) when it stops.
    bool CheckPassStop(std::int32_t& resumeLines, std::uint8_t& quiet);
    void WriteHistory(double area, int printedPasses, int totalPasses);
    // The loop has started: the history line is due at the job's end, for `totalPasses`.
    void RecordStartTime(double area, std::int32_t totalPasses);
    void RecordJobEnd(std::int32_t confirmedPasses) override;
    CRipLoadFromDefault& Loader() { return *m_loader; }
    const RipFileHeader& StreamHeader() const { return m_header; }
    // The job's area in square metres for the history line.
    double JobArea() const;

    // Off, the fixed sleep after each pass is left out (tests of the data path).
    void SetPacingSleeps(bool on) { m_bPacingSleeps = on; }

private:
    struct LoopState;
    bool NoLoop(std::int32_t&, std::int32_t&) { return true; }
    bool Refuse(const char* why, int messageId);
    bool StopRequested() const;
    CDataTransfer* Transfer(int colour) const;
    int Colours() const;
    std::int32_t JobWidthBytes() const;
    bool WaitForEarlierJob();
    void PackPass(int colours, int pass);
    bool WaitForFreeBuffer(LoopState& loop);
    void FillRecord(LoopState& loop, int i);
    void SetTaskState(int id);

    std::unique_ptr<PackerProvider> m_ownedPackers;
    std::unique_ptr<CRipLoadFromDefault> m_loader;
    RipFileHeader m_header;
    bool m_bHeaderRead = false;
    std::vector<std::int32_t> m_pSteps;
    std::int32_t m_nStepIndex = 0;
    std::int32_t m_nCurStep = 0;
    std::int32_t m_nPassCount = 0;
    std::int32_t m_nFedLines = 0;
    // The lines the loader's last read gave, which the packers load with the next pass.
    std::int32_t m_nLastReadLines = 0;
    std::array<std::int32_t, 6> m_startTime{0, 0, 0, -1, -1, -1};
    passloop::JobRecord m_jobRecord;
    bool m_bPacingSleeps = true;
};

// How the raster-stream print thread makes the engine of a streamed job: one packer per colour from the
// head data layer; the job prints the task view's printing task (the stream's task).
std::unique_ptr<CPrint> CreateRipEngine(machine::FrameServices* frame, machine::TaskViewServices* taskView,
                                        std::int32_t startOffset, const PrintParam& param);

} // namespace engine
