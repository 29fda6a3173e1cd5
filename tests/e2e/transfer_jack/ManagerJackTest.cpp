#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "emulator/Memory.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "protocol/Ctrl.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/ScratchDir.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"
#include "support/transfer/RecordingProgress.h"
#include "support/transfer/TransferFixture.h"
#include "transfer/Manager.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::ToWx;

class CHandshakeSink : public Protocol::ICtrl {
public:
  void Ctrl_OnDone(EResult result) override { m_results.push_back(result); }
  std::vector<EResult> m_results;
};

// The whole system's way to a drum on a real MIDI server: tamvex-drum on
// JACK, the stream on JACK ports, handshake, Get Bank and Send Bank.
TEST(TransferOverJack, HandshakeGetBankAndSendBankWithTamvexDrum) {
  TAMVEX_REQUIRE_JACK();
  TamvexTest::CJackWatch watch;
  ASSERT_TRUE(watch.IsOk());
  // Replies over JACK take a few periods; a message lost in an xrun is
  // waited for only this long before the step is tried again.
  const unsigned replyTimeout = 2000;
  TamvexTest::CPrivateTempDir temp;
  TamvexTest::CScratchDir files;
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
  TamvexTest::CDrumProcess drum;
  ASSERT_TRUE(drum.Start(
      {"--midi-api", "jack", "--name", TamvexTest::CDrumProcess::UniqueName("tvx-xfer")}))
      << drum.GetError();

  Ivra::Port::CPortMIDI port;
  auto stream = std::make_unique<Ivra::MIDI::CStream>(
      Ivra::MIDI::CStreamSpec(drum.OutName().c_str(), drum.InName().c_str(), 8, 2048), &port, -1);
  ASSERT_TRUE(stream->IsOpen());
  port.SetOutStream(*stream);
  ASSERT_TRUE(watch.IsConnected(drum.InName()) && watch.IsConnected(drum.OutName()))
      << "the stream's ports are not connected to tamvex-drum's";
  {
    CHandshakeSink sink;
    Protocol::CCtrl ctrl(port, sink, replyTimeout);
    EXPECT_TRUE(watch.Retry([&] {
      sink.m_results.clear();
      ctrl.HandshakeAsync();
      return TamvexTest::RunEventLoopUntil([&] { return !sink.m_results.empty(); },
                                           milliseconds(10000)) &&
             sink.m_results[0] == Protocol::ICtrl::Success;
    })) << watch.History();
    EXPECT_TRUE(ctrl.ProgDump_IsSupported());
    EXPECT_EQ(ctrl.ProgDump_GetVersion(), 3);
  }

  TamvexTest::CRecordingProgress progress;
  auto manager = std::make_unique<CManager>(port, progress, CManager::SSettings{replyTimeout, {}});
  auto run = [&](const std::function<void()>& start) {
    return watch.Retry([&] {
      progress = TamvexTest::CRecordingProgress();
      start();
      return TamvexTest::RunEventLoopUntil([&] { return progress.m_ready > 0; },
                                           milliseconds(30000)) &&
             progress.m_dialogs.empty();
    });
  };

  const fs::path demo = files.Path() / "Demo.tvx_bank";
  ASSERT_TRUE(run([&] { manager->BankUpload(0, ToWx(demo)); }))
      << progress.LastStatus() << "; " << watch.History();
  EXPECT_EQ(progress.LastStatus(), "Bank 1 saved to file Demo.");
  EXPECT_TRUE(progress.m_dialogs.empty());
  const auto got = TamvexTest::ReadBank(demo);
  unsigned occupied = 0;
  for (unsigned location = 0; location < 50; ++location) {
    Emulator::SProgram expected;
    char name[32];
    std::snprintf(name, sizeof name, "Program %03u.tvxp", location);
    const auto it = got.find(name);
    if (!Emulator::CMemory::MakeDemoProgram(0, location, &expected)) {
      EXPECT_EQ(it, got.end()) << name;
      continue;
    }
    ++occupied;
    ASSERT_NE(it, got.end()) << name;
    EXPECT_TRUE(it->second.valid);
    EXPECT_EQ(it->second.program, static_cast<int32_t>(location)) << name;
    EXPECT_EQ(it->second.data, expected.data) << name;
    EXPECT_EQ(it->second.extra, expected.extra) << name;
  }
  EXPECT_EQ(got.size(), occupied);

  // The drum's empty bank 8 gets the demonstration bank, and gives it back.
  ASSERT_TRUE(run([&] { manager->BankDownload(ToWx(demo), 7); }))
      << progress.LastStatus() << "; " << watch.History();
  EXPECT_EQ(progress.LastStatus(), "File Demo sent to Bank 8.");
  const fs::path copy = files.Path() / "Copy.tvx_bank";
  ASSERT_TRUE(run([&] { manager->BankUpload(7, ToWx(copy)); }))
      << progress.LastStatus() << "; " << watch.History();
  EXPECT_EQ(progress.LastStatus(), "Bank 8 saved to file Copy.");
  const auto copied = TamvexTest::ReadBank(copy);
  ASSERT_EQ(copied.size(), got.size());
  for (const auto& [name, file] : copied) {
    EXPECT_EQ(file.bank, 0x47u) << name;
    EXPECT_EQ(file.data, got.at(name).data) << name;
    EXPECT_EQ(file.extra, got.at(name).extra) << name;
  }

  manager.reset();
  port.ClearOutStream();
  stream.reset();
  EXPECT_EQ(drum.Stop(), 0);
}

// What a real rig does between tamvex-drum and the manager, over JACK: active
// sensing and the clock (inside the replies' JACK events too), replies cut
// into several events over several periods, a cut-off message before a
// reply, replies lost, doubled and damaged, and all of that at once. Send
// Bank and Get Bank of a full bank get through each: the drum's memory (its
// state file) and the bank file hold what they should.
TEST(TransferOverJack, AFullBankGetsThroughEveryKnobOfARealRig) {
  TAMVEX_REQUIRE_JACK();
  TamvexTest::CJackWatch watch;
  ASSERT_TRUE(watch.IsOk());
  const unsigned replyTimeout = 1500;
  TamvexTest::CPrivateTempDir temp;
  TamvexTest::CScratchDir files;
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
  const fs::path full = files.Path() / "Full.tvx_bank";
  TamvexTest::WriteBytes(full, TamvexTest::FullBankFile());
  // Faults away from a run's first request, which is not repeated after a
  // time-out. Requests of one drum count on from one run to the next: Send
  // Bank makes 50, so Get Bank's are 51 to 100.
  const std::vector<std::string> lostDoubledDamaged = {
      "--fault", "no-reply@9",  "--fault", "duplicate@21", "--fault", "bad-check@33",
      "--fault", "no-reply@61", "--fault", "duplicate@72", "--fault", "bad-check@83"};
  struct SCase {
    const char* name;
    std::vector<std::string> knobs;
    unsigned repeats;  // in each run
  };
  std::vector<SCase> cases = {
      {"active sensing", {"--active-sensing"}, 0},
      {"clock", {"--clock"}, 0},
      {"events of 7 bytes", {"--cut", "7"}, 0},
      {"a cut-off message before every reply", {"--fault", "interrupted@1-100"}, 0},
      {"lost, doubled and damaged replies", lostDoubledDamaged, 2},
      {"everything at once",
       {"--active-sensing", "--clock", "--cut", "7", "--fault", "interrupted@1-100"},
       2},
  };
  // The later faults win over the cut-off messages where both hit.
  cases.back().knobs.insert(cases.back().knobs.end(), lostDoubledDamaged.begin(),
                            lostDoubledDamaged.end());

  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TamvexTest::CScratchDir state;
    TamvexTest::CDrumProcess drum;
    std::vector<std::string> options = {"--midi-api",
                                        "jack",
                                        "--name",
                                        TamvexTest::CDrumProcess::UniqueName("tvx-rig"),
                                        "--empty",
                                        "--state",
                                        state.Path().string()};
    options.insert(options.end(), c.knobs.begin(), c.knobs.end());
    ASSERT_TRUE(drum.Start(options)) << drum.GetError();
    Ivra::Port::CPortMIDI port;
    auto stream = std::make_unique<Ivra::MIDI::CStream>(
        Ivra::MIDI::CStreamSpec(drum.OutName().c_str(), drum.InName().c_str(), 8, 2048), &port, -1);
    ASSERT_TRUE(stream->IsOpen());
    port.SetOutStream(*stream);
    ASSERT_TRUE(watch.IsConnected(drum.InName()) && watch.IsConnected(drum.OutName()));

    TamvexTest::CRecordingProgress progress;
    auto manager =
        std::make_unique<CManager>(port, progress, CManager::SSettings{replyTimeout, {}});
    // Again only when the server lost messages in an xrun; a run that met
    // an xrun is not held to the number of repeats, since the server may
    // have lost a message of it.
    bool xrun = false;
    const auto run = [&](const std::function<void()>& start) {
      const unsigned before = watch.Xruns();
      const bool done = watch.Retry([&] {
        progress = TamvexTest::CRecordingProgress();
        start();
        return TamvexTest::RunEventLoopUntil([&] { return progress.m_ready > 0; },
                                             milliseconds(60000)) &&
               progress.m_dialogs.empty();
      });
      xrun = watch.Xruns() != before;
      return done;
    };

    ASSERT_TRUE(run([&] { manager->BankDownload(ToWx(full), 2); }))
        << progress.LastStatus() << "; " << watch.History();
    EXPECT_EQ(progress.LastStatus(), "File Full sent to Bank 3.");
    if (!xrun) {
      EXPECT_EQ(progress.m_repeats, std::vector<unsigned>{c.repeats}) << watch.History();
    }
    Emulator::CMemory memory;
    ASSERT_TRUE(memory.Load((state.Path() / "banks.tvxdrum").string()));
    for (unsigned location = 0; location < 50; ++location) {
      const Emulator::SProgram* program = memory.Get(2, location);
      ASSERT_TRUE(program) << location;
      EXPECT_EQ(program->extra, TamvexTest::FullBankProgram(location).extra) << location;
      EXPECT_EQ(program->data, TamvexTest::FullBankProgram(location).data) << location;
    }
    EXPECT_EQ(memory.CountPrograms(), 50u);

    const fs::path got = files.Path() / "Got.tvx_bank";
    fs::remove(got);
    ASSERT_TRUE(run([&] { manager->BankUpload(2, ToWx(got)); }))
        << progress.LastStatus() << "; " << watch.History();
    EXPECT_EQ(progress.LastStatus(), "Bank 3 saved to file Got.");
    if (!xrun) {
      EXPECT_EQ(progress.m_repeats, std::vector<unsigned>{c.repeats}) << watch.History();
    }
    const auto programs = TamvexTest::ReadBank(got);
    ASSERT_EQ(programs.size(), 50u);
    for (unsigned location = 0; location < 50; ++location) {
      const auto& file = programs.at(TamvexTest::ProgramEntryName(location));
      EXPECT_TRUE(file.valid) << location;
      EXPECT_EQ(file.program, static_cast<int32_t>(location));
      EXPECT_EQ(file.bank, 0x42u);
      EXPECT_EQ(file.extra, TamvexTest::FullBankProgram(location).extra) << location;
      EXPECT_EQ(file.data, TamvexTest::FullBankProgram(location).data) << location;
    }

    manager.reset();
    port.ClearOutStream();
    stream.reset();
    EXPECT_EQ(drum.Stop(), 0);
  }
}

}  // namespace
