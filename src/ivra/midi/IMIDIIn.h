#pragma once

namespace Ivra {
namespace MIDI {

// Listener of an opened input. Every call comes on the MIDI service's input
// thread; the bytes given are valid only during the call. Only OnData and
// OnLongData are raised by the devices here.
class IMIDIIn {
public:
  virtual void OnOpen() = 0;
  virtual void OnClose() = 0;
  // One short message.
  virtual void OnData(unsigned char status, unsigned char data1, unsigned char data2,
                      unsigned long long timestamp) = 0;
  virtual void OnMoreData(unsigned char status, unsigned char data1, unsigned char data2,
                          unsigned long long timestamp) = 0;
  virtual void OnError(unsigned char status, unsigned char data1, unsigned char data2,
                       unsigned long long timestamp) = 0;
  // One complete System Exclusive message, F0 to F7.
  virtual void OnLongData(const void* data, unsigned int length, unsigned long long timestamp) = 0;
  virtual void OnLongError(const void* data, unsigned int length, unsigned long long timestamp) = 0;

protected:
  ~IMIDIIn() = default;
};

}  // namespace MIDI
}  // namespace Ivra
