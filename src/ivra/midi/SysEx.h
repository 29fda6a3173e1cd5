#pragma once

namespace Ivra {
namespace MIDI {

// One System Exclusive message. Copies share the bytes; a copy that is
// written to gets bytes of its own first. Not locked: a message and its
// copies are used by one thread at a time.
//
// Envelope: F0, manufacturer, device channel, product, command, data (each
// byte below 0x80), F7. The drum protocol's frames use the first three bytes
// the same way and carry their own layout from byte 3 on.
class CSysEx {
public:
  static const unsigned char g_manufacturerID;  // 0x7D
  static const unsigned char g_channel;         // 0x7F: every device
  static const unsigned char g_productID;       // 0x0A

  // No bytes.
  CSysEx();
  // A copy of the bytes when they run from F0 to F7, else no bytes.
  CSysEx(const unsigned char* data, unsigned int length);
  // length bytes with the envelope of a message of our own written: F0,
  // manufacturer, channel 0, product, command, ..., F7; the bytes between are
  // zero. Fewer than 6 bytes give no bytes.
  CSysEx(unsigned char command, int length);
  CSysEx(const CSysEx& other);
  CSysEx& operator=(const CSysEx& other);
  ~CSysEx();

  void CopyBeforeWrite();

  // The caller keeps the index inside the message.
  unsigned char operator[](int index) const { return m_record->bytes[index]; }
  unsigned char& operator[](int index);

  int GetLength() const { return m_record->length; }
  // Null when the message holds no bytes.
  const unsigned char* GetBuffer() const { return m_record->bytes; }

  // Writes the envelope with that channel; a message shorter than 6 bytes is
  // left as it is.
  void BuildHeader(unsigned char command, unsigned char channel);
  // F0 first, F7 last, every byte between below 0x80.
  bool Verify() const;
  // Ours (manufacturer and product) and meant for us (every device or our
  // channel).
  bool Accept() const;

private:
  struct SRecord {
    unsigned char* bytes;
    int length;
    int holders;
  };

  static SRecord* NewRecord(int length);
  void Release();

  SRecord* m_record;
};

}  // namespace MIDI
}  // namespace Ivra
