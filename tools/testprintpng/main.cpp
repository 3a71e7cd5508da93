// A test pattern as the media would carry it, to PNG, for review without a machine: the family draws
// the pattern of a test code for a head layout given as settings keys, and every pass is laid at the
// feeds before it, a colour per channel.
//
//   testprintpng <out.png> [--family NAME] [--code N] [--xres DPI] [--bits B] [--fonts DIR]
//                [--step N] [--debug D] [--time SECONDS] [Key=Value ...]
//   testprintpng --help
//
// NAME: generic (default), konica, fourwhite, twobit, wcv, rowcross, km1024, polaris, veroffset,
// eightcolor or xwhite.
//
// Keys are those of the printer's settings file (printer or list section, as the settings know them);
// the per-head lists are made from ColorNo, GroupNo and HeadHoleNo unless given. The glyph fonts are read
// from --fonts (default: the program folder). --debug gives the IsDebug setting of the system file;
// --time the printed date and time, in seconds since 1970 (default: now).

#include "params/keytable.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "testprint/eightcolorfactory.h"
#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/labellistfamilies.h"
#include "testprint/passsnapshot.h"
#include "testprint/polarisfactory.h"
#include "testprint/testfactory.h"
#include "testprint/veroffsetfactory.h"
#include "testprint/vqfactory.h"
#include "testprint/xwhitefactory.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using Factory =
    std::function<std::unique_ptr<testprint::CTestFactroryBase>(std::shared_ptr<const PrintParam>)>;

// The table is built at the first call and kept. Each entry makes its factory only when it is
// called, so looking up a name, or finding that it is unknown, constructs none.
const std::map<std::string, Factory>& Families() {
    static const std::map<std::string, Factory> families = {
        {"eightcolor",
         [](auto p) { return std::make_unique<testprint::CEightColorTestFactrory>(std::move(p)); }},
        {"generic", [](auto p) { return std::make_unique<testprint::CVqTestFactrory>(std::move(p)); }},
        {"twobit", [](auto p) { return std::make_unique<testprint::CTwoBitTestFactroty>(std::move(p)); }},
        {"wcv", [](auto p) { return std::make_unique<testprint::CWCVTestFactroty>(std::move(p)); }},
        {"rowcross", [](auto p) { return std::make_unique<testprint::CRowCrossTestFactrory>(std::move(p)); }},
        {"km1024", [](auto p) { return std::make_unique<testprint::CKM1024TestFactroty>(std::move(p)); }},
        {"konica", [](auto p) { return std::make_unique<testprint::CKonicaTestFactroty>(std::move(p)); }},
        {"fourwhite",
         [](auto p) { return std::make_unique<testprint::CFourWhiteTestFactroty>(std::move(p)); }},
        {"polaris", [](auto p) { return std::make_unique<testprint::CPolarisTestFactory>(std::move(p)); }},
        {"veroffset",
         [](auto p) { return std::make_unique<testprint::CVerOffsetTestFactroty>(std::move(p)); }},
        {"xwhite", [](auto p) { return std::make_unique<testprint::CxWhiteHeadHoriArray>(std::move(p)); }},
    };
    return families;
}

constexpr const char* kUsage =
    "usage: testprintpng <out.png> [--family NAME] [--code N] [--xres DPI] [--bits B]\n"
    "                    [--fonts DIR] [--step N] [--debug D] [--time SECONDS] [Key=Value ...]\n"
    "Draws the test pattern of code N (default 0) as the media would carry it and writes it to out.png.\n"
    "  --family NAME   generic (default), konica, fourwhite, twobit, wcv, rowcross, km1024, polaris,\n"
    "                  veroffset, eightcolor or xwhite\n"
    "  --xres DPI      the task's X resolution (default 720); --bits B bits a pixel (default 1)\n"
    "  --fonts DIR     the glyph fonts (default: the program folder)\n"
    "  --step N        one picture dot for N x N printed dots (default 1)\n"
    "  --debug D       the IsDebug setting; --time SECONDS the printed date and time (since 1970)\n"
    "  Key=Value       a key of the printer's settings file (a small four-colour layout by default)\n";

int Usage(int code = 2) {
    std::fputs(kUsage, code == 0 ? stdout : stderr);
    return code;
}

// A whole decimal number, or nothing.
std::optional<long long> Number(const std::string& text) {
    // strtoll would read empty text as 0 and leave end at the terminator, which the test below
    // would take for a number.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // end must have reached the terminator: "720" gives 720, while "720dpi" and "7.5" stop early
    // and give nothing. Leading blanks and a sign are accepted, so "-3" passes here and is left to
    // the caller's range.
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

// The printer's keys: a small plain layout unless the arguments say otherwise.
std::map<std::string, std::string> BaseKeys() {
    // The per-head lists are not among these because their length follows ColorNo and GroupNo,
    // which an argument may change; AddHeadLists adds them afterwards.
    return {{"ColorNo", "4"},
            {"GroupNo", "2"},
            {"HeadHoleNo", "512"},
            {"PrintVer", "3"},
            {"OutputInterface", "UV_PCIE_V3"},
            {"PrinterResolution", "360"},
            {"RealPrinterResolution", "360"},
            {"CaliResolutionX", "720"},
            {"MmPerPulseX", "0.01"},
            {"MmPerPulseY", "0.01"},
            {"OutputBitWidth", "16"},
            {"OutputCardNum", "1"},
            {"MaxPrintWidth", "2500"},
            {"HoriTestType", "1"},
            {"ResolutionList", "720*360"},
            {"PrintTypeParamList", "0,0,0"},
            {"PassList", "1"},
            {"ToTalPassList", "1"},
            {"HoriPrintResolutionList", "720"},
            {"TotalSpeedList", "1,2,3"}};
}

// The per-head lists of a plain layout, one head per colour row and group.
void AddHeadLists(std::map<std::string, std::string>& keys) {
    // Read from the merged keys, so ColorNo=6 among the arguments yields lists for six colours.
    // Text that is not a number counts as 0 and leaves the lists empty.
    const int colours = std::atoi(keys["ColorNo"].c_str());
    const int groups = std::atoi(keys["GroupNo"].c_str());
    std::string order, levels, merge, printed, inks, positions;
    for (int c = 0; c < colours; ++c)
        for (int g = 0; g < groups; ++g) {
            // Only the very first head goes without a separator. HeadArrayOrder parts its heads
            // with & because each entry holds a comma of its own: two colours of two groups give
            // "0,0&0,1&1,0&1,1".
            const bool first = c == 0 && g == 0;
            order += (first ? "" : "&") + std::to_string(c) + "," + std::to_string(g);
            levels += (first ? "" : ",") + std::string("0");
            // Each head adds the pair of -1 and its running number modulo 16. With two groups, c =
            // 3 and g = 1 make 3 * 2 + 1 = 7 and add "-1,7"; beyond sixteen heads the numbers
            // start again at 0.
            merge += (first ? "" : ",") + std::string("-1,") + std::to_string((c * groups + g) % 16);
            printed += (first ? "" : ",") + std::string("1");
            inks += (first ? "" : ",") + std::to_string(g);
            positions += (first ? "" : ",") + std::string("0");
        }
    // emplace leaves a key that is already there alone, so a list given as an argument wins over
    // the one made here.
    keys.emplace("HeadArrayOrder", order);
    keys.emplace("HeadLevelList", levels);
    keys.emplace("MergeBit", merge);
    keys.emplace("IsPrinted", printed);
    keys.emplace("HeadPrintInkOrder", inks);
    keys.emplace("HeadHoriPosList", positions);
}

// Writes the keys as a settings file with one printer, TestPrint. The key table decides for each
// key whether it goes to the printer's section or to its _LIST section, so callers need not know.
// Returns false for an unknown key, before the file is opened, or when the stream has failed.
bool WriteSettings(const std::filesystem::path& folder, const std::map<std::string, std::string>& keys) {
    std::string printer = "[TestPrint]\n", lists = "[TestPrint_LIST]\n";
    for (const auto& [key, value] : keys) {
        const params::KeyDescriptor* d = params::FindKey(key);
        if (!d) {
            std::fprintf(stderr, "testprintpng: no settings key %s\n", key.c_str());
            return false;
        }
        (d->section == params::KeySection::List ? lists : printer) += key + "=" + value + "\n";
    }
    std::ofstream out(folder / "quillon.ini", std::ios::trunc);
    out << "[SYSTEM]\nLanguage=0\nPrinter=0\nPrinterIni=0\n\n[SYSTEM_LIST]\nLanguageList=CHS&ENU&TUR\n"
           "PrinterList=TestPrint\n\n"
        << printer << "\n"
        << lists;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Usage(0);
    // the picture's name comes first; an option in its place is a mistake, not a file to write
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0')
        return Usage();
    const std::filesystem::path out = argv[1];
    std::string family = "generic";
    int code = 0, xres = 720, bits = 1, step = 1, debug = 0;
    std::optional<long long> time;
    // Asked for now because SetProgramFolder below points the program folder at the scratch
    // folder, which holds only the settings file and no fonts.
    std::filesystem::path fonts = platform::ProgramFolder();
    // Key=Value arguments are split at the first '=', so a value may contain further ones, but the
    // name must not be empty. A later argument replaces an earlier one or a default, and unknown
    // names are found only in WriteSettings.
    std::map<std::string, std::string> keys = BaseKeys();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        std::optional<std::string> value;
        // Only looked at here; the branches that use it step i past it themselves, since a
        // Key=Value argument has no second part.
        if (i + 1 < argc)
            value = argv[i + 1];
        // an option's number: a whole number in [low, high], else the usage
        auto number = [&](int& into, long long low, long long high) {
            const auto n = value ? Number(*value) : std::nullopt;
            if (!n || *n < low || *n > high)
                return false;
            into = static_cast<int>(*n);
            ++i;
            return true;
        };
        bool ok = true;
        if (arg == "--family" || arg == "--fonts") {
            ok = value.has_value();
            if (ok) {
                if (arg == "--family")
                    family = *value;
                else
                    fonts = *value;
                ++i;
            }
        } else if (arg == "--code")
            ok = number(code, 0, 1000);
        else if (arg == "--xres")
            ok = number(xres, 1, 100000);
        else if (arg == "--bits")
            ok = number(bits, 1, 2);
        else if (arg == "--step")
            ok = number(step, 1, 1 << 20);
        else if (arg == "--debug")
            ok = number(debug, INT32_MIN, INT32_MAX);
        else if (arg == "--time") {
            // Not read through number, whose result is an int: seconds since 1970 leave that range
            // in 2038.
            const auto n = value ? Number(*value) : std::nullopt;
            ok = n.has_value();
            if (ok) {
                time = *n;
                ++i;
            }
        } else if (const auto eq = arg.find('='); eq != std::string::npos && eq > 0)
            keys[arg.substr(0, eq)] = arg.substr(eq + 1);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "testprintpng: %s: a missing or wrong value, or no such option\n",
                         arg.c_str());
            return Usage();
        }
    }
    const auto found = Families().find(family);
    if (found == Families().end()) {
        std::fprintf(stderr, "testprintpng: no family %s\n", family.c_str());
        return 2;
    }
    AddHeadLists(keys);

    // The settings live in a scratch program folder for the run.
    char name[] = "/tmp/testprintpng-XXXXXX";
    // mkdtemp writes the chosen name over the six X, so name has to be a writable array.
    if (!mkdtemp(name)) {
        std::fprintf(stderr, "testprintpng: no scratch folder\n");
        return 1;
    }
    const std::filesystem::path scratch = name;
    // Removes the scratch folder on every return from here on. It is declared before the factory
    // and the pattern, so it is destroyed after them. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } cleanup{scratch};
    if (!WriteSettings(scratch, keys))
        return 2;
    platform::SetProgramFolder(scratch);
    // Messages go to stderr and are answered with Ok, so nobody has to click. The text is a
    // string_view, which promises no terminator, hence the explicit length.
    platform::SetMessageBoxHandler([](std::string_view, std::string_view text, platform::MessageButtons) {
        std::fprintf(stderr, "testprintpng: %.*s\n", static_cast<int>(text.size()), text.data());
        return platform::MessageAnswer::Ok;
    });
    // Comes after the settings file is written and the program folder redirected, so that the
    // snapshot below shows the scratch settings and not those of an installed printer.
    GetPrintParam();
    // A copy of its own, so IsDebug can be set without touching the snapshot. It must be set
    // before the move below, after which param is empty.
    auto param = std::make_shared<PrintParam>(*PrintParamSnapshot());
    param->SystemSettings.IsDebug = debug;
    auto factory = found->second(std::move(param));
    if (!factory->Accepts(code)) {
        std::fprintf(stderr, "testprintpng: the %s family has no code %d\n", family.c_str(), code);
        return 2;
    }
    factory->m_nXResolution = xres;
    factory->m_Options.fontFolder = fonts;
    // The seconds are captured by value and every call returns that same moment, so the clock
    // stands still for the whole pattern.
    if (time)
        factory->m_Options.clock = [at = *time] {
            return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(at));
        };
    factory->PrepareTask(code, bits);
    std::unique_ptr<testprint::CTestPrintBase> pattern = factory->CreatePattern(code);
    if (!pattern) {
        std::fprintf(stderr, "testprintpng: code %d of the %s family draws no pattern yet\n", code,
                     family.c_str());
        return 1;
    }
    // Stays 0 unless the picture is too large to draw at the given step, and then holds a step
    // that works. It is looked at before IsValid, so that this case gets its own message with a
    // usable number.
    int fittingStep = 0;
    imaging::Image picture = testprint::DrawAsPrinted(*pattern, step, &fittingStep);
    if (fittingStep > 0) {
        std::fprintf(stderr,
                     "testprintpng: the picture of code %d is too large to draw dot for dot: --step %d draws "
                     "it\n",
                     code, fittingStep);
        return 1;
    }
    if (!picture.IsValid()) {
        std::fprintf(stderr, "testprintpng: code %d of the %s family cannot be laid out for these settings\n",
                     code, family.c_str());
        return 1;
    }
    if (!picture.SavePng(out)) {
        std::fprintf(stderr, "testprintpng: no picture written to %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
