#include "WakeReference.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace TamvexBench {

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

constexpr size_t kBodyBytes = 271;
constexpr size_t kHeaderBytes = 24;

// Writes one program file as the manager's program file writer does: all
// but the header, then the header.
bool WriteProgramFile(const std::filesystem::path& path, const std::vector<unsigned char>& body,
                      const std::vector<unsigned char>& header) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  ok = ok && ::lseek(fd, 0, SEEK_SET) == 0;
  ok = ok && ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace

SWakeCost MeasureWakeReference(const std::filesystem::path& folder, std::chrono::microseconds gap,
                               unsigned programs) {
  SWakeCost cost;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    return cost;
  }
  std::mutex mutex;
  std::condition_variable asked;
  unsigned requests = 0;
  bool stop = false;

  // The answering side: for each request, after the gap, one byte down the
  // pipe.
  std::thread answerer([&] {
    unsigned answered = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        asked.wait(lock, [&] { return stop || requests > answered; });
        if (stop) {
          return;
        }
      }
      if (gap.count() > 0) {
        std::this_thread::sleep_for(gap);
      }
      const char byte = 's';
      if (::write(pipeFds[1], &byte, 1) != 1) {
        return;
      }
      ++answered;
    }
  });

  const auto ask = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++requests;
    }
    asked.notify_one();
  };

  std::vector<unsigned char> body(kBodyBytes, 0x5A);
  std::vector<unsigned char> header(kHeaderBytes, 0x00);
  bool ok = true;
  const double start = ThreadCpuMs();
  ask();
  for (unsigned i = 0; i < programs && ok; ++i) {
    pollfd wait{pipeFds[0], POLLIN, 0};
    char byte = 0;
    ok = ::poll(&wait, 1, 5000) == 1 && ::read(pipeFds[0], &byte, 1) == 1;
    char name[32];
    std::snprintf(name, sizeof name, "Program %03u.tvxp", i);
    ok = ok && WriteProgramFile(folder / name, body, header);
    if (ok && i + 1 < programs) {
      ask();
    }
  }
  cost.cpuMs = (ThreadCpuMs() - start) / programs;
  cost.ok = ok;

  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  asked.notify_one();
  answerer.join();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  std::error_code ignored;
  for (unsigned i = 0; i < programs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Program %03u.tvxp", i);
    std::filesystem::remove(folder / name, ignored);
  }
  return cost;
}

}  // namespace TamvexBench
