#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "protocol/IProgDump.h"
#include "transfer/QueueEntryBase.h"

namespace Queue {

// The jobs of one bank transfer, started one after the other. The queue does
// not drive itself: its owner calls Process again each time the running job
// has finished.
class CQueue {
public:
  CQueue();
  // The current job first, then every job not started yet.
  ~CQueue();
  CQueue(const CQueue&) = delete;
  CQueue& operator=(const CQueue&) = delete;

  void Add(std::unique_ptr<CQueueEntryBase> job);
  // Deletes the job just finished and starts the next one; QueueEmpty when
  // none is left. A job that failed stays current, so that its text can
  // still be read; it goes with the queue.
  [[nodiscard]] EResult Process();
  // Whether the job just started has already finished (it was synchronous).
  [[nodiscard]] bool IsActionCompleted() const;
  // Hands a received program to the current job; Success without one.
  [[nodiscard]] EResult OnData(const Protocol::ProgDump::IProgDump::SData& data);
  // The drum did what the current job asked.
  void OnDone();
  // The status text of the job that Process starts next; empty when it has
  // none or none is left.
  [[nodiscard]] wxString GetNextStatusText() const;
  // Per cent of the jobs started so far, 0 to 100. The quotient is rounded to
  // single precision before it is scaled, so some steps land one below the
  // exact percentage: with 51 jobs they are 0, 1, 3, 5, ..., 96, 98, 100.
  [[nodiscard]] unsigned GetProgress() const;
  // How many jobs have been started so far (the next one is job number
  // GetStarted() counted from 0), and how many there are in all.
  [[nodiscard]] unsigned GetStarted() const { return m_next; }
  [[nodiscard]] unsigned GetCount() const { return static_cast<unsigned>(m_jobs.size()); }
  [[nodiscard]] wxString GetExecuteResultString() const;

  [[nodiscard]] static wxString GetResultString(EResult result);

private:
  uint32_t m_next;
  std::unique_ptr<CQueueEntryBase> m_current;
  // Started jobs have moved to m_current and left an empty place.
  std::vector<std::unique_ptr<CQueueEntryBase>> m_jobs;
};

}  // namespace Queue
