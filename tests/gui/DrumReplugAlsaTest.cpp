// The main window on the kernel's ALSA sequencer (in scripts/alsa-vm's
// guest) with tamvex-drum behind snd-virmidi's rawmidi cable, the card
// unbound and bound again under it, as a USB interface is unplugged and
// plugged in: the lamp and the status line follow at once, a run ends with
// the port's text, and the card that comes back is handshaken with by itself.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/StreamSpec.h"
#include "support/DrumProcess.h"
#include "support/GuiTest.h"
#include "support/MIDIServices.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "ui/FrmMain.h"
#include "ui/MessageLog.h"

namespace {

using namespace std::chrono_literals;
using TamvexTest::CDrumProcess;

const char* const kDevice = "/dev/snd/midiC0D1";
const char* const kPort = "Virtual Raw MIDI 0-1:VirMIDI 0-1";
const char* const kDriver = "/sys/bus/platform/drivers/snd_virmidi/";

bool Plug(bool in) {
  std::ofstream out(std::string(kDriver) + (in ? "bind" : "unbind"));
  out << "snd_virmidi.0";
  out.flush();
  return static_cast<bool>(out);
}

class DrumReplugAlsaTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    TAMVEX_REQUIRE_ALSA();
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
    TamvexTest::FreshRun();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kAlsa));
  }
  void TearDownOnDisplay() override {
    if (frame && !wxTheApp->IsScheduledForDestruction(frame)) {
      delete frame;
    }
    wxTheApp->ProcessIdle();
    frame = nullptr;
    m_drum.Stop();
    // A case that failed with the card away leaves it for the next one.
    if (!std::filesystem::exists(kDevice)) {
      Plug(true);
    }
    temp.reset();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  }

  void StartConnected(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"--rawmidi", kDevice};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_TRUE(m_drum.Start(arguments)) << m_drum.GetError();
    Ivra::MIDI::CStreamSpec(kPort, kPort, 8, 2048).ConfigWrite();
    frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    wxTheApp->SetTopWindow(frame);
    frame->PreRun();
    frame->Show();
    frame->Run();
    ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status();
    ASSERT_TRUE(Green());
  }

  template <class T>
  T* Control(const char* name) {
    return dynamic_cast<T*>(frame->FindWindow(XRCID(name)));
  }
  wxString Status() { return frame->GetStatusLabel(); }
  bool Green() { return Control<wxStaticBitmap>("ID_BITMAP_CONNECTED")->IsShown(); }
  bool Enabled(const char* name) { return Control<wxWindow>(name)->IsEnabled(); }
  bool WaitForStatus(const wxString& text) {
    return TamvexTest::RunEventLoopUntil([&] { return Status() == text; }, 60s);
  }
  // The card takes both directions of its port away; either may be the
  // first the window hears of.
  static bool IsGoneText(const wxString& text) {
    return text == wxString("MIDI input \"") + kPort + "\" is gone." ||
           text == wxString("MIDI output \"") + kPort + "\" is gone.";
  }
  std::vector<wxString> ToldSince(size_t count) {
    std::vector<wxString> told;
    const auto& entries = frame->GetMessageLog().GetEntries();
    for (size_t i = count; i < entries.size(); ++i) {
      told.push_back(entries[i].text);
    }
    return told;
  }

  CDrumProcess m_drum;
  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  CFrmMain* frame = nullptr;
};

TEST_F(DrumReplugAlsaTest, TheCardUnpluggedAndPluggedInIsFollowedWithNoClick) {
  StartConnected();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(Plug(false));
    // A deadline for a loaded machine, not a measure of how soon.
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !Green(); }, 30s)) << Status();
    EXPECT_TRUE(IsGoneText(Status())) << Status();
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), "Disconnected");
    EXPECT_FALSE(Enabled("ID_TOOL_BANK_UPLOAD"));
    EXPECT_FALSE(Enabled("ID_TOOL_BANK_DOWNLOAD"));

    const size_t before = frame->GetMessageLog().GetEntries().size();
    ASSERT_TRUE(Plug(true));
    ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status();
    EXPECT_TRUE(Green());
    EXPECT_TRUE(Enabled("ID_TOOL_BANK_UPLOAD"));
    EXPECT_TRUE(Enabled("ID_TOOL_BANK_DOWNLOAD"));
    for (const wxString& told : ToldSince(before)) {
      EXPECT_FALSE(told.Contains("No reply")) << told;
      EXPECT_FALSE(IsGoneText(told)) << told;
    }
  }
}

// A Get Bank of a slow drum, the card unplugged while the run waits for a
// program: the run ends with the port's text, not with the reply's
// time-out, and leaves neither the bank file nor its work folder.
TEST_F(DrumReplugAlsaTest, ARunEndsAtOnceWhenTheCardGoes) {
  StartConnected({"--latency", "200"});
  TamvexTest::CScratchDir folder;
  const std::filesystem::path file = folder.Path() / "Gone.tvx_bank";
  bool ended = false;
  ASSERT_TRUE(frame->ILibraryHost_FetchBank(0, TamvexTest::ToWx(file), [&] { ended = true; }));
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return ended || Status().StartsWith("Getting bank 1: program 2 of 50"); }, 60s))
      << Status();
  ASSERT_FALSE(ended) << Status();
  EXPECT_FALSE(temp->WorkFolders().empty()) << "the run works in a folder of its own";
  const size_t before = frame->GetMessageLog().GetEntries().size();

  ASSERT_TRUE(Plug(false));
  TamvexTest::SMessageSeen seen;
  wxTEST_DIALOG(EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return ended; }, 30s)) << Status(),
                TamvexTest::AnswerMessage(wxID_OK, &seen));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(seen.message.StartsWith("Get Bank failed: ")) << seen.message;
  EXPECT_TRUE(IsGoneText(seen.message.Mid(17))) << seen.message;
  EXPECT_EQ(Status(), seen.message);
  for (const wxString& told : ToldSince(before)) {
    EXPECT_FALSE(told.Contains("No reply")) << told;
  }
  EXPECT_FALSE(Green());
  EXPECT_FALSE(Enabled("ID_TOOL_BANK_UPLOAD"));
  EXPECT_FALSE(Enabled("ID_BUTTON_CANCEL"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(temp->WorkFolders().empty());

  // Back again, connected by itself.
  ASSERT_TRUE(Plug(true));
  ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status();
  EXPECT_TRUE(Green());
}

}  // namespace
