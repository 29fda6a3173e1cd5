// The programs library from the command line: what get-bank fetched from the
// built-in drum is found by its label with where it was, exported and sent
// back; imports of bank files and folders, and an import killed at any
// moment leaves the library whole, as it was before or after.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/Bank.h"
#include "library/LabelStore.h"
#include "support/ScratchDir.h"
#include "support/cli/CliFixture.h"
#include "support/library/Programs.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using TamvexTest::CCliProcess;
using TamvexTest::CliProgram;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

// SQLite at first hand: a connection that may write rolls back what a
// killed writer left, as the next user of the library would.
std::string Query(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

class CliLibrary : public CliProgram {
protected:
  fs::path Library() const { return m_data / "Tamvex Manager" / "library.sqlite"; }
  // A bank file of count programs of their own (seed), at locations 0 up.
  void MakeBank(const fs::path& file, unsigned count, unsigned seed) {
    fs::create_directories(file.parent_path());
    Library::CBank bank;
    for (unsigned location = 0; location < count; ++location) {
      bank.Set(location, TamvexTest::ModelProgram(location, 40 + location, seed));
    }
    ASSERT_TRUE(bank.Save(TamvexTest::ToWx(file), true, TamvexTest::ToWx(m_tmp)))
        << bank.GetErrorString();
  }
  nlohmann::json Json(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = arguments;
    all.push_back("--json");
    const Outcome r = Cli(all);
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out << r.err;
    return nlohmann::json::accept(r.out) ? nlohmann::json::parse(r.out) : nlohmann::json();
  }
};

// A drummer's day: get a bank, label a program, find it by a word of its
// label with where it was, put it into a bank file of its own and send it
// into another bank; the library then knows it there too.
TEST_F(CliLibrary, AFetchedProgramIsFoundWithWhereItWasAndSentFromTheLibrary) {
  Outcome r = Cli({"--emulator", "get-bank", "--bank", "1", File("kit")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = Cli({"label", File("kit.tvx_bank") + ":3", "Tight snare"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string fingerprint = Lines(r.out).at(0).substr(8, 8);

  r = Cli({"library", "list", "--search", "SNARE"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(fingerprint + "  Tight snare  \\d+ bytes")))
      << lines[0];
  EXPECT_TRUE(std::regex_search(lines[1], std::regex("kit\\.tvx_bank, location 3$"))) << lines[1];
  EXPECT_TRUE(std::regex_search(lines[2],
                                std::regex("  bank 1 of the drum \\(software .+\\), location 3$")))
      << lines[2];
  // A listing is the command's result, as inspect's: also with --quiet.
  EXPECT_EQ(Cli({"library", "list", "--quiet", "--search", "SNARE"}).out, r.out);
  // Every program of the bank was kept, each seen twice.
  const nlohmann::json all = Json({"library", "list"});
  ASSERT_FALSE(all["programs"].empty());
  for (const auto& program : all["programs"]) {
    EXPECT_EQ(program["sightings"].size(), 2u) << program.dump();
  }

  r = Cli({"library", "export", fingerprint, File("one")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Program " + fingerprint + " saved to file one.\n");
  r = Cli({"library", "export", fingerprint, File("one")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: \"one.tvx_bank\" already exists. Give --force to replace it.\n");

  r = Cli({"--emulator", "send-program", "--bank", "2", "--location", "7", "--no-backup",
           File("one.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The one program, byte for byte as fetched.
  const auto original = TamvexTest::ReadBank(File("kit.tvx_bank"));
  const auto exported = TamvexTest::ReadBank(File("one.tvx_bank"));
  ASSERT_EQ(exported.size(), 1u);
  const auto& sent = original.at(TamvexTest::ProgramEntryName(2));
  EXPECT_EQ(exported.begin()->second.data, sent.data);
  EXPECT_EQ(exported.begin()->second.extra, sent.extra);

  const nlohmann::json shown = Json({"library", "show", fingerprint});
  std::vector<std::string> places;
  for (const auto& sighting : shown["program"]["sightings"]) {
    places.push_back(sighting.contains("bank")
                         ? "bank " + std::to_string(sighting["bank"].get<int>()) + ":" +
                               std::to_string(sighting["location"].get<int>())
                         : fs::path(sighting["file"].get<std::string>()).filename().string() + ":" +
                               std::to_string(sighting["location"].get<int>()));
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places,
            (std::vector<std::string>{"bank 1:3", "bank 2:7", "kit.tvx_bank:3", "one.tvx_bank:1"}));
  EXPECT_EQ(shown["program"]["label"], "Tight snare");

  r = Cli({"library", "tag", fingerprint.substr(0, 6), "acoustic", "Live"});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = Cli({"library", "list", "--tag", "live"});
  EXPECT_EQ(Lines(r.out).at(0), fingerprint + "  Tight snare  [Live, acoustic]  " +
                                    std::to_string(sent.data.size()) + " bytes");
  r = Cli({"library", "forget", fingerprint});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = Cli({"library", "show", fingerprint});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: No program " + fingerprint + " in the library\n");
  // Its label stays, the user's words.
  r = Cli({"library", "list", "--search", "snare"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 0);
}

TEST_F(CliLibrary, ImportTakesBankFilesAndFoldersAndRefusesWhatSendBankWouldNot) {
  const fs::path backups = m_scratch.Path() / "backups";
  MakeBank(backups / "2025" / "Bank 1.tvx_bank", 3, 1);
  MakeBank(backups / "2026" / "deeper" / "Bank 2.tvx_bank", 2, 2);
  // The same programs again: known, one more place each.
  MakeBank(backups / "2026" / "Bank 1.tvx_bank", 3, 1);
  std::ofstream(backups / "2026" / "notes.txt") << "not a bank";
  std::ofstream(backups / "broken.tvx_bank") << "not a zip";

  Outcome r = Cli({"library", "import", backups.string(), File("missing.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "3 bank files imported: 5 new programs, 3 known; 2 of 5 refused.\n");
  const std::vector<std::string> errors = Lines(r.err);
  ASSERT_EQ(errors.size(), 2u) << r.err;
  EXPECT_EQ(errors[0], "tamvex-cli: " + File("missing.tvx_bank") + ": No such file or folder");
  EXPECT_TRUE(std::regex_match(errors[1], std::regex("tamvex-cli: .*broken\\.tvx_bank.*")))
      << errors[1];

  const nlohmann::json again = Json({"library", "import", "--quiet", backups.string()});
  EXPECT_EQ(again["newPrograms"], 0);
  EXPECT_EQ(again["knownPrograms"], 8);
  EXPECT_EQ(again["refused"].size(), 1u);
  EXPECT_EQ(Json({"library", "list"})["programs"].size(), 5u);

  // The library's folder is private, as made for the user's data.
  struct stat st {};
  ASSERT_EQ(0, ::stat(Library().parent_path().c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
}

TEST_F(CliLibrary, ALibraryOfANewerVersionIsLeftAsItIs) {
  fs::create_directories(Library().parent_path());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(Library().c_str(), &db));
    const std::string sql =
        std::string(Library::CLabelStore::GetSchemaStep(1)) +
        "PRAGMA user_version = " + std::to_string(Library::CLabelStore::kSchemaVersion + 1);
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
  }
  const std::string text = "tamvex-cli: Unable to open library " + Library().string() +
                           ": Made by a newer version of Tamvex Manager\n";
  MakeBank(m_files / "a.tvx_bank", 2, 1);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"library", "list"},
        std::vector<std::string>{"library", "import", File("a.tvx_bank")}}) {
    const Outcome r = Cli(arguments);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, text);
  }
  // A transfer is not failed by it; it says once why nothing was kept.
  const Outcome r =
      Cli({"--emulator", "get-program", "--bank", "1", "--location", "1", File("one")});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "tamvex-cli: Not kept in the programs library: " + text.substr(12));
  EXPECT_EQ(Query(Library(), "PRAGMA user_version"),
            std::to_string(Library::CLabelStore::kSchemaVersion + 1));
  EXPECT_EQ(Query(Library(), "SELECT count(*) FROM sqlite_master WHERE name = 'programs'"), "0");
}

// A kill at any moment of an import leaves a library that passes SQLite's
// check and holds all of the import or none of it. The moments: after a
// seeded random number of progress lines (the files read so far), and the
// moment the rollback journal is first written (a write under way).
TEST_F(CliLibrary, AKilledImportLeavesTheLibraryAsBeforeOrAfter) {
  constexpr unsigned kFiles = 12;
  constexpr unsigned kRuns = 8;
  const fs::path folder = m_scratch.Path() / "import";
  for (unsigned i = 0; i < kFiles; ++i) {
    MakeBank(folder / ("b" + std::to_string(i) + ".tvx_bank"), 20, 100 + i);
  }
  MakeBank(m_files / "first.tvx_bank", 5, 1);
  ASSERT_EQ(Cli({"library", "import", File("first.tvx_bank")}).exit, 0);
  const std::string before = "5";
  const std::string after = std::to_string(5 + kFiles * 20);

  std::mt19937 random(20270105);
  std::uniform_int_distribution<unsigned> lines(1, kFiles);
  unsigned sawBefore = 0;
  unsigned sawAfter = 0;
  for (unsigned run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const bool byJournal = run % 2 == 1;
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, Library().parent_path().c_str(), IN_CREATE | IN_MODIFY), 0);
    CCliProcess child;
    // Watched by the journal, the child draws no progress: nothing it
    // writes waits for the test to read it.
    ASSERT_TRUE(child.Start({"library", "import", folder.string()}, Environment(),
                            byJournal ? CCliProcess::kNoTerminal : CCliProcess::kErrTerminal));
    if (byJournal) {
      // The journal's first write, read from the watch (a rollback may have
      // left the file there, empty): the child is stopped while it writes.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      bool seen = false;
      while (!seen && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 100) != 1) {
          continue;
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; size > 0 && at < size;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if (event->len > 0 && std::string(event->name) == "library.sqlite-journal") {
            seen = true;
          }
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      EXPECT_TRUE(seen);
    } else {
      const unsigned count = lines(random);
      const std::string mark = "\rImporting bank file " + std::to_string(count) + " of";
      EXPECT_TRUE(child.WaitForError(
          [&](const std::string& err) { return err.find(mark) != std::string::npos; },
          std::chrono::seconds(30)));
    }
    child.Signal(SIGKILL);
    child.Wait(std::chrono::seconds(30));
    ::close(watch);

    // The next reader finds what the killed writer left and reads the
    // library as it was before, or after.
    const nlohmann::json listed = Json({"library", "list"});
    EXPECT_TRUE(listed["programs"].size() == 5u || listed["programs"].size() == 5u + kFiles * 20)
        << listed.dump();
    EXPECT_EQ(Query(Library(), "PRAGMA integrity_check"), "ok");
    const std::string programs = Query(Library(), "SELECT count(*) FROM programs");
    EXPECT_TRUE(programs == before || programs == after) << programs;
    sawBefore += programs == before ? 1 : 0;
    sawAfter += programs == after ? 1 : 0;
    if (programs == after) {
      // Back to before for the next run.
      ASSERT_TRUE(fs::remove(Library()));
      ASSERT_EQ(Cli({"library", "import", File("first.tvx_bank")}).exit, 0);
    }
  }
  EXPECT_GT(sawBefore, 0u);
  // Nothing was left half.
  EXPECT_EQ(sawBefore + sawAfter, kRuns);
}

}  // namespace
