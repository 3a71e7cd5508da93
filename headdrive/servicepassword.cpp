/*
 * Keeps the gate's password line: reads it from disk, compares typed text with it and writes new
 * lines. The constructor reads the file once and ParsePasswordFile sorts its first line into a
 * kind; Check then works on that stored line and turns a clear one into a hash through
 * WriteServicePassword. MakePasswordLine writes the format that ParseHashLine takes apart, so both
 * must change together. A line of a kind other than Hashed or Clear matches nothing.
 */
#include "headdrive/servicepassword.h"

#include "params/logwriter.h"
#include "platform/profile.h"
#include "platform/programfolder.h"
#include "platform/regularfile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace headdrive {

namespace {

// Written into new lines and used to recognise them. With another text here, hash lines already on
// disk would be taken for passwords in the clear.
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::string_view kDefaultMark = "default";
// More than any first line the gate takes, so that a longer one is seen as too long.
constexpr std::size_t kReadLimit = kMaxPasswordLine + 2;

void Log(const std::filesystem::path& file, std::string_view what) {
    params::WriteLog(params::kCommandLog,
                     "Service password file " + file.string() + ": " + std::string(what));
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex, std::size_t bytes) {
    if (hex.size() != 2 * bytes)
        return std::nullopt;
    std::vector<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        // from_chars stops at the first character that is no hex digit, so 4g reads as 4 but ends
        // early and is refused.
        const auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, out[i], 16);
        if (error != std::errc() || end != hex.data() + 2 * i + 2)
            return std::nullopt;
    }
    return out;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

// Empty fields are kept, so an unmarked hash line with a trailing $ has a fifth, empty field and
// ParseHashLine refuses it.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find('$', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// A hash line; `line` starts with the scheme.
PasswordLine ParseHashLine(std::string_view line) {
    PasswordLine parsed;
    // Each early return leaves Damaged in place; Hashed is set only once every field has parsed.
    parsed.kind = PasswordLine::Kind::Damaged;
    // A blank after the key would spoil its digit count. Only hash lines are trimmed; in a clear
    // password blanks belong to it.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    const auto fields = SplitFields(line);
    if (fields.size() != 4 && !(fields.size() == 5 && fields[4] == kDefaultMark))
        return parsed;
    // The limits turn away 99999 and 5000001, and the upper one bounds the time a single check can
    // take.
    int rounds = 0;
    const auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), rounds);
    if (fields[0] != kScheme || fields[1].empty() || fields[1][0] == '-' || fields[1][0] == '+' ||
        error != std::errc() || end != fields[1].data() + fields[1].size() || rounds < kMinPasswordRounds ||
        rounds > kMaxPasswordRounds)
        return parsed;
    auto salt = FromHex(fields[2], kPasswordSaltBytes);
    auto key = FromHex(fields[3], kPasswordKeyBytes);
    if (!salt || !key)
        return parsed;
    parsed.kind = PasswordLine::Kind::Hashed;
    parsed.rounds = rounds;
    parsed.salt = std::move(*salt);
    parsed.key = std::move(*key);
    parsed.isDefault = fields.size() == 5;
    return parsed;
}

// Making and checking a line must pass the same salt and rounds to get the same key. On false the
// key must not be used.
bool DeriveKey(std::string_view password, const std::uint8_t* salt, std::size_t saltBytes, int rounds,
               std::array<std::uint8_t, kPasswordKeyBytes>& key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltBytes), rounds, EVP_sha256(), static_cast<int>(key.size()),
                             key.data()) == 1;
}

// Two texts compared in a time that does not depend on where they differ: their digests are.
bool SameText(std::string_view a, std::string_view b) {
    // Both digests are 32 bytes whatever the texts' lengths, so the comparison covers equal sizes.
    // A digest that fails counts as a difference.
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> da{}, db{};
    unsigned la = 0, lb = 0;
    if (EVP_Digest(a.data(), a.size(), da.data(), &la, EVP_sha256(), nullptr) != 1 ||
        EVP_Digest(b.data(), b.size(), db.data(), &lb, EVP_sha256(), nullptr) != 1 || la != lb)
        return false;
    return CRYPTO_memcmp(da.data(), db.data(), la) == 0;
}

} // namespace

std::filesystem::path ServicePasswordPath() {
    return platform::ProgramFolder() / kPasswordFileName;
}

PasswordLine::~PasswordLine() {
    WipeSecret(clear);
}

PasswordLine ParsePasswordFile(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    PasswordLine parsed;
    if (line.empty()) {
        parsed.kind = PasswordLine::Kind::Empty;
    } else if (line.size() > kMaxPasswordLine) {
        parsed.kind = PasswordLine::Kind::Damaged;
    } else if (line.starts_with(std::string(kScheme) + "$")) {
        parsed = ParseHashLine(line);
    } else {
        parsed.kind = PasswordLine::Kind::Clear;
        // A copy, because the constructor wipes the text it parsed.
        parsed.clear.assign(line);
    }
    return parsed;
}

std::string MakePasswordLine(std::string_view password, bool markDefault, int rounds) {
    // Rounds that ParseHashLine would call damaged never get into a line.
    if (rounds < kMinPasswordRounds || rounds > kMaxPasswordRounds)
        return {};
    std::array<std::uint8_t, kPasswordSaltBytes> salt{};
    std::array<std::uint8_t, kPasswordKeyBytes> key{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !DeriveKey(password, salt.data(), salt.size(), rounds, key))
        return {};
    std::string line = std::string(kScheme) + "$" + std::to_string(rounds) + "$" +
                       ToHex(salt.data(), salt.size()) + "$" + ToHex(key.data(), key.size());
    OPENSSL_cleanse(key.data(), key.size());
    if (markDefault)
        line += "$" + std::string(kDefaultMark);
    return line;
}

bool PasswordMatches(const PasswordLine& line, std::string_view typed) {
    if (line.kind == PasswordLine::Kind::Clear)
        return SameText(line.clear, typed);
    // CRYPTO_memcmp below reads 32 bytes from line.key, so a key of another size must stop here.
    if (line.kind != PasswordLine::Kind::Hashed || line.key.size() != kPasswordKeyBytes)
        return false;
    std::array<std::uint8_t, kPasswordKeyBytes> key{};
    // The line's own salt and rounds are used, so lines made with another round count still match.
    const bool derived = DeriveKey(typed, line.salt.data(), line.salt.size(), line.rounds, key);
    const bool same = derived && CRYPTO_memcmp(key.data(), line.key.data(), key.size()) == 0;
    OPENSSL_cleanse(key.data(), key.size());
    return same;
}

NewPasswordFault CheckNewPassword(const PasswordLine& current, std::string_view password,
                                  std::string_view repeated) {
    // The cheap tests come first; the last one derives a key with at least 100000 rounds when the
    // current line is a parsed hash.
    if (password.empty())
        return NewPasswordFault::Empty;
    if (!SameText(password, repeated))
        return NewPasswordFault::Mismatch;
    if (PasswordMatches(current, password))
        return NewPasswordFault::Unchanged;
    return NewPasswordFault::None;
}

ServicePasswordFile::ServicePasswordFile(std::filesystem::path file) : file_(std::move(file)) {
    std::string text;
    const auto fault = platform::ReadRegularFile(file_, platform::kMaxSettingsFileBytes, text);
    if (fault != platform::FileReadFault::None) {
        // a device or a pipe in its place is not waited on; the gate stays shut as for a missing file
        if (fault != platform::FileReadFault::Missing)
            Log(file_, "not read: " + platform::FileReadFaultText(fault, platform::kMaxSettingsFileBytes));
        // line_ keeps its default kind, Missing, so Opened is false for an unreadable file too.
        return;
    }
    // 1026 characters hold a line of 1024 with its CR and LF; of a longer one at least 1025
    // remain, enough to be found damaged.
    line_ = ParsePasswordFile(std::string_view(text).substr(0, kReadLimit));
    WipeSecret(text);
}

// Works on the line read at construction, not on the file as it is now. line_ stays Clear even
// after the rewrite.
PasswordCheck ServicePasswordFile::Check(std::string_view typed) {
    if (line_.kind == PasswordLine::Kind::Damaged)
        Log(file_, "the first line is no password line; nobody is admitted");
    if (!PasswordMatches(line_, typed)) {
        if (line_.kind == PasswordLine::Kind::Hashed || line_.kind == PasswordLine::Kind::Clear)
            Log(file_, "a wrong password was entered");
        return PasswordCheck::Refused;
    }
    if (line_.kind == PasswordLine::Kind::Clear) {
        // an older file: its password leaves the disk now
        if (WriteServicePassword(file_, typed))
            Log(file_, "the password in the clear was replaced by its hash");
        return PasswordCheck::Allowed;
    }
    return line_.isDefault ? PasswordCheck::AllowedMustChange : PasswordCheck::Allowed;
}

bool WriteServicePassword(const std::filesystem::path& file, std::string_view password, bool markDefault,
                          int rounds) {
    std::string line = MakePasswordLine(password, markDefault, rounds);
    // An empty line means failure; stopping here keeps the old password file in place.
    if (line.empty()) {
        Log(file, "no hash could be made; the file is unchanged");
        return false;
    }
    line += '\n';
    const bool written = platform::profile::WriteFileAtomically(file, line, 0600);
    if (!written)
        Log(file, "could not be written; the file is unchanged");
    return written;
}

void WipeSecret(std::string& secret) {
    // The overwrite must come before clear, which sets the size to zero. A plain memset of a dying
    // buffer may be optimised away, which OPENSSL_cleanse prevents.
    if (!secret.empty())
        OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

} // namespace headdrive
