#pragma once

#include <wx/string.h>

#include "protocol/IProgDump.h"

namespace Queue {

// The result of a job step. Jobs return Success or Error; the queue returns
// QueueEmpty when no job is left.
// Fixed underlying type, so that GetResultString can name any value.
enum EResult : int {
  Success = 0,
  QueueEmpty = 1,
  Error = 3,
};

// One job of a bank transfer. A job is started once (Execute) and either
// finishes inside Execute (synchronous) or waits for the drum, whose answer
// reaches it through the transfer manager.
class CQueueEntryBase {
public:
  CQueueEntryBase();
  virtual ~CQueueEntryBase();
  CQueueEntryBase(const CQueueEntryBase&) = delete;
  CQueueEntryBase& operator=(const CQueueEntryBase&) = delete;

  [[nodiscard]] virtual EResult Execute() = 0;
  // A program has arrived for this job; the base ignores it.
  [[nodiscard]] virtual EResult OnData(const Protocol::ProgDump::IProgDump::SData& data);
  // The drum has done what this job asked (a program stored); the base
  // ignores it.
  virtual void OnDone();
  // True when Execute does the whole job.
  [[nodiscard]] virtual bool IsSynchronous() const = 0;

  // The text of the last failure, which the transfer manager shows.
  [[nodiscard]] wxString GetResultString() const;

  // The step this job is of its run, shown beside the status while it runs
  // ("Getting bank 3: program 17 of 50"); empty: none.
  [[nodiscard]] const wxString& GetStatusText() const { return m_statusText; }
  void SetStatusText(const wxString& text) { m_statusText = text; }

protected:
  void SetResultString(const wxString& text) { m_resultString = text; }

private:
  wxString m_resultString;
  wxString m_statusText;
};

}  // namespace Queue
