#pragma once

// The service password in front of the head drive dialogs and the service settings. Service staff place
// it in "quillon.apw" beside the program; only the first line counts, and the file is read anew at each
// use. The line holds a salted slow hash of the password, never the password itself:
//
//   pbkdf2-sha256$<rounds>$<salt: 32 hex digits>$<derived key: 64 hex digits>[$default]
//
// "default" marks the password a machine is delivered with: it opens the gate once, after which the
// operator sets one of the site's own. Any other first line is an older file's password in the clear:
// typed right it still opens the gate, and the file is rewritten with its hash at once.
// Texts typed are never logged or kept; callers wipe their copies with WipeSecret.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace headdrive {

inline constexpr const char* kPasswordFileName = "quillon.apw";
inline constexpr int kMinPasswordRounds = 100000;
inline constexpr int kPasswordRounds = 200000;     // what new lines get
inline constexpr int kMaxPasswordRounds = 5000000; // a line asking for more is damaged
inline constexpr std::size_t kMaxPasswordLine = 1024;
inline constexpr std::size_t kPasswordSaltBytes = 16;
inline constexpr std::size_t kPasswordKeyBytes = 32;

// "quillon.apw" in the program folder.
std::filesystem::path ServicePasswordPath();

// The first line of the file as the gate reads it.
struct PasswordLine {
    enum class Kind {
        Missing, // no file, or it did not open
        Empty,   // an empty file or first line: admits nobody
        Hashed,
        Clear,   // an older file's password
        Damaged, // a hash line that does not parse, or a line too long to be a password
    };
    PasswordLine() = default;
    PasswordLine(const PasswordLine&) = delete;
    PasswordLine& operator=(const PasswordLine&) = delete;
    PasswordLine(PasswordLine&&) = default;
    PasswordLine& operator=(PasswordLine&&) = default;
    ~PasswordLine();

    Kind kind = Kind::Missing;
    int rounds = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> key;
    bool isDefault = false;
    std::string clear; // Clear only
};

// `text` is the file's content; its first line ends at LF, a CR before the LF is not part of it.
PasswordLine ParsePasswordFile(std::string_view text);

// The line for `password` (without its line end): a fresh random salt and `rounds` rounds, marked as the
// default when asked. Empty when the random source or the hash failed.
std::string MakePasswordLine(std::string_view password, bool markDefault, int rounds = kPasswordRounds);

// True when `typed` is the password of `line` (compared in constant time); never for a missing, empty or
// damaged line.
bool PasswordMatches(const PasswordLine& line, std::string_view typed);

enum class PasswordCheck {
    Refused,
    Allowed,
    AllowedMustChange, // the delivered default: the caller has a new password set before it opens
};

// Why a new password is refused; None when it may be stored.
enum class NewPasswordFault { None, Empty, Mismatch, Unchanged };
NewPasswordFault CheckNewPassword(const PasswordLine& current, std::string_view password,
                                  std::string_view repeated);

class ServicePasswordFile {
public:
    // Reads the first line of `file` now.
    explicit ServicePasswordFile(std::filesystem::path file = ServicePasswordPath());

    bool Opened() const { return line_.kind != PasswordLine::Kind::Missing; }
    const PasswordLine& Line() const { return line_; }
    const std::filesystem::path& Path() const { return file_; }

    // Refused without a file, for an empty or damaged line and for a wrong text. A right text on a clear
    // line has the file rewritten with its hash first (a failed rewrite is logged; the gate still opens).
    PasswordCheck Check(std::string_view typed);

private:
    std::filesystem::path file_;
    PasswordLine line_;
};

// Writes the line of `password` as the whole file, through a temporary file that only its owner may read
// and a rename; the file keeps owner-only access. False (and a log line) when it could not be written.
bool WriteServicePassword(const std::filesystem::path& file, std::string_view password,
                          bool markDefault = false, int rounds = kPasswordRounds);

// Overwrites the characters of `secret` and empties it.
void WipeSecret(std::string& secret);

} // namespace headdrive
