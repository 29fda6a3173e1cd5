#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator/Memory.h"
#include "emulator/Settings.h"

namespace Emulator {

class CResponder;

// The emulated drum: the drum's side of the control protocol (7, version 0)
// and of the program-dump protocol (8, version 3 unless configured), with 8
// banks of 50 locations in memory. Requests come in as whole System Exclusive
// messages from any thread; the drum works on a thread of its own and sends
// its replies from there, after the configured latency and wire time, and its
// real-time bytes (active sensing, clock) when they are due.
class CDrum {
public:
  using TimePoint = std::chrono::steady_clock::time_point;

  class IOutput {
  public:
    // Called on the drum's thread with one message as the cable carries it:
    // a System Exclusive message F0 to F7 with the real-time bytes that fell
    // between its bytes, a real-time byte alone, or the start of a message
    // that was cut off (F0 and data bytes, no F7).
    virtual void Drum_OnSend(const uint8_t* data, size_t length) = 0;

  protected:
    ~IOutput() = default;
  };

  // Starts with the demonstration content.
  explicit CDrum(const SSettings& settings = SSettings());
  ~CDrum();
  CDrum(const CDrum&) = delete;
  CDrum& operator=(const CDrum&) = delete;

  // Where replies go; null drops them. Returns when no reply is being handed
  // to the previous output.
  void SetOutput(IOutput* output);

  void Configure(const SSettings& settings);
  SSettings GetSettings() const;

  // One message from the computer; anything but System Exclusive is ignored.
  // Returns when its last byte has arrived at the drum (now, unless the wire
  // rate is emulated). Any thread.
  TimePoint Receive(const uint8_t* data, size_t length);

  // Waits until every received message has been handled and every reply
  // sent; false when that did not happen within the limit.
  [[nodiscard]] bool WaitUntilIdle(std::chrono::milliseconds limit);

  // The memory, banks 0 to 7 and locations 0 to 49.
  std::optional<SProgram> GetProgram(unsigned bank, unsigned location) const;
  bool SetProgram(unsigned bank, unsigned location, const SProgram& program);
  void EraseProgram(unsigned bank, unsigned location);
  CMemory GetMemory() const;
  void SetMemory(const CMemory& memory);

  // Keeps the memory in a file: loads it when it is there (a file that is
  // not a state file is refused: false), else writes the present memory to
  // it; from then on every store rewrites it.
  [[nodiscard]] bool UseStateFile(const std::string& path);

  // Requests received so far (every query, request and data message, also
  // those ignored by silence); the fault counts with the same numbers.
  unsigned GetRequestCount() const;
  void ResetRequestCount();

private:
  struct SJob {
    TimePoint due;
    uint64_t order;
    bool outgoing;
    std::vector<uint8_t> bytes;
    // Outgoing: when its first byte takes the cable. With the wire rate
    // emulated a reply is handed over when its last byte has arrived, so this
    // is its wire time before due; else it is due.
    TimePoint start;
  };
  // One kind of real-time byte the drum sends by itself.
  struct SRealTime {
    uint8_t byte;
    std::chrono::nanoseconds period;
    bool on = false;
    TimePoint next{};  // when the next one is due
  };
  struct SLater {
    bool operator()(const SJob& a, const SJob& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };

  void Run();
  void Handle(const SJob& job);
  void Schedule(TimePoint due, TimePoint start, bool outgoing, std::vector<uint8_t> bytes);
  // With m_queueMutex held: switches the real-time bytes as the settings say.
  void SetRealTime(const SSettings& settings, TimePoint now);
  // The real-time byte due first, or null when none is on.
  SRealTime* NextRealTime();
  // Sends a reply with the real-time bytes due before its last byte has
  // taken the cable: those due before it first, on their own, those due
  // while it is on its way between its bytes.
  void SendReply(const SJob& job);
  void Send(const uint8_t* data, size_t length);
  void SaveState();  // with m_mutex held

  // Guards the settings, the memory, the responder, the request count and the
  // state file.
  mutable std::mutex m_mutex;
  SSettings m_settings;
  CMemory m_memory;
  unsigned m_requests = 0;
  uint32_t m_serial = 0x00012345;
  std::unique_ptr<CResponder> m_responder;
  std::string m_statePath;

  std::mutex m_outputMutex;  // held while a reply is handed to the output
  IOutput* m_output = nullptr;

  std::mutex m_queueMutex;  // guards everything below
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::priority_queue<SJob, std::vector<SJob>, SLater> m_jobs;
  uint64_t m_nextOrder = 0;
  bool m_working = false;
  bool m_stop = false;
  TimePoint m_inputFree{};   // when the cable towards the drum is free again
  TimePoint m_outputFree{};  // when the cable from the drum is free again
  // Where the replies waiting in m_jobs begin to take the cable: a real-time
  // byte due after one of these waits for that reply and goes inside it.
  std::multiset<TimePoint> m_replyStarts;
  SRealTime m_sensing{0xFE, kActiveSensingPeriod};
  SRealTime m_clock{0xF8, kClockPeriod};
  std::thread m_thread;
};

}  // namespace Emulator
