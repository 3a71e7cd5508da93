/*
 * Runs CIniFile on files in the fixture's program folder. Writes are held in the object until
 * Flush or its destruction, and a failed Flush keeps them for the next one.
 */
#include "params/inifile.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

using testsupport::ProgramFolderTest;

TEST_F(ProgramFolderTest, IniFileFindsBackslashNamesBelowTheProgramFolder) {
    folder.Write("cfg/a.ini", "[S]\nk=1\n");
    CIniFile byBackslash("\\cfg\\a.ini");
    CIniFile bySlash("cfg/a.ini");
    EXPECT_TRUE(byBackslash.Exists());
    EXPECT_EQ(byBackslash.Path(), bySlash.Path());
    EXPECT_EQ(byBackslash.GetInt("S", "k", 0), 1);
}

TEST_F(ProgramFolderTest, IniFileReportsAMissingFileInsteadOfEndingTheProgram) {
    CIniFile missing("quillon.ini");
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetString("S", "k"), "");
    EXPECT_EQ(missing.GetInt("S", "k", 7), 7);
    EXPECT_EQ(missing.GetDouble("S", "k"), 0.0);
}

TEST_F(ProgramFolderTest, IniFileReadsValuesAsTheSettingsExpect) {
    folder.Write("a.ini", "[P]\nMergeBit=1&2\nd=1.5abc\ni=xyz\nlong=" + std::string(6000, 'x') + "\n");
    CIniFile ini("a.ini");
    // Section and key ignore case, and the blank after the key is dropped.
    EXPECT_EQ(ini.GetString("p", "MergeBit "), "1&2");
    EXPECT_EQ(ini.GetString("P", "mergebit"), "1&2");
    EXPECT_EQ(ini.GetDouble("P", "d"), 1.5);
    // The key exists, so text that is no number gives 0 and not the default 9.
    EXPECT_EQ(ini.GetInt("P", "i", 9), 0);
    EXPECT_EQ(ini.GetString("P", "long").size(), 6000u); // no read limit
}

TEST_F(ProgramFolderTest, IniFileWritesFormatsAndKeepsTheRestOfTheFile) {
    folder.Write("a.ini", "; comment\n[P]\nkeep=me\nv=old\n");
    {
        CIniFile ini("a.ini");
        // Kind 2 writes two decimals; the other kinds tried here write four.
        EXPECT_TRUE(ini.WriteDouble("P", "two", 1.23456, 2));
        for (int kind : {0, 1, 4})
            EXPECT_TRUE(ini.WriteDouble("P", "four" + std::to_string(kind), 1.23456, kind));
        EXPECT_TRUE(ini.WriteInt("P", "v", -5));
        EXPECT_TRUE(ini.WriteString("Q", "t", "text"));
    } // written when the object goes
    // A changed value stays on its line, new keys go to the end of their section, and a new
    // section goes last.
    EXPECT_EQ(
        folder.Read("a.ini"),
        "; comment\n[P]\nkeep=me\nv=-5\ntwo=1.23\nfour0=1.2346\nfour1=1.2346\nfour4=1.2346\n[Q]\nt=text\n");
}

TEST_F(ProgramFolderTest, IniFileRefusesValuesThatWouldAddLines) {
    folder.Write("a.ini", "[P]\nv=1\n");
    CIniFile ini("a.ini");
    // The line breaks would turn one value into a section and key of their own.
    EXPECT_FALSE(ini.WriteString("P", "v", "2\n[SYSTEM]\nIsDebug=1"));
    EXPECT_FALSE(ini.WritesOk());
    // The refused value was not queued, so Flush has nothing to fail on, while WritesOk still
    // remembers the refusal.
    EXPECT_TRUE(ini.Flush());
    EXPECT_EQ(folder.Read("a.ini"), "[P]\nv=1\n");
}

TEST_F(ProgramFolderTest, IniFileFlushReportsAFailedWrite) {
    folder.Write("a.ini", "[P]\nv=1\n");
    CIniFile ini("a.ini");
    ini.WriteInt("P", "v", 2);
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(ini.Flush());
    // Must be switched off before the second Flush, or the retry would fail too.
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("a.ini"), "[P]\nv=1\n");
    EXPECT_TRUE(ini.Flush()); // still pending, written now
    EXPECT_EQ(folder.Read("a.ini"), "[P]\nv=2\n");
}
