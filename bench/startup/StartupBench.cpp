// Start-up of tamvex-manager as a user meets it: from the moment the process
// is started to its main window shown on the display, and on to the window
// connected to the drum and idle; the resident memory then; and whether the
// idle, connected window sleeps (no timer, no polling: no wakeups and no CPU
// time while nothing happens).
//
// BM_PairedWithBareFrame starts it in turn with a bare wxWidgets frame
// (startup_bare_frame) on the same display, so that the display's and the
// machine's speed cancel out: the ratio of the times to the window mapped
// (goal: at most 1.2) and the resident memory over the bare frame's (goal: at
// most 8 MiB), printed at the end with the time that loading the program and
// its libraries alone takes (--version, which ends before the toolkit starts)
// and the shared libraries each maps.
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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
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

// quiet: its standard output goes to /dev/null.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            bool quiet = false) {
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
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

// The shared libraries a process has mapped.
int MappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
      libraries.insert(line.substr(slash));
    }
  }
  return static_cast<int>(libraries.size());
}

struct SProgram {
  const char* path;
  const char* title;  // of the window that counts as shown
};
const SProgram kManager{TAMVEX_MANAGER_PROGRAM, "Tamvex Manager"};
const SProgram kBareFrame{TAMVEX_BARE_FRAME_PROGRAM, "Bare Frame"};

std::vector<std::string> Environment(const std::string& display, const std::filesystem::path& home) {
  return {"DISPLAY=" + display, "HOME=" + home.string(),
          "XDG_CONFIG_HOME=" + (home / "config").string(), "TAMVEX_MIDI_API=builtin",
          "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "PATH=/usr/bin:/bin",
          "TMPDIR=" + home.string()};
}

// One run of the program, from its start to its end.
class CRun {
public:
  CRun(const std::string& display, const std::filesystem::path& home,
       const SProgram& program = kManager)
      : m_display(display), m_title(program.title) {
    m_x = XOpenDisplay(display.c_str());
    if (!m_x) {
      return;
    }
    XSetErrorHandler(IgnoreXError);
    // Every top-level window that is mapped is reported here.
    XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureNotifyMask);
    XSync(m_x, False);
    m_start = Clock::now();
    m_pid = Spawn({program.path}, Environment(display, home));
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
        ours && XFetchName(m_x, window, &name) && name && std::string(name) == m_title;
    if (name) {
      XFree(name);
    }
    return titled;
  }

  std::string m_display;
  std::string m_title;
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

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds from the start of "PROGRAM --version" to its exit: the
// program and its libraries loaded and relocated, their static constructors
// run, and nothing of the toolkit started.
double LoadOnly(const SProgram& program, const std::filesystem::path& home) {
  const auto start = Clock::now();
  const pid_t pid = Spawn({program.path, "--version"}, {"HOME=" + home.string()}, true);
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return Ms(Clock::now() - start);
}

struct SSide {
  std::vector<double> mapped;
  std::vector<double> idle;
  std::vector<double> residentMiB;
  std::vector<double> load;
  int libraries = 0;
};

// One start of the program to its window mapped and idle.
bool Measure(const SProgram& program, const std::filesystem::path& home, SSide* side) {
  CRun run(g_display->Name(), home, program);
  if (!run.Started()) {
    return false;
  }
  const double mapped = run.WaitShown();
  const double idle = run.WaitIdle();
  if (mapped < 0 || idle < 0) {
    return false;
  }
  side->mapped.push_back(mapped);
  side->idle.push_back(idle);
  side->residentMiB.push_back(static_cast<double>(ResidentKiB(run.Pid())) / 1024.0);
  side->libraries = MappedLibraries(run.Pid());
  run.Close();
  const double load = LoadOnly(program, home);
  if (load < 0) {
    return false;
  }
  side->load.push_back(load);
  return true;
}

struct SPairSummary {
  bool done = false;
  SSide manager;
  SSide bare;
};
SPairSummary g_pairs;

void BM_PairedWithBareFrame(benchmark::State& state) {
  if (!Ready(state)) {
    return;
  }
  CHome home;
  SSide manager;
  SSide bare;
  int round = 0;
  for (auto _ : state) {
    // In turn, which goes first, so that neither always finds the display
    // and the caches warmed by the other.
    const bool managerFirst = round++ % 2 == 0;
    const bool ok = managerFirst ? Measure(kManager, home.Path(), &manager) &&
                                       Measure(kBareFrame, home.Path(), &bare)
                                 : Measure(kBareFrame, home.Path(), &bare) &&
                                       Measure(kManager, home.Path(), &manager);
    if (!ok) {
      state.SkipWithError("a window did not come up, or did not go idle");
      return;
    }
    state.SetIterationTime(manager.mapped.back() / 1000.0);
  }
  state.counters["mapped_ms"] = Median(manager.mapped);
  state.counters["bare_mapped_ms"] = Median(bare.mapped);
  state.counters["mapped_ratio"] = Median(manager.mapped) / Median(bare.mapped);
  state.counters["rss_MiB"] = Median(manager.residentMiB);
  state.counters["bare_rss_MiB"] = Median(bare.residentMiB);
  state.counters["rss_extra_MiB"] = Median(manager.residentMiB) - Median(bare.residentMiB);
  state.counters["load_ms"] = Median(manager.load);
  state.counters["bare_load_ms"] = Median(bare.load);
  g_pairs = {true, manager, bare};
}
BENCHMARK(BM_PairedWithBareFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void PrintPairs() {
  if (!g_pairs.done) {
    return;
  }
  const SSide& m = g_pairs.manager;
  const SSide& b = g_pairs.bare;
  const double ratio = Median(m.mapped) / Median(b.mapped);
  const double extra = Median(m.residentMiB) - Median(b.residentMiB);
  std::printf(
      "\nStart-up against a bare wxWidgets frame, medians of %zu starts each:\n"
      "  window mapped    %7.1f ms  bare %7.1f ms  ratio %.2f  (goal at most 1.20)\n"
      "  idle             %7.1f ms  bare %7.1f ms\n"
      "  resident         %7.1f MiB bare %7.1f MiB extra %+.1f MiB  (goal at most +8)\n"
      "  loading alone    %7.1f ms  bare %7.1f ms  (--version: libraries, no toolkit)\n"
      "  libraries mapped %7d     bare %7d\n",
      m.mapped.size(), Median(m.mapped), Median(b.mapped), ratio, Median(m.idle), Median(b.idle),
      Median(m.residentMiB), Median(b.residentMiB), extra, Median(m.load), Median(b.load),
      m.libraries, b.libraries);
}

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
  PrintPairs();
  benchmark::Shutdown();
  g_display = nullptr;
  return 0;
}
