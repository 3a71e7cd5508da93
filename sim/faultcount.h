#pragma once

// The one counting rule of the simulation's faults: a fault lets `skip` matching operations pass, then
// hits the next `count` (a negative count: every later one), and is dropped once it has nothing left.

#include <optional>
#include <vector>

namespace sim {

// `faultOf(entry)` gives the entry's fault (with `skip` and `count`); `matches(entry)` says whether it
// applies to this operation. Returns the first fault that hits, counting the operation against every
// matching fault.
template <typename Entry, typename FaultOf, typename Matches>
auto TakeCountedFault(std::vector<Entry>& entries, FaultOf faultOf, Matches matches)
    -> std::optional<std::decay_t<decltype(faultOf(entries.front()))>> {
    std::optional<std::decay_t<decltype(faultOf(entries.front()))>> hit;
    for (auto& entry : entries) {
        if (!matches(entry))
            continue;
        auto& f = faultOf(entry);
        if (f.skip > 0) {
            --f.skip;
        } else if (f.count != 0 && !hit) {
            hit = f;
            if (f.count > 0)
                --f.count;
        }
    }
    std::erase_if(entries, [&](Entry& entry) {
        auto& f = faultOf(entry);
        return f.skip == 0 && f.count == 0;
    });
    return hit;
}

} // namespace sim
