#pragma once

// What the simulated heads put on the media, compared dot by dot with the raster file that was printed.
// Every dot a pass fires lands where the pass printed it: across at the pass's first column plus the
// dot's column (the columns arrive last first when the carriage runs back), along the feed at the
// pass's feed position plus the place of the nozzle in its row of heads. Where the image's first inked
// dot landed is its corner. Passes are taken one at a time, so a long job needs no more than the media.

#include "sim/boards.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The heads of the machine: `rows` rows of `groups` heads of `nozzles` nozzles, head (row, group) on data
// channel row x groups + group. With two groups the heads of a row are interleaved along the feed, the
// second turned round: nozzle k of the first head sits at place 2 (nozzles - 1 - k) + 1, of the second at
// place 2k; one group puts nozzle k at place k.
struct MediaHeads {
    int wordBits = 16;
    int nozzles = 0;
    int rows = 0;
    int groups = 1;
    double placeMm = 0;          // between two neighbouring nozzle places of a row
    double feedMmPerPulse = 0;   // of the feed axis the passes report
    std::vector<int> planeOfRow; // the file plane that each row prints; -1: the row prints nothing
};

class PrintedMedia {
public:
    PrintedMedia(MediaHeads heads, const std::filesystem::path& rasterFile);

    void Add(const sim::HeadPassData& pass);
    // After the last pass: where the media differs from the file (at most `max`), empty when it does not.
    std::vector<std::string> Differences(std::size_t max = 10) const;
    std::int64_t DotsFired() const { return fired_; }
    int Passes() const { return passes_; }

private:
    struct Line {
        std::vector<std::uint64_t> low, high; // the dots' bits; high only for two bits a dot
    };
    struct RowMedia {
        std::map<std::int64_t, Line> lines; // by line place along the feed
        std::int64_t doubles = 0;           // dots fired where one was already
    };
    Line& LineAt(int row, std::int64_t place);

    MediaHeads heads_;
    std::filesystem::path file_;
    double linePulses_ = 0;
    int bitsPerPixel_ = 1;
    std::vector<RowMedia> rows_;
    std::int64_t fired_ = 0;
    std::int64_t unwired_ = 0; // dots on channels no head sits on
    int passes_ = 0;
};

} // namespace testsupport
