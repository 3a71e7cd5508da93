/*
 * Matches file names to targets, checks an image file and streams the image into the card's FPGA.
 * An upload turns the file into words, clears the FPGA through DBG_CTL and polls until it is
 * clear, writes the words, then reads DBG_CTL again for the verdict. The stop flag is watched in
 * the waits and in the write loop; a stop ends the upload silently, other endings report a text.
 * Both lower UpgradeBusy, which the window polls in the shared state.
 */
#include "devicewin/hardwareupgrade.h"

#include "devicewin/servicetexts.h"
#include "devicewin/stopwait.h"
#include "platform/cardregisters.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace devicewin {

using namespace platform::cardreg;

namespace {

constexpr std::string_view kClearError = "CLEAR FPGA Error!";
constexpr std::string_view kTimeOutError = "FPGA TimeOut Error!";
constexpr std::string_view kSendError = "Send FPGA Error!";
constexpr std::string_view kSuccess = "Send Success!";

constexpr int kClearingProgress = 10;
constexpr int kStreamedProgress = 11;
constexpr int kLastStepProgress = 49;
constexpr int kSettleProgress = 51;

// An empty file gives an empty vector, not none; none means it could not be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

enum class Outcome { Stopped, Reported };

class Uploader {
public:
    explicit Uploader(const FpgaUpload& upload) : u_(upload) {}

    // Turns a standard exception, such as a failed allocation, into a message, so that it neither
    // escapes the worker nor leaves UpgradeBusy raised.
    void Run() {
        try {
            Upload();
        } catch (const std::exception&) {
            Report(kSendError);
        }
    }

private:
    void Upload() {
        if (!u_.card)
            return Report(NoDeviceFoundText());
        auto image = ReadWholeFile(u_.path);
        if (!image)
            return Report(kOpenFpgaFileError);
        // Tested again on the bytes actually read, since the file may have changed after
        // CheckFpgaImageFile looked at it.
        if (image->empty() || image->size() > kFpgaImageAreaBytes)
            return Report(kFpgaFileSizeError);
        auto words = FpgaImageWords(*image);
        image.reset();

        u_.card->WriteRegister(DBG_CTL, kFpgaClearStart);
        if (!Wait(u_.timing.clearRepeat))
            return End();
        u_.card->WriteRegister(DBG_CTL, kFpgaClearStart);
        auto cleared = WaitForClear();
        // No value means stopped, so no message; a value of false is a failed clear and is
        // reported.
        if (!cleared)
            return End();
        if (!*cleared)
            return Report(kClearError);

        for (std::size_t i = 0; i < words.size(); ++i) {
            // Looks at the stop flag every 4096 words, or 16 KiB; a full 16 MiB image gets 1024
            // looks.
            if (i % 4096 == 0 && Stopped())
                return End();
            u_.card->WriteRegister(FPGA_IMAGE_DATA, words[i]);
        }
        // No data moves here: 39 steps of 100 ms by default, about 3.9 seconds.
        for (int progress = kStreamedProgress; progress <= kLastStepProgress; ++progress) {
            Upgrade().UpgradeProgress = progress;
            if (!Wait(u_.timing.progressStep))
                return End();
        }
        Upgrade().UpgradeProgress = kSettleProgress;
        if (!Wait(u_.timing.acceptSettle))
            return End();
        std::uint32_t value = 0;
        u_.card->ReadRegister(DBG_CTL, value);
        Report(value == kFpgaImageAccepted ? kSuccess : kTimeOutError);
    }

    // True once DBG_CTL reads "cleared", false for a failed clear or one that takes too long; none when
    // the dialog closed meanwhile.
    std::optional<bool> WaitForClear() {
        // The steady clock keeps the limit unaffected by changes of the system time.
        auto deadline = std::chrono::steady_clock::now() + u_.timing.clearLimit;
        std::uint32_t value = 2; // a failed read keeps the previous value
        for (;;) {
            Upgrade().UpgradeProgress = kClearingProgress;
            u_.card->ReadRegister(DBG_CTL, value);
            if (!Wait(u_.timing.clearPoll))
                return std::nullopt;
            if (value > kFpgaClearFailedAbove)
                return false;
            if (value == kFpgaCleared)
                return true;
            // Tested after the value, so a clear seen on the last poll still counts as a success.
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
    }

    bool Stopped() const { return u_.stop && u_.stop->load(); }
    bool Wait(std::chrono::milliseconds duration) const {
        // Stands in when the record has no stop flag, so the wait then runs its full time.
        static const std::atomic<bool> never{false};
        return WaitUnlessStopped(u_.stop ? *u_.stop : never, duration);
    }
    void End() { Upgrade().UpgradeBusy = false; }
    void Report(std::string_view text) {
        // Comes first because the message callback returns only when dismissed; the window can
        // unlock meanwhile.
        End();
        if (u_.message)
            u_.message(text);
    }

    // Only a reference, so the record must outlive Run.
    const FpgaUpload& u_;
};

} // namespace

UpgradeState& Upgrade() {
    static UpgradeState state;
    return state;
}

bool IsFileForTarget(std::string_view path, int target) {
    // The range test must precede the indexing; a list without a selection gives -1.
    if (path.size() < 5 || target < 0 || target >= static_cast<int>(kUpgradeTargets.size()))
        return false;
    // For target 1, "QB-RA01_FM1.bin" passes and "QB-RA01_FM2.bin" fails, as both codes are
    // needed.
    const auto& t = kUpgradeTargets[static_cast<std::size_t>(target)];
    auto contains = [&](std::string_view code) { return path.find(code) != std::string_view::npos; };
    return contains(t.partCode) && (t.fmCode.empty() || contains(t.fmCode));
}

FpgaImageCheck CheckFpgaImageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing.
    auto size = std::filesystem::file_size(path, ec);
    if (!in || ec)
        return FpgaImageCheck::CannotOpen;
    if (size == 0)
        return FpgaImageCheck::Empty;
    return size > kFpgaImageAreaBytes ? FpgaImageCheck::TooLarge : FpgaImageCheck::Ok;
}

std::vector<std::uint32_t> FpgaImageWords(std::span<const std::uint8_t> image) {
    // Rounds up to whole words. The bytes 12 34 56 78 9A give two words, 0x12345678 and
    // 0x9A000000.
    std::vector<std::uint32_t> words((image.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < image.size(); ++i)
        words[i / 4] |= static_cast<std::uint32_t>(image[i]) << (24 - 8 * (i % 4));
    return words;
}

void FpgaUploadProc(const FpgaUpload& upload) {
    Uploader(upload).Run();
}

void BoardUploadProc() {
    Upgrade().UpgradeBusy = false;
}

} // namespace devicewin
