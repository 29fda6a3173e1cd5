#pragma once

#include <gtest/gtest.h>

#include "quor/BitStream.h"
#include "quor/port/ProtocolBase.h"

namespace TamvexTest {

// Writes the message into a transmit buffer as the clients have it and sends
// it through its protocol's port; the transaction identifier, or -1.
template <typename TMessage>
int SendThrough(const TMessage& message) {
  unsigned char buffer[292];
  Quor::CBitStreamO stream(buffer, sizeof buffer * 8);
  if (message.Write(&stream) == 0) {
    ADD_FAILURE() << "the message did not fit";
    return -1;
  }
  return message.GetProtocol()->SendAsync(stream);
}

}  // namespace TamvexTest
