// The media tension dialog's readers: a media entry as the settings and the export file give it, the
// value of an import file, and the import file itself read whole; what they accept must write back and
// read again as the same list.

#include "fuzz/fuzzsupport.h"
#include "maintenance/tightenup.h"
#include "params/printparam.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace mt = maintenance;
    const std::string_view text = fuzzsupport::Text(data, size);

    const mt::MediaEntry entry = mt::ParseMediaEntry(text);
    if (mt::MediaNameUsable(entry.name) && !(mt::ParseMediaEntry(mt::FormatMediaEntry(entry)) == entry))
        std::abort();

    const mt::MediaImport fromValue = mt::ReadMediaListValue(text);
    if (fromValue.refusal.empty()) {
        if (fromValue.entries.size() < 2 || fromValue.entries.size() > kTightenPaperTableSize)
            std::abort();
        std::string joined;
        for (const auto& e : fromValue.entries)
            joined += (joined.empty() ? "" : "&") + e;
        const mt::MediaImport again = mt::ReadMediaListValue(joined);
        if (!again.refusal.empty() || again.entries != fromValue.entries)
            std::abort();
    }

    const auto file = fuzzsupport::ProgramFolder() / "media.ini";
    fuzzsupport::WriteFile(file, text);
    (void)mt::ReadMediaListValue(mt::ReadMediaListFile(file.string()));
    return 0;
}
