/*
 * Both functions scan the arguments in order and hand back an exit code when the program should
 * end, or nothing to let it go on.
 */
#include "ui/commandline.h"

#include <algorithm>
#include <cstdio>

namespace ui {

std::optional<int> AnswerHelp(int argc, char** argv, std::string_view usage) {
    // argv[0] is the program's own name, so the scan starts at 1.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RefuseUnknownArguments(int argc, char** argv, std::string_view usage,
                                          std::initializer_list<std::string_view> known) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (std::find(known.begin(), known.end(), argument) != known.end())
            continue;
        // A string_view need not end in a zero, so the precision given to %.*s bounds how much of
        // the argument is read.
        std::fprintf(stderr, "%.*s: unknown argument %.*s\n",
                     static_cast<int>(std::string_view(argv[0]).size()), argv[0],
                     static_cast<int>(argument.size()), argument.data());
        std::fwrite(usage.data(), 1, usage.size(), stderr);
        return 2;
    }
    return std::nullopt;
}

} // namespace ui
