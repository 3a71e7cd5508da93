// The INI reader and writer: any text parses, and read from a file it reads the same; saving it
// unchanged gives back the same bytes; no value read holds a NUL; after an edit of one key and the
// addition of another in a section and before the first header, a save and a second parse read every
// other value as before.

#include "platform/profile.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using platform::profile::IniDocument;
using platform::profile::NamesEqual;

namespace {

struct Entry {
    std::string section, key;
    std::optional<std::string> value;
};

bool Is(const Entry& e, std::string_view section, std::string_view key) {
    return NamesEqual(e.section, section) && NamesEqual(e.key, key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzzsupport::Text(data, size);
    const auto file = fuzzsupport::ProgramFolder() / "profile.ini";
    fuzzsupport::WriteFile(file, text);
    IniDocument doc;
    if (!doc.Load(file) || doc.LoadFault() != platform::FileReadFault::None || doc.Serialize() != text)
        std::abort();

    std::vector<Entry> before;
    for (const auto& section : doc.Sections())
        for (const auto& key : doc.Keys(section))
            before.push_back({section, key, doc.Get(section, key)});
    for (const auto& key : doc.Keys(""))
        before.push_back({"", key, doc.Get("", key)});
    for (const auto& e : before)
        if (e.value && e.value->find('\0') != std::string::npos)
            std::abort();

    const bool added = doc.Set("FuzzSection", "FuzzKey", "fuzz value");
    const bool headAdded = doc.Set("", "FuzzHead", "head value");
    const Entry* edited = nullptr;
    if (!before.empty() && doc.Set(before.back().section, before.back().key, "edited"))
        edited = &before.back();

    IniDocument again;
    again.Parse(doc.Serialize());
    for (const auto& e : before) {
        auto expected = e.value;
        if (added && Is(e, "FuzzSection", "FuzzKey"))
            expected = "fuzz value";
        if (headAdded && Is(e, "", "FuzzHead"))
            expected = "head value";
        if (edited && Is(e, edited->section, edited->key))
            expected = "edited";
        if (again.Get(e.section, e.key) != expected)
            std::abort();
    }
    if (added && !(edited && Is(*edited, "FuzzSection", "FuzzKey")) &&
        again.Get("FuzzSection", "FuzzKey") != "fuzz value")
        std::abort();
    if (headAdded && !(edited && Is(*edited, "", "FuzzHead")) && again.Get("", "FuzzHead") != "head value")
        std::abort();
    return 0;
}
