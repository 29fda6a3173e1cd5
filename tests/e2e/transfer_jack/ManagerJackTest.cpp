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

}  // namespace
