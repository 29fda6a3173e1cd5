#include "ivra/midi/TransactionID.h"

#include <wx/thread.h>

namespace Ivra {
namespace MIDI {

int GetNextTransactionID() {
  // Made on first use, so no other static initialiser can find it unmade.
  static wxCriticalSection s_lock;
  static int s_counter = 0;
  wxCriticalSectionLocker locker(s_lock);
  return ++s_counter;
}

}  // namespace MIDI
}  // namespace Ivra
