/*
 * Numbers message names in the order they are first asked for, from a table that lives as long as
 * the process.
 */
#include "machine/messages.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace machine {

namespace {

constexpr unsigned kFirstRegistered = 0xC000;
constexpr unsigned kLastRegistered = 0xFFFF;

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace

unsigned RegisterMessage(std::string_view name) {
    static std::mutex lock;
    static std::map<std::string, unsigned> registered;
    if (name.empty())
        return 0;
    std::lock_guard guard(lock);
    auto [it, added] = registered.try_emplace(Folded(name), 0);
    if (added) {
        // The new entry is already counted, hence the - 1: the first name gets 0xC000, the third
        // 0xC002.
        unsigned next = kFirstRegistered + static_cast<unsigned>(registered.size() - 1);
        if (next > kLastRegistered) {
            // Taken out again, so names that got no number do not pile up in the table.
            registered.erase(it);
            return 0;
        }
        it->second = next;
    }
    return it->second;
}

} // namespace machine
