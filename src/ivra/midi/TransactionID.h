#pragma once

namespace Ivra {
namespace MIDI {

// The next System Exclusive transaction of the process: 1, 2, 3 and so on;
// -1 stands for no transaction. Any thread.
int GetNextTransactionID();

}  // namespace MIDI
}  // namespace Ivra
