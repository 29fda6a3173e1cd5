// The programs library at the size of a long life of drumming.
//
// search/N: a library of 100 000 labelled programs (two words and a number
//   each, a tenth of them tagged), searched as the window searches while
//   the user types "snare": keystroke N's prefix, the first 200 by label.
//   Goal: under 20 ms a keystroke.
// first_search: the same library opened afresh and searched once (the
//   rows read into memory, as the first keystroke after opening pays).
// import: tamvex-cli's library import of a folder of 1 000 bank files of
//   50 programs each into an empty library. Goal: under 10 s. Its counters
//   give the library file's size over the programs' own bytes plus their
//   sightings (16 bytes each: a time, a location, a place; and each place's
//   name once). Goal: at most 1.5.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <wx/init.h>

#include "cli/CliOptions.h"
#include "cli/LibraryCommand.h"
#include "library/Bank.h"
#include "library/ProgramLibrary.h"

namespace {

namespace fs = std::filesystem;
using Library::CProgramLibrary;

constexpr unsigned kLibraryPrograms = 100000;
constexpr unsigned kImportFiles = 1000;
const char* const kKinds[] = {"Snare", "Kick", "Tom",  "Hat",     "Crash",
                              "Ride",  "Rim",  "Clap", "Cowbell", "Shaker"};
const char* const kWords[] = {"Tight",  "Deep", "Fat",  "Dry",     "Wet",
                              "Bright", "Dark", "Room", "Vintage", "Live"};

fs::path Base() {
  static const fs::path base = [] {
    char pattern[] = "/tmp/tamvex-library-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return fs::path(made ? made : "/tmp/tamvex-library-bench");
  }();
  return base;
}

Library::ProgramPtr MakeProgram(std::mt19937& random, unsigned location) {
  std::uniform_int_distribution<int> size(100, 245);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> data(static_cast<size_t>(size(random)));
  for (unsigned char& b : data) {
    b = static_cast<unsigned char>(byte(random));
  }
  File::CFile header;
  header.bank = Library::CBank::kFirstBankCode;
  header.program = static_cast<int32_t>(location);
  header.type = File::CFile::Ext2Type(wxString(Library::CProgram::kExtension));
  return std::make_shared<const Library::CProgram>(std::move(data), random() & 0xFF, header);
}

// The library of kLibraryPrograms, made once.
CProgramLibrary& BigLibrary() {
  static CProgramLibrary* library = [] {
    auto* made = new CProgramLibrary;
    const wxString path = (Base() / "big" / "library.sqlite").string();
    if (!made->Open(path, CProgramLibrary::EAccess::kReadWrite) || !made->Begin()) {
      std::fprintf(stderr, "%s\n", static_cast<const char*>(made->GetErrorString().utf8_str()));
      std::exit(1);
    }
    std::mt19937 random(1);
    for (unsigned i = 0; i < kLibraryPrograms; ++i) {
      const unsigned location = i % Library::CBank::kLocations;
      const Library::ProgramPtr program = MakeProgram(random, location);
      const auto place = CProgramLibrary::SPlace::File(
          wxString::Format("/home/drummer/Backups/%u/Bank %u.tvx_bank", i / 400, i / 50 % 8 + 1));
      const wxString label =
          wxString::Format("%s %s %u", kWords[random() % 10], kKinds[random() % 10], i % 1000);
      bool ok = made->Record(*program, location, place, 1700000000 + i) &&
                made->GetLabels().SetLabel(program->GetHash(), label);
      if (ok && i % 10 == 0) {
        ok = made->AddTags(program->GetHash(), {i % 20 == 0 ? "live" : "studio"});
      }
      if (!ok) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(made->GetErrorString().utf8_str()));
        std::exit(1);
      }
    }
    if (!made->Commit()) {
      std::exit(1);
    }
    return made;
  }();
  return *library;
}

void BM_SearchAsYouType(benchmark::State& state) {
  CProgramLibrary& library = BigLibrary();
  const wxString typed = wxString("snare").Left(static_cast<size_t>(state.range(0)));
  std::vector<CProgramLibrary::SEntry> entries;
  for (auto _ : state) {
    if (!library.Find(typed, wxString(), CProgramLibrary::ESort::kLabel, 200, &entries)) {
      state.SkipWithError("search failed");
      break;
    }
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["found"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_SearchAsYouType)->Name("search")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

// A library opened afresh and searched once: what the first keystroke
// after opening costs, the rows read.
void BM_FirstSearch(benchmark::State& state) {
  (void)BigLibrary();
  const wxString path = (Base() / "big" / "library.sqlite").string();
  std::vector<CProgramLibrary::SEntry> entries;
  for (auto _ : state) {
    CProgramLibrary library;
    if (!library.Open(path, CProgramLibrary::EAccess::kReadOnly) ||
        !library.Find("s", wxString(), CProgramLibrary::ESort::kLabel, 200, &entries)) {
      state.SkipWithError("search failed");
      break;
    }
  }
}
BENCHMARK(BM_FirstSearch)->Name("first_search")->Unit(benchmark::kMillisecond);

// 1 000 bank files of 50 programs each, made once.
fs::path ImportFolder() {
  static const fs::path folder = [] {
    const fs::path made = Base() / "banks";
    std::mt19937 random(2);
    for (unsigned file = 0; file < kImportFiles; ++file) {
      Library::CBank bank;
      for (unsigned location = 0; location < Library::CBank::kLocations; ++location) {
        bank.Set(location, MakeProgram(random, location));
      }
      const fs::path path =
          made / std::to_string(file / 100) / ("Bank " + std::to_string(file) + ".tvx_bank");
      fs::create_directories(path.parent_path());
      if (!bank.Save(path.string(), true)) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(bank.GetErrorString().utf8_str()));
        std::exit(1);
      }
    }
    return made;
  }();
  return folder;
}

int64_t Number(const fs::path& db, const char* sql) {
  sqlite3* handle = nullptr;
  int64_t value = -1;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(handle);
  return value;
}

void BM_Import(benchmark::State& state) {
  const fs::path folder = ImportFolder();
  const fs::path db = Base() / "import" / "library.sqlite";
  Cli::SOptions options;
  options.command = Cli::ECommand::kLibrary;
  options.action = Cli::ELibraryAction::kImport;
  options.words = {folder.string()};
  options.quiet = true;
  std::FILE* null = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(db.parent_path());
    state.ResumeTiming();
    if (Cli::RunLibrary(options, null, stderr, nullptr, wxString(), db.string()) != 0) {
      state.SkipWithError("import failed");
      break;
    }
  }
  std::fclose(null);
  const double file = static_cast<double>(fs::file_size(db));
  const double programs = static_cast<double>(Number(db, "SELECT sum(length(data)) FROM programs"));
  const double sightings =
      16.0 * static_cast<double>(Number(db, "SELECT count(*) FROM sightings")) +
      static_cast<double>(Number(db, "SELECT sum(length(name)) FROM places"));
  state.counters["programs"] = static_cast<double>(Number(db, "SELECT count(*) FROM programs"));
  state.counters["file_MB"] = file / 1e6;
  state.counters["own_MB"] = (programs + sightings) / 1e6;
  state.counters["size_ratio"] = file / (programs + sightings);
}
BENCHMARK(BM_Import)->Name("import")->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(
    benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(Base(), error);
  return 0;
}
