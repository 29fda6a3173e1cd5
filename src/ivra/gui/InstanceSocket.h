#pragma once

#include <functional>
#include <memory>

#include <wx/arrstr.h>
#include <wx/string.h>

class wxEventLoopSource;

namespace Ivra {

// How a second copy of the application reaches the running one of the same
// user: a local socket (never the network) in a folder of ours that only the
// user can enter, $XDG_RUNTIME_DIR/<appName>/ (or /tmp/<appName>-<uid>/
// where the desktop made no runtime folder). The running copy listens on the
// main event loop; a second one asks it to come to the front, and hands it
// the files it was started with, if any. Both ends make
// sure through the system (SO_PEERCRED) that the other one runs as the same
// user, and a request from anyone else is closed unread.
class CInstanceSocket {
public:
  // What a request carries: the second copy's start-up notification id, if
  // its desktop gave it one (DESKTOP_STARTUP_ID), so that the desktop lets
  // the running copy take the focus; and the files the second copy was
  // started with, as absolute paths (none for a plain start).
  using RaiseHandler = std::function<void(const wxString& startupId, const wxArrayString& files)>;

  explicit CInstanceSocket(const wxString& appName);
  // Stops listening and removes the socket it made.
  ~CInstanceSocket();
  CInstanceSocket(const CInstanceSocket&) = delete;
  CInstanceSocket& operator=(const CInstanceSocket&) = delete;

  // The running copy: listens, and calls onRaise on the main event loop for
  // each request of a copy of this user. A socket left by a copy that died
  // is replaced; one that a live copy answers on is left alone (false).
  // The look and the bind hold a lock of the system's on a file beside the
  // socket ("instance.lock"), so that of two copies started at once one
  // listens and the other finds it answering.
  [[nodiscard]] bool Listen(RaiseHandler onRaise);
  // Whether another copy of this user answers on the socket now: the
  // liveness test of a running copy (a copy that died answers nothing,
  // whatever it left behind). False for the listening object itself.
  [[nodiscard]] bool IsAnswered() const;
  // A second copy: asks the running one to come to the front and waits at
  // most timeoutMs for it to say it did. True when it did.
  [[nodiscard]] bool AskToRaise(const wxString& startupId, int timeoutMs = 2000) const;
  // The same with files for the running copy to open; each name goes as it
  // is, so the caller makes relative ones absolute first. True when the
  // running copy took them.
  [[nodiscard]] bool AskToOpen(const wxString& startupId, const wxArrayString& files,
                               int timeoutMs = 2000) const;

  // The socket's path (empty when no private folder could be had).
  [[nodiscard]] const wxString& GetPath() const { return m_path; }

  // Called by the event loop's source: a copy is knocking.
  void OnConnection();

private:
  class CSource;

  wxString m_path;
  int m_listener = -1;
  RaiseHandler m_onRaise;
  std::unique_ptr<CSource> m_handler;
  wxEventLoopSource* m_source = nullptr;
};

}  // namespace Ivra
