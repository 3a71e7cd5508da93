// The packing of one pass of a task-list job. Packers of the current generation fill and pack in one step,
// a cache-sized window of the channel table at a time, on their own workers. Others place every colour's
// rows into the shared channel table, on worker threads where FullCPUMode asks for them, and then one call
// on colour 0's packer packs the whole table into the output buffer that the pass loop fills. Pass loops that
// draw their own rows pack colour by colour through the same slots (colourpacking.h).

#include "engine/lumentaprint.h"

#include "engine/colourpacking.h"
#include "headdata/channeltable.h"
#include "headdata/datatransfer.h"
#include "headdata/headwords.h"
#include "headdata/konicatransfer.h"

#include <chrono>
#include <optional>
#include <thread>

namespace engine {

namespace {

// Pacing pause in milliseconds after a 32-bit pass on one card, taken only while m_bPacingSleeps
// is set; the two-card 32-bit path returns before reaching it.
constexpr int kSleep32Ms = 100;
constexpr int kSleep64Ms = 50;

// One value for each pack method of CDataTransfer that CallSlot can reach. The Dual values stand
// for the methods that take a second table and a second output buffer.
enum class Slot { P16, P24, P48, P32, P64, P32Dual, P64Dual };

// Everything one CallSlot call needs, copied once per worker thread. The copies differ only in
// their colour range: the table and output pointers still lead to the same shared memory.
struct ConvertWorkerJob {
    // Colours from firstColour up to but not including endColour; equal values make an empty
    // range. Only the threaded path sets them.
    std::int32_t firstColour = 0;
    std::int32_t endColour = 0;
    std::int32_t pass = 0;
    std::int32_t fillIndex = 0;
    CPrint* engine = nullptr;
    std::int32_t varnishRows = 0;
    PackerProvider* packers = nullptr;
    PassChannelTable table;
    std::uint8_t* output = nullptr;
    // Filled by JobOf only for two-card output; otherwise the table stays as constructed and
    // secondOutput stays null, and the single-card slots pass neither on.
    PassChannelTable secondTable;
    std::uint8_t* secondOutput = nullptr;
};

// Turns a slot into the matching pack call. The pass is an argument of its own, apart from
// job.pass, so that the same job can place rows for a real pass and then be reused with -1 to
// finish it.
bool CallSlot(Slot slot, CDataTransfer& p, const ConvertWorkerJob& job, int pass) {
    // The pack methods take non-const table pointers while the job arrives as const, so constness
    // is cast away here. The jobs themselves are declared as non-const objects.
    auto* table = const_cast<PassChannelTable*>(&job.table);
    auto* second = const_cast<PassChannelTable*>(&job.secondTable);
    switch (slot) {
    case Slot::P16:
        return p.PackPass16(job.output, pass, table, job.varnishRows);
    case Slot::P24:
        return p.PackPass24(job.output, pass, table, job.varnishRows);
    case Slot::P48:
        return p.PackPass48(job.output, pass, table, job.varnishRows);
    case Slot::P32:
        return p.PackPass32(job.output, pass, table, job.varnishRows);
    case Slot::P64:
        return p.PackPass64(job.output, pass, table, job.varnishRows);
    case Slot::P32Dual:
        return p.PackPass32Dual(job.output, job.secondOutput, pass, table, second, job.varnishRows);
    case Slot::P64Dual:
        return p.PackPass64Dual(job.output, job.secondOutput, pass, table, second, job.varnishRows);
    }
    return false;
}

// Body shared by the thread procedures: places the rows of this job's colours one after another. A
// colour without a packer is skipped, and the finishing call with -1 is left to PlaceAndPack,
// which makes it once all workers have joined.
int ConvertWorkerProc(Slot slot, const ConvertWorkerJob& job) {
    for (int c = job.firstColour; c < job.endColour; ++c)
        if (CDataTransfer* p = job.packers->Packer(c))
            CallSlot(slot, *p, job, job.pass);
    return 0;
}

// The thread procedures of the three threaded slots.
int ConvertWorker32Proc(const ConvertWorkerJob& job) {
    return ConvertWorkerProc(Slot::P32, job);
}

int ConvertWorker64Proc(const ConvertWorkerJob& job) {
    return ConvertWorkerProc(Slot::P64, job);
}

int ConvertWorker64DualProc(const ConvertWorkerJob& job) {
    return ConvertWorkerProc(Slot::P64Dual, job);
}

using WorkerProc = int (*)(const ConvertWorkerJob&);

// Only P32, P64 and P64Dual are ever threaded, because ConvertPass16, 24 and 48 and the two-card
// 32-bit path ask for no threads. The default therefore stands for P64.
WorkerProc WorkerProcOf(Slot slot) {
    switch (slot) {
    case Slot::P32:
        return ConvertWorker32Proc;
    case Slot::P64Dual:
        return ConvertWorker64DualProc;
    default:
        return ConvertWorker64Proc;
    }
}

// The dual flag matters only at 32 and 64 bits. Any width not listed would land on the 64-bit
// slots, so callers must pass a supported width: PackColourPass checks with PackerTakesOutput
// first, and the ConvertPass methods pass fixed widths.
Slot SlotOf(int width, bool dual) {
    switch (width) {
    case 16:
        return Slot::P16;
    case 24:
        return Slot::P24;
    case 48:
        return Slot::P48;
    case 32:
        return dual ? Slot::P32Dual : Slot::P32;
    default:
        return dual ? Slot::P64Dual : Slot::P64;
    }
}

// The job of a pass on the engine's tables: whole ones for the fill and pack in two steps, whatever they
// hold for the fused one.
enum class Tables { Whole, Windows };

// Collects the engine's buffers for the current fill index. The Tables argument decides whether
// the whole channel table is requested or only the work buffer as it stands, so a fused pass never
// asks for whole tables.
ConvertWorkerJob JobOf(CPrint& engine, int width, bool dual, int pass, Tables tables) {
    ConvertWorkerJob job;
    job.pass = pass;
    job.fillIndex = engine.FillIndex();
    job.engine = &engine;
    job.varnishRows = engine.VarnishRowsOff();
    job.packers = engine.Packers();
    auto tableOf = [&](int card) {
        return tables == Tables::Whole ? engine.WholePassTable(card) : engine.PassWorkBuffer(card);
    };
    const std::span<std::uint8_t> table = tableOf(0);
    job.table = {table.data(), static_cast<std::int64_t>(table.size())};
    job.output = engine.OutputBuffer(engine.FillIndex());
    if (dual) {
        const std::span<std::uint8_t> second = tableOf(1);
        job.secondTable = {second.data(), static_cast<std::int64_t>(second.size())};
        // The second card's buffer comes from a different engine call for each width, but both use
        // the same fill index as the first card, which keeps the two outputs on the same pass.
        job.secondOutput = width == 32 ? engine.GetCard2Buffer32(engine.FillIndex())
                                       : engine.GetCard2Buffer64(engine.FillIndex());
    }
    return job;
}

// The packers of colours [0, colours) that fill and pack in one step, colour 0's first, when every one
// present is of the current generation; nothing otherwise.
std::optional<std::vector<CKonicaTransfer*>> FusedPackers(PackerProvider* packers, int colours) {
    if (!packers || colours <= 0)
        return std::nullopt;
    std::vector<CKonicaTransfer*> fused;
    for (int c = 0; c < colours; ++c) {
        CDataTransfer* p = packers->Packer(c);
        // A missing colour places nothing, as in the two steps; colour 0 packs.
        if (!p && c > 0)
            continue;
        // A missing colour 0 gives a null pointer here, which casts to null and so rules out the
        // fused step. With colours 0 and 2 present and 1 missing, the result holds two entries,
        // and the second is colour 2: a position in the list is not a colour number.
        auto* konica = dynamic_cast<CKonicaTransfer*>(p);
        if (!konica)
            return std::nullopt;
        fused.push_back(konica);
    }
    return fused;
}

// Every colour's fill and the pack of the pass in one step, a window of the channel table at a time on the
// packers' own workers, when every packer is of the current generation; nothing otherwise.
std::optional<bool> FusedFillAndPack(CPrint& engine, int width, bool dual, int colours, int pass) {
    // The packers are checked before any job is built, so an empty result means that nothing has
    // been filled or packed and the caller can still take the two steps.
    const auto fused = FusedPackers(engine.Packers(), colours);
    if (!fused)
        return std::nullopt;
    ConvertWorkerJob job = JobOf(engine, width, dual, pass, Tables::Windows);
    const PassStageClock::Span stage(engine.StageClock(), PassStage::Pack);
    return fused->front()->FillAndPackPass(width, *fused, pass, job.output, &job.table,
                                          dual ? job.secondOutput : nullptr,
                                          dual ? &job.secondTable : nullptr);
}

// Places every colour on the print thread, then packs.
void PlaceAndPack(CPrint& engine, int width, bool dual, int colours, int pass, bool threaded) {
    if (!engine.Packers())
        return;
    // This tests whether the fused step ran, not whether it succeeded: an optional holding false
    // also counts as true here, so a failed fused pass is not repeated in two steps. Whole tables
    // are requested only below this point.
    if (FusedFillAndPack(engine, width, dual, colours, pass))
        return;
    const Slot slot = SlotOf(width, dual);
    const ConvertWorkerJob base = JobOf(engine, width, dual, pass, Tables::Whole);
    std::optional<PassStageClock::Span> stage(std::in_place, engine.StageClock(), PassStage::Fill);
    if (!threaded) {
        for (int c = 0; c < colours; ++c)
            if (CDataTransfer* p = engine.Packers()->Packer(c))
                CallSlot(slot, *p, base, pass);
    } else {
        const int count = ConvertWorkerCountFor(colours, std::thread::hardware_concurrency());
        // All jobs are created at full size before the first thread starts. Each thread holds a
        // reference to its element, so the vector must not grow or go away until every worker has
        // joined.
        std::vector<ConvertWorkerJob> jobs(static_cast<std::size_t>(count), base);
        std::vector<std::thread> workers;
        workers.reserve(jobs.size());
        for (int k = 0; k < count; ++k) {
            const auto [first, end] = ConvertWorkerRange(colours, count, k);
            jobs[static_cast<std::size_t>(k)].firstColour = first;
            jobs[static_cast<std::size_t>(k)].endColour = end;
            workers.emplace_back(WorkerProcOf(slot), std::cref(jobs[static_cast<std::size_t>(k)]));
        }
        // Joining the workers is the wait for the pass's packing.
        for (auto& w : workers)
            w.join();
    }
    // emplace destroys the Fill span before it constructs the Pack span, so the two stages do not
    // overlap on the clock.
    stage.emplace(engine.StageClock(), PassStage::Pack);
    // Colour 0's packer packs the table that all colours have filled, so this must follow the last
    // placement. Without a packer for colour 0 the placed rows are not packed.
    if (CDataTransfer* first = engine.Packers()->Packer(0))
        CallSlot(slot, *first, base, -1);
}

} // namespace

// Picks a worker count before ThreadsForCores adjusts it to the cores: 4, 5, 6 or 8 colours get
// one worker each, 10 colours get 8, and any other number gets 4.
int ConvertWorkerCountFor(int colours, unsigned cores) {
    int count = colours == 10 ? 8 : 4;
    if (colours == 4 || colours == 5 || colours == 6 || colours == 8)
        count = colours;
    return headdata::ThreadsForCores(count, cores);
}

// Splits the colours into adjoining half-open ranges, with the remainder going to the last worker.
// Ten colours on 8 workers give one colour each to workers 0 to 6 and {7, 10} to worker 7; two
// colours on 4 workers give three empty ranges and then {0, 2}. Invalid arguments give an empty
// range.
std::pair<int, int> ConvertWorkerRange(int colours, int workers, int k) {
    if (workers < 1 || k < 0 || k >= workers || colours < 0)
        return {0, 0};
    const int per = colours / workers;
    if (k == workers - 1)
        return {k * per, colours};
    return {k * per, (k + 1) * per};
}

// Overwrites the output with a repeating test pattern of 32-bit words. The list holds a switch
// that must be 1, then the count of marked positions per period, then the values to repeat. For a
// period of 320 at 1 bit, {1, 3, 7, 9} writes 7, 9, 7 to words 0 to 2, zeros up to word 319, and
// starts again at word 320. With autoIncrement 1 the first words are 0, 1, 2 instead.
bool FillTestDexPattern(std::uint8_t* out, std::int64_t words, const std::string& headType, int bitsPerPixel,
                        const std::vector<std::int32_t>& list, int autoIncrement) {
    std::int64_t period = 0;
    if (headType == "Ricoh Gen5" || headType == "Ricoh Gen6")
        period = 320;
    else if (headType == "KM1024i" || headType == "KM1024a")
        period = 512;
    else if (headType == "Kyocera-KJ4A")
        period = 664;
    // Numbering needs the count entry, repeating values at least one value after it.
    const std::size_t needed = autoIncrement == 1 ? 2 : 3;
    // The size test comes before list[0] is read, and it also guarantees at least one value for
    // the modulo in put when values repeat. A refusal, including an unknown head type, leaves the
    // buffer untouched.
    if (period == 0 || !out || words < 0 || list.size() < needed || list[0] != 1)
        return false;
    const std::int64_t n = list[1];
    const std::int64_t g = static_cast<std::int64_t>(list.size()) - 2;
    std::fill_n(out, words * 4, std::uint8_t{0});
    auto put = [&](std::int64_t w, std::int64_t index) {
        const std::uint32_t v =
            autoIncrement == 1 ? static_cast<std::uint32_t>(index)
                               : static_cast<std::uint32_t>(list[static_cast<std::size_t>(2 + index % g)]);
        // Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
        // 01.
        for (int b = 0; b < 4; ++b)
            out[w * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
    };
    for (std::int64_t w = 0; w < words; ++w) {
        if (bitsPerPixel == 1) {
            const std::int64_t r = w % period;
            if (r < n)
                put(w, r);
        } else if (bitsPerPixel == 2) {
            // At 2 bits the period and the marked stretch both double, and halving the position
            // gives each index to two neighbouring words: words 0 and 1 take index 0, words 2 and
            // 3 index 1.
            const std::int64_t r = w % (2 * period);
            if (r < 2 * n)
                put(w, r / 2);
        }
    }
    return true;
}

void CLumentaPrint::ConvertPass16(int colours, int pass) {
    PlaceAndPack(*this, 16, false, colours, pass, false);
}

void CLumentaPrint::ConvertPass24(int colours, int pass) {
    PlaceAndPack(*this, 24, false, colours, pass, false);
}

void CLumentaPrint::ConvertPass48(int colours, int pass) {
    PlaceAndPack(*this, 48, false, colours, pass, false);
}

// Two cards pack on the calling thread and return without the pause or the test pattern; a card
// count other than 1 or 2 does nothing.
void CLumentaPrint::ConvertPass32(int colours, int pass) {
    const auto& s = Param().SystemSettings;
    const int cards = Param().MachineSettings.OutputCardNum;
    if (cards == 2) {
        PlaceAndPack(*this, 32, true, colours, pass, false);
        return;
    }
    if (cards != 1)
        return;
    PlaceAndPack(*this, 32, false, colours, pass, s.FullCPUMode >= 2);
    if (m_bPacingSleeps)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSleep32Ms));
    // Has to come after packing, since an active pattern zeroes and rewrites the words that were
    // just packed.
    FillTestPattern();
}

void CLumentaPrint::ConvertPass64(int colours, int pass) {
    // An unsupported card count skips the packing, but the pacing pause below still applies.
    const int cards = Param().MachineSettings.OutputCardNum;
    if (cards == 1 || cards == 2)
        PlaceAndPack(*this, 64, cards == 2, colours, pass, Param().SystemSettings.FullCPUMode >= 2);
    if (m_bPacingSleeps)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSleep64Ms));
}

void CLumentaPrint::ConvertPass(int colours, int pass) {
    // Set before every pass, so the packers' own workers follow the current pacing setting before
    // a fused pass can start on them.
    SetPackerPacing(Packers(), m_bPacingSleeps);
    switch (Param().MachineSettings.OutputBitWidth) {
    case 16:
        ConvertPass16(colours, pass);
        break;
    case 24:
        ConvertPass24(colours, pass);
        break;
    case 48:
        ConvertPass48(colours, pass);
        break;
    case 32:
        ConvertPass32(colours, pass);
        break;
    case 64:
        ConvertPass64(colours, pass);
        break;
    default:
        break;
    }
}

void CLumentaPrint::FillTestPattern() {
    const auto& lists = Param().PrintModeLists;
    std::uint8_t* out = OutputBuffer(FillIndex());
    const std::int64_t bytes = static_cast<std::int64_t>(OutputBufferOf(32, 0, FillIndex()).size());
    // The word count is capped by what the buffer holds, so the pattern cannot run past its end
    // when OutputWords is larger.
    FillTestDexPattern(out, std::min(OutputWords(), bytes / 4), HeadTypeCopy(), JobBitsPerPixel(),
                       lists.TestDexDataList, lists.IfAutoIncData);
}

} // namespace engine

namespace engine {

bool TwoCardOutput(int outputBitWidth, int outputCardNum) {
    return outputCardNum == 2 && (outputBitWidth == 32 || outputBitWidth == 64);
}

bool PackerTakesOutput(int outputBitWidth, int outputCardNum) {
    switch (outputBitWidth) {
    case 16:
    case 24:
    case 48:
        return true;
    case 32:
    case 64:
        return outputCardNum == 1 || outputCardNum == 2;
    default:
        return false;
    }
}

void SetPackerPacing(PackerProvider* packers, bool on) {
    // The null test sits in the loop condition, so a missing provider simply ends the loop.
    // Packers of other types are passed over.
    for (int c = 0; packers && c < packers->PackerCount(); ++c)
        if (auto* konica = dynamic_cast<CKonicaTransfer*>(packers->Packer(c)))
            konica->SetPacing(on);
}

std::optional<bool> FillAndPackColours(CPrint& engine, int colours, int pass) {
    const auto& m = engine.Param().MachineSettings;
    if (!PackerTakesOutput(m.OutputBitWidth, m.OutputCardNum))
        return std::nullopt;
    const bool dual = TwoCardOutput(m.OutputBitWidth, m.OutputCardNum);
    return FusedFillAndPack(engine, m.OutputBitWidth, dual, colours, pass);
}

std::optional<std::int64_t> FusedTableBytes(CPrint& engine) {
    const auto& m = engine.Param().MachineSettings;
    PackerProvider* packers = engine.Packers();
    if (!packers || !PackerTakesOutput(m.OutputBitWidth, m.OutputCardNum))
        return std::nullopt;
    // Checks every packer of the provider rather than one pass's colours. When this succeeds, a
    // pass over any smaller, non-zero number of colours can be fused as well.
    const auto fused = FusedPackers(packers, packers->PackerCount());
    if (!fused)
        return std::nullopt;
    return fused->front()->FusedTableBytes(m.OutputBitWidth, TwoCardOutput(m.OutputBitWidth, m.OutputCardNum));
}

bool PackColourPass(CPrint& engine, int colour, int pass) {
    const auto& m = engine.Param().MachineSettings;
    CDataTransfer* packer = engine.Packers() ? engine.Packers()->Packer(colour) : nullptr;
    if (!packer || !PackerTakesOutput(m.OutputBitWidth, m.OutputCardNum))
        return false;
    const bool dual = TwoCardOutput(m.OutputBitWidth, m.OutputCardNum);
    ConvertWorkerJob job = JobOf(engine, m.OutputBitWidth, dual, pass, Tables::Whole);
    // Both outputs are checked before the packer is called, so a missing second buffer refuses the
    // whole call instead of packing one card only.
    if (!job.output || (dual && !job.secondOutput))
        return false;
    job.varnishRows = dual && m.OutputBitWidth == 32 ? engine.VarnishRowsOff() : 0;
    return CallSlot(SlotOf(m.OutputBitWidth, dual), *packer, job, pass);
}

} // namespace engine
