#pragma once

// What a recording protocol keeps of the last message it was handed: which
// handler ran (the message's class name), every field as a number, the name
// and data of a data message, and, when asked, the message written back by
// its own Write through the protocol's port.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quor/BitStream.h"

namespace TamvexTest {

using Bytes = std::vector<unsigned char>;

struct SRecord {
  const char* m_handler = nullptr;
  std::vector<uint32_t> m_fields;
  std::string m_name;
  Bytes m_data;
  Bytes m_rewritten;
};

class CRecorder {
public:
  // The largest frame a client sends: 7 prolog, 3 header, 280 packed, 2 epilog.
  static constexpr uint32_t kTransmitSize = 292;

  int m_calls = 0;
  SRecord m_last;
  bool m_rewrite = true;

protected:
  template <typename TMessage>
  void Note(const char* handler, const TMessage& message, std::initializer_list<uint32_t> fields) {
    ++m_calls;
    m_last.m_handler = handler;
    m_last.m_fields.assign(fields);
    m_last.m_name.clear();
    m_last.m_data.clear();
    m_last.m_rewritten.clear();
    if (m_rewrite) {
      unsigned char buffer[kTransmitSize];
      Quor::CBitStreamO stream(buffer, kTransmitSize * 8);
      const uint32_t length = message.Write(&stream);
      m_last.m_rewritten.assign(buffer, buffer + length);
    }
  }
};

}  // namespace TamvexTest
