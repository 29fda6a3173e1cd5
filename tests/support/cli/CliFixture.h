#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/config.h>

#include "connection/ConfigStore.h"
#include "ivra/midi/StreamSpec.h"
#include "support/ScratchDir.h"
#include "support/cli/CliProcess.h"

namespace TamvexTest {

// Newlines are dropped and a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b". Empty
// text gives no lines.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

inline size_t CountStartingWith(const std::string& text, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& line : Lines(text)) {
    count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  }
  return count;
}

// What a terminal shows of text written to it: each line as the last "\r"
// left it, trailing blanks dropped.
inline std::vector<std::string> Shown(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string line : Lines(text)) {
    const size_t back = line.rfind('\r');
    if (back != std::string::npos) {
      line.erase(0, back + 1);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// How often the progress line was drawn with a lead starting with prefix.
inline size_t CountUpdates(const std::string& err, const std::string& prefix) {
  size_t count = 0;
  for (size_t at = err.find("\r" + prefix); at != std::string::npos;
       at = err.find("\r" + prefix, at + 1)) {
    ++count;
  }
  return count;
}

// The messages on standard error, "tamvex-cli: " taken off, without the
// progress a terminal showed.
inline std::string Messages(const std::string& err) {
  std::string messages;
  for (const std::string& line : Shown(err)) {
    if (line.rfind("tamvex-cli: ", 0) == 0) {
      messages += line.substr(12) + "\n";
    }
  }
  return messages;
}

// tamvex-cli run as a program (TAMVEX_CLI_PROGRAM), with a temporary folder, a configuration
// folder, a data folder and a home of its own, on the built-in MIDI service unless a test
// says otherwise.
class CliProgram : public ::testing::Test {
protected:
  // The data folder is not made here, so a program that stores something there has to cope with
  // its absence. The runtime folder's permissions are set explicitly because the umask shapes
  // those of a new folder.
  CliProgram() {
    std::filesystem::create_directories(m_tmp);
    std::filesystem::create_directories(m_runtime);
    std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::filesystem::create_directories(m_config);
    std::filesystem::create_directories(m_files);
  }

  std::map<std::string, std::string> Environment() const {
    return {{"TMPDIR", m_tmp.string()},
            {"XDG_RUNTIME_DIR", m_runtime.string()},
            {"XDG_CONFIG_HOME", m_config.string()},
            {"XDG_DATA_HOME", m_data.string()},
            {"HOME", m_scratch.Path().string()},
            {"TAMVEX_MIDI_API", m_api}};
  }
  CCliProcess::SOutcome Cli(const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(30000),
                            unsigned terminals = CCliProcess::kNoTerminal) {
    return CCliProcess::Run(arguments, Environment(), limit, terminals);
  }
  // With stderr a terminal: the progress is drawn there.
  CCliProcess::SOutcome CliWatched(const std::vector<std::string>& arguments) {
    return Cli(arguments, std::chrono::milliseconds(30000), CCliProcess::kErrTerminal);
  }
  std::string File(const std::string& name) const { return (m_files / name).string(); }
  // The stored port pair, as the application stores it.
  void StorePorts(const char* in, const char* out) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    {
      const std::unique_ptr<wxFileConfig> store =
          Connection::OpenConfigStore(Ivra::FileSystem::EConfigAccess::kReadOnly);
      wxConfigBase* previous = wxConfigBase::Set(store.get());
      Ivra::MIDI::CStreamSpec(in, out, 8, 2048).ConfigWrite();
      wxConfigBase::Set(previous);
      ASSERT_TRUE(store->Flush());
    }
    if (old) {
      ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(std::filesystem::exists(m_config / "Tamvex Manager.conf"));
  }
  // Neither the work folder of a transfer nor the run's own folder is left.
  void ExpectNoTemporaryFolder() {
    for (const std::filesystem::path& folder : {m_tmp, m_runtime}) {
      EXPECT_TRUE(std::filesystem::is_empty(folder))
          << std::filesystem::begin(std::filesystem::directory_iterator(folder))->path();
    }
  }

  // Must stay the first of these members: the paths below are initialised from it in order of
  // declaration.
  TamvexTest::CScratchDir m_scratch;
  std::filesystem::path m_tmp = m_scratch.Path() / "tmp";
  std::filesystem::path m_runtime = m_scratch.Path() / "run";
  std::filesystem::path m_config = m_scratch.Path() / "config";
  // Where the labels library goes: $XDG_DATA_HOME/Tamvex Manager/.
  std::filesystem::path m_data = m_scratch.Path() / "data";
  std::filesystem::path m_files = m_scratch.Path() / "files";
  std::string m_api = "builtin";
};

}  // namespace TamvexTest
