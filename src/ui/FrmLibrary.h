#pragma once

#include <array>
#include <memory>

#include <wx/frame.h>

#include "library/History.h"
#include "ui/IProgramDrop.h"

class wxStaticText;
class CBankView;
class CTempDir;
class ILibraryHost;

namespace Library {
class CLabelStore;
}

// The Library window: two banks side by side, each opened from a bank file,
// got from the drum or begun empty, and saved as a bank file. A program is
// dragged onto a location of the other bank (a copy) or of its own (a move;
// onto a taken location, a swap); Delete clears a location, F2 labels the
// selected program. One undo history covers both banks (Ctrl+Z, Ctrl+Y and
// Ctrl+Shift+Z). Labels are kept in the user's library by the program's
// content, so a label shows wherever the program is. Closing with unsaved
// changes asks first. One window per run of the program: the main window
// raises it when asked again.
class CFrmLibrary : public wxFrame, public IProgramDrop {
public:
  static constexpr int kViews = 2;

  // labelsPath: the label library; empty for the user's default one.
  CFrmLibrary(wxWindow* parent, ILibraryHost& host, const wxString& labelsPath = wxString());
  ~CFrmLibrary() override;

  [[nodiscard]] CBankView& GetView(int index) { return *m_views[static_cast<size_t>(index)]; }
  [[nodiscard]] Library::CHistory& GetHistory() { return m_history; }
  [[nodiscard]] Library::CLabelStore& GetLabels() { return *m_labels; }
  // The view the edit commands act on: the one last focused or clicked.
  [[nodiscard]] int GetActiveView() const { return m_active; }
  void SetActiveView(int index);

  bool IProgramDrop_OnDrop(const CProgramDataObject::SRef& from, int view,
                           unsigned location) override;

  // The edit commands on the active view's selected location.
  bool ClearSelected();
  // Sets the label of the program at location of view; one that CheckLabel
  // refuses, or that cannot be stored, is shown in an error box.
  bool SetProgramLabel(int view, unsigned location, const wxString& label);
  bool Undo();
  bool Redo();
  // The bank the main window's last Get Bank wrote, in the active view.
  bool OpenLastFetched();

  // Every view's unsaved changes asked about: true when the window may go.
  bool MayClose();
  // What the status bar says.
  [[nodiscard]] wxString GetStatusLine() const;

private:
  void ShowStatus(const wxString& text);
  // The status text fitted to the status line's width.
  void FitStatus();
  void ShowResult(Library::CHistory::EResult result);
  void AskLabel();

  void OnClear(wxCommandEvent& event);
  void OnLabel(wxCommandEvent& event);
  void OnUndo(wxCommandEvent& event);
  void OnRedo(wxCommandEvent& event);
  void OnOpenLastFetched(wxCommandEvent& event);
  void OnOpen(wxCommandEvent& event);
  void OnGet(wxCommandEvent& event);
  void OnNew(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnProgramRun(wxCommandEvent& event);
  void OnUpdateProgramRun(wxUpdateUIEvent& event);
  void OnUpdateUndo(wxUpdateUIEvent& event);
  void OnUpdateRedo(wxUpdateUIEvent& event);
  void OnUpdateSelected(wxUpdateUIEvent& event);
  void OnUpdateLastFetched(wxUpdateUIEvent& event);
  void OnClose(wxCloseEvent& event);

  ILibraryHost& m_host;
  std::unique_ptr<Library::CLabelStore> m_labels;
  std::unique_ptr<CTempDir> m_workFolder;
  // Before the views, which forget their banks in it when they go.
  Library::CHistory m_history;
  std::array<CBankView*, kViews> m_views{};
  int m_active = 0;
  wxString m_status;
  wxStaticText* m_statusLine = nullptr;
};
