// Lines per second of the row loader's plain and reversed pass reads on a 1 GB job in the page cache
// (six planes, 1.6 m wide at 720 dpi, blank margins measured), next to a plain sequential read of the
// same file in passes of the same size. The summary lines give each loader's time over the read's, and
// the read's own time when it alternates between two buffers of the loader's size, as the loader must
// (the engine places a pass from the buffer of the read before): that is as close as a loader can come.

#include "headdata/loaddata.h"
#include "params/printparam.h"
#include "platform/largebuffer.h"
#include "tasks/ripfilewriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPassLines = 64;

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("loader_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

struct Job {
    std::string path;
    RipFileHeader header;
    int64_t lineBytes = 0;
};

// Written once; writing leaves it in the page cache.
const Job& TheJob() {
    static const Job job = [] {
        RipRasterGeometry geometry{.Colours = 6, .Width = 45354};
        RipFileHeader probe = MakeRipHeader(geometry);
        const int64_t line = int64_t{probe.Colours} * probe.BytesPerLine;
        geometry.Lines = static_cast<int32_t>(((int64_t{1} << 30) + line - 1) / line);
        Job j;
        j.header = MakeRipHeader(geometry);
        j.lineBytes = line;
        j.path = (Folder() / "job.prn").string();
        std::string error;
        if (!WriteRipFile(j.path, j.header, RipPatternFiller(RipPattern::Checker, j.header), 0, &error)) {
            std::fprintf(stderr, "cannot write the job: %s\n", error.c_str());
            std::exit(1);
        }
        return j;
    }();
    return job;
}

std::map<std::string, double> bestSeconds;
std::map<std::string, double> linesPerSecond;

template <typename Body> void Measure(benchmark::State& state, const std::string& name, Body&& body) {
    const Job& job = TheJob();
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int64_t lines = body(job);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (lines != job.header.Lines) {
            state.SkipWithError("not every line was delivered");
            return;
        }
        best = std::min(best, seconds);
    }
    state.SetItemsProcessed(state.iterations() * job.header.Lines);
    state.SetBytesProcessed(state.iterations() * job.header.Lines * job.lineBytes);
    bestSeconds[name] = best;
    linesPerSecond[name] = job.header.Lines / best;
}

// The plain read: the file in passes of the loader's size into one buffer, or by turns into each of
// `buffers` (each at least a pass long).
int64_t ReadFile(const Job& job, std::span<uint8_t* const> buffers) {
    const size_t pass = static_cast<size_t>(kPassLines * job.lineBytes);
    int fd = ::open(job.path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t offset = kRipHeaderBytes, lines = 0;
    for (size_t turn = 0;; turn = (turn + 1) % buffers.size()) {
        ssize_t got = ::pread(fd, buffers[turn], pass, offset);
        if (got <= 0)
            break;
        offset += got;
        lines += got / job.lineBytes;
        benchmark::DoNotOptimize(buffers[turn]);
    }
    ::close(fd);
    return lines;
}

int64_t ReadFile(const Job& job, std::vector<uint8_t>& buffer) {
    buffer.resize(static_cast<size_t>(kPassLines * job.lineBytes));
    uint8_t* const one[] = {buffer.data()};
    return ReadFile(job, one);
}

void BM_SequentialRead(benchmark::State& state) {
    std::vector<uint8_t> buffer;
    Measure(state, "read", [&](const Job& job) { return ReadFile(job, buffer); });
}

int64_t ReadAllPasses(const Job& job, const PrintParam& param) {
    TaskRecord task;
    CLoadFromDefault loader(job.path, kPassLines, 1, 0, task, param);
    loader.QueueBlankLines(4, 1);
    int64_t lines = 0;
    while (int32_t got = loader.ReadPassLines(kPassLines, 0))
        lines += got;
    benchmark::DoNotOptimize(loader.MarginQueue().back());
    return lines;
}

void BM_PlainLoader(benchmark::State& state) {
    static PrintParam param;
    Measure(state, "plain", [&](const Job& job) { return ReadAllPasses(job, param); });
}

void BM_ReversedLoader(benchmark::State& state) {
    static PrintParam param;
    param.MachineSettings.WhiteForwardFlag = 1;
    Measure(state, "reversed", [&](const Job& job) { return ReadAllPasses(job, param); });
}

// Rounds of the read and both loaders one after the other: the ratios compare the best round times of
// each, taken at the same moments, so that other work on the machine weighs on all three alike.
std::map<std::string, double> bestRoundSeconds;

void BM_Rounds(benchmark::State& state) {
    static PrintParam forward, reversed;
    reversed.MachineSettings.WhiteForwardFlag = 1;
    const Job& job = TheJob();
    std::vector<uint8_t> buffer;
    // the loader's own kind of buffers, two of them
    const platform::LargeBuffer first(static_cast<size_t>(kPassLines * job.lineBytes)),
        second(static_cast<size_t>(kPassLines * job.lineBytes));
    uint8_t* const pair[] = {first.data(), second.data()};
    const std::pair<const char*, std::function<int64_t()>> steps[] = {
        {"read", [&] { return ReadFile(job, buffer); }},
        {"two-buffer-read", [&] { return ReadFile(job, pair); }},
        {"plain", [&] { return ReadAllPasses(job, forward); }},
        {"reversed", [&] { return ReadAllPasses(job, reversed); }},
    };
    for (auto _ : state)
        for (const auto& [name, step] : steps) {
            auto start = std::chrono::steady_clock::now();
            int64_t lines = step();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (lines != job.header.Lines) {
                state.SkipWithError("not every line was delivered");
                return;
            }
            auto [at, fresh] = bestRoundSeconds.try_emplace(name, seconds);
            if (!fresh)
                at->second = std::min(at->second, seconds);
        }
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlainLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ReversedLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Rounds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);

// The loaders deliver exactly the file's lines: the first pass forward, the last pass reversed.
bool LinesMatchTheFile() {
    const Job& job = TheJob();
    static PrintParam forward, reversed;
    reversed.MachineSettings.WhiteForwardFlag = 1;
    std::vector<uint8_t> expected(static_cast<size_t>(job.lineBytes));
    int fd = ::open(job.path.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = true;
    for (const PrintParam* param : {&forward, &reversed}) {
        TaskRecord task;
        CLoadFromDefault loader(job.path, kPassLines, 1, 0, task, *param);
        loader.ReadPassLines(kPassLines, 0);
        for (int t = 0; t < kPassLines; ++t) {
            int64_t line = param == &forward ? t : job.header.Lines - 1 - t;
            ::pread(fd, expected.data(), expected.size(), kRipHeaderBytes + line * job.lineBytes);
            same = same && std::memcmp(loader.LastReadLine(t), expected.data(), expected.size()) == 0;
        }
    }
    ::close(fd);
    return same;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!LinesMatchTheFile()) {
        std::fprintf(stderr, "the loaders' lines differ from the file\n");
        std::filesystem::remove_all(Folder());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    if (bestSeconds.count("read") != 0) {
        std::printf("read-lines-per-second: %.0f\n", linesPerSecond["read"]);
        for (const char* name : {"plain", "reversed"})
            if (bestSeconds.count(name) != 0)
                std::printf("%s-lines-per-second: %.0f\n", name, linesPerSecond[name]);
    }
    // the ratios from the rounds where they ran, else from the runs of each alone
    const auto& best = bestRoundSeconds.count("read") != 0 ? bestRoundSeconds : bestSeconds;
    if (best.count("read") != 0)
        for (const char* name : {"plain", "reversed"})
            if (best.count(name) != 0)
                std::printf("%sloader-ratio: %.2f%s\n", std::string(name) == "plain" ? "" : "reversed-",
                            best.at(name) / best.at("read"), &best == &bestRoundSeconds ? " (best rounds)" : "");
    if (best.count("read") != 0 && best.count("two-buffer-read") != 0)
        std::printf("two-buffer-read-ratio: %.2f (best rounds; the least any loader keeping the pass before "
                    "can reach)\n",
                    best.at("two-buffer-read") / best.at("read"));
    return 0;
}
