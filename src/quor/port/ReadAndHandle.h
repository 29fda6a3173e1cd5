#pragma once

#include "quor/BitStream.h"

namespace Quor {
namespace Port {

// Dispatch step shared by the protocols: reads one received message and hands
// it to its handler. A message whose payload did not hold its fields was not
// read (Read returned 0) and is not handed on; false then.
template <typename TMessage, typename THandler>
bool ReadAndHandle(TMessage message, const CBitStreamI& stream, THandler&& handler) {
  if (message.Read(stream) == 0) {
    return false;
  }
  handler(static_cast<const TMessage&>(message));
  return true;
}

}  // namespace Port
}  // namespace Quor
