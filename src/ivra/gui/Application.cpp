#include "ivra/gui/Application.h"

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sysopt.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "ivra/filesystem/ConfigStore.h"
#include "ivra/gui/ArtProvider.h"

namespace Ivra {

namespace {

// The screen's size, or false when the platform does not report it.
bool GetScreenSize(int* width, int* height) {
  *width = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
  *height = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  return *width != -1 && *height != -1;
}

// The handlers are process-wide; a second start-up in the same process finds
// them registered.
template <class Handler>
void AddImageHandler(wxBitmapType type) {
  if (!wxImage::FindHandler(type)) {
    wxImage::AddHandler(new Handler);
  }
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CApplication, wxApp);

wxBEGIN_EVENT_TABLE(CApplication, wxApp)
wxEND_EVENT_TABLE()

CApplication::CApplication() : CApplication("Application", wxString()) {}

CApplication::CApplication(const wxString& name, const wxString& vendor)
    : m_name(name), m_vendor(vendor) {}

CApplication::~CApplication() = default;

bool CApplication::OnInit() {
  wxSystemOptions::SetOption("mac.listctrl.always_use_generic", 1);
  SetMinSize(wxSize(100, 50));
  SetDefaultSize(wxSize(800, 600));
  SetDefaultPosition(wxPoint(0, 0));
  SetVendorName(m_vendor);
  SetAppName(m_name);

  m_config = OpenConfig();
  wxConfigBase::Set(m_config.get());
  // Every reader and writer goes through this one store; none may make a
  // second one behind its back after OnExit.
  wxConfigBase::DontCreateOnDemand();

  AddImageHandler<wxXPMHandler>(wxBITMAP_TYPE_XPM);
  AddImageHandler<wxPNGHandler>(wxBITMAP_TYPE_PNG);
  AddImageHandler<wxJPEGHandler>(wxBITMAP_TYPE_JPEG);
  AddImageHandler<wxGIFHandler>(wxBITMAP_TYPE_GIF);
  InitResourceHandlers();
  PreferDarkTheme();
  return true;
}

void CApplication::PreferDarkTheme() {
#ifdef __WXGTK__
  // The toolkit has brought GTK up before OnInit; the settings object exists
  // from then on, and a change of it restyles every window, open or not.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
#endif
}

void CApplication::BringToFront(wxTopLevelWindow& window, const wxString& startupId) {
  if (window.IsIconized()) {
    window.Iconize(false);
  }
  window.Show();
#ifdef __WXGTK__
  // A window raised on a message from elsewhere has no user event of its own
  // to show the desktop; the launch's id is that event.
  if (!startupId.empty()) {
    if (GtkWidget* widget = static_cast<GtkWidget*>(window.GetHandle())) {
      gtk_window_set_startup_id(GTK_WINDOW(widget), startupId.utf8_str());
    }
  }
#else
  (void)startupId;
#endif
  window.Raise();
  window.RequestUserAttention();
}

bool CApplication::EndModalDialogs() {
  bool any = false;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal()) {
      const int escape = dialog->GetEscapeId();
      dialog->EndModal(escape == wxID_ANY || escape == wxID_NONE ? wxID_CANCEL : escape);
      any = true;
    }
  }
#ifdef __WXGTK__
  // The toolkit's message boxes are the platform's own, run in a loop of
  // their own that the toolkit does not count among its modal dialogs.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
      any = true;
    }
  }
  g_list_free(windows);
#endif
  return any;
}

int CApplication::OnExit() {
  if (wxConfigBase::Get(false) == m_config.get()) {
    wxConfigBase::Set(nullptr);
  }
  m_config.reset();  // writes the file if anything changed through the store
  CArtProvider::Destroy();
  return wxApp::OnExit();
}

std::unique_ptr<wxFileConfig> CApplication::OpenConfig() {
  return FileSystem::OpenConfigStore(m_name, m_vendor, FileSystem::EConfigAccess::kReadWrite);
}

void CApplication::InitResourceHandlers() {
  static bool done = false;
  if (!done) {
    wxXmlResource::Get()->InitAllHandlers();
    done = true;
  }
}

void CApplication::SetMinSize(const wxSize& size) {
  m_minWidth = size.x;
  m_minHeight = size.y;
}

void CApplication::SetDefaultSize(const wxSize& size) {
  m_defaultWidth = size.x;
  m_defaultHeight = size.y;
}

void CApplication::SetDefaultPosition(const wxPoint& point) {
  m_defaultX = point.x;
  m_defaultY = point.y;
}

void CApplication::RestrictPosToScreen(int* x, int* y) const {
  int width = 0;
  int height = 0;
  if (!GetScreenSize(&width, &height)) {
    return;
  }
  if (*x > width - 50) {
    *x = width - 50;
  }
  if (*x < 0) {
    *x = 0;
  }
  if (*y > height - 50) {
    *y = height - 50;
  }
  // Keeps the caption below a menu bar at the top of the screen.
  if (*y < 30) {
    *y = 30;
  }
}

void CApplication::RestrictSizeToScreen(int* w, int* h) const {
  int width = 0;
  int height = 0;
  if (!GetScreenSize(&width, &height)) {
    return;
  }
  if (*w > width) {
    *w = width;
  } else if (*w < m_minWidth) {
    *w = m_minWidth;
  }
  if (*h > height) {
    *h = height;
  } else if (*h < m_minHeight) {
    *h = m_minHeight;
  }
}

void CApplication::LoadWindowPosition(wxPoint* point) const {
  point->x = m_config ? m_config->ReadLong("/WindowPosX", m_defaultX) : m_defaultX;
  point->y = m_config ? m_config->ReadLong("/WindowPosY", m_defaultY) : m_defaultY;
  RestrictPosToScreen(&point->x, &point->y);
}

void CApplication::LoadWindowSize(wxSize* size) const {
  int w = m_config ? m_config->ReadLong("/WindowSizeX", m_defaultWidth) : m_defaultWidth;
  int h = m_config ? m_config->ReadLong("/WindowSizeY", m_defaultHeight) : m_defaultHeight;
  RestrictSizeToScreen(&w, &h);
  *size = wxSize(w, h);
}

void CApplication::SaveWindowPosition(const wxPoint& point) {
  int x = point.x;
  int y = point.y;
  RestrictPosToScreen(&x, &y);
  if (m_config) {
    m_config->Write("/WindowPosX", x);
    m_config->Write("/WindowPosY", y);
  }
}

void CApplication::SaveWindowSize(const wxSize& size) {
  int w = size.x;
  int h = size.y;
  RestrictSizeToScreen(&w, &h);
  if (m_config) {
    m_config->Write("/WindowSizeX", w);
    m_config->Write("/WindowSizeY", h);
  }
}

}  // namespace Ivra
