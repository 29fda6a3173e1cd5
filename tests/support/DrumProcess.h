#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace TamvexTest {

// tamvex-drum as a child process, stopped (SIGTERM, then waited for; SIGKILL
// after ten seconds) when the object goes. Start waits for the program's ready line and keeps the
// port names it printed.
class CDrumProcess {
public:
  CDrumProcess() = default;
  ~CDrumProcess();
  CDrumProcess(const CDrumProcess&) = delete;
  CDrumProcess& operator=(const CDrumProcess&) = delete;

  // False, with the reason in GetError(), when the program does not start or
  // prints no ready line within the limit.
  bool Start(const std::vector<std::string>& arguments,
             std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Its exit code; -1 when it did not exit normally (or had to be killed).
  int Stop();
  // Ends it at once (SIGKILL), as a crash would: its ports go without a
  // close of its client.
  void Kill();

  // The drum's ports: the computer's output goes to InName, its input comes
  // from OutName.
  const std::string& InName() const { return m_inName; }
  const std::string& OutName() const { return m_outName; }
  const std::string& GetError() const { return m_error; }

  // A client name no other test uses: the prefix, the process and a count.
  static std::string UniqueName(const std::string& prefix);
  static std::string ProgramPath();

private:
  pid_t m_pid = -1;
  int m_stdout = -1;
  std::string m_inName;
  std::string m_outName;
  std::string m_error;
};

}  // namespace TamvexTest
