/*
 * Gives jobs their defaults: data are accepted unread, completion does nothing, and the result
 * text is "Unknown error" until set.
 */
#include "transfer/QueueEntryBase.h"

namespace Queue {

CQueueEntryBase::CQueueEntryBase() : m_resultString("Unknown error") {}

CQueueEntryBase::~CQueueEntryBase() = default;

EResult CQueueEntryBase::OnData(const Protocol::ProgDump::IProgDump::SData&) {
  return Success;
}

void CQueueEntryBase::OnDone() {}

wxString CQueueEntryBase::GetResultString() const {
  return m_resultString;
}

}  // namespace Queue
