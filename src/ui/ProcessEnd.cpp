#include "ui/ProcessEnd.h"

#include <utility>

CProcessEnd::CProcessEnd(Ended ended) : m_ended(std::move(ended)) {}

void CProcessEnd::OnTerminate(int, int status) {
  const Ended ended = std::move(m_ended);
  // The toolkit is done with the object once this call returns.
  delete this;
  if (ended) {
    ended(status);
  }
}
