/*
 * Shows the session's messages in a read-only text that grows as the log does. The constructor
 * copies in the entries the log already holds and then registers a listener, so old and new lines
 * both pass through Append, in order. Hiding the window leaves the listener in place, so the text
 * stays complete while out of sight.
 */
#include "ui/DlgMessages.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int kBorder = 8;

}  // namespace

CDlgMessages::CDlgMessages(wxWindow* parent, CMessageLog& log)
    : wxDialog(parent, wxID_ANY, "Messages", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "messages"),
      m_log(log) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP | wxTE_NOHIDESEL);
  // Room for the longest status texts on one line, and a screenful of them.
  const wxSize character(GetCharWidth(), GetCharHeight());
  // With characters of 7 by 15 pixels this is 504 by 240.
  m_text->SetMinSize(wxSize(character.x * 72, character.y * 16));
  top->Add(m_text, 1, wxEXPAND | wxALL, kBorder);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* copy = new wxButton(this, wxID_COPY, "Copy All");
  copy->SetToolTip("Copy every message to the clipboard");
  auto* close = new wxButton(this, wxID_CLOSE, "Close");
  close->SetToolTip("Close this window; the messages are kept");
  buttons->Add(copy, 0, wxRIGHT, kBorder);
  buttons->AddStretchSpacer();
  buttons->Add(close, 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
  SetSizerAndFit(top);
  // Escape acts as the Close button, so it hides the window too.
  SetEscapeId(wxID_CLOSE);
  close->SetDefault();

  for (const CMessageLog::SEntry& entry : m_log.GetEntries()) {
    Append(entry);
  }
  m_log.SetListener([this](const CMessageLog::SEntry& entry) { Append(entry); });

  Bind(wxEVT_BUTTON, &CDlgMessages::OnCopyAll, this, wxID_COPY);
  Bind(wxEVT_BUTTON, &CDlgMessages::OnClose, this, wxID_CLOSE);
  Bind(wxEVT_CLOSE_WINDOW, &CDlgMessages::OnCloseWindow, this);
  CentreOnParent();
}

CDlgMessages::~CDlgMessages() {
  // The listener captured this; left in place, it would call into a destroyed dialog at the next
  // message.
  m_log.SetListener(nullptr);
}

wxString CDlgMessages::GetText() const {
  return m_text->GetValue();
}

void CDlgMessages::Append(const CMessageLog::SEntry& entry) {
  const wxString line = CMessageLog::FormatForWindow(entry);
  // The line break goes before each later line, so the text never ends in an empty one.
  m_text->AppendText(m_text->IsEmpty() ? line : "\n" + line);
}

void CDlgMessages::OnCopyAll(wxCommandEvent&) {
  if (wxTheClipboard->Open()) {
    // The clipboard takes ownership of the data object.
    wxTheClipboard->SetData(new wxTextDataObject(GetText()));
    wxTheClipboard->Close();
  }
}

void CDlgMessages::OnClose(wxCommandEvent&) {
  Hide();
}

// Only hidden: the next View > Messages shows it again where the user left it.
void CDlgMessages::OnCloseWindow(wxCloseEvent& event) {
  // A close that cannot be refused has to end the window for real.
  if (event.CanVeto()) {
    event.Veto();
    Hide();
    return;
  }
  Destroy();
}
