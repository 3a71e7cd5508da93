// Plays the outside raster image processor against a running printer program of the same user:
//   ripclient FILE.prn            streams the file: header, print, its lines chunk by chunk, end
//   ripclient --cancel | --pause | --continue | --end
// Every answer is printed as "code N count C -> R".

#include "machine/messages.h"
#include "ripclient/ripclient.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ripclient FILE.prn | --cancel | --pause | --continue | --end\n");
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
