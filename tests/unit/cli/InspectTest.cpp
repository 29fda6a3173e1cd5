/*
 * Runs Cli::Inspect in process on bank archives built in a scratch folder and compares its exit
 * code, standard output and standard error, mostly as whole strings. Program bytes are packed into
 * a zip, written to the fixture's bank path and inspected with two memory streams in place of the
 * real outputs. The fixture hands the result back as plain strings and checks after each run that
 * the work folder is gone. The expected fingerprints come from the same hash class the label store
 * is keyed by, so these tests pin down what is hashed and where it is printed, not the hash
 * itself.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Inspect.h"
#include "library/ContentHash.h"
#include "library/LabelStore.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"

namespace {

using TamvexTest::ProgramFileBytes;
using TamvexTest::StoredEntry;
using TamvexTest::ToWx;

struct SResult {
  int exit;
  std::string out;
  std::string err;
};

// The fields inspect appends for a program: its fingerprint and its label.
std::string Tail(uint32_t extra, const std::vector<unsigned char>& data,
                 const std::string& label = "") {
  // The label goes in as it is printed, already escaped. Without one the line still ends in a tab,
  // so the field is empty, not absent.
  return "\tfingerprint " + Library::CContentHash::Of(extra, data).GetFingerprint() + "\t" + label;
}

class InspectBank : public ::testing::Test {
protected:
  // Replaces the bank file and inspects it. Tests that need a stop signal, or a path other than
  // Bank(), call RunOn themselves.
  SResult Run(const std::vector<TamvexTest::SZipEntry>& entries) {
    TamvexTest::WriteBytes(Bank(), TamvexTest::BuildZip(entries));
    return RunOn(Bank());
  }
  std::filesystem::path Bank() const { return m_scratch.Path() / "Bank.tvx_bank"; }
  // The "labels" folder is not made by the fixture, so a test can tell from its absence that
  // inspecting created nothing.
  std::filesystem::path Library() const { return m_scratch.Path() / "labels" / "library.sqlite"; }
  // stopSignal is what Inspect asks between its steps: 0 means go on, anything else is the number
  // of the signal that came. By default it is an empty function.
  SResult RunOn(const std::filesystem::path& bank,
                const std::function<int()>& stopSignal = std::function<int()>()) {
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    SResult result;
    result.exit = Cli::Inspect(ToWx(bank), out, err, wxString(), ToWx(Library()), stopSignal);
    // The streams must be closed before the texts are read: open_memstream brings the pointer and
    // size up to date only on a flush or close. The buffers outlive the streams and are freed
    // here, after being copied by size.
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outText, outSize);
    result.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    // Whatever happened, no work folder is left.
    EXPECT_TRUE(m_temp.WorkFolders().empty());
    return result;
  }

  TamvexTest::CPrivateTempDir m_temp;
  TamvexTest::CScratchDir m_scratch;
};

TEST_F(InspectBank, OneLinePerProgramInNameOrder) {
  // The entries go in with 012 first, so the expected order is the listing's own and not the
  // archive's. The stored entry counts from 0 and the location shown from 1: entry 12 is location
  // 13.
  const SResult r =
      Run({StoredEntry("Program 012.tvxp",
                       ProgramFileBytes(0x42, 12, 7, std::vector<unsigned char>(14, 1))),
           StoredEntry("Program 000.tvxp", ProgramFileBytes(0x42, 0, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitOK);
  EXPECT_EQ(r.out, "Program 000.tvxp\tlocation 1\tbank 0x42\textra 0\tsize 0\tOK" + Tail(0, {}) +
                       "\n"
                       "Program 012.tvxp\tlocation 13\tbank 0x42\textra 7\tsize 14\tOK" +
                       Tail(7, std::vector<unsigned char>(14, 1)) + "\n");
  EXPECT_EQ(r.err, "");
  // Looking made no library.
  EXPECT_FALSE(std::filesystem::exists(Library().parent_path()));
}

// Labels are the library's, by the program's content: the same program
// carries its label at any location, in any bank file.
TEST_F(InspectBank, EachProgramWithItsLabel) {
  // All three programs share these 21 bytes. The first two also share extra 2, so one label serves
  // both despite their different banks and locations; the third has extra 1, hence another hash
  // and no label.
  const std::vector<unsigned char> kick(21, 3);
  {
    // The inner scope ends the store before Inspect opens the same library file.
    Library::CLabelStore store;
    ASSERT_TRUE(store.Open(ToWx(Library()), Library::CLabelStore::EAccess::kReadWrite))
        << store.GetErrorString();
    ASSERT_TRUE(store.SetLabel(Library::CContentHash::Of(2, kick), "Kick\\heavy"));
  }
  const SResult r = Run({StoredEntry("a.tvxp", ProgramFileBytes(0x40, 4, 2, kick)),
                         StoredEntry("b.tvxp", ProgramFileBytes(0x43, 9, 2, kick)),
                         StoredEntry("c.tvxp", ProgramFileBytes(0x40, 5, 1, kick))});
  EXPECT_EQ(r.exit, Cli::kExitOK);
  EXPECT_EQ(r.out, "a.tvxp\tlocation 5\tbank 0x40\textra 2\tsize 21\tOK" +
                       Tail(2, kick, "Kick\\\\heavy") +
                       "\n"
                       "b.tvxp\tlocation 10\tbank 0x43\textra 2\tsize 21\tOK" +
                       Tail(2, kick, "Kick\\\\heavy") +
                       "\n"
                       "c.tvxp\tlocation 6\tbank 0x40\textra 1\tsize 21\tOK" +
                       Tail(1, kick) + "\n");
  EXPECT_EQ(r.err, "");
}

// A label written into the library by another program cannot forge a line
// either.
TEST_F(InspectBank, ALabelIsShownOnOneLineWhateverTheLibraryHolds) {
  {
    // Opening for writing makes the library and its labels table, which the raw INSERT below
    // relies on.
    Library::CLabelStore store;
    ASSERT_TRUE(store.Open(ToWx(Library()), Library::CLabelStore::EAccess::kReadWrite))
        << store.GetErrorString();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Library().c_str(), &db));
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "INSERT INTO labels (hash, label) VALUES (?1, ?2)",
                                          -1, &insert, nullptr));
  // The hash of extra 0 with no data, the same content as a.tvxp below, so that the label is found
  // for it.
  const std::string hash = Library::CContentHash::Of(0, {}).ToHex();
  const std::string label = "x\tOK\n\x1b[2Jy";
  sqlite3_bind_text(insert, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 2, label.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
  // The statement has to go before the connection: sqlite3_close refuses to close while one is
  // still open.
  sqlite3_finalize(insert);
  sqlite3_close(db);

  const SResult r = Run({StoredEntry("a.tvxp", ProgramFileBytes(0x40, 4, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitOK);
  EXPECT_EQ(r.out, "a.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tOK" +
                       Tail(0, {}, "x\\tOK\\n\\x1b[2Jy") + "\n");
}

// A library that cannot be read costs the labels, not the check.
TEST_F(InspectBank, ALibraryThatCannotBeReadIsNamed) {
  // No store is opened here to make the folder, so the test makes it before writing a file that is
  // no database.
  std::filesystem::create_directories(Library().parent_path());
  TamvexTest::WriteBytes(Library(), std::string(4096, 'x'));
  const SResult r = Run({StoredEntry("a.tvxp", ProgramFileBytes(0x40, 4, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitOK);
  EXPECT_EQ(r.out, "a.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tOK" + Tail(0, {}) + "\n");
  EXPECT_EQ(r.err, "tamvex-cli: Unable to open library " + Library().string() +
                       ": Not a library of Tamvex Manager\n");
}

// Each file says what keeps it back; the first reason, as Send Bank words
// it, goes to standard error.
TEST_F(InspectBank, WhatWouldStopASendMakesItFail) {
  std::string broken = ProgramFileBytes(0x40, 2, 0, {1, 2, 3});
  // One flipped bit breaks the checksum. The line for b.tvxp then has only the name and the
  // reason, with no location or fingerprint.
  broken[25] = static_cast<char>(broken[25] ^ 0x10);
  const SResult r =
      Run({StoredEntry("a.tvxp", ProgramFileBytes(0x40, 4, 0, {})), StoredEntry("b.tvxp", broken),
           StoredEntry("sub/c.tvxp", ProgramFileBytes(0x40, 4, 0, {})),
           StoredEntry("d.tvxp", ProgramFileBytes(0x40, 5, 0, std::vector<unsigned char>(246, 9))),
           StoredEntry("e.tvxp", ProgramFileBytes(0x40, -1, 0, {})),
           StoredEntry("f.tvxp", ProgramFileBytes(0x40, 32767, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitFailure);
  const std::string empty = Tail(0, {});
  // The limits are met from just outside: 246 bytes against 245, entry -1 against 0. Entry 32767
  // is shown as location 32768, without wrapping to a negative number. Both a.tvxp and sub/c.tvxp
  // want entry 4; the later one in name order takes the blame.
  EXPECT_EQ(r.out,
            "a.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tOK" + empty +
                "\n"
                "b.tvxp\tChecksum error (File seems broken)\n"
                "d.tvxp\tlocation 6\tbank 0x40\textra 0\tsize 246\tProgram too large (246 bytes, "
                "max is 245)" +
                Tail(0, std::vector<unsigned char>(246, 9)) +
                "\n"
                "e.tvxp\tlocation 0\tbank 0x40\textra 0\tsize 0\tProgram meta data is invalid "
                "(entry -1 >= 50)" +
                empty +
                "\n"
                "f.tvxp\tlocation 32768\tbank 0x40\textra 0\tsize 0\tProgram meta data is invalid "
                "(entry 32767 >= 50)" +
                empty +
                "\n"
                "sub/c.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tSeveral programs want "
                "program destination 5" +
                empty + "\n");
  // Four programs are refused, but only the first in the listing's order is reported here.
  EXPECT_EQ(r.err, "tamvex-cli: Unable to open file b.tvxp: Checksum error (File seems broken)\n");
}

TEST_F(InspectBank, EveryHostileBankFailsWithSendBanksReason) {
  for (const TamvexTest::SBankCase& c : TamvexTest::HostileBanks()) {
    SCOPED_TRACE(c.name);
    TamvexTest::WriteBytes(Bank(), TamvexTest::BankBytes(c));
    const SResult r = RunOn(Bank());
    EXPECT_EQ(r.exit, Cli::kExitFailure);
    // An assertion that stops the test, since back() on an empty string is undefined.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ('\n', r.err.back());
    // Each line of the reason is one message.
    std::string reason;
    // Strips the prefix from each line and joins the rest with newlines, giving back the reason as
    // one text without a trailing newline.
    for (size_t start = 0; start < r.err.size();) {
      const size_t end = r.err.find('\n', start);
      const std::string line = r.err.substr(start, end - start);
      // Searching backwards from position 0 can only match there, so this is a test for the
      // prefix.
      ASSERT_EQ(line.rfind("tamvex-cli: ", 0), 0u) << r.err;
      // 12 is the length of "tamvex-cli: ".
      reason += (reason.empty() ? "" : "\n") + line.substr(12);
      start = end == std::string::npos ? r.err.size() : end + 1;
    }
    EXPECT_TRUE(TamvexTest::IsRefusal(reason, c, Bank().string())) << r.err;
  }
}

TEST_F(InspectBank, AGoodButUnusualBankIsOK) {
  for (const TamvexTest::SBankCase& c : TamvexTest::GoodBanks()) {
    SCOPED_TRACE(c.name);
    TamvexTest::WriteBytes(Bank(), TamvexTest::BankBytes(c));
    const SResult r = RunOn(Bank());
    EXPECT_EQ(r.exit, Cli::kExitOK);
    EXPECT_EQ(r.err, "");
    // One line per expected write. std::count gives a signed number, hence the cast.
    EXPECT_EQ(static_cast<long>(c.writes.size()), std::count(r.out.begin(), r.out.end(), '\n'));
    size_t ok = 0;
    // Counts the verdicts with the tabs around them, so an "OK" inside a name is not taken for
    // one.
    for (size_t at = r.out.find("\tOK\tfingerprint "); at != std::string::npos;
         at = r.out.find("\tOK\tfingerprint ", at + 1)) {
      ++ok;
    }
    EXPECT_EQ(c.writes.size(), ok);
  }
}

// A name cannot forge a line, nor reach the terminal as a command.
TEST_F(InspectBank, NamesAreShownOnOneLineWithoutControlCharacters) {
  const SResult r =
      Run({StoredEntry("x\tlocation 1\tOK\ny.tvxp", ProgramFileBytes(0x40, 3, 0, {})),
           StoredEntry("\x1b]0;owned\x07\x1b[2J.tvxp", ProgramFileBytes(0x40, 4, 0, {})),
           StoredEntry("back\\slash.tvxp", ProgramFileBytes(0x40, 5, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitOK);
  const std::string empty = Tail(0, {});
  // The name starting with byte 0x1b sorts before "back" and "x". A backslash in a name is
  // doubled, which keeps it apart from the backslash of an escape such as \t.
  EXPECT_EQ(r.out, "\\x1b]0;owned\\x07\\x1b[2J.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tOK" +
                       empty +
                       "\n"
                       "back\\\\slash.tvxp\tlocation 6\tbank 0x40\textra 0\tsize 0\tOK" +
                       empty +
                       "\n"
                       "x\\tlocation 1\\tOK\\ny.tvxp\tlocation 4\tbank 0x40\textra 0\tsize 0\tOK" +
                       empty + "\n");
}

// A signal is acted on at the step after it came, whichever that is: the
// listing ends there and the work folder, still there when it came, goes.
TEST_F(InspectBank, ASignalEndsItAtTheNextStepWithItsExitCode) {
  TamvexTest::WriteBytes(
      Bank(), TamvexTest::BuildZip({StoredEntry("a.tvxp", ProgramFileBytes(0x40, 0, 0, {})),
                                    StoredEntry("b.tvxp", ProgramFileBytes(0x40, 1, 0, {}))}));
  const std::string a = "a.tvxp\tlocation 1\tbank 0x40\textra 0\tsize 0\tOK" + Tail(0, {}) + "\n";
  const std::string b = "b.tvxp\tlocation 2\tbank 0x40\textra 0\tsize 0\tOK" + Tail(0, {}) + "\n";
  // With two programs Inspect asks four times: after making the work folder, after the check,
  // between the lines and after the last one. Each row stops it at one of these.
  const struct {
    const char* name;
    int at;  // the step, counted from 1, that sees the signal
    int signal;
    std::string out;
  } cases[] = {
      {"once the work folder is made", 1, SIGTERM, ""},
      {"once the bank is checked", 2, SIGINT, ""},
      {"between two lines", 3, SIGHUP, a},
      {"after the last line", 4, SIGQUIT, a + b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    size_t foldersThen = 0;
    const SResult r = RunOn(Bank(), [&] {
      if (++asked != c.at) {
        return 0;
      }
      // Counted while Inspect is still running, as the folder is gone once it returns.
      foldersThen = m_temp.WorkFolders().size();
      return c.signal;
    });
    // The shell's convention for a process ended by a signal: SIGINT, 2, gives 130 and SIGTERM,
    // 15, gives 143.
    EXPECT_EQ(r.exit, 128 + c.signal);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "tamvex-cli: Inspect cancelled\n");
    EXPECT_EQ(asked, c.at) << "nothing asked after the signal";
    EXPECT_EQ(foldersThen, 1u);
  }
  // Asked at every step, with nothing to stop for: the full listing.
  int asked = 0;
  const SResult r = RunOn(Bank(), [&] {
    ++asked;
    return 0;
  });
  EXPECT_EQ(r.exit, Cli::kExitOK);
  EXPECT_EQ(r.out, a + b);
  // Shows that the four rows above cover each step for this bank; a further step in Inspect would
  // change this count.
  EXPECT_EQ(asked, 4);
}

TEST_F(InspectBank, ABankFileThatCannotBeRead) {
  const auto notes = m_scratch.Path() / "notes.txt";
  TamvexTest::WriteBytes(notes, "no archive");
  // A regular file that is no zip, a path with nothing there, and a folder. Each has its own
  // reason, and none gets as far as printing a program line.
  const struct {
    std::filesystem::path bank;
    std::string reason;
  } cases[] = {
      {notes, "Bank archive seems corrupt"},
      {m_scratch.Path() / "missing.tvx_bank", "No such file or folder"},
      {m_scratch.Path(), "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bank);
    const SResult r = RunOn(c.bank);
    EXPECT_EQ(r.exit, Cli::kExitFailure);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tamvex-cli: Unable to read bank file " + c.bank.string() + ": " + c.reason + "\n");
  }
}

}  // namespace
