#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxFileConfig;
class wxTopLevelWindow;

namespace Ivra {

// The application base of the in-house library: the configuration store, the
// image and resource handlers, and the default and minimum window geometry.
// It knows nothing of the drum.
class CApplication : public wxApp {
public:
  CApplication();
  // The application's name and its maker's: the toolkit's names for them, and
  // the configuration store's.
  CApplication(const wxString& name, const wxString& vendor);
  ~CApplication() override;

  // Opens the configuration store and installs it as the toolkit's global
  // configuration object, registers the image and resource handlers. True.
  bool OnInit() override;
  // Writes the store if anything changed through it, deletes it and releases
  // the art provider's pictures.
  int OnExit() override;

  // The store; null before OnInit and after OnExit. Not owned by the caller.
  wxFileConfig* GetConfig() const { return m_config.get(); }

  wxSize GetMinSize() const { return wxSize(m_minWidth, m_minHeight); }
  void SetMinSize(const wxSize& size);
  void SetDefaultSize(const wxSize& size);
  void SetDefaultPosition(const wxPoint& point);
  wxString GetName() const { return m_name; }

  // Window geometry kept in the store at the root ("WindowPosX", "WindowPosY",
  // "WindowSizeX", "WindowSizeY"), pulled onto the screen.
  void LoadWindowPosition(wxPoint* point) const;
  void LoadWindowSize(wxSize* size) const;
  void SaveWindowPosition(const wxPoint& point);
  void SaveWindowSize(const wxSize& size);
  void RestrictPosToScreen(int* x, int* y) const;
  void RestrictSizeToScreen(int* w, int* h) const;

  // Asks the desktop for the dark variant of the user's own theme for this
  // program (GTK: gtk-application-prefer-dark-theme), so that the toolkit's
  // own controls and dialogs match a dark window and stay native. Themes
  // without a dark variant are left as they are. OnInit calls it.
  static void PreferDarkTheme();
  // Brings window to the front, back from the task bar if it was minimised.
  // startupId: the start-up notification id of the launch that asked for it
  // (may be empty); with it the desktop lets the window take the focus.
  static void BringToFront(wxTopLevelWindow& window, const wxString& startupId);

  // Ends every dialog and message box that runs modally now as its Cancel
  // would (or its close box, where it has no Cancel): the toolkit's own
  // dialogs and the platform's message boxes alike. Their callers go on once
  // their loops have returned. False when none ran.
  static bool EndModalDialogs();

protected:
  // The resource handlers live as long as the process; this adds them once.
  static void InitResourceHandlers();
  // The configuration store OnInit installs: the per-user file store for the
  // two names, which the application writes (Ivra::FileSystem::OpenConfigStore).
  virtual std::unique_ptr<wxFileConfig> OpenConfig();

private:
  std::unique_ptr<wxFileConfig> m_config;
  wxString m_name;
  wxString m_vendor;
  int m_defaultX = 0;
  int m_defaultY = 0;
  int m_defaultWidth = 0;
  int m_defaultHeight = 0;
  int m_minWidth = 0;
  int m_minHeight = 0;

  wxDECLARE_DYNAMIC_CLASS(CApplication);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace Ivra
