#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TamvexTest {

// tamvex-cli (or another program) as a child process: its output collected, its exit code, a
// signal sent to it on cue. The environment is this process's with the
// given entries replaced. Standard output and standard error are each a pipe
// or a pseudo-terminal (of kColumns columns, which passes what the child
// writes unchanged: no "\r" added before a new line).
class CCliProcess {
public:
  struct SOutcome {
    int exit = -1;  // -1: killed, or did not end in time
    std::string out;
    // With stderr a terminal: the messages alone (the lines that start with
    // "tamvex-cli: "), and everything as written in progress.
    std::string err;
    std::string progress;
  };

  // Which of the child's outputs is a terminal.
  enum ETerminal : unsigned {
    kNoTerminal = 0,
    kOutTerminal = 1,
    kErrTerminal = 2,
  };
  static constexpr unsigned short kColumns = 100;

  CCliProcess();
  // Another program of ours (tamvex-drum), run the same way.
  explicit CCliProcess(std::string program);
  ~CCliProcess();
  CCliProcess(const CCliProcess&) = delete;
  CCliProcess& operator=(const CCliProcess&) = delete;

  // The width of the terminals Start makes.
  void SetColumns(unsigned short columns) { m_columns = columns; }
  bool Start(const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment,
             unsigned terminals = kNoTerminal);
  // Reads until done(standard output so far) holds; false when the time ran out.
  bool WaitForOutput(const std::function<bool(const std::string&)>& done,
                     std::chrono::milliseconds limit);
  // The same for standard error (where the progress goes on a terminal).
  bool WaitForError(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds limit);
  void Signal(int signal);
  // The child's process id; -1 before it started.
  pid_t Pid() const { return m_pid; }
  // Reads everything and waits for the exit; a child still running at the
  // limit is killed.
  SOutcome Wait(std::chrono::milliseconds limit);

  static SOutcome Run(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(30000),
                      unsigned terminals = kNoTerminal);
  static SOutcome Run(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

private:
  // Reads what is there, waiting at most the given time; false when both
  // outputs have ended.
  bool Pump(std::chrono::milliseconds wait);
  bool WaitFor(const std::string& text, const std::function<bool(const std::string&)>& done,
               std::chrono::milliseconds limit);

  std::string m_program;
  pid_t m_pid = -1;
  int m_out = -1;
  int m_err = -1;
  unsigned short m_columns = kColumns;
  bool m_errTerminal = false;
  std::string m_outText;
  std::string m_errText;
};

}  // namespace TamvexTest
