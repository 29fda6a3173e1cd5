/*
 * Runs the drum on one worker thread fed by a queue of timed jobs. Receive queues a message under
 * its arrival time; Run pops it when due, Handle has the responder work out the replies and queues
 * each as an outgoing job, and SendReply later hands that to the output. Real-time bytes never
 * enter the queue: Run sends them alone, or SendReply weaves them into a reply that has the cable.
 * The memory, queue and output each have their own mutex, and no function here takes one while
 * holding another; keep it so, since no order between them is set.
 */
#include "emulator/Drum.h"

#include <algorithm>
#include <fstream>

#include "emulator/Responder.h"

namespace Emulator {

namespace {

// A real-time byte to be woven into a reply; its due time only orders bytes that fall into the
// same gap.
struct SInside {
  size_t offset;  // after this many bytes of the message
  CDrum::TimePoint due;
  uint8_t byte;
};

}  // namespace

CDrum::CDrum(const SSettings& settings)
    : m_settings(settings), m_responder(std::make_unique<CResponder>(settings)) {
  m_memory.LoadDemoContent();
  SetRealTime(settings, std::chrono::steady_clock::now());
  // Started last, because Run uses the state set up above; until then SetRealTime needs no lock.
  m_thread = std::thread([this] { Run(); });
}

// Run looks at m_stop before each pass, so a job in hand is finished and those still queued are
// dropped.
CDrum::~CDrum() {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void CDrum::SetOutput(IOutput* output) {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  m_output = output;
}

// The memory, request count and serial number live in the drum, so they outlast the old responder.
// Jobs already queued keep their times.
void CDrum::Configure(const SSettings& settings) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
    // The protocols' versions are fixed at their construction.
    m_responder = std::make_unique<CResponder>(settings);
  }
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    SetRealTime(settings, std::chrono::steady_clock::now());
  }
  // Run may be asleep until a later time than the first beat of a byte just switched on.
  m_wake.notify_one();
}

void CDrum::SetRealTime(const SSettings& settings, TimePoint now) {
  for (auto [realTime, on] : {std::make_pair(&m_sensing, settings.activeSensing),
                              std::make_pair(&m_clock, settings.clock)}) {
    // One that was on keeps its beat.
    if (on && !realTime->on) {
      realTime->next = now;
    }
    realTime->on = on;
  }
}

CDrum::SRealTime* CDrum::NextRealTime() {
  SRealTime* first = nullptr;
  for (SRealTime* realTime : {&m_sensing, &m_clock}) {
    if (realTime->on && (!first || realTime->next < first->next)) {
      first = realTime;
    }
  }
  return first;
}

SSettings CDrum::GetSettings() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_settings;
}

// Does not wait for the arrival: with the wire rate emulated, the time returned may lie in the
// future.
CDrum::TimePoint CDrum::Receive(const uint8_t* data, size_t length) {
  const TimePoint now = std::chrono::steady_clock::now();
  if (length == 0 || data[0] != 0xF0) {
    return now;
  }
  const bool wireRate = GetSettings().wireRate;
  TimePoint arrival = now;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (wireRate) {
      // Messages queue up on the cable. At 320 microseconds a byte, 10 bytes given at 0 arrive at
      // 3200; 10 more given at 1000 arrive at 6400, not 4200.
      arrival = std::max(now, m_inputFree) + WireTime(length);
      m_inputFree = arrival;
    }
    m_jobs.push(
        {arrival, m_nextOrder++, false, std::vector<uint8_t>(data, data + length), arrival});
  }
  m_wake.notify_one();
  return arrival;
}

bool CDrum::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  // m_working covers the time when a job has left the queue but its replies are not in it yet.
  // Real-time bytes still to come do not count as work.
  return m_idle.wait_for(lock, limit, [this] { return m_jobs.empty() && !m_working; });
}

// Takes m_queueMutex itself, so the caller must not hold it. No wake is needed: the drum's thread
// makes the call and looks at the queue again before it sleeps.
void CDrum::Schedule(TimePoint due, TimePoint start, bool outgoing, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  m_jobs.push({due, m_nextOrder++, outgoing, std::move(bytes), start});
  if (outgoing) {
    m_replyStarts.insert(start);
  }
}

void CDrum::Run() {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  while (!m_stop) {
    const TimePoint now = std::chrono::steady_clock::now();
    const std::optional<TimePoint> due =
        m_jobs.empty() ? std::nullopt : std::optional<TimePoint>(m_jobs.top().due);
    SRealTime* realTime = NextRealTime();
    // A real-time byte due while a waiting reply has the cable goes inside
    // that reply, when it is sent.
    const bool held =
        realTime && !m_replyStarts.empty() && *m_replyStarts.begin() <= realTime->next;
    if (realTime && !held && realTime->next <= now && (!due || realTime->next <= *due)) {
      const uint8_t byte = realTime->byte;
      realTime->next += realTime->period;
      // Late (a loaded machine): the beat goes on without a burst of the ones
      // missed, from now, or from the request or reply already due by now:
      // the beats after its time still go where they fell due, inside its
      // reply.
      TimePoint from = now;
      if (due) {
        from = std::min(from, *due);
      }
      if (!m_replyStarts.empty()) {
        from = std::min(from, *m_replyStarts.begin());
      }
      // With a period of 10 ms, a beat due at 0 but sent at 35 is next due at 45 if nothing is
      // queued. If a reply began at 20, it is next due at 30 and goes inside that reply.
      if (realTime->next <= from) {
        realTime->next = from + realTime->period;
      }
      m_working = true;
      lock.unlock();
      Send(&byte, 1);
      lock.lock();
      m_working = false;
      if (m_jobs.empty()) {
        m_idle.notify_all();
      }
      continue;
    }
    if (!due || *due > now) {
      std::optional<TimePoint> wake = due;
      // A held byte sets no alarm: the reply it waits for is in the queue and does.
      if (realTime && !held && (!wake || realTime->next < *wake)) {
        wake = realTime->next;
      }
      if (wake) {
        m_wake.wait_until(lock, *wake);
      } else {
        m_wake.wait(lock);
      }
      continue;
    }
    // The queue hands out const references only; the job is popped at once.
    SJob job = std::move(const_cast<SJob&>(m_jobs.top()));
    // The move empties only the job's bytes; due and order, which the heap compares, stay intact
    // for the pop.
    m_jobs.pop();
    m_working = true;
    lock.unlock();
    Handle(job);
    lock.lock();
    m_working = false;
    if (m_jobs.empty()) {
      m_idle.notify_all();
    }
  }
}

// The mutex is held during the call, so an output must not call SetOutput from Drum_OnSend: it
// would deadlock.
void CDrum::Send(const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> lock(m_outputMutex);
  if (m_output) {
    m_output->Drum_OnSend(data, length);
  }
}

void CDrum::SendReply(const SJob& job) {
  const std::vector<uint8_t>& bytes = job.bytes;
  std::vector<uint8_t> before;
  std::vector<SInside> inside;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    const auto start = m_replyStarts.find(job.start);
    if (start != m_replyStarts.end()) {
      // Erases by iterator, as replies may share a start and erasing by value would remove them
      // all.
      m_replyStarts.erase(start);
    }
    // Counted without the wire rate too; the reply then leaves whole at its start, and bytes due
    // before this end leave early with it.
    const TimePoint end = job.start + WireTime(bytes.size());
    for (SRealTime* realTime : {&m_sensing, &m_clock}) {
      bool late = false;
      for (; realTime->on && realTime->next < end; realTime->next += realTime->period) {
        if (realTime->next < job.start || bytes.size() < 2) {
          // Due before the reply: it goes first, on its own; of several that
          // a late thread missed, one.
          if (!late) {
            before.push_back(realTime->byte);
          }
          late = realTime->next < job.start;
          continue;
        }
        // A cable carries one byte in 320 microseconds; the byte goes between
        // the reply's bytes, never before its F0 or after its F7.
        const auto byteTime = WireTime(1);
        // A byte due 1000 microseconds after the start gets 1000 / 320 = 3 and follows the third
        // byte; one due at the start itself gets 0, raised to 1 to stay behind the F0.
        const size_t offset = static_cast<size_t>((realTime->next - job.start) / byteTime);
        inside.push_back(
            {std::clamp<size_t>(offset, 1, bytes.size() - 1), realTime->next, realTime->byte});
      }
    }
  }
  for (const uint8_t byte : before) {
    Send(&byte, 1);
  }
  if (inside.empty()) {
    Send(bytes.data(), bytes.size());
    return;
  }
  std::sort(inside.begin(), inside.end(), [](const SInside& a, const SInside& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.due < b.due;
  });
  std::vector<uint8_t> carried;
  carried.reserve(bytes.size() + inside.size());
  size_t at = 0;
  for (const SInside& byte : inside) {
    // F0 01 02 F7 with FE at offset 1 and F8 at 3 becomes F0 FE 01 02 F8 F7. Equal offsets copy
    // nothing in between.
    carried.insert(carried.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(byte.offset));
    carried.push_back(byte.byte);
    at = byte.offset;
  }
  carried.insert(carried.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  Send(carried.data(), carried.size());
}

void CDrum::Handle(const SJob& job) {
  if (job.outgoing) {
    SendReply(job);
    return;
  }
  std::vector<std::vector<uint8_t>> replies;
  std::chrono::microseconds latency{0};
  bool wireRate = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    latency = m_settings.latency;
    wireRate = m_settings.wireRate;
    CResponder::SContext context{m_settings, m_memory, m_requests, m_serial};
    replies = m_responder->Handle(job.bytes.data(), job.bytes.size(), context);
    if (context.stored) {
      SaveState();
    }
  }
  for (auto& reply : replies) {
    // Counted from the arrival, not from now, so time spent handling does not add to the latency.
    TimePoint due = job.due + latency;
    TimePoint start = due;
    if (wireRate) {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      start = std::max(due, m_outputFree);
      due = start + WireTime(reply.size());
      m_outputFree = due;
    }
    Schedule(due, start, true, std::move(reply));
  }
}

std::optional<SProgram> CDrum::GetProgram(unsigned bank, unsigned location) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const SProgram* program = m_memory.Get(bank, location);
  // Copied under the lock, since the drum's thread may change the location once it is released.
  return program ? std::optional<SProgram>(*program) : std::nullopt;
}

bool CDrum::SetProgram(unsigned bank, unsigned location, const SProgram& program) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_memory.Set(bank, location, program)) {
    return false;
  }
  SaveState();
  return true;
}

void CDrum::EraseProgram(unsigned bank, unsigned location) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_memory.Erase(bank, location);
  SaveState();
}

CMemory CDrum::GetMemory() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_memory;
}

void CDrum::SetMemory(const CMemory& memory) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_memory = memory;
  SaveState();
}

void CDrum::SaveState() {
  if (!m_statePath.empty()) {
    // A drum keeps what it stored even if it is killed; the next run loads it.
    (void)m_memory.Save(m_statePath);
  }
}

bool CDrum::UseStateFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::ifstream probe(path, std::ios::binary);
  const bool exists = static_cast<bool>(probe);
  probe.close();
  // A file that cannot be opened counts as absent. On failure the earlier state path, if there was
  // one, stays in use.
  if (exists ? !m_memory.Load(path) : !m_memory.Save(path)) {
    return false;
  }
  m_statePath = path;
  return true;
}

unsigned CDrum::GetRequestCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void CDrum::ResetRequestCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The next request is number 1 again, so a fault at 3 with count 2 hits the third and fourth
  // from here.
  m_requests = 0;
}

}  // namespace Emulator
