#pragma once

#include "protocol/TransmitBase.h"

namespace TamvexTest {

// Shortens the protocol clients' reply time-out for one test and restores the
// real one afterwards.
class CReplyTimeout {
public:
  explicit CReplyTimeout(unsigned ms) { CTransmitBase::SetReplyTimeoutForTesting(ms); }
  ~CReplyTimeout() { CTransmitBase::SetReplyTimeoutForTesting(0); }
  CReplyTimeout(const CReplyTimeout&) = delete;
  CReplyTimeout& operator=(const CReplyTimeout&) = delete;
};

}  // namespace TamvexTest
