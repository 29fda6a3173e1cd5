#include "emulator/Drum.h"

#include <algorithm>
#include <fstream>

#include "emulator/Responder.h"

namespace Emulator {

CDrum::CDrum(const SSettings& settings)
    : m_settings(settings), m_responder(std::make_unique<CResponder>(settings)) {
  m_memory.LoadDemoContent();
  m_thread = std::thread([this] { Run(); });
}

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

void CDrum::Configure(const SSettings& settings) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_settings = settings;
  // The protocols' versions are fixed at their construction.
  m_responder = std::make_unique<CResponder>(settings);
}

SSettings CDrum::GetSettings() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_settings;
}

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
      arrival = std::max(now, m_inputFree) + WireTime(length);
      m_inputFree = arrival;
    }
    m_jobs.push({arrival, m_nextOrder++, false, std::vector<uint8_t>(data, data + length)});
  }
  m_wake.notify_one();
  return arrival;
}

bool CDrum::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  return m_idle.wait_for(lock, limit, [this] { return m_jobs.empty() && !m_working; });
}

void CDrum::Schedule(TimePoint due, bool outgoing, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  m_jobs.push({due, m_nextOrder++, outgoing, std::move(bytes)});
}

void CDrum::Run() {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  while (!m_stop) {
    if (m_jobs.empty()) {
      m_wake.wait(lock);
      continue;
    }
    const TimePoint due = m_jobs.top().due;
    if (due > std::chrono::steady_clock::now()) {
      m_wake.wait_until(lock, due);
      continue;
    }
    // The queue hands out const references only; the job is popped at once.
    SJob job = std::move(const_cast<SJob&>(m_jobs.top()));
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

void CDrum::Handle(const SJob& job) {
  if (job.outgoing) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_output) {
      m_output->Drum_OnSend(job.bytes.data(), job.bytes.size());
    }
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
    TimePoint due = job.due + latency;
    if (wireRate) {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      due = std::max(due, m_outputFree) + WireTime(reply.size());
      m_outputFree = due;
    }
    Schedule(due, true, std::move(reply));
  }
}

std::optional<SProgram> CDrum::GetProgram(unsigned bank, unsigned location) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const SProgram* program = m_memory.Get(bank, location);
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
  m_requests = 0;
}

}  // namespace Emulator
