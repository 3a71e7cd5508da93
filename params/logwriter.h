#pragma once

// The system's text log: one line per call, appended to a file of the day in the program folder's "test"
// folder. Callers hand their lines to one writer thread and go on; lines of different threads never
// mix, and what is still queued when the process ends is written before it goes.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace params {

// The names callers log under.
inline constexpr std::string_view kCommandLog = "command.log";
inline constexpr std::string_view kPassTimeLog = "passtime.txt";

// A line is at most this long, its line break included.
inline constexpr std::size_t kLogLineMax = 255;

// Appends `text` to "<date>_<name>" (date as "%Y_%m_%d") in the test folder of the program folder as it
// is at the call, stamped with the local time when `stamped`; too long a text is cut. Never fails its
// caller: a file that cannot be opened drops the line.
void WriteLog(std::string_view name, std::string_view text, bool stamped = true);

// The same at a given moment; the one reading of the clock names the file and stamps the line.
void WriteLogAt(std::chrono::system_clock::time_point when, std::string_view name, std::string_view text,
                bool stamped);

// Waits until every line handed over before the call is in its file, at most `limit`; false when the
// writer did not get there in time.
bool FlushLog(std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace params
