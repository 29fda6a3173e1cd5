// Start-up of tamvex-manager as a user meets it: from the moment the process
// is started to its main window shown on the display, and on to the window
// connected to the drum and idle; the resident memory then; and whether the
// idle, connected window sleeps (no timer, no polling: no wakeups and no CPU
// time while nothing happens).
//
// The program runs on a private Xvfb display, with a private home whose store
// names the built-in emulated drum as both ports, so it connects at once and
// no port dialog comes up.
//
//   startup_bench                          (needs Xvfb; Release build)
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CloseRequest.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the process must use no CPU time at all to count as idle.
constexpr auto kQuiet = 200ms;
// How long the idle window is watched for wakeups, after it has been left
// alone for a while.
constexpr auto kSettle = 1s;
constexpr auto kIdleWatch = 3s;

// Other programs' windows come and go on the display while a run looks at
// them; a window that has gone answers BadWindow, which Xlib's own handler
// answers by ending the process. Such a window is simply not the one.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) {
    envp.push_back(const_cast<char*>(e.c_str()));
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return -1;
  }
  return pid;
}

// A display of its own: Xvfb picks a free number and tells it on a pipe.
class CPrivateDisplay {
public:
  CPrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
      return;
    }
    m_pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  {"PATH=/usr/bin:/bin"});
    close(fds[1]);
    char number[16] = {};
    pollfd p{fds[0], POLLIN, 0};
    if (m_pid > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], number, sizeof number - 1) > 0) {
      m_name = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    close(fds[0]);
  }
  ~CPrivateDisplay() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& Name() const { return m_name; }

private:
  pid_t m_pid = -1;
  std::string m_name;
};

// CPU time (nanoseconds on a CPU) and context switches of every thread of a
// process, from /proc.
struct SUsage {
  unsigned long long cpuNs = 0;
  unsigned long long switches = 0;
  unsigned long long mainSwitches = 0;
  int threads = 0;
};

SUsage Usage(pid_t pid) {
  SUsage usage;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) {
    return usage;
  }
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    const std::string task = tasks + "/" + entry->d_name;
    unsigned long long ns = 0;
    std::ifstream(task + "/schedstat") >> ns;
    usage.cpuNs += ns;
    std::ifstream status(task + "/status");
    std::string line;
    unsigned long long switches = 0;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        switches += std::stoull(line.substr(line.find(':') + 1));
      }
    }
    usage.switches += switches;
    if (std::to_string(pid) == entry->d_name) {
      usage.mainSwitches = switches;
    }
    ++usage.threads;
  }
  closedir(dir);
  return usage;
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// One run of the program, from its start to its end.
class CRun {
public:
  CRun(const std::string& display, const std::filesystem::path& home) : m_display(display) {
    m_x = XOpenDisplay(display.c_str());
    if (!m_x) {
      return;
    }
    XSetErrorHandler(IgnoreXError);
    // Every top-level window that is mapped is reported here.
    XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureNotifyMask);
    XSync(m_x, False);
    m_start = Clock::now();
    m_pid = Spawn({TAMVEX_MANAGER_PROGRAM},
                  {"DISPLAY=" + display, "HOME=" + home.string(),
                   "XDG_CONFIG_HOME=" + (home / "config").string(), "TAMVEX_MIDI_API=builtin",
                   "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "PATH=/usr/bin:/bin",
                   "TMPDIR=" + home.string()});
  }
  ~CRun() {
    Close();
    if (m_x) {
      XCloseDisplay(m_x);
    }
  }

  bool Started() const { return m_x && m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // Time from the start to the main window mapped; negative when it did not
  // come within the limit.
  double WaitShown(Clock::duration limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      while (XPending(m_x)) {
        XEvent event;
        XNextEvent(m_x, &event);
        if (event.type == MapNotify && IsMainWindow(event.xmap.window)) {
          m_window = event.xmap.window;
          return Ms(Clock::now() - m_start);
        }
      }
      pollfd p{ConnectionNumber(m_x), POLLIN, 0};
      poll(&p, 1, 5);
    }
    return -1;
  }

  // Time from the start to the last moment the process used CPU time before
  // it went quiet for kQuiet.
  double WaitIdle(Clock::duration limit = 20s) {
    const auto deadline = Clock::now() + limit;
    unsigned long long last = Usage(m_pid).cpuNs;
    auto lastChange = Clock::now();
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(2ms);
      const unsigned long long now = Usage(m_pid).cpuNs;
      if (now != last) {
        last = now;
        lastChange = Clock::now();
      } else if (Clock::now() - lastChange >= kQuiet) {
        return Ms(lastChange - m_start);
      }
    }
    return -1;
  }

  // Asks the window to close, as its close box does, and waits for the end.
  void Close() {
    if (m_pid <= 0) {
      return;
    }
    if (m_window) {
      TamvexTest::SendCloseRequest(m_x, m_window);
      XFlush(m_x);
    }
    for (int i = 0; i < 500; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

private:
  bool IsMainWindow(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(m_x, window, XInternAtom(m_x, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
        data && count == 1) {
      ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == m_pid;
    }
    if (data) {
      XFree(data);
    }
    char* name = nullptr;
    const bool titled =
        ours && XFetchName(m_x, window, &name) && name && std::string(name) == "Tamvex Manager";
    if (name) {
      XFree(name);
    }
    return titled;
  }

  std::string m_display;
  Display* m_x = nullptr;
  Clock::time_point m_start;
  pid_t m_pid = -1;
  Window m_window = 0;
};

// The private home, with the emulated drum stored as the port pair.
class CHome {
public:
  CHome() {
    std::string pattern = "/tmp/tamvex-startup-XXXXXX";
    if (mkdtemp(pattern.data())) {
      m_path = pattern;
      std::filesystem::create_directories(m_path / "config");
      std::ofstream(m_path / "config" / "Tamvex Manager.conf")
          << "[MIDI/In]\nName=Tamvex Emulator\nBufferCnt=8\nBufferSize=2048\n"
             "[MIDI/Out]\nName=Tamvex Emulator\n";
    }
  }
  ~CHome() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

CPrivateDisplay* g_display = nullptr;

bool Ready(benchmark::State& state) {
  if (!g_display || g_display->Name().empty()) {
    state.SkipWithError("no private display (Xvfb)");
    return false;
  }
  return true;
}

void BM_StartToShownAndIdle(benchmark::State& state) {
  if (!Ready(state)) {
    return;
  }
  CHome home;
  double shownSum = 0;
  double rssSum = 0;
  int runs = 0;
  for (auto _ : state) {
    CRun run(g_display->Name(), home.Path());
    if (!run.Started()) {
      state.SkipWithError("the program did not start");
      return;
    }
    const double shown = run.WaitShown();
    const double idle = run.WaitIdle();
    if (shown < 0 || idle < 0) {
      state.SkipWithError("the window did not come up, or did not go idle");
      return;
    }
    state.SetIterationTime(idle / 1000.0);
    shownSum += shown;
    rssSum += static_cast<double>(ResidentKiB(run.Pid())) / 1024.0;
    ++runs;
    state.PauseTiming();
    run.Close();
    state.ResumeTiming();
  }
  state.counters["shown_ms"] = shownSum / runs;
  state.counters["rss_MiB"] = rssSum / runs;
}
BENCHMARK(BM_StartToShownAndIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleConnectedWindowSleeps(benchmark::State& state) {
  if (!Ready(state)) {
    return;
  }
  CHome home;
  double watched = 0;
  unsigned long long wakeups = 0;
  unsigned long long mainWakeups = 0;
  unsigned long long cpuNs = 0;
  int threads = 0;
  for (auto _ : state) {
    CRun run(g_display->Name(), home.Path());
    if (!run.Started() || run.WaitShown() < 0 || run.WaitIdle() < 0) {
      state.SkipWithError("the window did not come up, or did not go idle");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const SUsage before = Usage(run.Pid());
    std::this_thread::sleep_for(kIdleWatch);
    const SUsage after = Usage(run.Pid());
    const double seconds = std::chrono::duration<double>(kIdleWatch).count();
    state.SetIterationTime(seconds);
    watched += seconds;
    wakeups += after.switches - before.switches;
    mainWakeups += after.mainSwitches - before.mainSwitches;
    cpuNs += after.cpuNs - before.cpuNs;
    threads = after.threads;
    state.PauseTiming();
    run.Close();
    state.ResumeTiming();
  }
  state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / watched;
  state.counters["main_wakeups_per_s"] = static_cast<double>(mainWakeups) / watched;
  state.counters["cpu_ms_per_s"] = static_cast<double>(cpuNs) / 1e6 / watched;
  state.counters["threads"] = threads;
}
BENCHMARK(BM_IdleConnectedWindowSleeps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CPrivateDisplay display;
  g_display = &display;
  // The first GTK program on a display probes OpenGL once (loading the GL
  // driver, tens of megabytes) to choose its visuals, and leaves the choice
  // on the root window for every later one. A desktop session has long done
  // that; so has a first run here, which is not counted.
  if (!display.Name().empty()) {
    CHome home;
    CRun warmUp(display.Name(), home.Path());
    if (warmUp.Started() && warmUp.WaitShown() >= 0) {
      warmUp.WaitIdle();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_display = nullptr;
  return 0;
}
