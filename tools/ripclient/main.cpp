// Plays the outside raster image processor against a running printer program of the same user:
//   ripclient FILE.prn            streams the file: header, print, its lines chunk by chunk, end
//   ripclient --cancel | --pause | --continue | --end
// Every answer is printed as "code N count C -> R".

#include "machine/messages.h"
#include "ripclient/ripclient.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: ripclient FILE.prn | --cancel | --pause | --continue | --end\n"
    "Plays the outside raster image processor against a running Quillon of the same user: streams FILE.prn\n"
    "(header, print, its lines, end) or sends one code, and prints every answer as \"code N count C -> "
    "R\".\n";

bool KnownOption(std::string_view argument) {
    return argument == "--cancel" || argument == "--pause" || argument == "--continue" || argument == "--end";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // an unknown option is not a file to stream (write "./-name" for such a file)
    if (argc != 2 || (argv[1][0] == '-' && !KnownOption(argv[1]))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const ripclient::Reporter report = [](const ripclient::Answer& a) {
        if (a.result)
            std::printf("code %d count %lld -> %lld\n", a.code, static_cast<long long>(a.count),
                        static_cast<long long>(*a.result));
        else
            std::printf("code %d count %lld -> no answer\n", a.code, static_cast<long long>(a.count));
        std::fflush(stdout);
    };
    const std::string_view argument = argv[1];
    std::string error;
    bool ok = false;
    ripclient::Options options;
    if (argument == "--cancel")
        ok = ripclient::SendRipCode(machine::kRipLinkCancel, options, report, &error);
    else if (argument == "--pause")
        ok = ripclient::SendRipCode(machine::kRipLinkPause, options, report, &error);
    else if (argument == "--continue")
        ok = ripclient::SendRipCode(machine::kRipLinkContinue, options, report, &error);
    else if (argument == "--end")
        ok = ripclient::SendRipCode(machine::kRipLinkEnd, options, report, &error);
    else
        ok = ripclient::StreamRipFile(argument, options, report, &error);
    if (!ok && !error.empty())
        std::fprintf(stderr, "ripclient: %s\n", error.c_str());
    return ok ? 0 : 1;
}
