/*
 * Owns a list of jobs and runs them in the order they were added, one for each call of Process.
 * The running job sits in m_current, where data, completion and result text are passed through to
 * it, while m_next counts the jobs started and drives the progress.
 */
#include "transfer/Queue.h"

#include <cmath>
#include <limits>

namespace Queue {

CQueue::CQueue() : m_next(0) {}

CQueue::~CQueue() {
  m_current.reset();
  m_jobs.clear();
}

void CQueue::Add(std::unique_ptr<CQueueEntryBase> job) {
  m_jobs.push_back(std::move(job));
}

EResult CQueue::Process() {
  m_current.reset();
  if (m_next >= m_jobs.size()) {
    return QueueEmpty;
  }
  m_current = std::move(m_jobs[m_next]);
  // Moves on before Execute, so a job that fails also counts as started.
  ++m_next;
  return m_current->Execute();
}

bool CQueue::IsActionCompleted() const {
  return !m_current || m_current->IsSynchronous();
}

EResult CQueue::OnData(const Protocol::ProgDump::IProgDump::SData& data) {
  return m_current ? m_current->OnData(data) : Success;
}

void CQueue::OnDone() {
  if (m_current) {
    m_current->OnDone();
  }
}

wxString CQueue::GetNextStatusText() const {
  // Places before m_next are empty pointers, so only m_next and later may be read.
  return m_next < m_jobs.size() ? m_jobs[m_next]->GetStatusText() : wxString();
}

unsigned CQueue::GetProgress() const {
  if (m_jobs.empty()) {
    return 0;
  }
  // With 29 of 50 jobs started the float quotient is just under 0.58, so 57 is returned.
  const float quotient = static_cast<float>(m_next) / static_cast<float>(m_jobs.size());
  const double percent = std::trunc(static_cast<double>(quotient) * 100.0);
  if (percent <= 0.0) {
    return 0;
  }
  if (percent >= static_cast<double>(std::numeric_limits<unsigned>::max())) {
    return std::numeric_limits<unsigned>::max();
  }
  return static_cast<unsigned>(percent);
}

wxString CQueue::GetExecuteResultString() const {
  return m_current ? m_current->GetResultString() : wxString("Unknown error");
}

wxString CQueue::GetResultString(EResult result) {
  switch (result) {
    case Success:
      return "Success";
    case QueueEmpty:
      return "Queue is empty";
    case Error:
      return "Error";
  }
  return "Unknown error";
}

}  // namespace Queue
