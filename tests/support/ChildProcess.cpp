/*
 * Starts a program and follows it through one process id and one wait status; two helpers run
 * shell commands. Running polls without blocking, and WaitForExit and Stop build on it. Once the
 * child is reaped the id is -1, so later calls send no signal and return the stored status.
 */
#include "support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace TamvexTest {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  // posix_spawn finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    m_pid = -1;
  }
}

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Running() {
  if (m_pid <= 0) {
    return false;
  }
  const pid_t done = waitpid(m_pid, &m_status, WNOHANG);
  if (done == m_pid) {
    m_pid = -1;
    return false;
  }
  return true;
}

// The id is tested again after the wait, so SIGKILL goes out just when the child is still
// unreaped.
int ChildProcess::Stop() {
  if (m_pid > 0) {
    const pid_t pid = m_pid;
    kill(pid, SIGTERM);
    // A program that hangs on its way out must not hang the test with it.
    if (WaitForExit(10) == -1 && m_pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &m_status, 0);
      m_pid = -1;
    }
  }
  return m_status;
}

// The result is the raw wait status, not an exit code.
int ChildProcess::WaitForExit(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return m_status;
}

// A command ended by a signal gives -1.
int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    return output;
  }
  char buffer[256];
  // Appending by count keeps zero bytes in the output.
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
    output.append(buffer, n);
  }
  pclose(pipe);
  return output;
}

}  // namespace TamvexTest
