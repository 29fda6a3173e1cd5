/*
 * Runs the control protocol's messages through writing, framing, receiving and reading, over a
 * MIDI port and a USB port. A writer function builds a message on the recording protocol and
 * writes its frame; the test port takes that frame back in, and the recorder keeps the handler's
 * name, the fields it saw and a frame to compare with the one sent. The later tests feed in
 * hand-made frames with short payloads, unknown identifiers or other versions, and check what is
 * refused, skipped or masked. The recorder's counters run on from frame to frame, so loops that
 * expect one call set m_calls back to 0 first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quor/BitStream.h"
#include "quor/protocol/ctrl/MIDIValues.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingCtrl.h"
#include "support/quor/TestPort.h"

namespace {

using namespace Quor::Protocol::Ctrl;
using Quor::Port::EProtocolID;
using Quor::Port::SResult;
using TamvexTest::Bytes;
using TamvexTest::CRecordingCtrl;
using TamvexTest::CTestPortMIDI;
using TamvexTest::CTestPortUSB;
using TamvexTest::PayloadOf;
using TamvexTest::WriteMessage;
using Fields = std::vector<uint32_t>;

// Writes one message of the protocol into a buffer of the given size; the
// frame is the bytes written, or empty when Write refused.
using FWrite = std::function<uint32_t(CCtrlBase&, Quor::CBitStreamO*)>;

// The 7 is this protocol's own identifier. A version other than 0 makes a well-formed frame that
// the protocol does not handle.
Bytes MIDIFrame(unsigned messageID, const Bytes& payload, unsigned version = 0) {
  return TamvexTest::MIDIFrame(7, version, messageID, payload);
}

Bytes USBFrame(unsigned messageID, const Bytes& payload) {
  return TamvexTest::USBFrame(7, 0, messageID, payload);
}

// Wraps a setup function into an FWrite. The setup is copied into the closure and a new message is
// built at each call, so one writer can be used again on different protocols and gives the MIDI or
// the USB form according to the protocol it is handed.
template <typename TMessage, typename TSetup>
FWrite Writer(TSetup setup) {
  return [setup](CCtrlBase& protocol, Quor::CBitStreamO* stream) {
    TMessage message(protocol);
    setup(message);
    return message.Write(stream);
  };
}

const auto kNoSetup = [](auto&) {};

// The four frames as the drum and the handshake exchange them.
struct SWorked {
  const char* handler;
  FWrite write;
  Bytes frame;
  Fields fields;
};

TEST(CtrlWorkedExamples, WriteGivesTheFrameAndReadReachesTheHandler) {
  const SWorked cases[] = {
      {"CQryProtocol",
       Writer<CQryProtocol>(kNoSetup),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7},
       {}},
      {"CQryVersionSpec",
       Writer<CQryVersionSpec>([](CQryVersionSpec& m) { m.SetValue(0); }),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x06, 0x00, 0x08, 0xF7},
       {0}},
      {"CRpyVersionSpec",
       Writer<CRpyVersionSpec>([](CRpyVersionSpec& m) {
         // In MIDI form a 16-bit value takes three bytes of seven bits, highest first, padded with
         // zeros at the end: 0x0123 is 0000000 1001000 11, so 00 48 60, and 0x0456 gives 02 15 40.
         m.SetResult(kResult_OK);
         m.SetVersion(0x0123);
         m.SetBuild(0x0456);
       }),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x07, 0x00, 0x00, 0x48, 0x60, 0x02, 0x15, 0x40, 0x24,
        0xF7},
       {0, 0x0123, 0x0456}},
      {"CRpyProtocol",
       Writer<CRpyProtocol>([](CRpyProtocol& m) {
         m.SetSupported(Quor::Port::kProtocolID_Ctrl, true);
         m.SetVersion(Quor::Port::kProtocolID_Ctrl, 0);
         m.SetSupported(Quor::Port::kProtocolID_ProgDump, true);
         m.SetVersion(Quor::Port::kProtocolID_ProgDump, 3);
       }),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x03, 0x02, 0x07, 0x00, 0x08, 0x03, 0x12, 0xF7},
       {7, 0, 8, 3}},
  };
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  for (const SWorked& c : cases) {
    EXPECT_EQ(c.frame, WriteMessage(ctrl, c.write)) << c.handler;
    ctrl.m_calls = 0;
    EXPECT_EQ(SResult::kOK, port.Receive(c.frame)) << c.handler;
    // The handler has already run when Receive returns, so the record can be read at once. ASSERT
    // ends the test here because m_last would otherwise still hold an earlier message.
    ASSERT_EQ(1, ctrl.m_calls) << c.handler;
    EXPECT_STREQ(c.handler, ctrl.m_last.m_handler);
    EXPECT_EQ(c.fields, ctrl.m_last.m_fields) << c.handler;
    // Equal frames show that reading lost nothing of the message, including values that m_fields
    // might not tell apart.
    EXPECT_EQ(c.frame, ctrl.m_last.m_rewritten) << c.handler;
  }
}

// Every message with sample values: its payload in MIDI form, and what the
// handler sees after the frame went through either framing.
struct SMessage {
  const char* handler;
  unsigned id;
  FWrite write;
  Bytes midiPayload;
  Fields fields;
};

// The entries must stay in the order of their kID, because USBFormCarriesPlainBigEndianValues uses
// kID as an index into this list. A message added here is picked up by the round trips, the cuts
// and the buffer size test alike.
std::vector<SMessage> AllMessages() {
  return {
      {"CQryVersion", CQryVersion::kID, Writer<CQryVersion>(kNoSetup), {}, {}},
      {"CRpyVersion",
       CRpyVersion::kID,
       Writer<CRpyVersion>([](CRpyVersion& m) {
         m.SetMajor(1);
         m.SetMinor(2);
         m.SetBuild(0x1234);
         m.SetDeviceType(5);
         m.SetDeviceVariant(6);
         m.SetHardware(0xABCD);
         m.SetLoader(0x0102);
         m.SetSerial(0x12345678);
       }),
       {0x01, 0x02, 0x09, 0x0D, 0x00, 0x05, 0x06, 0x55, 0x73, 0x20, 0x00, 0x40, 0x40, 0x09, 0x0D,
        0x0A, 0x67, 0x40},
       {1, 2, 0x1234, 5, 6, 0xABCD, 0x0102, 0x12345678}},
      {"CQryProtocol", CQryProtocol::kID, Writer<CQryProtocol>(kNoSetup), {}, {}},
      {"CRpyProtocol",
       CRpyProtocol::kID,
       Writer<CRpyProtocol>([](CRpyProtocol& m) {
         // Set out of order on purpose of the check: the payload still lists the entries by rising
         // identifier, 0, 8, 14, each followed by its version, after the count of 3.
         for (uint32_t id : {14u, 0u, 8u}) {
           m.SetSupported(static_cast<EProtocolID>(id), true);
         }
         m.SetVersion(static_cast<EProtocolID>(0), 1);
         m.SetVersion(Quor::Port::kProtocolID_ProgDump, 3);
         m.SetVersion(static_cast<EProtocolID>(14), 0x102);  // only the low byte travels
         m.SetVersion(static_cast<EProtocolID>(5), 9);       // not supported: not sent
       }),
       {0x03, 0x00, 0x01, 0x08, 0x03, 0x0E, 0x02},
       {0, 1, 8, 3, 14, 2}},
      {"CReqReboot",
       CReqReboot::kID,
       Writer<CReqReboot>([](CReqReboot& m) { m.SetValue(0x45); }),
       {0x45},
       {0x45}},
      {"CReqBoot",
       CReqBoot::kID,
       Writer<CReqBoot>([](CReqBoot& m) { m.SetValue(0x12345678); }),
       {0x09, 0x0D, 0x0A, 0x67, 0x40},
       {0x12345678}},
      {"CQryVersionSpec",
       CQryVersionSpec::kID,
       Writer<CQryVersionSpec>([](CQryVersionSpec& m) { m.SetValue(0x33); }),
       {0x33},
       {0x33}},
      {"CRpyVersionSpec",
       CRpyVersionSpec::kID,
       Writer<CRpyVersionSpec>([](CRpyVersionSpec& m) {
         m.SetResult(kResult_NoVersion);
         m.SetVersion(0xFFFF);
         m.SetBuild(0x1234);
       }),
       {0x03, 0x7F, 0x7F, 0x60, 0x09, 0x0D, 0x00},
       {3, 0xFFFF, 0x1234}},
      {"CReqSetSerial",
       CReqSetSerial::kID,
       Writer<CReqSetSerial>([](CReqSetSerial& m) { m.SetSerial(0xFFFFFFFF); }),
       {0x7F, 0x7F, 0x7F, 0x7F, 0x78},
       {0xFFFFFFFF}},
      {"CAckSetSerial",
       CAckSetSerial::kID,
       Writer<CAckSetSerial>([](CAckSetSerial& m) { m.SetResult(0x11); }),
       {0x11},
       {0x11}},
  };
}

TEST(CtrlMessages, MIDIFormBothWays) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  for (const SMessage& c : AllMessages()) {
    const Bytes frame = WriteMessage(ctrl, c.write);
    EXPECT_EQ(MIDIFrame(c.id, c.midiPayload), frame) << c.handler;
    ctrl.m_calls = 0;
    EXPECT_EQ(SResult::kOK, port.Receive(frame));
    ASSERT_EQ(1, ctrl.m_calls) << c.handler;
    EXPECT_STREQ(c.handler, ctrl.m_last.m_handler);
    EXPECT_EQ(c.fields, ctrl.m_last.m_fields) << c.handler;
    EXPECT_EQ(frame, ctrl.m_last.m_rewritten) << c.handler;
  }
}

TEST(CtrlMessages, USBFormBothWays) {
  CTestPortUSB port;
  CRecordingCtrl ctrl(port);
  for (const SMessage& c : AllMessages()) {
    const Bytes frame = WriteMessage(ctrl, c.write);
    // Holds even for the messages without a payload; in this form the payload begins at byte 16.
    ASSERT_GE(frame.size(), 18u) << c.handler;
    ctrl.m_calls = 0;
    EXPECT_EQ(SResult::kOK, port.Receive(frame));
    ASSERT_EQ(1, ctrl.m_calls) << c.handler;
    EXPECT_STREQ(c.handler, ctrl.m_last.m_handler);
    EXPECT_EQ(c.fields, ctrl.m_last.m_fields) << c.handler;
    EXPECT_EQ(frame, ctrl.m_last.m_rewritten) << c.handler;
  }
}

TEST(CtrlMessages, USBFormCarriesPlainBigEndianValues) {
  CTestPortUSB port;
  CRecordingCtrl ctrl(port);
  const auto messages = AllMessages();
  // The same value takes five bytes in MIDI form; here it is the four plain bytes.
  const Bytes boot = WriteMessage(ctrl, messages[CReqBoot::kID].write);
  EXPECT_EQ(USBFrame(CReqBoot::kID, {0x12, 0x34, 0x56, 0x78}), boot);
  const Bytes spec = WriteMessage(ctrl, messages[CRpyVersionSpec::kID].write);
  EXPECT_EQ(USBFrame(CRpyVersionSpec::kID, {0x03, 0xFF, 0xFF, 0x12, 0x34}), spec);
}

// Each payload cut short, with a valid check, so that only the length can
// stop it: the port accepts the frame, no handler runs, the protocol hears
// of a damaged frame, and the sanitizer sees any read past the frame.
TEST(CtrlBounds, ShortPayloadsReachNoHandler) {
  CTestPortMIDI midiPort;
  CRecordingCtrl midi(midiPort);
  CTestPortUSB usbPort;
  CRecordingCtrl usb(usbPort);
  for (const SMessage& c : AllMessages()) {
    const Bytes usbFrame = WriteMessage(usb, c.write);
    const Bytes usbPayload = PayloadOf(usbFrame, false);
    // The full length is left out, so a payload of s bytes gives s cuts, from empty to one byte
    // short, and a message without a payload gives none.
    for (size_t length = 0; length < c.midiPayload.size(); ++length) {
      const Bytes payload(c.midiPayload.begin(), c.midiPayload.begin() + static_cast<long>(length));
      EXPECT_EQ(SResult::kOK, midiPort.Receive(MIDIFrame(c.id, payload)))
          << c.handler << " " << length;
    }
    for (size_t length = 0; length < usbPayload.size(); ++length) {
      const Bytes payload(usbPayload.begin(), usbPayload.begin() + static_cast<long>(length));
      EXPECT_EQ(SResult::kOK, usbPort.Receive(USBFrame(c.id, payload)))
          << c.handler << " " << length;
    }
  }
  EXPECT_EQ(0, midi.m_calls);
  EXPECT_EQ(0, usb.m_calls);
  // One damaged frame is expected for each cut. The MIDI payloads above add up to 45 bytes, so 45
  // reports.
  int cut = 0;
  for (const SMessage& c : AllMessages()) {
    cut += static_cast<int>(c.midiPayload.size());
  }
  EXPECT_EQ(cut, midi.m_damaged);
}

TEST(CtrlBounds, ProtocolCountBeyondItsEntriesReachesNoHandler) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  // A count of 3 needs 1 + 3 * 2 = 7 bytes and finds 5; the next frame claims 127 entries and
  // brings none.
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(3, {0x03, 0x07, 0x00, 0x08, 0x03})));
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(3, {0x7F})));
  EXPECT_EQ(0, ctrl.m_calls);
  // More bytes than the count needs are left unread.
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(3, {0x01, 0x07, 0x00, 0x08})));
  EXPECT_EQ(1, ctrl.m_calls);
  EXPECT_EQ((Fields{7, 0}), ctrl.m_last.m_fields);
}

TEST(CtrlBounds, WriteRefusesAFrameThatDoesNotFitTheBuffer) {
  for (bool midiForm : {true, false}) {
    CTestPortMIDI midiPort;
    CTestPortUSB usbPort;
    Quor::Port::CPortBase& port =
        midiForm ? static_cast<Quor::Port::CPortBase&>(midiPort) : usbPort;
    CRecordingCtrl ctrl(port);
    for (const SMessage& c : AllMessages()) {
      const size_t size = WriteMessage(ctrl, c.write).size();
      // One byte too small. The untouched 0xAA bytes and the position still at 0 show that the
      // size is checked before the first byte is written; a buffer of exactly the frame's size is
      // then enough.
      Bytes exact(size - 1, 0xAA);
      Quor::CBitStreamO stream(exact.data(), static_cast<uint32_t>(exact.size() * 8));
      EXPECT_EQ(0u, c.write(ctrl, &stream)) << c.handler;
      EXPECT_EQ(0u, stream.GetPos()) << c.handler;
      EXPECT_EQ(Bytes(size - 1, 0xAA), exact) << c.handler;
      EXPECT_EQ(size, WriteMessage(ctrl, c.write, size).size()) << c.handler;
    }
  }
}

TEST(CtrlDispatch, OtherVersionsAndUnknownIdentifiersReachNoHandler) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  // Message 2 in version 1 is ignored, while the same message in version 0 is handled below, so
  // the version alone decides. Identifier 10 is the first one after those listed in AllMessages.
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(2, {}, 1)));
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(10, {})));
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(0x7F, {0x01, 0x02})));
  EXPECT_EQ(0, ctrl.m_calls);
  // Whole frames of what this side does not speak: nothing was damaged.
  EXPECT_EQ(0, ctrl.m_damaged);
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(2, {}, 0)));
  EXPECT_EQ(1, ctrl.m_calls);
}

TEST(CtrlRpyProtocol, UnknownIdentifiersAreSkippedAndLaterEntriesRead) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  // Identifier 0x14 has no slot, but its entry still counts towards the 3 and its version byte 05
  // must be skipped with it; otherwise 05 would be taken for the next identifier.
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(3, {0x03, 0x14, 0x05, 0x07, 0x00, 0x08, 0x03})));
  ASSERT_EQ(1, ctrl.m_calls);
  EXPECT_EQ((Fields{7, 0, 8, 3}), ctrl.m_last.m_fields);
}

TEST(CtrlRpyProtocol, CountZeroLeavesEveryFlagFalse) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(3, {0x00})));
  // An empty list is a valid reply and reaches the handler, unlike a payload without the count
  // byte.
  ASSERT_EQ(1, ctrl.m_calls);
  EXPECT_EQ(Fields{}, ctrl.m_last.m_fields);
}

TEST(CtrlRpyProtocol, StartsClearedAndIgnoresIdentifiersWithoutASlot) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  CRpyProtocol reply(ctrl);
  for (uint32_t id = 0; id < Quor::Port::kProtocolCount; ++id) {
    EXPECT_FALSE(reply.IsSupported(static_cast<EProtocolID>(id)));
    EXPECT_EQ(0, reply.GetVersion(static_cast<EProtocolID>(id)));
  }
  // Identifier 14 still has a slot, as the sample reply shows, but 15 has none. The setters drop
  // it silently and the getters answer false and 0 for it.
  reply.SetSupported(static_cast<EProtocolID>(15), true);
  reply.SetVersion(static_cast<EProtocolID>(15), 4);
  EXPECT_FALSE(reply.IsSupported(static_cast<EProtocolID>(15)));
  EXPECT_EQ(0, reply.GetVersion(static_cast<EProtocolID>(15)));
}

TEST(CtrlRpyVersionSpec, StartsWithNoVersionKnown) {
  CTestPortMIDI port;
  CRecordingCtrl ctrl(port);
  const CRpyVersionSpec reply(ctrl);
  // A reply that nobody filled in thus says that no version is known, and cannot be mistaken for
  // version 0.
  EXPECT_EQ(kResult_NoVersion, reply.GetResult());
  EXPECT_EQ(0xFFFF, reply.GetVersion());
  EXPECT_EQ(0xFFFF, reply.GetBuild());
}

TEST(CtrlMasking, RebootValueLosesItsTopBitInBothForms) {
  // 0xC5 without its top bit is 0x45. The USB form could carry all eight bits, yet the value is
  // masked there too, so both ports deliver the same number.
  auto reboot = Writer<CReqReboot>([](CReqReboot& m) { m.SetValue(0xC5); });
  CTestPortMIDI midiPort;
  CRecordingCtrl midi(midiPort);
  EXPECT_EQ(MIDIFrame(CReqReboot::kID, {0x45}), WriteMessage(midi, reboot));
  CTestPortUSB usbPort;
  CRecordingCtrl usb(usbPort);
  EXPECT_EQ(USBFrame(CReqReboot::kID, {0x45}), WriteMessage(usb, reboot));
}

TEST(CtrlMasking, VersionRecordBytesAreMaskedOnlyInMIDIForm) {
  auto version = Writer<CRpyVersion>([](CRpyVersion& m) {
    m.SetMajor(0x81);
    m.SetDeviceType(0x1FF);
  });
  CTestPortMIDI midiPort;
  CRecordingCtrl midi(midiPort);
  const Bytes midiFrame = WriteMessage(midi, version);
  // The MIDI payload starts at byte 7, and the device type follows major, minor and the three
  // bytes of the build, at 12. In USB form the payload starts at 16 and the build takes two bytes,
  // so the type is at 20.
  EXPECT_EQ(0x01, midiFrame[7]);
  EXPECT_EQ(0x7F, midiFrame[12]);
  CTestPortUSB usbPort;
  CRecordingCtrl usb(usbPort);
  const Bytes usbFrame = WriteMessage(usb, version);
  EXPECT_EQ(0x81, usbFrame[16]);
  EXPECT_EQ(0xFF, usbFrame[20]);
}

TEST(CtrlValues, SevenBitSafeValuesMoveTheBitStreamPastTheirBytes) {
  Bytes buffer(10, 0xFF);
  Quor::CBitStreamO out(buffer.data(), 80);
  out.Wr_U8(0x11);
  // Three bytes move the position from 8 to 32 and the next five move it to 72. The last 0xFF
  // stays, so nothing is written past the value.
  MIDIStream_Wr16(&out, 0x0123);
  EXPECT_EQ(32u, out.GetPos());
  MIDIStream_Wr32(&out, 0x12345678);
  EXPECT_EQ(72u, out.GetPos());
  EXPECT_EQ((Bytes{0x11, 0x00, 0x48, 0x60, 0x09, 0x0D, 0x0A, 0x67, 0x40, 0xFF}), buffer);

  Quor::CBitStreamI in(buffer.data(), 80);
  in.SetPos(8);
  EXPECT_EQ(0x0123, MIDIStream_Rd16(in));
  EXPECT_EQ(32u, in.GetPos());
  EXPECT_EQ(0x12345678u, MIDIStream_Rd32(in));
  EXPECT_EQ(72u, in.GetPos());
}

TEST(CtrlValues, AlignmentCompletesOrSkipsThePartlyUsedByte) {
  Bytes buffer(2, 0xFF);
  Quor::CMIDIStreamO out(buffer.data(), 2);
  // At a byte's start there is nothing to complete, so aligning must not move the position.
  MIDIStreamO_Align(out);
  EXPECT_EQ(0u, out.GetBitPos());
  // Positions in this stream count seven bits to a byte. 001 goes into bits 6 to 4, and aligning
  // fills the other four with zeros: 0x10 although the buffer held 0xFF.
  out.Wr_U(1, 3);
  MIDIStreamO_Align(out);
  EXPECT_EQ(7u, out.GetBitPos());
  EXPECT_EQ(0x10, buffer[0]);
  const Quor::CMIDIStreamI in(buffer.data(), 2);
  MIDIStreamI_Align(in);
  EXPECT_EQ(0u, in.GetBitPos());
  in.Rd_U(3);
  MIDIStreamI_Align(in);
  EXPECT_EQ(7u, in.GetBitPos());
}

}  // namespace
