#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace TamvexTest {

// The windows on the X display ($DISPLAY), found through Xlib. Other tests'
// programs open and close windows on the same display at any moment, and a
// window that goes while it is being looked at answers BadWindow: such a
// window is left out and the search goes on (Debian 12's xdotool gives up
// the whole search instead and prints nothing). Errors on this connection
// never end the process; errors on the toolkit's own connection still reach
// the toolkit.
class CXWindows {
public:
  // What a search saw of one window.
  struct SWindow {
    unsigned long id = 0;
    pid_t pid = 0;  // _NET_WM_PID, 0 when the window has none
    std::string title;
    bool viewable = false;
  };
  using TitleMatch = std::function<bool(const std::string& title)>;

  CXWindows();
  ~CXWindows();
  CXWindows(const CXWindows&) = delete;
  CXWindows& operator=(const CXWindows&) = delete;

  bool IsOk() const { return m_display != nullptr; }

  // The viewable windows of process pid whose title matches, at this
  // moment. Every search also records what it saw, for Seen().
  std::vector<SWindow> Find(pid_t pid, const TitleMatch& title);
  // Searches again until a window matches or the limit has passed.
  std::vector<SWindow> WaitFor(pid_t pid, const TitleMatch& title, std::chrono::milliseconds limit);
  // The same for a window of this process, which the toolkit shows only
  // while its event loop runs: the loop runs between the searches. Call it
  // on the main thread.
  std::vector<SWindow> WaitForOwn(const TitleMatch& title, std::chrono::milliseconds limit);

  // Asks every viewable, titled window of pid to close, as a window
  // manager's close button does (WM_DELETE_WINDOW). Searches again until at
  // least one request reached a window that was still there, or the limit.
  bool CloseWindowsOf(pid_t pid, std::chrono::milliseconds limit);
  // Gives the keyboard focus to the viewable window of pid with exactly this
  // title and waits until the server reports it focused.
  bool Focus(pid_t pid, const std::string& title, std::chrono::milliseconds limit);

  // The last search: every window that carried a process id or a title,
  // and how many vanished while they were read; for failure messages.
  const std::string& Seen() const { return m_seen; }

  // Title matches.
  static TitleMatch Exactly(const std::string& title);
  static TitleMatch StartingWith(const std::string& prefix);
  static TitleMatch Any();

private:
  void Walk(unsigned long window, std::vector<SWindow>* all);
  bool Read(unsigned long window, SWindow* seen);

  Display* m_display = nullptr;
  std::string m_seen;
  unsigned m_vanished = 0;
};

}  // namespace TamvexTest
