// The service password file as service staff or anybody else may leave it: its first line is read as a
// hash line, a password in the clear, or a damaged line, and a typed text is compared with it. A hash line
// the gate takes always asks for a bounded number of rounds.

#include "headdrive/servicepassword.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    const std::string_view file = text.substr(0, split);
    const std::string_view typed =
        split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
    const auto line = headdrive::ParsePasswordFile(file);
    using Kind = headdrive::PasswordLine::Kind;
    switch (line.kind) {
    case Kind::Hashed:
        if (line.rounds < headdrive::kMinPasswordRounds || line.rounds > headdrive::kMaxPasswordRounds ||
            line.salt.size() != headdrive::kPasswordSaltBytes ||
            line.key.size() != headdrive::kPasswordKeyBytes)
            std::abort();
        break; // deriving the key is the slow part on purpose: not run here
    case Kind::Clear:
        if (line.clear.empty() || line.clear.size() > headdrive::kMaxPasswordLine ||
            line.clear.find('\n') != std::string::npos)
            std::abort();
        if (headdrive::PasswordMatches(line, typed) != (typed == line.clear))
            std::abort();
        break;
    default:
        if (headdrive::PasswordMatches(line, typed))
            std::abort();
        break;
    }
    return 0;
}
