/*
 * Opens a stream for a port pair that comes from the caller, the store or the dialog; all three
 * ways go through Open, which turns a throw into null.
 */
#include "ivra/gui/Factory.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/intl.h>

#include "ivra/gui/DlgMIDI.h"

namespace Ivra {
namespace MIDI {

namespace {

constexpr int kIdDialog = 10000;

}  // namespace

const CFactory& CFactory::Get() {
  static const CFactory factory;
  return factory;
}

std::unique_ptr<CStream> CFactory::Open(const CStreamSpec& spec, wxEvtHandler* handler,
                                        int id) const {
  try {
    return std::make_unique<CStream>(spec, handler, id);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<CStream> CFactory::OpenRegistry(wxEvtHandler* handler, int id) const {
  CStreamSpec spec;
  spec.ConfigRead();
  return Open(spec, handler, id);
}

std::unique_ptr<CStream> CFactory::OpenDialog(wxEvtHandler* handler, int id) const {
  CDlgMIDI dialog(wxTheApp->GetTopWindow(), kIdDialog, _("MIDI Interfaces"), wxDefaultPosition,
                  wxSize(400, 200), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  CStreamSpec spec;
  spec.ConfigRead();
  // Before ShowModal, which has the lists' validators show this pair as the dialog opens.
  dialog.Select(spec);
  if (dialog.ShowModal() != wxID_OK) {
    return nullptr;
  }
  dialog.GetSelected(&spec);
  // Opened before it is stored: if opening throws, the earlier choice stays in the store and the
  // caller gets null, as on Cancel.
  std::unique_ptr<CStream> stream = Open(spec, handler, id);
  if (stream) {
    spec.ConfigWrite();
    // On disk at once: a crash or a kill later must not cost the choice.
    if (wxConfigBase* store = wxConfigBase::Get(false)) {
      store->Flush();
    }
  }
  return stream;
}

}  // namespace MIDI
}  // namespace Ivra
