// The bank dialogs on the real toolkit; the file chooser and the message
// boxes are answered through the toolkit's modal-dialog test hooks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/ZipBytes.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"
#include "ui/TextFit.h"

namespace {

using namespace std::chrono_literals;
using TamvexTest::AnswerMessage;
using TamvexTest::ChooseFile;
using TamvexTest::Click;
using TamvexTest::SChooserSeen;
using TamvexTest::SMessageSeen;

class DialogBankTest : public TamvexTest::GuiTest {
protected:
  // The folder is made before the test body runs, since the tests write bank files into it and
  // have choosers answer with paths below it. An existing folder is no error for
  // create_directories.
  void SetUpOnDisplay() override {
    folder = TamvexTest::TestHome() + "/banks";
    std::filesystem::create_directories(folder.utf8_string());
  }

  // As a member it is there before the test body makes a dialog and outlasts it, so a test can
  // still ask at its end whether a work folder was left behind.
  TamvexTest::CPrivateTempDir m_temp;

  wxString InFolder(const wxString& name) const { return folder + "/" + name; }

  // The stream is a temporary, closed at the end of the statement, so the file is on the disk on
  // return. Two bytes make no readable archive; this serves tests where only the existence of the
  // file counts.
  void MakeFile(const wxString& name) const { std::ofstream(InFolder(name).utf8_string()) << "PK"; }
  // A bank file with a program for each of the locations.
  void MakeBank(const wxString& name, const std::vector<unsigned>& locations) const {
    // Locations count from 0 here, while the dialogs' texts count from 1: {0, 1, 2} gives the
    // programs that the user knows as 1 to 3. The location goes into the entry's name, its number
    // and its program alike, so the three agree.
    std::vector<TamvexTest::SZipEntry> entries;
    for (unsigned location : locations) {
      entries.push_back(TamvexTest::ProgramFileEntry(TamvexTest::ProgramEntryName(location),
                                                     static_cast<int32_t>(location),
                                                     TamvexTest::BankProgram(location)));
    }
    TamvexTest::WriteBytes(InFolder(name).utf8_string(), TamvexTest::BuildZip(entries));
  }

  template <class T>
  static T* Control(wxWindow& dialog, const char* name) {
    // FindWindow searches the nested children too. The result is null both when no control has the
    // name and when it is of another class than T, so a test that is unsure asserts on it before
    // use.
    return dynamic_cast<T*>(dialog.FindWindow(XRCID(name)));
  }

  // Runs the dialog modally for real; once it runs, action plays the user.
  static int RunModal(wxDialog& dialog, const std::function<void()>& action) {
    // The action must be queued before ShowModal, which returns only when the dialog ends. The
    // modal event loop then runs it, and the action has to end the dialog, or the test would hang.
    dialog.CallAfter(action);
    return dialog.ShowModal();
  }

  wxString folder;
};

TEST_F(DialogBankTest, SaveChooserProposesTheSelectedBankInTheWorkingFolder) {
  CDialogBankUpload dialog;
  dialog.SetWorkingDir(folder);
  // Banks count from 0, so 2 is the third bank and the proposed name below says Bank 3.
  dialog.SetBank(2);
  SChooserSeen seen;
  bool chosen = false;
  // The hook answers the chooser in place of a user and notes in seen what it was opened with. A
  // dialog that is not expected, or an expected one that does not come, fails the test.
  wxTEST_DIALOG(chosen = dialog.BrowseForFile(CDialogBase::kBrowseSave, "Save file as..."),
                ChooseFile(InFolder("mybank"), &seen));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(seen.filename, "Bank 3.tvx_bank");
  EXPECT_EQ(seen.directory, folder);
  EXPECT_EQ(seen.message, "Save file as...");
  EXPECT_EQ(seen.wildcard, "Tamvex Program Bank (*.tvx_bank)|*.tvx_bank");
  EXPECT_TRUE(seen.style & wxFD_SAVE);
  // The dialog asks itself, also for the name the extension is added to;
  // the chooser's own question would ask a second time.
  EXPECT_FALSE(seen.style & wxFD_OVERWRITE_PROMPT);
}

// The extension is added to the whole typed name and replaces nothing, so mybank.zip becomes
// mybank.zip.tvx_bank. The comparison minds upper and lower case: TVX_BANK does not count as the
// extension.
TEST_F(DialogBankTest, SaveNameGetsTheBankExtensionUnlessItHasItExactly) {
  const struct {
    const char* typed;
    const char* saved;
  } cases[] = {
      {"mybank", "mybank.tvx_bank"},
      {"mybank.zip", "mybank.zip.tvx_bank"},
      {"mybank.TVX_BANK", "mybank.TVX_BANK.tvx_bank"},
      {"mybank.tvx_bank", "mybank.tvx_bank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CDialogBankUpload dialog;
    // The start folder differs from the one chosen in, so that the check of GetPath below can only
    // hold if the choice moved it.
    dialog.SetWorkingDir(TamvexTest::TestHome());
    bool chosen = false;
    wxTEST_DIALOG(chosen = dialog.BrowseForFile(CDialogBase::kBrowseSave, "Save file as..."),
                  ChooseFile(InFolder(c.typed)));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.GetFile(), InFolder(c.saved));
    // The next chooser starts where this file went.
    EXPECT_EQ(dialog.GetPath(), folder);
  }
}

TEST_F(DialogBankTest, ExistingFileIsReplacedOnlyAfterYes) {
  MakeFile("Bank 1.tvx_bank");
  CDialogBankUpload dialog;
  dialog.SetWorkingDir(folder);

  // No: the chooser comes again with the same proposal; then a new name.
  SMessageSeen question;
  SChooserSeen again;
  bool chosen = false;
  // The typed name Bank 1 has no file; only with the extension added does it meet the file made
  // above. The three answers are used in this order: the name, No to the question, then another
  // name in the chooser that comes again.
  wxTEST_DIALOG(chosen = dialog.BrowseForFile(CDialogBase::kBrowseSave, "Save file as..."),
                ChooseFile(InFolder("Bank 1")), AnswerMessage(wxID_NO, &question),
                ChooseFile(InFolder("other"), &again));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.GetFile(), InFolder("other.tvx_bank"));
  // A new name: Get Bank may replace nothing there.
  EXPECT_FALSE(dialog.GetReplace());
  EXPECT_EQ(question.caption, "File Exists");
  EXPECT_EQ(question.message, "\"Bank 1.tvx_bank\" already exists. Do you want to replace it?");
  // The mask picks out the bits that matter here, so further style bits would not fail the check.
  EXPECT_EQ(question.style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
  EXPECT_EQ(question.parent, nullptr);
  EXPECT_EQ(again.directory, folder);
  EXPECT_EQ(again.filename, "Bank 1.tvx_bank");

  // Yes: that very file.
  wxTEST_DIALOG(chosen = dialog.BrowseForFile(CDialogBase::kBrowseSave, "Save file as..."),
                ChooseFile(InFolder("Bank 1.tvx_bank")), AnswerMessage(wxID_YES));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.GetFile(), InFolder("Bank 1.tvx_bank"));
  // The answer goes with the file to Get Bank.
  EXPECT_TRUE(dialog.GetReplace());

  // It holds for that choice alone.
  wxTEST_DIALOG(chosen = dialog.BrowseForFile(CDialogBase::kBrowseSave, "Save file as..."),
                ChooseFile(InFolder("third")));
  EXPECT_TRUE(chosen);
  EXPECT_FALSE(dialog.GetReplace());
}

TEST_F(DialogBankTest, GivingUpInTheChooserClearsTheFile) {
  CDialogBankUpload dialog;
  dialog.SetWorkingDir(folder);
  // A file is set and chosen starts as true, so the checks below hold only if giving up really
  // changes both.
  dialog.SetFile(InFolder("earlier.tvx_bank"));
  bool chosen = true;
  wxTEST_DIALOG(chosen = dialog.BrowseForFile(CDialogBase::kBrowseSave, "Save file as..."),
                ChooseFile(wxString(), nullptr, wxID_CANCEL));
  EXPECT_FALSE(chosen);
  EXPECT_TRUE(dialog.GetFile().empty());
  EXPECT_EQ(dialog.GetPath(), folder);
}

// The return code of the modal run tells the caller whether to go on: 0 with a file set, 1 with
// none. The bank chosen before stays in both cases.
TEST_F(DialogBankTest, GetBankRunEndsWithZeroOnlyWhenAFileWasChosen) {
  const struct {
    const char* what;
    int chooser;
    int result;
  } cases[] = {{"file chosen", wxID_OK, 0}, {"chooser cancelled", wxID_CANCEL, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDialogBankUpload dialog;
    dialog.SetWorkingDir(folder);
    dialog.SetBank(7);
    const int result = RunModal(dialog, [&] {
      // The hook covers only the click, inside the dialog's own event loop. Around RunModal it
      // would catch the bank dialog itself instead of letting it run.
      wxTEST_DIALOG(Click(dialog, "ID_BUTTON_UPLOAD"),
                    ChooseFile(InFolder("eighth"), nullptr, c.chooser));
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.GetBank(), 7);
    EXPECT_EQ(dialog.GetFile(), c.result == 0 ? InFolder("eighth.tvx_bank") : wxString());
  }
}

TEST_F(DialogBankTest, CancelAndCloseEndTheRunWithOne) {
  {
    CDialogBankUpload dialog;
    // The toolkit passes Esc and the closing of the window on to the button with this id, which is
    // how closing gets the same result as Cancel. The runs below also show that one dialog object
    // can be run again after it has ended.
    EXPECT_EQ(dialog.GetEscapeId(), XRCID("ID_BUTTON_CANCEL"));
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog, "ID_BUTTON_CANCEL"); }), 1);
    EXPECT_EQ(RunModal(dialog, [&] { dialog.Close(); }), 1);
  }
  {
    CDialogBankDownload dialog;
    dialog.SetFile(InFolder("Bank 1.tvx_bank"));
    EXPECT_EQ(dialog.GetEscapeId(), XRCID("ID_BUTTON_CANCEL"));
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog, "ID_BUTTON_CANCEL"); }), 1);
    EXPECT_EQ(RunModal(dialog, [&] { dialog.Close(); }), 1);
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog, "ID_BUTTON_DOWNLOAD"); }), 0);
  }
}

TEST_F(DialogBankTest, SendIsEnabledExactlyWhileAFileThatWouldBeSentWholeIsSet) {
  // Programs at 0, 1 and 2 fill the locations shown as 1 to 3, which is why the text expected
  // further down names 4 to 50 as unchanged.
  MakeBank("Bank 2.tvx_bank", {0, 1, 2});
  CDialogBankDownload dialog;
  dialog.SetWorkingDir(folder);
  auto* send = Control<wxButton>(dialog, "ID_BUTTON_DOWNLOAD");
  auto* label = Control<wxStaticText>(dialog, "ID_STATIC_FILE");
  EXPECT_FALSE(send->IsEnabled());
  EXPECT_EQ(label->GetLabel(), "No file selected");
  EXPECT_EQ(dialog.GetContentsText(), "");

  // A dropped file is preset whatever its name, and refused at once when it
  // is no bank file, with the reason.
  dialog.SetFile(InFolder("notes.txt"));
  EXPECT_FALSE(send->IsEnabled());
  EXPECT_EQ(label->GetLabel(), "notes.txt");
  EXPECT_EQ(dialog.GetFile(), InFolder("notes.txt"));
  // No notes.txt was made, so the reason is the failed opening. The path and the label are kept
  // all the same, and only the button and this text show the refusal.
  EXPECT_EQ(dialog.GetContentsText(),
            "Unable to read bank file " + InFolder("notes.txt") + ": No such file or folder");

  SChooserSeen seen;
  wxTEST_DIALOG(Click(dialog, "ID_BUTTON_SELECT_FILE"),
                ChooseFile(InFolder("Bank 2.tvx_bank"), &seen));
  EXPECT_EQ(label->GetLabel(), "Bank 2.tvx_bank");
  EXPECT_TRUE(send->IsEnabled());
  EXPECT_EQ(dialog.GetContentsText(),
            "3 programs. Locations 4 to 50 stay as they are on the drum.");
  EXPECT_EQ(seen.message, "Please select a bank file to send");
  EXPECT_EQ(seen.filename, ".tvx_bank");
  EXPECT_TRUE(seen.style & wxFD_OPEN);
  EXPECT_TRUE(seen.style & wxFD_FILE_MUST_EXIST);

  // Giving up in the chooser drops the file chosen before.
  wxTEST_DIALOG(Click(dialog, "ID_BUTTON_SELECT_FILE"),
                ChooseFile(wxString(), nullptr, wxID_CANCEL));
  EXPECT_EQ(label->GetLabel(), "No file selected");
  EXPECT_FALSE(send->IsEnabled());
  EXPECT_TRUE(dialog.GetFile().empty());
  EXPECT_EQ(dialog.GetContentsText(), "");
}

// As soon as a file is set: how many programs, which locations stay as they
// are; a file that Send Bank would refuse is refused here, with its reason
// and the warning picture, and Send stays off.
TEST_F(DialogBankTest, TheSendDialogShowsWhatAFileHoldsOrWhyItWouldNotBeSent) {
  CDialogBankDownload dialog;
  auto* send = Control<wxButton>(dialog, "ID_BUTTON_DOWNLOAD");
  auto* warning = Control<wxWindow>(dialog, "ID_BITMAP_FILE_REFUSED");
  std::vector<unsigned> all;
  for (unsigned location = 0; location < 50; ++location) {
    all.push_back(location);
  }
  MakeBank("Full.tvx_bank", all);
  // Left out are 0, 13, 27, 48 and 49, which the user sees as 1, 14, 28, 49 and 50. That leaves 50
  // - 5 = 45 programs.
  MakeBank("Gaps.tvx_bank", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32,
                             33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47});
  const struct {
    const char* file;
    bool accepted;
    wxString text;
  } cases[] = {
      {"Full.tvx_bank", true, "50 programs: every location of the bank is replaced."},
      {"Gaps.tvx_bank", true,
       "45 programs. Locations 1, 14, 28, 49 and 50 stay as they are on the drum."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // One dialog takes all the files in turn, so each call must replace the button state, picture
    // and text that the file before it left.
    dialog.SetFile(InFolder(c.file));
    EXPECT_EQ(send->IsEnabled(), c.accepted);
    EXPECT_EQ(dialog.IsFileAccepted(), c.accepted);
    EXPECT_EQ(warning->IsShown(), !c.accepted);
    EXPECT_EQ(dialog.GetContentsText(), c.text);
  }
  // Every bank file the shared check refuses, refused here in its words.
  for (const TamvexTest::SBankCase& c : TamvexTest::HostileBanks()) {
    SCOPED_TRACE(c.name);
    // The name is the same in every round while the content changes, so the dialog has to read the
    // file again even when it is given the path it already has.
    const wxString file = InFolder("Hostile.tvx_bank");
    TamvexTest::WriteBytes(file.utf8_string(), TamvexTest::BankBytes(c));
    dialog.SetFile(file);
    EXPECT_FALSE(send->IsEnabled());
    EXPECT_TRUE(warning->IsShown());
    EXPECT_TRUE(
        TamvexTest::IsRefusal(dialog.GetContentsText().utf8_string(), c, file.utf8_string()))
        << dialog.GetContentsText();
  }
  // The check's work folder goes with it.
  EXPECT_TRUE(m_temp.WorkFolders().empty());
}

TEST_F(DialogBankTest, TheSafetyCopyBoxIsOnUnlessSetOff) {
  CDialogBankDownload dialog;
  auto* box = Control<wxCheckBox>(dialog, "ID_CHECKBOX_SAFETY_COPY");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetLabel(), "Make a safety copy of the bank first");
  EXPECT_TRUE(dialog.GetSafetyCopy());
  // The setter must reach the visible box as well as the getter, so both are looked at.
  dialog.SetSafetyCopy(false);
  EXPECT_FALSE(box->GetValue());
  EXPECT_FALSE(dialog.GetSafetyCopy());
}

TEST_F(DialogBankTest, SendShowsTheFileNameWholeOrItsMiddleLeftOutWithThePathAsToolTip) {
  CDialogBankDownload dialog;
  dialog.SetWorkingDir(folder);
  auto* label = Control<wxStaticText>(dialog, "ID_STATIC_FILE");
  const struct {
    const char* name;
    bool whole;
  } cases[] = {
      {"Bank 2.tvx_bank", true},
      // Shown as typed, not as a mnemonic.
      {"Drum & Bass.tvx_bank", true},
      {"My favourite kit for the Saturday night gig.tvx_bank", false},
      {"truncated-name-that-goes-on-and-on-and-on-and-on-for-ever.tvx_bank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.SetFile(InFolder(c.name));
    const wxString name = wxString::FromUTF8(c.name);
    // GetLabelText takes mnemonic marks out. A lone & in Drum & Bass would be lost here, so the
    // name comes back whole only if the dialog doubled it for the label.
    const wxString shown = label->GetLabelText();
    if (c.whole) {
      EXPECT_EQ(shown, name);
    } else {
      // Its start and its end, and the ellipsis between.
      EXPECT_TRUE(shown.StartsWith(name.Left(6))) << shown;
      EXPECT_TRUE(shown.EndsWith(".tvx_bank")) << shown;
      EXPECT_TRUE(shown.Contains(wxString(kEllipsis))) << shown;
    }
    // Measured in the label's own font, the text must fit its width, whether it was shortened or
    // not.
    EXPECT_LE(label->GetTextExtent(shown).x, label->GetSize().x) << shown;
    // The tool tip has the full path even for a name that is shown whole.
    EXPECT_EQ(label->GetToolTipText(), InFolder(c.name));
  }
  dialog.SetFile(wxString());
  EXPECT_TRUE(label->GetToolTipText().empty());

  // The overwrite notice carries the warning sign.
  const wxBitmap warning = wxArtProvider::GetBitmap(wxART_WARNING, wxART_MENU);
  bool found = false;
  std::vector<wxWindow*> controls;
  // The lambda calls itself, which needs a named std::function; it gathers the controls at every
  // depth, each parent before its children.
  std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      controls.push_back(child);
      walk(child);
    }
  };
  walk(&dialog);
  for (wxWindow* control : controls) {
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(control)) {
      // Bitmaps are compared by their pixels, as two separately fetched ones need not be the same
      // object. The size comes first because std::equal reads width * height * 3 bytes from both:
      // for 16 by 16 pixels that is 768, and a smaller picture would be read past its end.
      const wxImage shown = bitmap->GetBitmap().ConvertToImage();
      const wxImage expected = warning.ConvertToImage();
      found = found || (shown.GetSize() == expected.GetSize() &&
                        std::equal(shown.GetData(),
                                   shown.GetData() + shown.GetWidth() * shown.GetHeight() * 3,
                                   expected.GetData()));
    }
  }
  EXPECT_TRUE(found) << "no warning sign beside the overwrite notice";
}

TEST_F(DialogBankTest, BothDialogsListEightBanksAndKeepTheProgramsHidden) {
  CDialogBankUpload upload;
  CDialogBankDownload download;
  const struct {
    // Both references lead to the same object: one for the title and the controls, the other for
    // the bank and program calls that the two dialogs share.
    wxDialog& dialog;
    CDialogBase& base;
    const char* title;
  } dialogs[] = {{upload, upload, "Get Bank from Drum"}, {download, download, "Send Bank to Drum"}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    EXPECT_EQ(d.dialog.GetTitle(), d.title);
    auto* banks = Control<wxComboBox>(d.dialog, "ID_COMBOBOX_BANK");
    ASSERT_NE(banks, nullptr);
    // Stops here on a wrong count, since the lines below index up to entry 7.
    ASSERT_EQ(banks->GetCount(), 8u);
    EXPECT_EQ(banks->GetString(0), "Bank 1");
    EXPECT_EQ(banks->GetString(7), "Bank 8");
    EXPECT_EQ(d.base.GetBank(), 0);
    EXPECT_GE(banks->GetMinSize().x, 185);
    d.base.SetBank(7);
    EXPECT_EQ(d.base.GetBank(), 7);
    d.base.SetBank(8);  // past the list: ignored
    EXPECT_EQ(d.base.GetBank(), 7);

    auto* programs = Control<wxComboBox>(d.dialog, "ID_COMBOBOX_PROGRAM");
    ASSERT_NE(programs, nullptr);
    // The program list is filled though hidden, and GetProgram still answers with its first entry.
    EXPECT_EQ(programs->GetCount(), 50u);
    EXPECT_EQ(programs->GetString(49), "Program 50");
    EXPECT_FALSE(programs->IsShown());
    EXPECT_FALSE(Control<wxWindow>(d.dialog, "ID_STATIC_PROGRAM")->IsShown());
    EXPECT_EQ(d.base.GetProgram(), 0);
  }
}

// Every shown control, in screen coordinates, below window (static boxes
// frame others and are looked at apart).
void CollectControls(wxWindow* window, std::vector<wxWindow*>* controls) {
  for (wxWindow* child : window->GetChildren()) {
    // Skipping a hidden window skips everything in it too, for none of that is on the screen.
    if (!child->IsShown()) {
      continue;
    }
    // A static box is left out of the list but still searched, as the controls it frames lie
    // within its rectangle and would count as overlapping it.
    if (!dynamic_cast<wxStaticBox*>(child)) {
      controls->push_back(child);
    }
    CollectControls(child, controls);
  }
}

TEST_F(DialogBankTest, LayoutShowsEveryControlWholeAndApart) {
  CDialogBankUpload upload;
  CDialogBankDownload download;
  // The longest label the file label shows by itself.
  download.SetFile(wxString());
  // The casts give the list one element type, which it could not deduce from pointers to two
  // classes.
  for (wxDialog* dialog : {static_cast<wxDialog*>(&upload), static_cast<wxDialog*>(&download)}) {
    SCOPED_TRACE(dialog->GetTitle().ToStdString());
    dialog->Show();
    // Showing a window takes effect through the event loop, so positions are read only once it is
    // on the screen and the layout has had a moment to settle.
    TamvexTest::RunEventLoopUntil([&] { return dialog->IsShownOnScreen(); }, 5s);
    TamvexTest::RunEventLoopFor(200ms);
    // Screen coordinates are used throughout because controls inside a box may have another parent
    // than the dialog, and positions relative to different parents cannot be compared.
    const wxRect client(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
    std::vector<wxWindow*> controls;
    CollectControls(dialog, &controls);
    // With an empty list the loops below would check nothing and the test would pass.
    ASSERT_FALSE(controls.empty());
    for (size_t i = 0; i < controls.size(); ++i) {
      wxWindow* control = controls[i];
      const wxRect rect = control->GetScreenRect();
      SCOPED_TRACE((control->GetName() + " " + control->GetLabel()).ToStdString());
      EXPECT_TRUE(client.Contains(rect));
      // Less than the best size would cut off a label.
      EXPECT_GE(rect.width, control->GetBestSize().x);
      EXPECT_GE(rect.height, control->GetBestSize().y);
      // Comparing only with earlier controls looks at each pair once, and at no control against
      // itself: four controls give six pairs.
      for (size_t j = 0; j < i; ++j) {
        EXPECT_FALSE(rect.Intersects(controls[j]->GetScreenRect()))
            << "overlaps " << controls[j]->GetName() << " " << controls[j]->GetLabel();
      }
    }
    dialog->Hide();
  }
}

}  // namespace
