/*
 * Runs a program with its standard output and error each on a pipe or a pseudo-terminal, collects
 * what it writes and reports how it ended. Start spawns the child and keeps the reading ends; Pump
 * moves available bytes into the two texts, and WaitFor and Wait loop over it. Wait comes last,
 * since it reaps the child and builds the outcome.
 */
#include "support/cli/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace TamvexTest {

CCliProcess::CCliProcess() : m_program(TAMVEX_CLI_PROGRAM) {}

CCliProcess::CCliProcess(std::string program) : m_program(std::move(program)) {}

CCliProcess::~CCliProcess() {
  // Wait sets m_pid to -1 once the child is reaped, so this ends just a child that was not waited
  // for.
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  if (m_out >= 0) {
    ::close(m_out);
  }
  if (m_err >= 0) {
    ::close(m_err);
  }
}

bool CCliProcess::Start(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment, unsigned terminals) {
  // A terminal that passes the bytes as written, so that what the test
  // reads is what the program wrote.
  const auto open = [this](int ends[2], bool terminal) {
    if (!terminal) {
      return ::pipe(ends) == 0;
    }
    winsize size{};
    size.ws_col = m_columns;
    size.ws_row = 24;
    if (::openpty(&ends[0], &ends[1], nullptr, nullptr, &size) != 0) {
      return false;
    }
    termios mode{};
    if (::tcgetattr(ends[1], &mode) == 0) {
      // With OPOST on, the terminal would turn "\n" into "\r\n", and Wait, which keeps what
      // follows the last "\r" of a line, would be left with empty lines.
      mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      (void)::tcsetattr(ends[1], TCSANOW, &mode);
    }
    return true;
  };
  int out[2];
  int err[2];
  if (!open(out, (terminals & kOutTerminal) != 0)) {
    return false;
  }
  m_errTerminal = (terminals & kErrTerminal) != 0;
  if (!open(err, m_errTerminal)) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);

  std::vector<std::string> words = {m_program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change between here and the spawn;
  // the same holds for entries and envp below.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives "A" and "b=c". The
    // map lets the caller's values replace inherited ones without duplicate names.
    const size_t equals = text.find('=');
    if (equals != std::string::npos) {
      merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [key, value] : environment) {
    merged[key] = value;
  }
  std::vector<std::string> entries;
  for (const auto& [key, value] : merged) {
    entries.push_back(key + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& entry : entries) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  // posix_spawn does not search PATH, so the program has to be given as a path.
  const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // Stored before the result is checked, so that the destructor closes them after a failed spawn
  // too. The writing ends are closed here because a copy left open would keep Pump from seeing the
  // end of the output.
  m_out = out[0];
  m_err = err[0];
  if (spawned != 0) {
    m_pid = -1;
    return false;
  }
  return true;
}

bool CCliProcess::Pump(std::chrono::milliseconds wait) {
  pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
  if (m_out < 0 && m_err < 0) {
    return false;
  }
  // True means more may come, so a timeout counts like new data; false is returned once both
  // streams are closed. poll skips an entry whose descriptor is negative.
  if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0) {
    return true;
  }
  std::string* texts[2] = {&m_outText, &m_errText};
  int* descriptors[2] = {&m_out, &m_err};
  for (int i = 0; i < 2; ++i) {
    // A hangup is read as well, because bytes may still be waiting; the stream is closed when read
    // finds nothing more.
    if (*descriptors[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::read(*descriptors[i], buffer, sizeof buffer);
    if (n > 0) {
      texts[i]->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // The end of a pipe, or of a terminal whose other side has closed (EIO).
      ::close(*descriptors[i]);
      *descriptors[i] = -1;
    }
  }
  return true;
}

bool CCliProcess::WaitFor(const std::string& text,
                          const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // text refers to m_outText or m_errText, which Pump extends during the loop. Both streams are
  // drained whichever is awaited, so the child does not block on the other.
  while (!done(text)) {
    if (std::chrono::steady_clock::now() >= deadline || !Pump(std::chrono::milliseconds(20))) {
      return done(text);
    }
  }
  return true;
}

bool CCliProcess::WaitForOutput(const std::function<bool(const std::string&)>& done,
                                std::chrono::milliseconds limit) {
  return WaitFor(m_outText, done, limit);
}

bool CCliProcess::WaitForError(const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds limit) {
  return WaitFor(m_errText, done, limit);
}

void CCliProcess::Signal(int signal) {
  if (m_pid > 0) {
    ::kill(m_pid, signal);
  }
}

CCliProcess::SOutcome CCliProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  SOutcome outcome;
  // Output is drained before the exit is awaited: a child facing a full pipe would block in its
  // write and not end.
  while (Pump(std::chrono::milliseconds(20))) {
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
  }
  int status = 0;
  if (m_pid > 0) {
    pid_t ended = 0;
    while ((ended = ::waitpid(m_pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      ::usleep(10000);
    }
    if (ended == 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
      // The -1 marks a child killed at the deadline; as after death by a signal, exit then keeps
      // its default.
      status = -1;
    }
    m_pid = -1;
    if (status != -1 && WIFEXITED(status)) {
      outcome.exit = WEXITSTATUS(status);
    }
  }
  outcome.out = m_outText;
  outcome.err = m_errText;
  if (m_errTerminal) {
    // What the terminal shows at the end of each line, as its user reads it.
    outcome.progress = m_errText;
    outcome.err.clear();
    size_t start = 0;
    while (start < m_errText.size()) {
      const size_t end = m_errText.find('\n', start);
      // For example, "10%\r50%\rtamvex-cli: done\n" leaves "tamvex-cli: done", which is kept,
      // while "10%\r50%\n" leaves "50%", which is dropped.
      std::string line = m_errText.substr(start, end - start);
      start = end == std::string::npos ? m_errText.size() : end + 1;
      const size_t back = line.rfind('\r');
      if (back != std::string::npos) {
        line.erase(0, back + 1);
      }
      if (line.rfind("tamvex-cli: ", 0) == 0) {
        outcome.err += line + "\n";
      }
    }
  }
  return outcome;
}

CCliProcess::SOutcome CCliProcess::Run(const std::vector<std::string>& arguments,
                                       const std::map<std::string, std::string>& environment,
                                       std::chrono::milliseconds limit, unsigned terminals) {
  CCliProcess process;
  if (!process.Start(arguments, environment, terminals)) {
    return {};
  }
  return process.Wait(limit);
}

CCliProcess::SOutcome CCliProcess::Run(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::map<std::string, std::string>& environment,
                                       std::chrono::milliseconds limit) {
  CCliProcess process(program);
  if (!process.Start(arguments, environment)) {
    return {};
  }
  return process.Wait(limit);
}

}  // namespace TamvexTest
