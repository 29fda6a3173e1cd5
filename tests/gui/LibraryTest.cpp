// The Library window on the real toolkit: the bank views' rows, the compose
// steps through the drop targets, saving, labels across views and runs, and
// a new bank built from banks of the emulated drum and sent back to it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/listctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/StreamSpec.h"
#include "library/Bank.h"
#include "library/LabelStore.h"
#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/library/Programs.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/RecordingProgress.h"
#include "transfer/BankCheck.h"
#include "transfer/Manager.h"
#include "ui/BankList.h"
#include "ui/BankListModel.h"
#include "ui/BankView.h"
#include "ui/DialogBankUpload.h"
#include "ui/DlgProgramLocation.h"
#include "ui/FrmLibrary.h"
#include "ui/FrmMain.h"
#include "ui/ILibraryHost.h"
#include "ui/ProgramDataObject.h"
#include "ui/ProgramDropTarget.h"

namespace {

using namespace std::chrono_literals;
using Library::CBank;
using Library::ProgramPtr;
using TamvexTest::AnswerMessage;
using TamvexTest::ModelProgram;
using TamvexTest::SMessageSeen;

wxString ToWx(const std::filesystem::path& path) {
  return wxString::FromUTF8(path.string());
}

// The main window as far as the Library window goes: Get Bank through a
// transfer manager on the built-in drum, once the test has connected it.
class CTestHost : public ILibraryHost, public TamvexTest::CRecordingProgress {
public:
  bool ILibraryHost_CanFetch() const override { return m_manager && !m_running; }
  bool ILibraryHost_FetchBank(unsigned bank, const wxString& file,
                              std::function<void()> done) override {
    return Start(std::move(done), [&] { m_manager->BankUpload(bank, file, false); });
  }
  bool ILibraryHost_FetchProgram(unsigned bank, unsigned location, const wxString& file,
                                 std::function<void()> done) override {
    return Start(std::move(done), [&] { m_manager->ProgramUpload(bank, location, file, false); });
  }
  bool ILibraryHost_SendProgram(const wxString& file, unsigned from, unsigned bank,
                                unsigned location, bool safetyCopy,
                                std::function<void()> done) override {
    return Start(std::move(done), [&] {
      m_manager->ProgramDownload(file, from, bank, location, safetyCopy ? m_backups : wxString());
    });
  }
  wxString ILibraryHost_GetLastFetched() const override { return m_last; }

  void OnReady() override {
    CRecordingProgress::OnReady();
    m_running = false;
    if (m_done) {
      wxTheApp->CallAfter(std::move(m_done));
      m_done = nullptr;
    }
  }

  void Connect(TamvexTest::CBuiltinConnection& connection) {
    m_manager = std::make_unique<CManager>(connection.Port(), *this);
  }
  void Disconnect() { m_manager.reset(); }
  CManager& Manager() { return *m_manager; }

  wxString m_last;
  // Where the safety copies go.
  wxString m_backups;

private:
  bool Start(std::function<void()> done, const std::function<void()>& run) {
    if (!ILibraryHost_CanFetch()) {
      return false;
    }
    m_done = std::move(done);
    m_running = true;
    run();
    return true;
  }

  std::unique_ptr<CManager> m_manager;
  bool m_running = false;
  std::function<void()> m_done;
};

class LibraryTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
    labels = ToWx(folder.Path() / "library.sqlite");
    Open();
  }
  void TearDownOnDisplay() override {
    Close();
    host.Disconnect();
    connection.reset();
    temp.reset();
  }

  void Open() {
    window = new CFrmLibrary(nullptr, host, labels);
    window->Show();
    TamvexTest::RunEventLoopUntil([&] { return window->IsShownOnScreen(); }, 5s);
  }
  // A restart: the window goes without questions, a new one comes.
  void Close() {
    if (window) {
      delete window;
      window = nullptr;
    }
  }

  CBankView& View(int index) { return window->GetView(index); }
  CBank& Bank(int index) { return View(index).GetBank(); }

  // A bank file with programs at the given locations (0-based).
  wxString WriteBank(const std::string& name, const std::vector<unsigned>& locations,
                     unsigned seed = 0) {
    CBank bank;
    for (unsigned location : locations) {
      bank.Set(location, ModelProgram(location, 0, seed));
    }
    const wxString file = ToWx(folder.Path() / name);
    EXPECT_TRUE(bank.Save(file, false)) << bank.GetErrorString();
    return file;
  }

  // A drop as the toolkit makes it: the pointer over row to of view.
  bool Drop(int fromView, unsigned from, int toView, unsigned to) {
    CBankList& list = View(toView).GetList();
    list.EnsureVisible(static_cast<long>(to));
    wxRect rect;
    EXPECT_TRUE(list.GetItemRect(static_cast<long>(to), rect));
    // The toolkit's list hands the target to the part of it that holds the
    // rows, and the drop comes in that part's coordinates.
    CProgramDropTarget& target = View(toView).GetProgramDropTarget();
    wxWindow* rows = &list;
    for (wxWindow* child : list.GetChildren()) {
      if (child->GetDropTarget() == &target) {
        rows = child;
      }
    }
    EXPECT_EQ(rows->GetDropTarget(), &target);
    const wxPoint middle =
        rows->ScreenToClient(list.ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
    return target.DropAt(middle.x, middle.y, CProgramDataObject::MakeRef(fromView, from));
  }

  TamvexTest::CScratchDir folder;
  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  std::unique_ptr<TamvexTest::CBuiltinConnection> connection;
  wxString labels;
  CTestHost host;
  CFrmLibrary* window = nullptr;
};

// A label its column cuts shows whole as the tool tip; one that fits, and
// an empty row, have none.
TEST_F(LibraryTest, ALabelTheColumnCutsIsItsRowsToolTip) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Tips.tvx_bank", {0, 1})));
  const wxString whole = "Deep kick with a long tail recorded in the big room " + wxString('M', 40);
  ASSERT_TRUE(window->SetProgramLabel(0, 0, whole));
  ASSERT_TRUE(window->SetProgramLabel(0, 1, "Kick"));
  const CBankList& list = View(0).GetList();
  EXPECT_EQ(list.GetLabelTip(0), whole);
  EXPECT_EQ(list.GetLabelTip(1), "");
  EXPECT_EQ(list.GetLabelTip(2), "");
  EXPECT_EQ(list.GetLabelTip(50), "");

  // The pointer over the cut label's cell puts it up; over one that fits,
  // nothing.
  wxWindow* rows = list.GetRowsWindow();
  ASSERT_NE(rows, nullptr);
  const int x = list.GetFixedColumnsWidth() + 4;
  const auto pointAt = [&](long row) {
    int flags = 0;
    for (int y = 0; y < list.GetSize().y; ++y) {
      if (list.HitTest(wxPoint(x, y), flags) == row) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(x, y));
        motion.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(motion);
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(pointAt(0));
  EXPECT_EQ(rows->GetToolTipText(), whole);
  ASSERT_TRUE(pointAt(1));
  EXPECT_EQ(rows->GetToolTipText(), "");
}

TEST_F(LibraryTest, ViewShowsEveryLocationWithSizeExtraFingerprintAndLabel) {
  const std::vector<unsigned> held = {0, 1, 4, 48};
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Fixture.tvx_bank", held)));
  const ProgramPtr labelled = Bank(0).Get(4);
  ASSERT_TRUE(labelled);
  ASSERT_TRUE(window->SetProgramLabel(0, 4, "  Deep kick  "));

  CBankList& list = View(0).GetList();
  ASSERT_EQ(list.GetItemCount(), 50);
  EXPECT_EQ(View(0).GetHeading(), "Fixture.tvx_bank");
  for (unsigned row = 0; row < 50; ++row) {
    SCOPED_TRACE(row);
    const auto text = [&](CBankListModel::EColumn column) {
      return list.GetItemText(static_cast<long>(row), column).ToStdString();
    };
    EXPECT_EQ(text(CBankListModel::kColumnLocation), std::to_string(row + 1));
    const bool occupied = std::find(held.begin(), held.end(), row) != held.end();
    if (!occupied) {
      EXPECT_EQ(text(CBankListModel::kColumnSize), "Empty");
      EXPECT_EQ(text(CBankListModel::kColumnExtra), "");
      EXPECT_EQ(text(CBankListModel::kColumnFingerprint), "");
      EXPECT_EQ(text(CBankListModel::kColumnLabel), "");
      continue;
    }
    const TamvexTest::SBankProgram content = TamvexTest::BankProgram(row);
    EXPECT_EQ(text(CBankListModel::kColumnSize), std::to_string(content.data.size()));
    EXPECT_EQ(text(CBankListModel::kColumnExtra), std::to_string(content.extra));
    // The fingerprint inspect prints: the first 8 hex digits of the hash.
    const std::string fingerprint = text(CBankListModel::kColumnFingerprint);
    EXPECT_EQ(fingerprint, Bank(0).Get(row)->GetHash().ToHex().substr(0, 8));
    EXPECT_EQ(text(CBankListModel::kColumnLabel), row == 4 ? "Deep kick" : "");
  }
}

TEST_F(LibraryTest, DropsCopyAcrossMoveAndSwapWithinAndClearUndoAndRedoThemAll) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Left.tvx_bank", {0, 1, 2})));
  const ProgramPtr a = Bank(0).Get(0);
  const ProgramPtr b = Bank(0).Get(1);
  const ProgramPtr c = Bank(0).Get(2);
  const std::map<std::string, ProgramPtr> names = {{"a", a}, {"b", b}, {"c", c}};
  using Held = std::vector<std::string>;
  const auto first = [&](int view) {
    const Held all = TamvexTest::Contents(Bank(view), names);
    return Held(all.begin(), all.begin() + 5);
  };

  // Into the other (new) bank: a copy; the left bank keeps it.
  EXPECT_TRUE(Drop(0, 0, 1, 3));
  EXPECT_EQ(first(0), (Held{"a", "b", "c", "", ""}));
  EXPECT_EQ(first(1), (Held{"", "", "", "a", ""}));
  EXPECT_EQ(View(1).GetSelection(), 3);
  // Within a bank onto an empty location: a move.
  EXPECT_TRUE(Drop(0, 2, 0, 4));
  EXPECT_EQ(first(0), (Held{"a", "b", "", "", "c"}));
  // Onto a taken one: a swap.
  EXPECT_TRUE(Drop(0, 0, 0, 1));
  EXPECT_EQ(first(0), (Held{"b", "a", "", "", "c"}));
  // Nothing to drag from, onto itself, beside the rows: nothing happens.
  EXPECT_FALSE(Drop(0, 2, 1, 0));
  EXPECT_FALSE(Drop(0, 1, 0, 1));
  EXPECT_FALSE(View(1).GetProgramDropTarget().DropAt(-20, -20, CProgramDataObject::MakeRef(0, 0)));
  EXPECT_EQ(first(1), (Held{"", "", "", "a", ""}));
  EXPECT_TRUE(window->GetHistory().GetUndoName() == "Swap");

  // Clear acts on the active view's selection.
  window->SetActiveView(0);
  View(0).Select(4);
  EXPECT_TRUE(window->ClearSelected());
  EXPECT_EQ(first(0), (Held{"b", "a", "", "", ""}));
  EXPECT_TRUE(Bank(0).IsModified());

  // Undo takes back each step, whichever bank it changed, to the file's
  // state; redo does them again.
  const std::vector<Held> leftBack = {{"b", "a", "", "", "c"},
                                      {"a", "b", "", "", "c"},
                                      {"a", "b", "c", "", ""},
                                      {"a", "b", "c", "", ""}};
  for (const Held& expected : leftBack) {
    EXPECT_TRUE(window->Undo());
    EXPECT_EQ(first(0), expected);
  }
  EXPECT_EQ(first(1), (Held{"", "", "", "", ""}));
  EXPECT_FALSE(Bank(0).IsModified());
  EXPECT_FALSE(Bank(1).IsModified());
  EXPECT_FALSE(window->Undo());
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(window->Redo());
  }
  EXPECT_EQ(first(0), (Held{"b", "a", "", "", ""}));
  EXPECT_EQ(first(1), (Held{"", "", "", "a", ""}));
  EXPECT_FALSE(window->Redo());
  EXPECT_EQ(View(0).GetHeading(), "Left.tvx_bank (changed)");
  EXPECT_EQ(View(1).GetHeading(), "New bank (changed)");
  // A bank opened afresh takes its steps out of the history.
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Other.tvx_bank", {7})));
  while (window->Undo()) {
  }
  EXPECT_EQ(first(1), (Held{"", "", "", "", ""}));
  EXPECT_TRUE(Bank(0).Get(7));
}

TEST_F(LibraryTest, ADragIsTakenOnlyFromThisProcess) {
  CProgramDataObject ours(1, 17);
  CProgramDataObject::SRef ref;
  ASSERT_TRUE(ours.GetRef(&ref));
  EXPECT_EQ(ref.view, 1);
  EXPECT_EQ(ref.location, 17u);
  CProgramDataObject::SRef foreign = CProgramDataObject::MakeRef(0, 3);
  foreign.process += 1;
  CProgramDataObject theirs;
  theirs.SetData(sizeof foreign, &foreign);
  EXPECT_FALSE(theirs.GetRef(&ref));
  CProgramDataObject cut;
  cut.SetData(3, "abc");
  EXPECT_FALSE(cut.GetRef(&ref));
}

TEST_F(LibraryTest, SavedBankReadsBackByteForByteAndPassesTheSendCheck) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Source.tvx_bank", {3, 10, 49}, 5)));
  ASSERT_TRUE(Drop(0, 49, 1, 0));
  ASSERT_TRUE(Drop(0, 3, 1, 7));
  ASSERT_TRUE(Drop(0, 10, 1, 49));
  const std::filesystem::path saved = folder.Path() / "Composed";
  ASSERT_TRUE(View(1).SaveFile(ToWx(saved), false));
  const std::filesystem::path file = folder.Path() / "Composed.tvx_bank";
  EXPECT_EQ(View(1).GetHeading(), "Composed.tvx_bank");
  // The drop's "Copy: ..." gives way to what was saved.
  EXPECT_EQ(window->GetStatusLine(), "Saved the right bank as Composed.tvx_bank");
  EXPECT_FALSE(Bank(1).IsModified());

  const std::map<std::string, TamvexTest::SProgramFile> read = TamvexTest::ReadBank(file);
  ASSERT_EQ(read.size(), 3u);
  for (unsigned location : {0u, 7u, 49u}) {
    SCOPED_TRACE(location);
    const auto found = read.find(TamvexTest::ProgramEntryName(location));
    ASSERT_NE(found, read.end());
    const ProgramPtr& held = Bank(1).Get(location);
    EXPECT_TRUE(found->second.valid);
    EXPECT_EQ(found->second.bank, Bank(1).GetBankCode());
    EXPECT_EQ(found->second.program, static_cast<int32_t>(location));
    EXPECT_EQ(found->second.extra, held->GetExtra());
    EXPECT_EQ(found->second.data, held->GetData());
  }
  TamvexTest::CScratchDir work;
  CBankCheck check;
  EXPECT_TRUE(check.Check(ToWx(file), ToWx(work.Path()))) << check.GetErrorString();

  // Saving over it again needs the user's word; an empty bank is not saved.
  TamvexTest::SMessageSeen seen;
  {
    wxTEST_DIALOG(EXPECT_FALSE(View(1).SaveFile(ToWx(file), false)), AnswerMessage(wxID_OK, &seen));
  }
  EXPECT_FALSE(seen.message.empty());
  View(0).NewBank();
  EXPECT_FALSE(View(0).GetBank().Save(ToWx(folder.Path() / "Empty.tvx_bank"), false));
}

TEST_F(LibraryTest, ABankThatWouldNotSendWholeIsRefusedWithItsReason) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Good.tvx_bank", {2})));
  const std::filesystem::path bad = folder.Path() / "Bad.tvx_bank";
  TamvexTest::WriteBytes(bad, "not a bank at all");
  SMessageSeen seen;
  wxTEST_DIALOG(EXPECT_FALSE(View(0).OpenFile(ToWx(bad))), AnswerMessage(wxID_OK, &seen));
  EXPECT_EQ(seen.caption, "Open Bank");
  EXPECT_NE(seen.style & wxICON_ERROR, 0);
  EXPECT_FALSE(seen.message.empty());
  // The view keeps what it showed.
  EXPECT_EQ(View(0).GetHeading(), "Good.tvx_bank");
  EXPECT_TRUE(Bank(0).Get(2));
}

TEST_F(LibraryTest, ALabelShowsInBothViewsAndAfterARestart) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Labels.tvx_bank", {0, 5})));
  ASSERT_TRUE(Drop(0, 5, 1, 20));
  ASSERT_TRUE(window->SetProgramLabel(0, 5, "Snare, tight"));
  EXPECT_EQ(View(1).GetList().GetItemText(20, CBankListModel::kColumnLabel), "Snare, tight");
  EXPECT_EQ(View(0).GetList().GetItemText(0, CBankListModel::kColumnLabel), "");

  // A label of two lines is refused with the reason and changes nothing.
  SMessageSeen seen;
  wxTEST_DIALOG(EXPECT_FALSE(window->SetProgramLabel(1, 20, "two\nlines")),
                AnswerMessage(wxID_OK, &seen));
  EXPECT_EQ(seen.caption, "Label");
  EXPECT_EQ(View(0).GetList().GetItemText(5, CBankListModel::kColumnLabel), "Snare, tight");

  const wxString saved = ToWx(folder.Path() / "Saved.tvx_bank");
  ASSERT_TRUE(View(1).SaveFile(saved, false));
  Close();
  Open();
  ASSERT_TRUE(View(1).OpenFile(saved));
  EXPECT_EQ(View(1).GetList().GetItemText(20, CBankListModel::kColumnLabel), "Snare, tight");
  // An empty label removes it.
  ASSERT_TRUE(window->SetProgramLabel(1, 20, "  "));
  EXPECT_EQ(View(1).GetList().GetItemText(20, CBankListModel::kColumnLabel), "");
}

TEST_F(LibraryTest, ClosingWithUnsavedChangesAsksFirst) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Keep.tvx_bank", {0})));
  ASSERT_TRUE(Drop(0, 0, 1, 1));
  SMessageSeen seen;
  wxTEST_DIALOG(EXPECT_FALSE(window->MayClose()), AnswerMessage(wxID_CANCEL, &seen));
  EXPECT_NE(seen.message.find("right bank"), wxString::npos) << seen.message;
  EXPECT_EQ(seen.yesLabel, "Save...");
  EXPECT_EQ(seen.noLabel, "Discard");
  wxTEST_DIALOG(EXPECT_TRUE(window->MayClose()), AnswerMessage(wxID_NO));
  // Nothing changed: nothing asked.
  View(1).NewBank();
  TamvexTest::WithoutDialogs([&] { EXPECT_TRUE(window->MayClose()); });
}

// Picks bank (0-based) in the Library's "Get from Drum" choice and confirms.
// The choice is one of the toolkit's own dialogs, which runs its loop even
// when a test hook has answered for it: the answer goes in from that loop.
class ChooseBank : public wxExpectModalBase<wxSingleChoiceDialog, ChooseBank> {
public:
  explicit ChooseBank(int bank) : m_bank(bank) {}

protected:
  int OnInvoked(wxSingleChoiceDialog* dialog) const override {
    dialog->SetSelection(m_bank);
    dialog->CallAfter([dialog] { dialog->EndModal(wxID_OK); });
    return wxID_OK;
  }

private:
  int m_bank;
};

// Get Bank into a side with changes asks about them once, before the fetch;
// changes made while the bank is on its way are asked about when it comes,
// and the bank fetched is shown whatever the answer.
TEST_F(LibraryTest, GetBankIntoASideWithChangesAsksOnceAndKeepsTheBankFetched) {
  connection = std::make_unique<TamvexTest::CBuiltinConnection>();
  host.Connect(*connection);
  for (const bool editMeanwhile : {false, true}) {
    SCOPED_TRACE(editMeanwhile);
    ASSERT_TRUE(View(0).OpenFile(WriteBank(editMeanwhile ? "Edited.tvx_bank" : "Mine.tvx_bank",
                                           {0, 1})));
    ASSERT_TRUE(Drop(0, 0, 0, 5));
    ASSERT_TRUE(Bank(0).IsModified());
    const int ends = host.m_ready;
    SMessageSeen before;
    wxTEST_DIALOG(EXPECT_TRUE(View(0).ChooseAndFetch()), AnswerMessage(wxID_NO, &before),
                  ChooseBank(1));
    EXPECT_NE(before.message.find("Save them first?"), wxString::npos) << before.message;
    ASSERT_TRUE(View(0).IsFetching());
    if (editMeanwhile) {
      ASSERT_TRUE(Drop(0, 1, 0, 7));
    }
    SMessageSeen after;
    wxTEST_DIALOG(ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
                      [&] { return host.m_ready > ends && !View(0).IsFetching(); }, 30s)),
                  AnswerMessage(editMeanwhile ? wxID_NO : wxID_CANCEL, &after).Optional());
    if (editMeanwhile) {
      // Only Save and Discard: the bank that came is not given up.
      EXPECT_NE(after.message.find("Save them first?"), wxString::npos) << after.message;
      EXPECT_EQ(after.style & wxCANCEL, 0) << after.style;
    } else {
      EXPECT_TRUE(after.message.empty()) << after.message;
    }
    EXPECT_EQ(View(0).GetHeading(), "Bank 2 from the drum");
    EXPECT_FALSE(Bank(0).IsModified());
  }
}

// What the drum holds at a location, as the view's model has it.
TamvexTest::SBankProgram OnDrum(Emulator::CDrum& drum, unsigned bank, unsigned location) {
  TamvexTest::SBankProgram held;
  const std::optional<Emulator::SProgram> program = drum.GetProgram(bank, location);
  if (program) {
    held.extra = program->extra;
    held.data.assign(program->data.begin(), program->data.end());
  }
  return held;
}

TEST_F(LibraryTest, ANewBankFromThreeBanksOfTheDrumLabelledSavedAndSent) {
  connection = std::make_unique<TamvexTest::CBuiltinConnection>();
  Emulator::CDrum& drum = connection->Drum();
  // Bank 4 begins empty, so that afterwards it holds exactly the new bank.
  Emulator::CMemory memory = drum.GetMemory();
  for (unsigned location = 0; location < 50; ++location) {
    memory.Erase(3, location);
  }
  drum.SetMemory(memory);
  host.Connect(*connection);

  struct SPick {
    unsigned bank;
    unsigned from;
    unsigned to;
    const char* label;
  };
  const SPick picks[] = {{0, 0, 0, "Kick one"}, {1, 7, 1, "Snare two"}, {2, 30, 2, "Hat three"}};
  for (const SPick& pick : picks) {
    SCOPED_TRACE(pick.label);
    const int ends = host.m_ready;
    ASSERT_TRUE(View(0).FetchFromDrum(pick.bank));
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
        [&] { return host.m_ready > ends && !View(0).IsFetching(); }, 30s));
    EXPECT_EQ(View(0).GetHeading(), wxString::Format("Bank %u from the drum", pick.bank + 1));
    ASSERT_TRUE(Bank(0).Get(pick.from));
    ASSERT_TRUE(Drop(0, pick.from, 1, pick.to));
    ASSERT_TRUE(window->SetProgramLabel(1, pick.to, pick.label));
    EXPECT_EQ(View(0).GetList().GetItemText(pick.from, CBankListModel::kColumnLabel), pick.label);
  }
  const wxString file = ToWx(folder.Path() / "Three banks.tvx_bank");
  ASSERT_TRUE(View(1).SaveFile(file, false));

  const int ends = host.m_ready;
  host.Manager().BankDownload(file, 3);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return host.m_ready > ends; }, 30s));
  EXPECT_TRUE(host.m_dialogs.empty()) << host.m_dialogs.front().message;
  for (unsigned location = 0; location < 50; ++location) {
    SCOPED_TRACE(location);
    TamvexTest::SBankProgram expected;
    for (const SPick& pick : picks) {
      if (pick.to == location) {
        expected = OnDrum(drum, pick.bank, pick.from);
      }
    }
    EXPECT_EQ(OnDrum(drum, 3, location), expected);
  }
  // The labels are the drum's programs' now, wherever they are shown.
  Close();
  Open();
  ASSERT_TRUE(View(0).OpenFile(file));
  for (const SPick& pick : picks) {
    EXPECT_EQ(View(0).GetList().GetItemText(pick.to, CBankListModel::kColumnLabel), pick.label);
  }
}

}  // namespace

namespace {

TEST_F(LibraryTest, OneLocationOfTheDrumIntoARowAndOneProgramBackWithASafetyCopy) {
  connection = std::make_unique<TamvexTest::CBuiltinConnection>();
  Emulator::CDrum& drum = connection->Drum();
  host.m_backups = ToWx(folder.Path() / "backups");
  // Without a connection nothing starts.
  EXPECT_FALSE(View(0).FetchProgram(1, 7, 5));
  host.Connect(*connection);

  // Bank 2, location 8 into row 6 of a new bank: one step, undone as any.
  int ends = host.m_ready;
  ASSERT_TRUE(View(0).FetchProgram(1, 7, 5));
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return host.m_ready > ends && !View(0).IsFetching(); }, 30s));
  ASSERT_TRUE(Bank(0).Get(5));
  const TamvexTest::SBankProgram fetched = OnDrum(drum, 1, 7);
  EXPECT_EQ(Bank(0).Get(5)->GetData(), fetched.data);
  EXPECT_EQ(Bank(0).Get(5)->GetExtra(), fetched.extra);
  EXPECT_EQ(Bank(0).GetProgramCount(), 1u);
  EXPECT_EQ(window->GetHistory().GetUndoName(), "Replace");
  // The Library says where the program went, in its own status line.
  EXPECT_EQ(window->GetStatusLine(), "Program 8 of bank 2 is now in location 6 of New bank");

  // An empty location of the drum: the run fails and the row stays.
  ends = host.m_ready;
  ASSERT_TRUE(View(0).FetchProgram(7, 0, 9));
  EXPECT_EQ(window->GetStatusLine(), "Getting program 1 of bank 8 into location 10 of New bank...");
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return host.m_ready > ends && !View(0).IsFetching(); }, 30s));
  EXPECT_FALSE(Bank(0).Get(9));
  EXPECT_EQ(window->GetStatusLine(), "Program 1 of bank 8 was not got");

  // Row 6 to bank 3, location 2, which held a program: that one is copied
  // first, then only that location changes.
  const TamvexTest::SBankProgram before = OnDrum(drum, 2, 1);
  ASSERT_FALSE(before.data.empty());
  const TamvexTest::SBankProgram neighbour = OnDrum(drum, 2, 2);
  ends = host.m_ready;
  EXPECT_FALSE(View(0).SendProgram(4, 2, 1, true));
  ASSERT_TRUE(View(0).SendProgram(5, 2, 1, true));
  EXPECT_EQ(window->GetStatusLine(), "Sending location 6 of New bank to program 2 of bank 3...");
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return host.m_ready > ends; }, 30s));
  EXPECT_EQ(OnDrum(drum, 2, 1), fetched);
  EXPECT_EQ(OnDrum(drum, 2, 2), neighbour);
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "backups")) {
    copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  CBank copy;
  ASSERT_TRUE(copy.Load(ToWx(copies[0]))) << copy.GetErrorString();
  ASSERT_TRUE(copy.Get(1));
  EXPECT_EQ(copy.Get(1)->GetData(), before.data);
  // The one error box is the empty location's.
  EXPECT_TRUE(host.m_dialogs.size() == 1u) << host.m_dialogs.size();
}

}  // namespace

namespace {

TEST_F(LibraryTest, TheBankTheMainWindowFetchedLastOpensOnTheLeftAndOnRequest) {
  host.m_last = WriteBank("Bank 6.tvx_bank", {0, 9});
  Close();
  Open();
  EXPECT_EQ(View(0).GetHeading(), "Bank 6.tvx_bank");
  EXPECT_TRUE(Bank(0).Get(9));
  EXPECT_TRUE(Bank(1).IsEmpty());
  window->SetActiveView(1);
  EXPECT_TRUE(window->OpenLastFetched());
  EXPECT_EQ(View(1).GetHeading(), "Bank 6.tvx_bank");
}

TEST_F(LibraryTest, ProgramDialogPresetsBankAndLocationAndOffersTheSafetyCopyOnlyToSend) {
  const struct {
    CDlgProgramLocation::EKind kind;
    unsigned bank;
    unsigned location;
    bool safetyCopy;
  } cases[] = {
      {CDlgProgramLocation::kGet, 2, 17, false},
      {CDlgProgramLocation::kSend, 7, 49, true},
      {CDlgProgramLocation::kSend, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    CDlgProgramLocation dialog(window, c.kind, "Where?", c.bank, c.location);
    EXPECT_EQ(dialog.GetBank(), c.bank);
    EXPECT_EQ(dialog.GetLocation(), c.location);
    EXPECT_EQ(dialog.GetSafetyCopy(), c.safetyCopy);
    EXPECT_EQ(dialog.GetTitle(), c.kind == CDlgProgramLocation::kGet ? "Get Program from Drum"
                                                                     : "Send Program to Drum");
  }
}

}  // namespace

namespace {

using TamvexTest::ChooseFile;
using TamvexTest::WhenModal;

// The Library window of the main window itself, connected to the built-in
// drum as the program connects: its runs go through the main window's
// engine, and the main window's Get Bank is what it opens first.
class LibraryOfMainWindowTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
    TamvexTest::FreshRun();
    ASSERT_TRUE(Emulator::InstallBuiltinDevice());
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    Emulator::CDrum& drum = Emulator::GetBuiltinDrum();
    drum.Configure(Emulator::SSettings());
    Emulator::CMemory demo;
    demo.LoadDemoContent();
    drum.SetMemory(demo);
    Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, 8, 2048)
        .ConfigWrite();
    frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU);
    wxTheApp->SetTopWindow(frame);
    frame->PreRun();
    frame->Show();
    frame->Run();
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
        [&] { return frame->GetStatusLabel() == "Ready to roll"; }, 20s));
  }
  void TearDownOnDisplay() override {
    delete frame;
    frame = nullptr;
    temp.reset();
  }

  bool Idle() { return frame->ILibraryHost_CanFetch(); }

  TamvexTest::CScratchDir folder;
  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  CFrmMain* frame = nullptr;
};

TEST_F(LibraryOfMainWindowTest, RunsGoThroughTheMainWindowAndItsGetBankOpensFirst) {
  Emulator::CDrum& drum = Emulator::GetBuiltinDrum();
  // The main window's own Get Bank of bank 5.
  const wxString mine = ToWx(folder.Path() / "Mine");
  WhenModal<CDialogBankUpload>([&](CDialogBankUpload& dialog) {
    dialog.SetBank(4);
    wxTEST_DIALOG(TamvexTest::Click(dialog, "ID_BUTTON_UPLOAD"), ChooseFile(mine));
  });
  wxCommandEvent get(wxEVT_MENU, XRCID("ID_MENUITEM_BANK_UPLOAD"));
  frame->ProcessWindowEvent(get);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return Idle(); }, 30s));
  EXPECT_EQ(frame->ILibraryHost_GetLastFetched(), mine + ".tvx_bank");
  // One that is given up leaves it.
  WhenModal<CDialogBankUpload>(
      [](CDialogBankUpload& dialog) { TamvexTest::Click(dialog, "ID_BUTTON_CANCEL"); });
  frame->ProcessWindowEvent(get);
  EXPECT_EQ(frame->ILibraryHost_GetLastFetched(), mine + ".tvx_bank");

  CFrmLibrary& library = frame->ShowLibrary();
  CBankView& left = library.GetView(0);
  CBankView& right = library.GetView(1);
  EXPECT_EQ(left.GetHeading(), "Mine.tvx_bank");
  for (unsigned location = 0; location < 50; ++location) {
    EXPECT_EQ(left.GetBank().Get(location) != nullptr, drum.GetProgram(4, location).has_value())
        << location;
  }

  // Get Bank of bank 3 into the right side, as the main window shows runs.
  ASSERT_TRUE(right.FetchFromDrum(2));
  EXPECT_FALSE(Idle());
  EXPECT_FALSE(right.FetchFromDrum(2));
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return Idle() && !right.IsFetching(); }, 30s));
  EXPECT_EQ(right.GetHeading(), "Bank 3 from the drum");
  EXPECT_EQ(frame->GetStatusLabel(), "Bank 3 saved to file Bank 3.");
  ASSERT_TRUE(right.GetBank().Get(0));
  EXPECT_EQ(OnDrum(drum, 2, 0).data, right.GetBank().Get(0)->GetData());

  // Location 1 of bank 1 into row 50 of the right side, and sent from there
  // into bank 2, location 4, after its safety copy.
  ASSERT_TRUE(right.FetchProgram(0, 0, 49));
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return Idle() && !right.IsFetching(); }, 30s));
  ASSERT_TRUE(right.GetBank().Get(49));
  EXPECT_EQ(OnDrum(drum, 0, 0).data, right.GetBank().Get(49)->GetData());
  ASSERT_TRUE(drum.GetProgram(1, 3).has_value());
  ASSERT_TRUE(right.SendProgram(49, 1, 3, true));
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return Idle(); }, 30s));
  EXPECT_EQ(OnDrum(drum, 1, 3), OnDrum(drum, 0, 0));
  EXPECT_EQ(frame->GetStatusLabel(), "Program sent to bank 2, location 4.");
}

}  // namespace

namespace {

TEST_F(LibraryTest, SaveAsAddsTheBankExtensionAndReplacesAFileOnlyWhenTheUserAgrees) {
  ASSERT_TRUE(View(0).OpenFile(WriteBank("Mine.tvx_bank", {0, 1})));
  WriteBank("Taken.tvx_bank", {30});
  const wxString typed = ToWx(folder.Path() / "Taken");
  TamvexTest::SChooserSeen first;
  SMessageSeen question;
  // No shows the chooser again; Yes replaces.
  wxTEST_DIALOG(EXPECT_TRUE(View(0).ChooseAndSave()), TamvexTest::ChooseFile(typed, &first),
                AnswerMessage(wxID_NO, &question), TamvexTest::ChooseFile(typed),
                AnswerMessage(wxID_YES));
  EXPECT_EQ(first.filename, "Mine.tvx_bank");
  EXPECT_EQ(question.caption, "File Exists");
  EXPECT_NE(question.message.find("\"Taken.tvx_bank\" already exists."), wxString::npos)
      << question.message;
  EXPECT_EQ(View(0).GetHeading(), "Taken.tvx_bank");
  CBank saved;
  ASSERT_TRUE(saved.Load(ToWx(folder.Path() / "Taken.tvx_bank")));
  EXPECT_TRUE(saved.Get(0) && saved.Get(1));
  EXPECT_FALSE(saved.Get(30));
  // A new name needs no question; an empty bank offers nothing to save.
  ASSERT_TRUE(Drop(0, 0, 1, 0));
  wxTEST_DIALOG(EXPECT_TRUE(View(1).ChooseAndSave()),
                TamvexTest::ChooseFile(ToWx(folder.Path() / "Fresh")));
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Fresh.tvx_bank"));
  View(1).NewBank();
  wxTEST_DIALOG(EXPECT_FALSE(View(1).ChooseAndSave()), AnswerMessage(wxID_OK));
}

}  // namespace
