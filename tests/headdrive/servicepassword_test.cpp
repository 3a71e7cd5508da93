/*
 * Checks the gate that compares a typed password with the first line of a file in the program
 * folder. That line is either a salted PBKDF2 hash, possibly marked as a delivered default, or a
 * password in the clear, which is replaced by its hash the first time it is entered correctly. A
 * missing file, an empty line or a damaged hash admits nobody. The tests write the file first and
 * then create the gate object that checks an entry.
 */
#include "headdrive/servicepassword.h"

#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using headdrive::PasswordCheck;
using headdrive::PasswordLine;

constexpr int kRounds = headdrive::kMinPasswordRounds; // the fastest the gate takes

// Check builds a new gate for every entry, so each call sees the file as the previous step left
// it, including a rewrite by the gate itself.
class ServicePasswordTest : public testsupport::ProgramFolderTest {
protected:
    void WriteFile(const std::string& text) { folder.Write(headdrive::kPasswordFileName, text); }
    std::string FileText() const { return folder.Read(headdrive::kPasswordFileName); }
    PasswordCheck Check(const std::string& typed) { return headdrive::ServicePasswordFile().Check(typed); }
    static std::string Hashed(const std::string& password, bool markDefault = false) {
        return headdrive::MakePasswordLine(password, markDefault, kRounds);
    }
};

// The line ending is not part of the password, whereas a trailing blank and upper or lower case
// are significant. A valid hash on the second line counts for nothing, and an empty first line
// must not match an empty entry.
TEST_F(ServicePasswordTest, OnlyTheExactFirstLineOpensTheGate) {
    const std::string line = Hashed("Nozzle-7");
    struct Case {
        std::string file;
        std::string typed;
        PasswordCheck expected;
    };
    const Case cases[] = {
        {line + "\r\n", "Nozzle-7", PasswordCheck::Allowed},
        {line + "\n", "Nozzle-7", PasswordCheck::Allowed},
        {line, "Nozzle-7", PasswordCheck::Allowed},
        {line + "\r\n", "Nozzle-7 ", PasswordCheck::Refused},
        {line + "\r\n", "nozzle-7", PasswordCheck::Refused},
        {line + "\r\n" + Hashed("second") + "\r\n", "second", PasswordCheck::Refused},
        {line + "\r\n", "", PasswordCheck::Refused},
        // an empty file or first line admits nobody, an empty entry neither
        {"", "", PasswordCheck::Refused},
        {"\r\nNozzle-7\r\n", "", PasswordCheck::Refused},
        {"\r\nNozzle-7\r\n", "Nozzle-7", PasswordCheck::Refused},
    };
    for (const Case& c : cases) {
        WriteFile(c.file);
        EXPECT_EQ(Check(c.typed), c.expected) << c.file << " / " << c.typed;
    }
}

TEST_F(ServicePasswordTest, NoFileAdmitsNobody) {
    headdrive::ServicePasswordFile file;
    EXPECT_FALSE(file.Opened());
    EXPECT_EQ(file.Check(""), PasswordCheck::Refused);
    EXPECT_EQ(file.Check("anything"), PasswordCheck::Refused);
    // a pipe in the file's place is not waited on: the gate stays shut
    ASSERT_EQ(::mkfifo((folder / headdrive::kPasswordFileName).c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
    // gate that opened it in the ordinary way would hang the test.
    headdrive::ServicePasswordFile pipe;
    EXPECT_FALSE(pipe.Opened());
    EXPECT_EQ(pipe.Check(""), PasswordCheck::Refused);
}

TEST_F(ServicePasswordTest, APasswordInTheClearOpensOnceRightAndIsReplacedByItsHash) {
    WriteFile("Legacy pw\r\nnotes of the site\r\n");
    EXPECT_EQ(Check("legacy pw"), PasswordCheck::Refused);
    EXPECT_EQ(FileText(), "Legacy pw\r\nnotes of the site\r\n") << "a wrong entry changes nothing";

    EXPECT_EQ(Check("Legacy pw"), PasswordCheck::Allowed);
    // The rewrite replaces the whole file, not just its first line: the notes below the password
    // are dropped too.
    const std::string rewritten = FileText();
    EXPECT_EQ(rewritten.find("Legacy"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("notes"), std::string::npos);
    EXPECT_EQ(headdrive::ParsePasswordFile(rewritten).kind, PasswordLine::Kind::Hashed);
    // The keyword struct is needed because stat is also the name of the function. The mask below
    // removes the file type bits from st_mode and leaves the permissions, which must be read and
    // write for the owner alone.
    struct stat info {};
    ASSERT_EQ(::stat((folder / headdrive::kPasswordFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Check("Legacy pw"), PasswordCheck::Allowed);
}

// The default opens the gate but reports that it must change. CheckNewPassword gets the stored
// line, so it can recognise the old password from its hash; "site-pW" differs only in case and
// still counts as a mismatch.
TEST_F(ServicePasswordTest, ADeliveredDefaultMustBeReplacedByADifferentPassword) {
    WriteFile(Hashed("factory", true) + "\n");
    headdrive::ServicePasswordFile file;
    ASSERT_EQ(file.Check("factory"), PasswordCheck::AllowedMustChange);
    using F = headdrive::NewPasswordFault;
    EXPECT_EQ(headdrive::CheckNewPassword(file.Line(), "", ""), F::Empty);
    EXPECT_EQ(headdrive::CheckNewPassword(file.Line(), "site-pw", "site-pW"), F::Mismatch);
    EXPECT_EQ(headdrive::CheckNewPassword(file.Line(), "factory", "factory"), F::Unchanged);
    EXPECT_EQ(headdrive::CheckNewPassword(file.Line(), "site-pw", "site-pw"), F::None);

    // The false leaves the new line without the default mark, which is why the next check answers
    // Allowed and no longer AllowedMustChange.
    ASSERT_TRUE(headdrive::WriteServicePassword(file.Path(), "site-pw", false, kRounds));
    EXPECT_EQ(Check("site-pw"), PasswordCheck::Allowed);
    EXPECT_EQ(Check("factory"), PasswordCheck::Refused);
    EXPECT_EQ(FileText().find("site-pw"), std::string::npos);
}

TEST_F(ServicePasswordTest, DamagedHashLinesAdmitNobody) {
    // Valid lengths, 32 hex digits for the salt and 64 for the key, so each line below has only
    // the one defect it is meant to show. 'g' is the first letter that is no hex digit.
    const std::string salt(32, 'a');
    const std::string key(64, 'b');
    for (const std::string& line : {
             "pbkdf2-sha256$99999$" + salt + "$" + key,   // too few rounds
             "pbkdf2-sha256$5000001$" + salt + "$" + key, // more than the gate will spend
             "pbkdf2-sha256$-100000$" + salt + "$" + key,
             "pbkdf2-sha256$100000$" + salt.substr(2) + "$" + key,
             "pbkdf2-sha256$100000$" + salt + "$" + key + "0",
             "pbkdf2-sha256$100000$" + salt + "$" + std::string(64, 'g'),
             "pbkdf2-sha256$100000$" + salt + "$" + key + "$factory",
             "pbkdf2-sha256$100000$" + salt,
             std::string(headdrive::kMaxPasswordLine + 1, 'x'),
         }) {
        EXPECT_EQ(headdrive::ParsePasswordFile(line).kind, PasswordLine::Kind::Damaged) << line;
        WriteFile(line + "\n");
        // The damaged line itself is typed in. If a line that fails as a hash were taken for a
        // password in the clear, this entry would open the gate.
        EXPECT_EQ(Check(line), PasswordCheck::Refused);
        EXPECT_EQ(Check(""), PasswordCheck::Refused);
    }
}

} // namespace
