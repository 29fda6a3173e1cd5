/*
 * Searches the X window tree and acts on what it finds, with Xlib errors counted instead of ending
 * the process. Find walks down from the root window, reads windows through Read and filters them
 * by process, visibility and title; the waiting, closing and focusing calls repeat it until they
 * succeed or time runs out. Walk and Read judge a window by the change in the shared error count,
 * so they must run while a CTrap is alive.
 */
#include "support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "support/CloseRequest.h"
#include "support/ConsoleEventLoop.h"

namespace TamvexTest {

namespace {

using Clock = std::chrono::steady_clock;

// Xlib has one error handler for the whole process, and its default one
// ends the process. While one of our calls runs, errors on our connection
// are counted here; anything else goes on to the handler that was there.
Display* g_trapped = nullptr;
unsigned g_errors = 0;
XErrorHandler g_previous = nullptr;

int OnError(Display* display, XErrorEvent* error) {
  if (display == g_trapped) {
    ++g_errors;
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

// Our handler for the life of one group of calls, which ends with a round
// trip so that every error of the group has come back.
class CTrap {
public:
  // Traps must not overlap: a second one would save OnError as g_previous, and an error on another
  // connection would then make OnError call itself without end.
  explicit CTrap(Display* display) : m_display(display) {
    g_trapped = display;
    g_errors = 0;
    g_previous = XSetErrorHandler(OnError);
  }
  ~CTrap() {
    // Requests are buffered, so an error can arrive well after its call; fetching it while OnError
    // is still installed keeps it from the previous handler.
    XSync(m_display, False);
    XSetErrorHandler(g_previous);
    g_trapped = nullptr;
  }
  unsigned Errors() const { return g_errors; }

private:
  Display* m_display;
};

bool ReadCardinal(Display* display, Window window, Atom property, unsigned long* value) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type,
                                        &format, &count, &rest, &data);
  // Xlib hands over 32-bit items as an array of long, 64 bits wide on 64-bit Linux, hence the
  // unsigned long. A property of another type counts as absent.
  const bool found = status == Success && data && type == XA_CARDINAL && format == 32 && count == 1;
  if (found) {
    *value = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) {
    XFree(data);
  }
  return found;
}

std::string ReadTitle(Display* display, Window window) {
  // The toolkit sets the UTF-8 title; WM_NAME is the older one.
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length 1024 is in 32-bit units, so at most 4096 bytes of the title are read.
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &rest,
                         &data) == Success &&
      data && type == utf8 && format == 8) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) {
    XFree(data);
  }
  if (title.empty()) {
    char* old = nullptr;
    if (XFetchName(display, window, &old) && old) {
      title = old;
    }
    if (old) {
      XFree(old);
    }
  }
  return title;
}

}  // namespace

CXWindows::CXWindows() {
  m_display = XOpenDisplay(nullptr);
}

CXWindows::~CXWindows() {
  if (m_display) {
    XCloseDisplay(m_display);
  }
}

CXWindows::TitleMatch CXWindows::Exactly(const std::string& title) {
  return [title](const std::string& t) { return t == title; };
}

CXWindows::TitleMatch CXWindows::StartingWith(const std::string& prefix) {
  // A title shorter than the prefix compares unequal; an empty prefix matches any title.
  return [prefix](const std::string& t) { return t.compare(0, prefix.size(), prefix) == 0; };
}

CXWindows::TitleMatch CXWindows::Any() {
  return [](const std::string& t) { return !t.empty(); };
}

// The property and attribute calls wait for the server's reply, so an error for a vanished window
// is counted before the final comparison. A missing process id or title is no error and still
// returns true.
bool CXWindows::Read(unsigned long window, SWindow* seen) {
  const unsigned before = g_errors;
  seen->id = window;
  unsigned long pid = 0;
  seen->pid = ReadCardinal(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), &pid)
                  ? static_cast<pid_t>(pid)
                  : 0;
  seen->title = ReadTitle(m_display, window);
  XWindowAttributes attributes{};
  seen->viewable =
      XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
  return g_errors == before;
}

void CXWindows::Walk(unsigned long window, std::vector<SWindow>* all) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  const unsigned before = g_errors;
  if (!XQueryTree(m_display, window, &root, &parent, &children, &count) || g_errors != before) {
    ++m_vanished;
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    SWindow seen;
    // An unreadable window is skipped with its whole subtree. One that goes between Read and the
    // nested Walk stays in the list but is also counted as vanished.
    if (!Read(children[i], &seen)) {
      ++m_vanished;
      continue;
    }
    all->push_back(seen);
    Walk(children[i], all);
  }
  if (children) {
    XFree(children);
  }
}

std::vector<CXWindows::SWindow> CXWindows::Find(pid_t pid, const TitleMatch& title) {
  std::vector<SWindow> found;
  if (!m_display) {
    m_seen = "no X display";
    return found;
  }
  std::vector<SWindow> all;
  m_vanished = 0;
  {
    CTrap trap(m_display);
    Walk(DefaultRootWindow(m_display), &all);
  }
  m_seen.clear();
  unsigned listed = 0;
  for (const SWindow& window : all) {
    if (window.pid == pid && window.viewable && title(window.title)) {
      found.push_back(window);
    }
    // The count rises just for windows with an id or a title; the 41st of them is left out of the
    // text, while the closing total still includes it.
    if ((window.pid != 0 || !window.title.empty()) && ++listed <= 40) {
      char line[96];
      std::snprintf(line, sizeof line, "0x%lx pid %d %s '", window.id, static_cast<int>(window.pid),
                    window.viewable ? "viewable" : "unmapped");
      m_seen += line + window.title + "'; ";
    }
  }
  m_seen += std::to_string(all.size()) + " windows, " + std::to_string(m_vanished) +
            " vanished while read";
  return found;
}

std::vector<CXWindows::SWindow> CXWindows::WaitFor(pid_t pid, const TitleMatch& title,
                                                   std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    std::vector<SWindow> found = Find(pid, title);
    // The test comes after the search, so even a zero limit searches once.
    if (!found.empty() || !m_display || Clock::now() >= deadline) {
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<CXWindows::SWindow> CXWindows::WaitForOwn(const TitleMatch& title,
                                                      std::chrono::milliseconds limit) {
  std::vector<SWindow> found;
  RunEventLoopUntil(
      [&] {
        found = Find(getpid(), title);
        return !found.empty() || !m_display;
      },
      limit, std::chrono::milliseconds(20));
  return found;
}

bool CXWindows::CloseWindowsOf(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    bool reached = false;
    for (const SWindow& window : Find(pid, Any())) {
      // Find has ended its own trap by now. A fresh one per window restarts the count at zero, so
      // a failed request to one window doesn't hide one that reached another.
      CTrap trap(m_display);
      SendCloseRequest(m_display, window.id);
      // The round trip has to come before Errors is read, or a BadWindow still on its way would be
      // missed.
      XSync(m_display, False);
      reached = reached || trap.Errors() == 0;
    }
    if (reached) {
      return true;
    }
    if (!m_display || Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool CXWindows::Focus(pid_t pid, const std::string& title, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    for (const SWindow& window : Find(pid, Exactly(title))) {
      Window focused = 0;
      int revert = 0;
      unsigned errors = 0;
      {
        CTrap trap(m_display);
        // No window manager runs on the test display: the test hands the
        // focus over itself, as xdotool's windowfocus does.
        XRaiseWindow(m_display, window.id);
        XSetInputFocus(m_display, window.id, RevertToParent, CurrentTime);
        XSync(m_display, False);
        XGetInputFocus(m_display, &focused, &revert);
        errors = trap.Errors();
      }
      // The server refuses the focus to a window that is no longer viewable, which shows in
      // errors; the outer loop then searches again.
      if (errors == 0 && focused == window.id) {
        return true;
      }
    }
    if (!m_display || Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace TamvexTest
