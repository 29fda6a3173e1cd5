#pragma once

#include <functional>
#include <memory>

#include <wx/listbase.h>
#include <wx/panel.h>

#include "library/Bank.h"
#include "library/IBankObserver.h"
#include "ui/BankListModel.h"

class wxButton;
class wxStaticText;
class CBankList;
class CProgramDropTarget;
class ILibraryHost;
class IProgramDrop;

namespace Library {
class CHistory;
class CLabelStore;
}  // namespace Library

// One side of the Library window: a bank's 50 locations in a list, with the
// buttons that fill it (Open a bank file, Get a bank from the drum, New) and
// Save As. Programs are dragged out of its list and dropped onto it; what a
// drop does the Library window decides (IProgramDrop). It owns its bank;
// every change of the bank is drawn at once.
class CBankView : public wxPanel, public Library::IBankObserver {
public:
  // side: the view's name in questions ("left", "right"). None of the
  // references is owned; all outlive the view. labels may be null. Fetched
  // banks go into workFolder.
  CBankView(wxWindow* parent, int index, const wxString& side, Library::CHistory& history,
            Library::CLabelStore* labels, ILibraryHost& host, IProgramDrop& drop,
            const wxString& workFolder);
  ~CBankView() override;

  [[nodiscard]] int GetIndex() const { return m_index; }
  [[nodiscard]] Library::CBank& GetBank() { return *m_bank; }
  [[nodiscard]] const CBankListModel& GetModel() const { return m_model; }
  [[nodiscard]] CBankList& GetList() { return *m_list; }
  [[nodiscard]] CProgramDropTarget& GetProgramDropTarget() { return *m_dropTarget; }
  // The heading above the list: what the bank is and whether it has changes
  // that are not saved.
  [[nodiscard]] wxString GetHeading() const;
  // Where the view reports what its drum and file actions did: the
  // Library's status line, which the user is looking at.
  void SetStatusSink(std::function<void(const wxString&)> sink) { m_status = std::move(sink); }

  // The selected location; -1 when none.
  [[nodiscard]] long GetSelection() const;
  void Select(unsigned location);

  // The bank of file, through the check Send Bank makes; one that does not
  // pass is refused with its reason in an error box, and the view keeps
  // what it had. Unsaved changes are not asked about here (MayDiscard).
  bool OpenFile(const wxString& file);
  // An empty bank, not yet saved anywhere.
  void NewBank();
  // Saves the bank as file (with the bank extension added as the save
  // dialog adds it); what is at file is replaced only with replace. A
  // failure is shown in an error box.
  bool SaveFile(const wxString& file, bool replace);
  // Get Bank of bank (0 is Bank 1) from the drum into a work file, shown
  // once it has come. False when the drum cannot give it now. Unsaved
  // changes are asked about before (ChooseAndFetch), not here; only those
  // made while the bank is on its way are asked about when it comes.
  bool FetchFromDrum(unsigned bank);
  [[nodiscard]] bool IsFetching() const { return m_fetching; }
  // Get Program of location of bank (0-based) from the drum into row of this
  // bank, as one step of the undo history, once it has come. False when the
  // drum cannot give it now.
  bool FetchProgram(unsigned bank, unsigned location, unsigned row);
  // Send Program: the program at row into location of bank on the drum,
  // with a safety copy of that location first when safetyCopy is set. False
  // when row is empty or the drum cannot take it now.
  bool SendProgram(unsigned row, unsigned bank, unsigned location, bool safetyCopy);

  // Unsaved changes: asks whether to save them first (Save, Discard,
  // Cancel). True when the bank may go. Without mayCancel there is no
  // Cancel, and a save given up asks again: the bank goes, saved or not.
  bool MayDiscard(bool mayCancel = true);
  // The user's flows: the file chooser or the bank choice, then the step.
  bool ChooseAndOpen();
  bool ChooseAndSave();
  bool ChooseAndFetch();
  // The bank and location dialog for the selected row, then the run.
  bool ChooseAndFetchProgram();
  bool ChooseAndSendProgram();

  // Every row drawn again with its label.
  void RefreshLabels();
  // Called when the view's list gets the focus or a row is chosen.
  void SetOnActivate(std::function<void(int)> onActivate) { m_onActivate = std::move(onActivate); }

  void Bank_OnChanged(const Library::CBank& bank, unsigned location) override;

private:
  // Takes bank in place of the one shown; the history forgets the old one.
  void Adopt(std::unique_ptr<Library::CBank> bank, const wxString& heading);
  void UpdateHeading();
  void ShowError(const wxString& caption, const wxString& text);
  void OnFetched(const wxString& file, unsigned bank);
  void OnProgramFetched(const wxString& file, unsigned row, unsigned generation);
  void Report(const wxString& text) const;
  void ReportFetched(unsigned bank, unsigned location, unsigned row) const;
  // A work file of its own for each run: the drum's runs write only where
  // nothing is.
  wxString WorkFile(const wxString& name);

  void OnOpen(wxCommandEvent& event);
  void OnGet(wxCommandEvent& event);
  void OnNew(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnUpdateGet(wxUpdateUIEvent& event);
  void OnUpdateSave(wxUpdateUIEvent& event);
  void OnBeginDrag(wxListEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnSelected(wxListEvent& event);

  int m_index;
  wxString m_side;
  Library::CHistory& m_history;
  ILibraryHost& m_host;
  wxString m_workFolder;
  std::unique_ptr<Library::CBank> m_bank;
  CBankListModel m_model;
  // What the bank is: its file's name, "New bank" or the drum's bank.
  wxString m_name;
  std::function<void(const wxString&)> m_status;
  // The last Get Program put a program into its row.
  bool m_fetchedProgram = false;
  // The bank came from the drum into a work file: saving asks for a file.
  bool m_fromDrum = false;
  bool m_fetching = false;
  // The bank shown was changed after the Get Bank that runs began.
  bool m_changedWhileFetching = false;
  unsigned m_fetchCount = 0;
  // Counts the banks shown: a program that comes after another bank took
  // this one's place is not put into it.
  unsigned m_generation = 0;
  // The bank and location last chosen in the program dialog.
  unsigned m_drumBank = 0;
  unsigned m_drumLocation = 0;
  wxString m_folder;
  wxStaticText* m_heading = nullptr;
  wxButton* m_buttonGet = nullptr;
  CBankList* m_list = nullptr;
  CProgramDropTarget* m_dropTarget = nullptr;
  std::function<void(int)> m_onActivate;
};
