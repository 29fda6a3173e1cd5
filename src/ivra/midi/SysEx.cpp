/*
 * Keeps a message in a counted record that copies share until one of them writes. Copying and
 * assigning raise the holder count, Release lowers it and frees the record at zero, and the
 * writing methods call CopyBeforeWrite first, so other holders keep their bytes. A message without
 * bytes still holds a record, of length 0 with a null byte pointer, so the methods read m_record
 * without a null test.
 */
#include "ivra/midi/SysEx.h"

#include <cstring>

namespace Ivra {
namespace MIDI {

const unsigned char CSysEx::g_manufacturerID = 0x7D;
const unsigned char CSysEx::g_channel = 0x7F;
const unsigned char CSysEx::g_productID = 0x0A;

namespace {

constexpr unsigned char kStart = 0xF0;
constexpr unsigned char kEnd = 0xF7;
constexpr int kEnvelope = 6;

}  // namespace

CSysEx::SRecord* CSysEx::NewRecord(int length) {
  auto* record = new SRecord{nullptr, 0, 1};
  if (length > 0) {
    record->bytes = new unsigned char[static_cast<size_t>(length)]();
    record->length = length;
  }
  return record;
}

CSysEx::CSysEx() : m_record(NewRecord(0)) {}

// One byte cannot be both F0 and F7, so the shortest message kept is the pair F0 F7. The bytes
// between are not checked here; Verify does that.
CSysEx::CSysEx(const unsigned char* data, unsigned int length)
    : m_record(NewRecord(data && length > 0 && data[0] == kStart && data[length - 1] == kEnd
                             ? static_cast<int>(length)
                             : 0)) {
  if (m_record->length > 0) {
    std::memcpy(m_record->bytes, data, length);
  }
}

CSysEx::CSysEx(unsigned char command, int length)
    : m_record(NewRecord(length >= kEnvelope ? length : 0)) {
  if (m_record->length > 0) {
    m_record->bytes[0] = kStart;
    m_record->bytes[1] = g_manufacturerID;
    m_record->bytes[2] = 0;
    m_record->bytes[3] = g_productID;
    m_record->bytes[4] = command;
    m_record->bytes[length - 1] = kEnd;
  }
}

CSysEx::CSysEx(const CSysEx& other) : m_record(other.m_record) {
  ++m_record->holders;
}

CSysEx& CSysEx::operator=(const CSysEx& other) {
  // Messages that already share a record, self-assignment included, need no exchange.
  if (other.m_record != m_record) {
    ++other.m_record->holders;
    Release();
    m_record = other.m_record;
  }
  return *this;
}

CSysEx::~CSysEx() {
  Release();
}

void CSysEx::Release() {
  if (--m_record->holders == 0) {
    delete[] m_record->bytes;
    delete m_record;
  }
  m_record = nullptr;
}

void CSysEx::CopyBeforeWrite() {
  if (m_record->holders <= 1) {
    return;
  }
  SRecord* copy = NewRecord(m_record->length);
  if (copy->length > 0) {
    std::memcpy(copy->bytes, m_record->bytes, static_cast<size_t>(copy->length));
  }
  // The count was above 1, so this gives up one share and the record lives on for the others.
  Release();
  m_record = copy;
}

// Chosen for a message that is not const even when the caller only reads, so it may copy the
// record.
unsigned char& CSysEx::operator[](int index) {
  CopyBeforeWrite();
  return m_record->bytes[index];
}

void CSysEx::BuildHeader(unsigned char command, unsigned char channel) {
  if (GetLength() < kEnvelope) {
    return;
  }
  CopyBeforeWrite();
  unsigned char* bytes = m_record->bytes;
  bytes[0] = kStart;
  bytes[1] = g_manufacturerID;
  bytes[2] = channel;
  bytes[3] = g_productID;
  bytes[4] = command;
  bytes[m_record->length - 1] = kEnd;
}

bool CSysEx::Verify() const {
  const int length = GetLength();
  if (length < 2 || m_record->bytes[0] != kStart || m_record->bytes[length - 1] != kEnd) {
    return false;
  }
  // A message of just F0 F7 skips this loop and passes.
  for (int i = 1; i < length - 1; ++i) {
    if (m_record->bytes[i] >= 0x80) {
      return false;
    }
  }
  return true;
}

// Looks at bytes 1 to 3 only, hence the minimum of 4; framing and data range are left to Verify.
bool CSysEx::Accept() const {
  if (GetLength() < 4) {
    return false;
  }
  const unsigned char* bytes = m_record->bytes;
  return bytes[1] == g_manufacturerID && bytes[3] == g_productID &&
         (bytes[2] == 0x7F || bytes[2] == g_channel);
}

}  // namespace MIDI
}  // namespace Ivra
