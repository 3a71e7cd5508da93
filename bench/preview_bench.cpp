// Time to build the previews of a raster file that sits in the page cache: a 100 MB and a 2 GB job of
// six planes, 1.6 m wide at 720 dpi, opened with zoom on as the operator opens files. The files go to a
// temporary folder and are deleted at the end.

#include "tasks/ripfilewriter.h"
#include "tasks/ripread.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("preview_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// A job of about `megabytes` MB, written once; writing leaves it in the page cache.
std::string Job(int64_t megabytes) {
    static std::map<int64_t, std::string> jobs;
    auto found = jobs.find(megabytes);
    if (found != jobs.end())
        return found->second;
    RipRasterGeometry geometry{.Colours = 6, .Width = 45354};
    RipFileHeader probe = MakeRipHeader(geometry);
    geometry.Lines = static_cast<int32_t>((megabytes << 20) / (int64_t{probe.Colours} * probe.BytesPerLine));
    RipFileHeader header = MakeRipHeader(geometry);
    auto path = (Folder() / ("job_" + std::to_string(megabytes) + ".prn")).string();
    std::string error;
    if (!WriteRipFile(path, header, RipPatternFiller(RipPattern::Checker, header), 0, &error)) {
        std::fprintf(stderr, "cannot write the job: %s\n", error.c_str());
        std::exit(1);
    }
    return jobs[megabytes] = path;
}

std::map<int64_t, double> bestSeconds;

void BM_MakePreviews(benchmark::State& state) {
    const int64_t megabytes = state.range(0);
    const std::string job = Job(megabytes);
    const std::string preview = (Folder() / "job_00.jpg").string();
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CRipRead reader(job, 0, PreviewRect{0, 0, 1000, 800}, 0, PreviewInkSettings{.ColorNo = 6});
        OpenedFileInfo info;
        int rc = reader.MakePreviews(preview, info, 1, 0);
        if (rc != kPreviewsDone) {
            state.SkipWithError("MakePreviews failed");
            break;
        }
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(job)));
    bestSeconds[megabytes] = best;
}

BENCHMARK(BM_MakePreviews)->Arg(100)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    if (bestSeconds.count(2048) != 0)
        std::printf("preview-seconds-2gb: %.3f\n", bestSeconds[2048]);
    return 0;
}
