// Writes a sample raster print job for demos and by-hand tests:
//   ripfilewriter OUTPUT [--colours N] [--width PIXELS] [--lines N] [--bits 1|2] [--xres DPI]
//                        [--yres DPI] [--pattern blank|solid|bars|checker]
//   ripfilewriter --demo-samples FOLDER    the demo machine's sample jobs that FOLDER lacks

#include "ripfilewriter/demosamples.h"
#include "tasks/ripfilewriter.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: ripfilewriter OUTPUT [--colours N] [--width PIXELS] [--lines N] [--bits 1|2]\n"
    "                    [--xres DPI] [--yres DPI] [--pattern blank|solid|bars|checker]\n"
    "       ripfilewriter --demo-samples FOLDER\n"
    "Writes a raster print job (.prn) with a test pattern to OUTPUT, or the demo machine's sample jobs\n"
    "that FOLDER lacks. Exit code 0 when it was written, 1 when it could not be, 2 for arguments it\n"
    "does not understand.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Takes only text that is a number from its first to its last character: "12" passes, while "",
// "12x", "+12" and a number beyond int32_t fail. For "12x" value has already become 12, so it must
// not be used after false.
bool ParseInt(std::string_view text, int32_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// A sample that cannot be written does not stop the others; one failure is enough to make the exit
// code 1.
int WriteDemoSamples(const char* folder) {
    int result = 0;
    for (const auto& sample : demosamples::DemoSamples()) {
        // Fresh for each sample, so that no message carries over from the one before.
        std::string error;
        if (!demosamples::WriteDemoSample(sample, folder, &error)) {
            std::fprintf(stderr, "ripfilewriter: %s\n", error.c_str());
            result = 1;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == "--demo-samples")
        return argc == 3 ? WriteDemoSamples(argv[2]) : Usage();
    // an option where the output belongs is a mistake, not a file name (write "./-name" for such a file)
    if (first.starts_with('-'))
        return Usage();
    // These apply as they stand when only OUTPUT is given; fields not named here keep the defaults
    // of RipRasterGeometry.
    RipRasterGeometry geometry{.Colours = 4, .Width = 2000, .Lines = 1000};
    RipPattern pattern = RipPattern::Bars;
    // Options come in pairs, so i stays on an option name. A name without a value ends in the
    // usage, and a repeated option overrides the earlier one.
    for (int i = 2; i < argc; i += 2) {
        std::string_view option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        std::string_view value = argv[i + 1];
        // Only the branch whose name matches is evaluated, so one pair changes one setting; an
        // unknown name yields false.
        bool ok = option == "--pattern"   ? ParseRipPattern(value, pattern)
                  : option == "--colours" ? ParseInt(value, geometry.Colours)
                  : option == "--width"   ? ParseInt(value, geometry.Width)
                  : option == "--lines"   ? ParseInt(value, geometry.Lines)
                  : option == "--bits"    ? ParseInt(value, geometry.BitsPerPixel)
                  : option == "--xres"    ? ParseInt(value, geometry.XResolution)
                  : option == "--yres"    ? ParseInt(value, geometry.YResolution)
                                          : false;
        if (!ok)
            return Usage();
    }
    RipFileHeader header = MakeRipHeader(geometry);
    // No file exists yet, so the body length handed over is the one the header itself implies, and
    // a geometry that fails is reported before OUTPUT is touched.
    RipHeaderFault fault = CheckRipHeader(header, RipBodyBytes(header));
    if (fault != RipHeaderFault::None) {
        std::fprintf(stderr, "ripfilewriter: %s\n", RipHeaderFaultText(fault));
        return 2;
    }
    std::string error;
    if (!WriteRipFile(argv[1], header, RipPatternFiller(pattern, header), 0, &error)) {
        std::fprintf(stderr, "ripfilewriter: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
