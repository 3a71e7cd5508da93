#pragma once

#include <chrono>
#include <ctime>

namespace testsupport {

// The moment of a local date and time, as the clock of the machine running the test tells it.
inline std::chrono::system_clock::time_point LocalMoment(int year, int month, int day, int hour = 12,
                                                         int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

} // namespace testsupport
