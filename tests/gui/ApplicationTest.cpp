// The application object: its store in the XDG configuration folder, the
// window geometry rules, and, with the real program running beside the test,
// the single-instance lock and the title's option summary.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/event.h>
#include <wx/fileconf.h>
#include <wx/settings.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "app/App.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/gui/InstanceSocket.h"
#include "ivra/gui/QuitSignals.h"
#include "ivra/midi/StreamSpec.h"
#include "support/ChildProcess.h"
#include "support/GuiTest.h"
#include "support/ScratchDir.h"
#include "support/XWindows.h"

// Last: Xlib's macros (None, Bool, True...) clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using TamvexTest::EndRun;
using TamvexTest::FreshRun;
using TamvexTest::NextRun;
using TamvexTest::StoreFile;

std::string ConfigFolder() {
  return (TamvexTest::TestHome() + "/config").utf8_string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tests here end and restart the application's store, as a run and the
// next one do; the test main's start-up is restored afterwards.
class ApplicationTest : public TamvexTest::GuiTest {
protected:
  void TearDownOnDisplay() override {
    if (!wxGetApp().GetConfig()) {
      NextRun();
    }
  }
};

TEST_F(ApplicationTest, ChoicesReachTheXdgFileAtOnceAndEverythingElseAtExit) {
  FreshRun();
  ASSERT_EQ(wxConfigBase::Get(false), wxGetApp().GetConfig());
  EXPECT_TRUE(wxGetApp().LoadWorkingDir().empty());  // nothing stored yet
  EXPECT_EQ(wxGetApp().LoadBank(), 0);

  // The bank dialogs' choices are on disk as soon as they are made: a crash
  // or a kill afterwards does not lose them.
  wxGetApp().SaveWorkingDir("/data/banks");
  wxGetApp().SaveBank(2);
  std::string text = ReadFile(StoreFile());
  EXPECT_NE(text.find("WorkingDir=/data/banks\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Bank=3\n"), std::string::npos) << "as the dialogs name it: " << text;

  // A write through the global store that nobody flushed goes at exit, and
  // the port selection leaves the current group as it found it.
  wxConfigBase* store = wxConfigBase::Get(false);
  store->SetPath("/MIDI/In/");
  store->Write("Name", "Tamvex Emulator");
  store->Write("BufferCnt", 8);
  store->Write("BufferSize", 2048);
  store->SetPath("/MIDI/Out/");
  store->Write("Name", "Tamvex Emulator");
  store->SetPath("/");

  EndRun();
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
  text = ReadFile(StoreFile());
  const size_t firstGroup = text.find('[');
  EXPECT_LT(text.find("WorkingDir=/data/banks\n"), firstGroup) << text;
  const size_t in = text.find("[MIDI/In]\n");
  const size_t out = text.find("[MIDI/Out]\n");
  ASSERT_NE(in, std::string::npos) << text;
  ASSERT_NE(out, std::string::npos) << text;
  const std::string inGroup = text.substr(in, out > in ? out - in : std::string::npos);
  EXPECT_NE(inGroup.find("Name=Tamvex Emulator\n"), std::string::npos) << text;
  EXPECT_NE(inGroup.find("BufferCnt=8\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=Tamvex Emulator\n", out), std::string::npos) << text;
  // A folder the store made itself is the user's alone.
  struct stat info {};
  ASSERT_EQ(stat(ConfigFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  NextRun();
  EXPECT_EQ(wxGetApp().LoadWorkingDir(), "/data/banks");
  EXPECT_EQ(wxGetApp().LoadBank(), 2);
  EXPECT_EQ(wxConfigBase::Get(false)->Read("/MIDI/Out/Name", wxString()), "Tamvex Emulator");
  // A bank that is none of the drum's is not taken.
  wxConfigBase::Get(false)->Write("/Bank", 9);
  EXPECT_EQ(wxGetApp().LoadBank(), 0);
}

TEST_F(ApplicationTest, StoreIsWrittenOnlyWhenSomethingChanged) {
  FreshRun();
  EndRun();
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));

  NextRun();
  wxGetApp().SaveWorkingDir("/first");
  EndRun();
  const auto written = std::filesystem::last_write_time(StoreFile());
  std::filesystem::last_write_time(StoreFile(), written - 10s);

  NextRun();
  EXPECT_EQ(wxGetApp().LoadWorkingDir(), "/first");
  EndRun();
  EXPECT_EQ(std::filesystem::last_write_time(StoreFile()), written - 10s);
}

TEST_F(ApplicationTest, GeometryIsPulledOntoTheScreen) {
  const int w = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
  const int h = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  ASSERT_GT(w, 200);
  ASSERT_GT(h, 200);
  const CApp& app = wxGetApp();
  EXPECT_EQ(app.GetMinSize(), wxSize(100, 50));

  const struct {
    wxPoint in, out;
  } positions[] = {
      {{2000, 5}, {w - 50, 30}},
      {{-10, 2000}, {0, h - 50}},
      {{40, 60}, {40, 60}},
      {{w - 50, h - 50}, {w - 50, h - 50}},
  };
  for (const auto& p : positions) {
    int x = p.in.x;
    int y = p.in.y;
    app.RestrictPosToScreen(&x, &y);
    EXPECT_EQ(wxPoint(x, y), p.out) << p.in.x << "," << p.in.y;
  }
  const struct {
    wxSize in, out;
  } sizes[] = {
      {{2000, 20}, {w, 50}},
      {{20, 5000}, {100, h}},
      {{640, 480}, {640, 480}},
  };
  for (const auto& s : sizes) {
    int width = s.in.x;
    int height = s.in.y;
    app.RestrictSizeToScreen(&width, &height);
    EXPECT_EQ(wxSize(width, height), s.out) << s.in.x << "x" << s.in.y;
  }

  // Absent keys give the defaults, pulled onto the screen; saved values are
  // restricted before they are written.
  wxPoint position;
  wxSize size;
  wxGetApp().LoadWindowPosition(&position);
  wxGetApp().LoadWindowSize(&size);
  EXPECT_EQ(position, wxPoint(0, 30));
  EXPECT_EQ(size, wxSize(std::min(800, w), std::min(600, h)));
  wxGetApp().SaveWindowPosition(wxPoint(-10, 2000));
  wxGetApp().SaveWindowSize(wxSize(2000, 20));
  EXPECT_EQ(wxGetApp().GetConfig()->ReadLong("/WindowPosY", 0), h - 50);
  EXPECT_EQ(wxGetApp().GetConfig()->ReadLong("/WindowSizeX", 0), w);
  wxGetApp().LoadWindowPosition(&position);
  wxGetApp().LoadWindowSize(&size);
  EXPECT_EQ(position, wxPoint(0, h - 50));
  EXPECT_EQ(size, wxSize(w, 50));
}

// The socket a second copy knocks on, in this process: one end listens on
// the event loop, the other asks from a thread of its own, as another
// process would.
TEST_F(ApplicationTest, InstanceSocketTakesRequestsOnlyInAFolderOfTheUsersOwn) {
  const wxString runtime = TamvexTest::TestHome() + "/runtime";
  {
    Ivra::CInstanceSocket listener("Socket Test");
    EXPECT_EQ(listener.GetPath(), runtime + "/Socket Test/instance");
    std::vector<std::pair<wxString, wxArrayString>> requests;
    ASSERT_TRUE(listener.Listen(
        [&](const wxString& id, const wxArrayString& files) { requests.emplace_back(id, files); }));
    // Files arrive as they were given, whatever is in their names.
    wxArrayString files;
    files.Add("/home/u/Bank 1.tvx_bank");
    files.Add("/home/u/odd\tname\\ with \\t and\na line break\r.tvx_bank");
    files.Add(wxString::FromUTF8("/home/u/B\u00e4nke/Gr\u00fc\u00dfe.tvx_bank"));
    const struct {
      const char* id;
      wxArrayString files;
    } cases[] = {{"", {}}, {"launcher-1234_TIME5678", {}}, {"launcher-9_TIME1", files}};
    for (const auto& c : cases) {
      std::atomic<int> answered{-1};
      std::thread second([&] {
        const Ivra::CInstanceSocket socket("Socket Test");
        answered =
            (c.files.empty() ? socket.AskToRaise(c.id) : socket.AskToOpen(c.id, c.files)) ? 1 : 0;
        // The answer comes after the listener's last event: an event of its
        // own wakes the loop to look at it.
        wxTheApp->QueueEvent(new wxThreadEvent());
      });
      EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return answered != -1; }, 10s));
      second.join();
      EXPECT_EQ(answered, 1) << c.id;
    }
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].first, cases[i].id);
      EXPECT_EQ(requests[i].second, cases[i].files);
    }
    // A second listener leaves the live one alone.
    Ivra::CInstanceSocket another("Socket Test");
    EXPECT_FALSE(another.Listen([](const wxString&, const wxArrayString&) {}));
  }
  // The one that went took its socket with it.
  EXPECT_FALSE(std::filesystem::exists((runtime + "/Socket Test/instance").utf8_string()));
  EXPECT_FALSE(Ivra::CInstanceSocket("Socket Test").AskToRaise(wxString(), 500));

  // A socket left by a copy that died is replaced.
  {
    const std::string stale = (runtime + "/Socket Test/instance").utf8_string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    Ivra::CInstanceSocket listener("Socket Test");
    EXPECT_TRUE(listener.Listen([](const wxString&, const wxArrayString&) {}));
  }

  // A folder of that name that others may enter is not used at all.
  const std::string open = (runtime + "/Open Test").utf8_string();
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ::chmod(open.c_str(), 0777);
  Ivra::CInstanceSocket refused("Open Test");
  EXPECT_TRUE(refused.GetPath().empty());
  EXPECT_FALSE(refused.Listen([](const wxString&, const wxArrayString&) {}));
  EXPECT_FALSE(refused.AskToRaise(wxString(), 500));
}

// Whether another copy runs is asked of its socket alone: nothing is made in
// the home folder (where the file choosers would show it), and what a copy
// that died left behind (the toolkit's lock file naming a process id that
// is in use again, its socket) stops no start.
TEST_F(ApplicationTest, OnlyACopyThatAnswersStopsAStart) {
  const std::string home = TamvexTest::TestHome().utf8_string();
  const std::string lock = home + "/Tamvex Manager-" + wxGetUserId().utf8_string();
  const std::string runtime = (TamvexTest::TestHome() + "/runtime/Tamvex Manager").utf8_string();
  // What a copy killed a while ago left: its socket, and the toolkit's lock
  // file naming its process id, which a live process has now.
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (runtime + "/instance").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  std::ofstream(lock) << ::getppid() << "\n";
  ::chmod(lock.c_str(), 0600);
  const auto homeEntries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = homeEntries();

  EXPECT_TRUE(wxGetApp().IsSingleInstance());
  EXPECT_EQ(homeEntries(), before);
  // This copy answers now.
  EXPECT_TRUE(Ivra::CInstanceSocket("Tamvex Manager").IsAnswered());
  wxGetApp().OnExit();
  NextRun();
  EXPECT_FALSE(Ivra::CInstanceSocket("Tamvex Manager").IsAnswered());
  std::filesystem::remove(lock);
}

// The three signals that ask a program to end come to the main loop, each
// once, and the process lives on; afterwards they are as they were.
TEST_F(ApplicationTest, QuitSignalsComeToTheMainLoop) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  {
    Ivra::CQuitSignals signals;
    std::vector<int> seen;
    ASSERT_TRUE(signals.Start([&](int signal) { seen.push_back(signal); }));
    Ivra::CQuitSignals another;
    EXPECT_FALSE(another.Start([](int) {}));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      ASSERT_EQ(::raise(signal), 0);
    }
    EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return seen.size() >= 3; }, 10s));
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A peer that trickles its request in, a byte at a time just inside the wait
// for each byte, holds the main loop no longer than one wait in all.
TEST_F(ApplicationTest, APeerThatTricklesItsRequestDoesNotHoldTheLoop) {
  Ivra::CInstanceSocket listener("Trickle Test");
  int requests = 0;
  ASSERT_TRUE(listener.Listen([&](const wxString&, const wxArrayString&) { ++requests; }));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, listener.GetPath().utf8_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  const std::string request = "raise trickling-along\n";
  std::atomic<size_t> sent{0};
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    for (char byte : request) {
      if (stop || ::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
        return;
      }
      ++sent;
      std::this_thread::sleep_for(190ms);
    }
  });
  // What the event loop would call with the connection waiting.
  listener.OnConnection();
  const size_t sentWhenBack = sent;
  stop = true;
  peer.join();
  ::close(fd);
  // The whole request takes the peer over four seconds; one wait of the
  // listener is over after a byte or two.
  EXPECT_LT(sentWhenBack, request.size() / 2);
  EXPECT_EQ(requests, 0);
}

// The real program, started with options; it shares this
// test's home, so its lock is the one this process would take. Its ports are
// the built-in emulator's, stored before, so it starts without asking for
// ports.
class RunningProgramTest : public ApplicationTest {
protected:
  void SetUpOnDisplay() override {
    FreshRun();
    Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, 8, 2048)
        .ConfigWrite();
    EndRun();
    NextRun();
    setenv("TAMVEX_MIDI_API", "builtin", 1);
    program = std::make_unique<TamvexTest::ChildProcess>(
        TAMVEX_MANAGER_PROGRAM, std::vector<std::string>{"-x", "--multiple"});
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(windows.IsOk()) << "no X display";
    // The lock is taken before the window is made.
    const bool up = TamvexTest::RunEventLoopUntil(
        [&] {
          return !program->Running() ||
                 Shown(TamvexTest::CXWindows::StartingWith("Tamvex Manager"));
        },
        60s, 20ms);
    ASSERT_TRUE(up && program->Running())
        << "the program did not come up; the display showed " << windows.Seen();
  }

  void TearDownOnDisplay() override {
    program.reset();
    ApplicationTest::TearDownOnDisplay();
  }

  // A window of the program (other tests' windows share the display) whose
  // title matches, mapped: a loaded machine names the window well before it
  // shows it.
  bool Shown(const TamvexTest::CXWindows::TitleMatch& title) {
    return !windows.Find(program->Pid(), title).empty();
  }

  // Whether the program's message log has a line with text in it, within
  // limit. The file changes without an event of this process: looked at
  // every 20 ms.
  static bool Logs(const std::string& text, std::chrono::milliseconds limit = 30s) {
    return TamvexTest::RunEventLoopUntil(
        [&] { return ReadFile(TamvexTest::MessageLogFile()).find(text) != std::string::npos; },
        limit, 20ms);
  }

  // A second copy started with args: it hands them over and ends, well.
  void HandOver(const std::vector<std::string>& args) {
    TamvexTest::ChildProcess second(TAMVEX_MANAGER_PROGRAM, args);
    ASSERT_TRUE(second.Started());
    const int status = second.WaitForExit(60);
    ASSERT_NE(status, -1) << "the second copy did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  }

  TamvexTest::CXWindows windows;
  std::unique_ptr<TamvexTest::ChildProcess> program;
};

TEST_F(RunningProgramTest, TitleCarriesTheOptionSummary) {
  // The window may come up with the resource's title before it gets its own.
  EXPECT_FALSE(
      windows.WaitFor(program->Pid(), TamvexTest::CXWindows::Exactly("Tamvex Manager [-agrm]"), 20s)
          .empty())
      << "the display showed " << windows.Seen();
}

// A desktop ties a window to the entry it was launched from (its icon, its
// place in the dock) by the entry's file name: the app id on Wayland (GLib's
// program name, which GTK also writes as the instance part of WM_CLASS on
// X11) or the entry's StartupWMClass. All of them, and the AppStream id that
// software centres use, are one id.
TEST_F(RunningProgramTest, WindowCarriesTheDesktopEntrysId) {
  const std::string entry = TAMVEX_DESKTOP_ENTRY;
  const std::string id = std::filesystem::path(entry).stem().string();
  std::string startupClass;
  std::ifstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("StartupWMClass=", 0) == 0) {
      startupClass = line.substr(std::strlen("StartupWMClass="));
    }
  }
  EXPECT_EQ(startupClass, id);
  EXPECT_NE(ReadFile(TAMVEX_METAINFO).find("<id>" + id + "</id>"), std::string::npos);

  const auto shown = windows.WaitFor(
      program->Pid(), TamvexTest::CXWindows::StartingWith("Tamvex Manager"), 20s);
  ASSERT_FALSE(shown.empty()) << "the display showed " << windows.Seen();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(display, shown.front().id, &hint), 0);
  EXPECT_STREQ(hint.res_name, id.c_str());
  // The class part is the application's display name, which the toolkit
  // sets itself for every window.
  EXPECT_STREQ(hint.res_class, "Tamvex Manager");
  XFree(hint.res_name);
  XFree(hint.res_class);
  XCloseDisplay(display);
}

TEST_F(RunningProgramTest, ClosingTheWindowEndsTheProgramAndFreesTheLock) {
  ASSERT_TRUE(windows.CloseWindowsOf(program->Pid(), 20s))
      << "no window of the program to close; the display showed " << windows.Seen();
  const int status = program->WaitForExit(30);
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_FALSE(Ivra::CInstanceSocket("Tamvex Manager").IsAnswered());
}

// The signals that ask a program to end are Stop and Quit: the program ends
// as when its window is closed, and takes its socket with it.
TEST_F(RunningProgramTest, TermIntAndHupEndTheProgramAsClosingItsWindowDoes) {
  const std::string socket =
      (TamvexTest::TestHome() + "/runtime/Tamvex Manager/instance").utf8_string();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    if (!program->Running()) {
      SetUpOnDisplay();
    }
    ASSERT_TRUE(std::filesystem::exists(socket));
    ASSERT_EQ(::kill(program->Pid(), signal), 0);
    const int status = program->WaitForExit(30);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(Ivra::CInstanceSocket("Tamvex Manager").IsAnswered());
  }
}

// A settings file the program cannot read as it is: at the next start it is
// set aside and the window says so in a box; a signal while the box waits
// for the user ends the program as well.
TEST_F(RunningProgramTest, ABrokenSettingsFileIsSetAsideWithABoxThatASignalEnds) {
  ASSERT_TRUE(windows.CloseWindowsOf(program->Pid(), 20s));
  ASSERT_NE(program->WaitForExit(30), -1);
  const std::string stored = ReadFile(StoreFile());
  { std::ofstream(StoreFile(), std::ios::app) << "=\n"; }
  program = std::make_unique<TamvexTest::ChildProcess>(TAMVEX_MANAGER_PROGRAM,
                                                       std::vector<std::string>{"-x"});
  ASSERT_TRUE(program->Started());
  // The box, titled with the name alone (the window's title has the options).
  EXPECT_FALSE(
      windows.WaitFor(program->Pid(), TamvexTest::CXWindows::Exactly("Tamvex Manager"), 60s)
          .empty())
      << "the display showed " << windows.Seen();
  EXPECT_EQ(ReadFile(StoreFile() + ".broken"), stored + "=\n");
  ASSERT_EQ(::kill(program->Pid(), SIGTERM), 0);
  const int status = program->WaitForExit(30);
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  std::filesystem::remove(StoreFile() + ".broken");
}

// A bank file opened from the file manager: the program started with it, or
// a second copy started with it while the program runs, which hands it to
// the running one and ends. Either way the Send Bank dialog opens with it,
// once the drum is connected; of several files the first is used.
TEST_F(RunningProgramTest, AFileGivenAtStartOrToTheCopyThatRunsOpensTheSendDialog) {
  TamvexTest::CScratchDir scratch;
  const std::string bank = (scratch.Path() / "Bank 7.tvx_bank").string();
  const std::string extra = (scratch.Path() / "Bank 8.tvx_bank").string();
  for (const std::string& file : {bank, extra}) {
    std::ofstream(file) << "a bank";
  }
  const TamvexTest::CXWindows::TitleMatch sendDialog =
      TamvexTest::CXWindows::Exactly("Send Bank to Drum");
  for (const bool handedOver : {true, false}) {
    SCOPED_TRACE(handedOver ? "handed over" : "at start");
    if (handedOver) {
      ASSERT_TRUE(Logs("Ready to roll"));
      HandOver({bank, extra});
    } else {
      // The copy of the first round has gone.
      program = std::make_unique<TamvexTest::ChildProcess>(
          TAMVEX_MANAGER_PROGRAM, std::vector<std::string>{"-x", bank, extra});
      ASSERT_TRUE(program->Started());
    }
    EXPECT_FALSE(windows.WaitFor(program->Pid(), sendDialog, 30s).empty())
        << "the display showed " << windows.Seen() << "\n"
        << ReadFile(TamvexTest::MessageLogFile());
    EXPECT_TRUE(Logs("Not used: " + extra + " (one bank file is sent at a time)."));
    // Stop and Quit ends the dialog as its Cancel would.
    const int status = program->Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    std::filesystem::remove(TamvexTest::MessageLogFile());
  }
}

// A name that is no file to send gets the box a dropped one gets, in the
// running copy, which came to the front.
TEST_F(RunningProgramTest, AHandedOverNameThatIsNoReadableFileGetsTheBox) {
  TamvexTest::CScratchDir scratch;
  const std::string folder = scratch.Path().string();
  HandOver({folder});
  EXPECT_TRUE(Logs("Unable to read " + folder + ": not a file"))
      << ReadFile(TamvexTest::MessageLogFile());
  EXPECT_TRUE(Logs("Tamvex Manager was started again: this window came to the front."));
  EXPECT_FALSE(
      windows.WaitFor(program->Pid(), TamvexTest::CXWindows::Exactly("Send Bank to Drum"), 20s)
          .empty())
      << "no box; the display showed " << windows.Seen();
}

TEST_F(RunningProgramTest, SecondInstanceOfTheSameUserIsRefused) {
  // The running copy answers on its socket.
  EXPECT_TRUE(Ivra::CInstanceSocket("Tamvex Manager").IsAnswered());

  // This process starting up as a second copy.
  EndRun();
  TamvexTest::SMessageSeen seen;
  bool started = true;
  wxTEST_DIALOG(started = wxGetApp().OnInit(), TamvexTest::AnswerMessage(wxID_OK, &seen));
  EXPECT_FALSE(started);
  EXPECT_EQ(seen.message, "Tamvex Manager is already running.");
  EXPECT_EQ(seen.caption, "Tamvex Manager");
  EXPECT_TRUE(seen.style & wxICON_INFORMATION);
  EXPECT_EQ(seen.parent, nullptr);
  // It cleaned up after itself, and made no window.
  EXPECT_EQ(wxGetApp().GetConfig(), nullptr);
  EXPECT_EQ(wxGetApp().GetTopWindow(), nullptr);
  // A copy that went says how: its wait status (a signal in the low bits).
  EXPECT_TRUE(program->Running()) << "wait status " << program->Stop();
  // Before its message, it asked the running copy to come to the front, and
  // that one did (and says so in its message log).
  EXPECT_TRUE(TamvexTest::RunEventLoopUntil(
      [] {
        return ReadFile(TamvexTest::MessageLogFile())
                   .find("Tamvex Manager was started again: this window came to the front.") !=
               std::string::npos;
      },
      20s))
      << ReadFile(TamvexTest::MessageLogFile());
  // Its socket is in the user's runtime folder, for the user alone.
  struct stat info {};
  const std::string socket =
      (TamvexTest::TestHome() + "/runtime/Tamvex Manager/instance").utf8_string();
  ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((TamvexTest::TestHome() + "/runtime/Tamvex Manager").utf8_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
