#pragma once

// The stored pictures of drawn patterns: a picture equals the one kept under tests/testprint/data, and the
// tools that draw them run quietly.

#include "imaging/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline int RunTool(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str());
}

// The picture equals the stored one `name`; a differing or missing picture is written to the temporary
// folder for review.
inline void ExpectStoredPicture(const imaging::Image& picture, const std::string& name) {
    ASSERT_TRUE(picture.IsValid());
    imaging::Image stored;
    const bool loaded = stored.Load(std::filesystem::path(TESTPRINT_DATA) / name);
    bool same = loaded && stored.Width() == picture.Width() && stored.Height() == picture.Height();
    for (int y = 0; same && y < picture.Height(); ++y)
        for (int x = 0; same && x < picture.Width(); ++x)
            same = stored.Pixel(x, y) == picture.Pixel(x, y);
    if (!same) {
        const auto actual = std::filesystem::temp_directory_path() / name;
        imaging::Image copy = picture;
        copy.SavePng(actual);
        ADD_FAILURE() << name << " differs from the stored picture; this run drew " << actual.string();
    }
}

} // namespace testsupport
