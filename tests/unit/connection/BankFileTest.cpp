// How a bank file is named, and when saving to it needs the user's word.
#include <gtest/gtest.h>

#include <filesystem>

#include "connection/BankFile.h"
#include "support/ScratchDir.h"

namespace {

// The suffix is matched exactly, case included, so "mybank.TVX_BANK" gets a second one and
// "mybank.zip" keeps its own in front. The dot in the folder "v1.2" does not count as an extension
// of the file.
TEST(BankFile, TheSaveDialogsExtensionRule) {
  struct SCase {
    const char* given;
    const char* named;
  };
  const SCase cases[] = {
      {"mybank", "mybank.tvx_bank"},
      {"mybank.tvx_bank", "mybank.tvx_bank"},
      {"mybank.zip", "mybank.zip.tvx_bank"},
      {"mybank.TVX_BANK", "mybank.TVX_BANK.tvx_bank"},
      {"/home/drummer/live set/Bank 3", "/home/drummer/live set/Bank 3.tvx_bank"},
      {"/home/drummer/v1.2/Bank", "/home/drummer/v1.2/Bank.tvx_bank"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(Connection::WithBankExtension(c.given), c.named);
  }
  // The rule holds for the extension a dialog was given.
  EXPECT_EQ(Connection::WithExtension("notes", "txt"), "notes.txt");
  // A name that already carries the extension comes back unchanged, so applying the rule twice
  // does no harm.
  EXPECT_EQ(Connection::WithExtension("notes.txt", "txt"), "notes.txt");
}

TEST(BankFile, OnlyAFileThatIsThereNeedsTheUsersWord) {
  TamvexTest::CScratchDir scratch;
  const wxString there = TamvexTest::ToWx(scratch.Path() / "Bank 1.tvx_bank");
  // Two bytes are enough, because only the presence of the file is asked about, not whether it
  // holds a bank.
  TamvexTest::WriteBytes(scratch.Path() / "Bank 1.tvx_bank", "PK");
  EXPECT_TRUE(Connection::ReplacesAFile(there));
  EXPECT_FALSE(Connection::ReplacesAFile(TamvexTest::ToWx(scratch.Path() / "Bank 2.tvx_bank")));
  EXPECT_FALSE(Connection::ReplacesAFile(TamvexTest::ToWx(scratch.Path())))
      << "a folder is no file to replace";
  // The message quotes the bare file name and leaves the folder out.
  EXPECT_EQ(Connection::AlreadyExistsText(there), "\"Bank 1.tvx_bank\" already exists.");
}

}  // namespace
