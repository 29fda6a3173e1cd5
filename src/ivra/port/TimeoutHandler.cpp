#include "ivra/port/TimeoutHandler.h"

namespace Ivra {
namespace Port {

bool CTimeoutHandler::StartTimer(unsigned ms) {
  // The toolkit stops a running timer before it starts it again.
  return Start(static_cast<int>(ms), wxTIMER_ONE_SHOT);
}

void CTimeoutHandler::StopTimer() {
  StopTimerIfRunning();
}

void CTimeoutHandler::StopTimerIfRunning() {
  if (IsRunning()) {
    Stop();
  }
}

void CTimeoutHandler::Notify() {
  OnTimeout();
}

}  // namespace Port
}  // namespace Ivra
