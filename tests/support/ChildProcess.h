#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace TamvexTest {

// A program started by a test, with the test's environment, its output going
// to the test's. Stopped (SIGTERM, then waited for; SIGKILL when it does not
// end within ten seconds) when the object goes.
class ChildProcess {
public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // True while the program has not ended.
  bool Running();
  // Sends SIGTERM and waits, at most ten seconds before SIGKILL; returns the
  // wait status (or -1).
  int Stop();
  // Waits up to seconds for the program to end by itself; its wait status,
  // or -1 when it still runs.
  int WaitForExit(int seconds);

private:
  pid_t m_pid = -1;
  int m_status = -1;
};

// Runs a command through the shell and returns its exit code.
int RunCommand(const std::string& command);
// Runs a command through the shell and returns what it wrote on standard
// output.
std::string CommandOutput(const std::string& command);

}  // namespace TamvexTest
