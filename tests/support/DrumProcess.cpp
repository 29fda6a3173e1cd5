#include "support/DrumProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

extern char** environ;

namespace TamvexTest {

std::string CDrumProcess::ProgramPath() {
  return TAMVEX_DRUM_PROGRAM;
}

std::string CDrumProcess::UniqueName(const std::string& prefix) {
  static std::atomic<int> count{0};
  return prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

CDrumProcess::~CDrumProcess() {
  Stop();
}

bool CDrumProcess::Start(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds limit) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    m_error = "no pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // The test's own JACK clients hold sockets to the server; a child that
  // kept copies would keep them open after the test ends, and the server
  // would block for good writing to a client that never reads.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string program = ProgramPath();
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    m_pid = -1;
    m_error = "cannot start " + program;
    return false;
  }
  m_stdout = pipe_fds[0];

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      m_error = "no ready line from tamvex-drum";
      return false;
    }
    pollfd fd{m_stdout, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char c;
    const ssize_t got = read(m_stdout, &c, 1);
    if (got <= 0) {
      m_error = "tamvex-drum ended before it was ready";
      return false;
    }
    if (c != '\n') {
      line += c;
      continue;
    }
    // "tamvex-drum: ready, in NAME:in, out NAME:out"
    const std::string in = ", in ";
    const std::string out = ", out ";
    const size_t inAt = line.find(in);
    const size_t outAt = line.find(out);
    if (line.rfind("tamvex-drum: ready", 0) == 0 && inAt != std::string::npos &&
        outAt != std::string::npos) {
      m_inName = line.substr(inAt + in.size(), outAt - inAt - in.size());
      m_outName = line.substr(outAt + out.size());
      return true;
    }
    line.clear();
  }
}

void CDrumProcess::Kill() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    Stop();
  }
}

int CDrumProcess::Stop() {
  if (m_pid <= 0) {
    return -1;
  }
  kill(m_pid, SIGTERM);
  // A drum that hangs on its way out must not hang the test with it: after
  // ten seconds it is killed, and the test sees that it did not end well.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  m_pid = -1;
  if (m_stdout >= 0) {
    close(m_stdout);
    m_stdout = -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace TamvexTest
