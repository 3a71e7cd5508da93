// servicepassword: sets the service password of a machine (the first line of "quillon.apw").
//
//   servicepassword [--folder DIR] [--default]
//
// Asks for the new password twice without echo (read as two lines when the input is no terminal) and
// writes its salted hash, readable by its owner only, as the whole file in DIR (default: the program
// folder, QUILLON_HOME when set). --default marks it as a delivered password, which the gate makes the
// operator replace at its first use. The password itself is never written or shown.

#include "headdrive/servicepassword.h"
#include "platform/programfolder.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int Usage(int code = 2) {
    (code == 0 ? std::cout : std::cerr)
        << "usage: servicepassword [--folder DIR] [--default]\n"
           "  writes the hash of a new service password to DIR/quillon.apw (default: the program folder)\n";
    return code;
}

// Echo off while a password is typed at a terminal; back as it was when it goes.
class NoEcho {
public:
    NoEcho() : terminal_(::isatty(STDIN_FILENO) != 0) {
        if (terminal_ && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            changed_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (changed_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
    bool Terminal() const { return terminal_; }

private:
    bool terminal_;
    bool changed_ = false;
    termios saved_{};
};

bool ReadPassword(const char* prompt, const NoEcho& echo, std::string& password) {
    if (echo.Terminal())
        std::cerr << prompt << std::flush;
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    if (echo.Terminal())
        std::cerr << "\n";
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return read;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = platform::ProgramFolder();
    bool markDefault = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
        else if (std::strcmp(argv[i], "--default") == 0)
            markDefault = true;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Usage(0);
        else
            return Usage();
    }
    const auto file = folder / headdrive::kPasswordFileName;
    std::string password, repeated;
    bool read = false;
    {
        NoEcho echo;
        read = ReadPassword("New service password: ", echo, password) &&
               ReadPassword("The same again: ", echo, repeated);
    }
    const auto fault = headdrive::CheckNewPassword(headdrive::PasswordLine{}, password, repeated);
    int code = 1;
    if (!read)
        std::cerr << "no password read; " << file.string() << " is unchanged\n";
    else if (fault == headdrive::NewPasswordFault::Empty)
        std::cerr << "the password must not be empty; " << file.string() << " is unchanged\n";
    else if (fault == headdrive::NewPasswordFault::Mismatch)
        std::cerr << "the two entries differ; " << file.string() << " is unchanged\n";
    else if (!headdrive::WriteServicePassword(file, password, markDefault))
        std::cerr << file.string() << " could not be written; it is unchanged\n";
    else {
        std::cout << "service password written to " << file.string() << (markDefault ? " (a default)" : "")
                  << "\n";
        code = 0;
    }
    headdrive::WipeSecret(password);
    headdrive::WipeSecret(repeated);
    return code;
}
