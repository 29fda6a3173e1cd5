// One received frame of any bytes. The ports check it and dispatch it; the
// handlers copy every field and every data byte they are handed and write
// the message back into a transmit-sized buffer, so that any read or write
// outside the frame, the shared receive buffer or the transmit buffer shows
// up under the sanitizers and the stream assertions.
//
// Each input also goes in a second time with its check fields made right
// (the MIDI check byte; the USB length and CRC), so that mutations reach the
// message parsers instead of stopping at the frame check.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quor/CRC.h"
#include "support/quor/RecordingCtrl.h"
#include "support/quor/RecordingProgDump.h"
#include "support/quor/TestPort.h"

namespace {

struct SPorts {
  TamvexTest::CTestPortMIDI m_midi;
  TamvexTest::CRecordingCtrl m_midiCtrl{m_midi};
  TamvexTest::CRecordingProgDump m_midiProgDump{m_midi};
  TamvexTest::CTestPortUSB m_usb;
  TamvexTest::CRecordingCtrl m_usbCtrl{m_usb};
  TamvexTest::CRecordingProgDump m_usbProgDump{m_usb};
};

std::vector<unsigned char> WithUSBLengthAndCRC(std::vector<unsigned char> frame) {
  if (frame.size() >= 18) {
    const auto size = static_cast<uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i) {
      frame[i] = static_cast<unsigned char>(size >> (24 - 8 * i));
    }
    const uint16_t crc = Quor::CRC::Get16(frame.data(), size - 2, 0xFFFF);
    frame[size - 2] = static_cast<unsigned char>(crc >> 8);
    frame[size - 1] = static_cast<unsigned char>(crc);
  }
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SPorts ports;
  // Buffers of exactly the frame's size: one byte read past one is a finding.
  const std::vector<unsigned char> frame(data, data + size);
  (void)ports.m_midi.Receive(frame);
  (void)ports.m_usb.Receive(frame);
  (void)ports.m_midi.Receive(TamvexTest::WithCheckByte(frame));
  (void)ports.m_usb.Receive(WithUSBLengthAndCRC(frame));
  return 0;
}
