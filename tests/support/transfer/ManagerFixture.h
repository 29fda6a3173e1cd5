#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Drum.h"
#include "support/ConsoleEventLoop.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/RecordingProgress.h"
#include "support/transfer/TransferFixture.h"
#include "transfer/Manager.h"

namespace TamvexTest {

// The manager on the port adapter to the built-in drum, with a progress sink
// that records everything, a private temporary folder and a scratch folder
// for the bank files: the runs of the transfer layer against the emulated
// drum. Link tamvex_test_console (the runs post their steps).
class CManagerFixture : public ::testing::Test {
protected:
  CManagerFixture() { std::filesystem::create_directories(m_files); }

  // Runs the event loop until the manager says the run is over.
  bool RunToEnd(std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
    return RunEventLoopUntil([&] { return m_progress.m_ready > 0; }, limit);
  }
  Emulator::CDrum& Drum() { return m_connection.Drum(); }
  void Configure(const std::function<void(Emulator::SSettings&)>& change) {
    Emulator::SSettings settings;
    change(settings);
    Drum().Configure(settings);
  }
  // Fills the bank with MakeProgram's programs for it, but the given
  // locations.
  void FillBank(unsigned bank, const std::vector<unsigned>& empty = {}) {
    TamvexTest::FillBank(Drum(), bank, empty);
  }
  DrumMemory BankOf(unsigned bank) { return TamvexTest::BankOf(Drum(), bank); }
  // A bank file of these entries in the scratch folder.
  std::filesystem::path WriteBank(const std::string& name, const std::vector<SZipEntry>& entries) {
    const std::filesystem::path path = m_files / name;
    WriteBytes(path, BuildZip(entries));
    return path;
  }
  // The program file entry of a program for a location of a bank (0x40 is
  // the first).
  static SZipEntry ProgramEntry(const std::string& name, int32_t location,
                                const Emulator::SProgram& program, uint32_t bank = 0x40) {
    return StoredEntry(name, ProgramFileBytes(bank, location, program.extra, program.data));
  }

  CPrivateTempDir m_temp;
  CScratchDir m_scratch;
  std::filesystem::path m_files = m_scratch.Path() / "files";
  // Missing at first, as on a fresh system: the first safety copy makes it.
  std::filesystem::path m_backups = m_scratch.Path() / "data" / "Tamvex Manager" / "Backups";
  CBuiltinConnection m_connection;
  CRecordingProgress m_progress;
  // Replies that are lost are waited for this long instead of five seconds.
  std::unique_ptr<CManager> m_manager =
      std::make_unique<CManager>(m_connection.Port(), m_progress, CManager::SSettings{1000, {}});
};

}  // namespace TamvexTest
