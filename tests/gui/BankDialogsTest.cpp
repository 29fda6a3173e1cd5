// The engine's dialogs for the whole drum and the remembered safety-copy
// choice, on the real toolkit: the questions are answered through the
// toolkit's modal-dialog test hooks, the folder chooser by the test (GTK's
// hands out its folder only when accepted on the screen).
#include <deque>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "support/GuiTest.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/transfer/BankCases.h"
#include "ui/BankDialogs.h"
#include "ui/DialogBankDownload.h"

namespace {

using TamvexTest::AnswerMessage;
using TamvexTest::AnswerRichMessage;
using TamvexTest::SMessageSeen;
using TamvexTest::WithoutDialogs;

// The real dialogs, with the folder chooser answered by the test: each
// answer in turn, an empty one as a user who gives up.
class CChosenFolders : public CBankDialogs {
public:
  CChosenFolders() : CBankDialogs(wxGetApp()) {}

  std::deque<wxString> m_answers;
  std::vector<wxString> m_starts;
  std::vector<bool> m_mustExist;

protected:
  bool ChooseFolder(const wxString&, const wxString& start, bool mustExist,
                    wxString* folder) override {
    m_starts.push_back(start);
    m_mustExist.push_back(mustExist);
    if (m_answers.empty() || m_answers.front().empty()) {
      return false;
    }
    *folder = m_answers.front();
    m_answers.pop_front();
    return true;
  }
};

class BankDialogsTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    // Message boxes take the top window as parent.
    m_top = new wxFrame(nullptr, wxID_ANY, "top");
    wxTheApp->SetTopWindow(m_top);
    std::filesystem::create_directories(m_empty);
    std::filesystem::create_directories(m_backup);
    // Bank 1 whole, bank 2 without its last four locations, bank 5 with
    // one program.
    const struct {
      const char* name;
      unsigned programs;
    } files[] = {{"Bank 1.tvx_bank", 50}, {"Bank 2.tvx_bank", 46}, {"Bank 5.tvx_bank", 1}};
    for (const auto& file : files) {
      std::vector<TamvexTest::SZipEntry> entries;
      for (unsigned location = 0; location < file.programs; ++location) {
        entries.push_back(TamvexTest::ProgramFileEntry(TamvexTest::ProgramEntryName(location),
                                                       static_cast<int32_t>(location),
                                                       TamvexTest::BankProgram(location)));
      }
      TamvexTest::WriteBytes(m_backup / file.name, TamvexTest::BuildZip(entries));
    }
  }
  void TearDownOnDisplay() override {
    wxGetApp().IAppContext_SaveSafetyCopy(true);
    m_top->Destroy();
    wxTheApp->ProcessIdle();
  }
  wxString Wx(const std::filesystem::path& path) const { return TamvexTest::ToWx(path); }

  wxFrame* m_top = nullptr;
  TamvexTest::CScratchDir m_scratch;
  std::filesystem::path m_empty = m_scratch.Path() / "new";
  std::filesystem::path m_backup = m_scratch.Path() / "drum";
  CChosenFolders m_dialogs;
};

TEST_F(BankDialogsTest, BackUpDrumAsksBeforeBankFilesThereGo) {
  IBankDialogs::SDrumChoice choice;
  // A folder without bank files: nothing to ask.
  m_dialogs.m_answers = {Wx(m_empty)};
  WithoutDialogs([&] { EXPECT_TRUE(m_dialogs.RunDrumBackup("/start", &choice)); });
  EXPECT_EQ(choice.folder, Wx(m_empty));
  EXPECT_FALSE(choice.replace);
  EXPECT_EQ(m_dialogs.m_starts, std::vector<wxString>{"/start"});
  EXPECT_EQ(m_dialogs.m_mustExist, std::vector<bool>{false});

  // One with bank files: "Choose Another Folder" shows the chooser again,
  // where it was; "Replace" takes it.
  m_dialogs.m_starts.clear();
  m_dialogs.m_answers = {Wx(m_backup), Wx(m_backup)};
  SMessageSeen seen;
  bool chosen = false;
  wxTEST_DIALOG(chosen = m_dialogs.RunDrumBackup("/start", &choice), AnswerMessage(wxID_NO, &seen),
                AnswerMessage(wxID_YES));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(choice.folder, Wx(m_backup));
  EXPECT_TRUE(choice.replace);
  EXPECT_EQ(m_dialogs.m_starts, (std::vector<wxString>{"/start", Wx(m_backup)}));
  EXPECT_EQ(seen.caption, "Bank Files Exist");
  EXPECT_EQ(seen.message,
            "Folder drum already holds the bank files of banks 1, 2 and 5. Replace them?\n\nIf a "
            "bank is empty on the drum now, its file is removed.");
  EXPECT_EQ(seen.yesLabel, "Replace");
  EXPECT_EQ(seen.noLabel, "Choose Another Folder");
  EXPECT_EQ(seen.style & wxNO_DEFAULT, wxNO_DEFAULT);

  // Giving up in the chooser ends it.
  m_dialogs.m_answers = {wxString()};
  WithoutDialogs([&] { EXPECT_FALSE(m_dialogs.RunDrumBackup("/start", &choice)); });
}

TEST_F(BankDialogsTest, RestoreDrumAsksWithTheSafetyCopyBoxAndRemembersIt) {
  wxGetApp().IAppContext_SaveSafetyCopy(true);
  IBankDialogs::SDrumChoice choice;
  m_dialogs.m_answers = {Wx(m_backup)};
  SMessageSeen seen;
  bool confirmed = false;
  wxTEST_DIALOG(confirmed = m_dialogs.RunDrumRestore("/start", &choice),
                AnswerRichMessage(wxID_OK, false, &seen));
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(m_dialogs.m_mustExist, std::vector<bool>{true});
  EXPECT_EQ(choice.folder, Wx(m_backup));
  EXPECT_FALSE(choice.safetyCopy);
  EXPECT_EQ(seen.caption, "Restore Drum");
  EXPECT_EQ(seen.message,
            "Send the bank files in folder drum to the drum?\n\nBanks 1, 2 and 5 get the programs "
            "of their files.\nA restore empties no location, so the drum keeps what it holds at "
            "the locations that a file has no program for: bank 2 at locations 47 to 50; bank 5 "
            "at locations 2 to 50.\nThe other banks stay as they are.");
  EXPECT_EQ(seen.okLabel, "Restore");
  EXPECT_EQ(seen.checkBoxText, "Make a safety copy of each bank first");
  EXPECT_TRUE(seen.checkBoxChecked);
  // Switched off it stays off, for the next restore and the Send dialog.
  EXPECT_FALSE(wxGetApp().IAppContext_LoadSafetyCopy());
  m_dialogs.m_answers = {Wx(m_backup)};
  wxTEST_DIALOG(EXPECT_FALSE(m_dialogs.RunDrumRestore("/start", &choice)),
                AnswerRichMessage(wxID_CANCEL, true, &seen));
  EXPECT_FALSE(seen.checkBoxChecked);
  // Cancelled: nothing remembered.
  EXPECT_FALSE(wxGetApp().IAppContext_LoadSafetyCopy());

  // A folder without bank files: the restore itself refuses it, with its
  // reason.
  m_dialogs.m_answers = {Wx(m_empty)};
  WithoutDialogs([&] { EXPECT_TRUE(m_dialogs.RunDrumRestore("/start", &choice)); });
  EXPECT_EQ(choice.folder, Wx(m_empty));
}

// The Send dialog starts with the choice last confirmed, and a confirmed
// dialog keeps its choice.
// A bank file that passes Send Bank's check, named name, in the scratch
// folder.
wxString GoodBank(const TamvexTest::CScratchDir& scratch, const std::string& name) {
  const std::vector<TamvexTest::SZipEntry> entries = {TamvexTest::ProgramFileEntry(
      TamvexTest::ProgramEntryName(0), 0, TamvexTest::BankProgram(0))};
  TamvexTest::WriteBytes(scratch.Path() / name, TamvexTest::BuildZip(entries));
  return TamvexTest::ToWx(scratch.Path() / name);
}

// The Send dialog offers the bank that a file's name gives it, as this
// program names its bank files, else the bank chosen last; dropped or chosen
// in the dialog alike.
TEST_F(BankDialogsTest, TheSendDialogOffersTheBankTheFileNames) {
  const int last = 1;  // Bank 2, as a Get Bank of bank 2 leaves it
  const struct {
    const char* name;
    int offered;
  } cases[] = {
      {"Bank 1.tvx_bank", 0},
      {"Bank 8.tvx_bank", 7},
      {"Bank 4 before send 2024-05-01 10-11-12.tvx_bank", 3},
      {"Bank 4 before send 2024-05-01 10-11-12 (2).tvx_bank", 3},
      {"Bank 9.tvx_bank", last},
      {"Bank 0.tvx_bank", last},
      {"Bank 12.tvx_bank", last},
      {"Bank 1 copy.tvx_bank", last},
      {"bank 1.tvx_bank", last},
      {"Bank 1.tvx_bank.zip", last},
      {"My kit.tvx_bank", last},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString file = GoodBank(m_scratch, c.name);
    int offered = -1;
    TamvexTest::WhenModal<CDialogBankDownload>([&](CDialogBankDownload& dialog) {
      offered = dialog.GetBank();
      TamvexTest::Click(dialog, "ID_BUTTON_DOWNLOAD");
    });
    IBankDialogs::SChoice choice;
    ASSERT_TRUE(m_dialogs.RunBankDownload(Wx(m_scratch.Path()), last, file, &choice));
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(choice.bank, c.offered);
  }
  // Chosen in the dialog: the bank follows the file.
  const wxString chosen = GoodBank(m_scratch, "Bank 6.tvx_bank");
  int offered = -1;
  TamvexTest::WhenModal<CDialogBankDownload>([&](CDialogBankDownload& dialog) {
    wxTEST_DIALOG(TamvexTest::Click(dialog, "ID_BUTTON_SELECT_FILE"),
                  TamvexTest::ChooseFile(chosen));
    offered = dialog.GetBank();
    TamvexTest::Click(dialog, "ID_BUTTON_CANCEL");
  });
  IBankDialogs::SChoice choice;
  EXPECT_FALSE(m_dialogs.RunBankDownload(Wx(m_scratch.Path()), last, wxString(), &choice));
  EXPECT_EQ(offered, 5);
}

// A send without a safety copy is chosen for that send alone: the dialog
// opens with the copy on every time.
TEST_F(BankDialogsTest, TheSendDialogOpensWithTheSafetyCopyOnEveryTime) {
  const wxString file = GoodBank(m_scratch, "Bank 1.tvx_bank");
  for (const bool setTo : {false, false, true}) {
    SCOPED_TRACE(setTo);
    bool shown = false;
    TamvexTest::WhenModal<CDialogBankDownload>([&](CDialogBankDownload& dialog) {
      shown = dialog.GetSafetyCopy();
      dialog.SetSafetyCopy(setTo);
      TamvexTest::Click(dialog, "ID_BUTTON_DOWNLOAD");
    });
    IBankDialogs::SChoice choice;
    EXPECT_TRUE(m_dialogs.RunBankDownload(Wx(m_scratch.Path()), 0, file, &choice));
    EXPECT_TRUE(shown);
    EXPECT_EQ(choice.safetyCopy, setTo);
  }
}

}  // namespace
