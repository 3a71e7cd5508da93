// The print scheme file: any "PrintSetProjects.ini" loads into at most 1000 schemes without a crash, the
// default index stays below the count, and the default scheme can be applied; a list of a size an
// operator keeps comes back from a save and a second load unchanged, names included.

#include "params/printparam.h"
#include "settings/printschemes.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzsupport::ProgramFolder() / "PrintSetProjects.ini";
    fuzzsupport::WriteFile(file, fuzzsupport::Text(data, size));
    PrintParam* param = GetPrintParam(); // without a system file: empty lists, so no index is a choice

    settings::CPrintSetProjects store(file, param);
    store.Load();
    if (store.GetCount() < 0 || store.GetCount() > 1000 || store.GetDefaultProjectIndex() >= store.GetCount())
        std::abort();
    for (int i = 0; i < store.GetCount(); ++i)
        if (store.GetProject(i).Name.size() > 4 * settings::kMaxSchemeNameChars)
            std::abort();
    store.ApplyProject(store.GetDefaultProjectIndex());

    if (store.GetCount() <= 50) {
        if (!store.Save())
            std::abort();
        settings::CPrintSetProjects again(file, param);
        again.Load();
        if (again.GetCount() != store.GetCount())
            std::abort();
        for (int i = 0; i < store.GetCount(); ++i)
            if (!(again.GetProject(i) == store.GetProject(i)))
                std::abort();
    }
    fuzzsupport::TrimLogs();
    return 0;
}
