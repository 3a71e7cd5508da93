// What the operator types into the carriage-rise box and the language code the settings file gives:
// any text gives a height within 0..2 mm, and a help path only inside the program folder.

#include "app/language.h"
#include "app/toolbaroptions.h"
#include "params/printparam.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const app::CarriageRiseValue value = app::ParseCarriageRise(text);
    if (!(value.mm >= 0 && value.mm <= 2))
        std::abort();

    static PrintParam param;
    param.LanguageList = {text};
    param.SystemSettings.Language = 0;
    const std::filesystem::path folder = "/program";
    if (auto path = app::HelpFilePath(param, folder)) {
        if (path->parent_path() != folder || path->filename().string().find('/') != std::string::npos)
            std::abort();
    }
    return 0;
}
