/*
 * Sends frames into the MIDI and USB ports and checks both the code that Receive() returns and
 * what a registered protocol got to see. CProbe works on both sides: Frame() builds bytes with the
 * port's own prolog and epilog, and OnReceive() records what arrives when such bytes are received.
 * A port finds its protocol by the number in the frame, so a probe must be registered before it
 * can hear anything. Building and sending need just the port pointer. The probe's counters add up
 * from call to call, so tests that loop over cases either reset them or check the sum at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quor/BitStream.h"
#include "quor/port/PortMIDIBase.h"
#include "quor/port/PortUSBBase.h"
#include "quor/port/ProtocolBase.h"
#include "quor/port/ProtocolDummy.h"
#include "support/quor/TestPort.h"

namespace {

using Quor::Port::EProtocolID;
using Quor::Port::SInfoI;
using Quor::Port::SResult;
using TamvexTest::Bytes;
using TamvexTest::CTestPortMIDI;
using TamvexTest::CTestPortUSB;
using TamvexTest::WithCheckByte;

// A protocol that records what the port hands it and can frame raw payloads.
class CProbe : public Quor::Port::CProtocolBase {
public:
  // The number is cast to the enum unchecked, so a test can make a probe for a number without a
  // slot, such as 15.
  CProbe(Quor::Port::CPortBase* port, uint32_t id, uint32_t version)
      : CProtocolBase(port, version), m_id(static_cast<EProtocolID>(id)) {}

  // Reading moves the position even though the stream is const, so the order here matters:
  // position, payload, then epilog. With a MIDI payload of 3 bytes the position goes from 56 bits
  // to 80, and to 96 after the epilog.
  void OnReceive(const Quor::CBitStreamI& stream, const SInfoI& info) override {
    ++m_received;
    m_info = info;
    m_posAtReceive = stream.GetPos();
    m_payload.clear();
    for (uint32_t i = 0; i < info.m_length; ++i) {
      m_payload.push_back(stream.Rd_U8());
    }
    // On a received stream MsgProlog() hands out the header values and leaves the position alone.
    // If it moved it, m_posAfterEpilog would not come out as 7 + 2 bytes for an empty MIDI frame.
    SInfoI copied;
    MsgProlog(stream, 0, &copied);
    m_prologCopies = copied.m_protocolID == info.m_protocolID && copied.m_length == info.m_length;
    MsgEpilog(stream);
    m_posAfterEpilog = stream.GetPos();
  }
  // The callbacks append to one string, so a single comparison checks both which were called and
  // in what order.
  void OnOpen() override { m_events += "open "; }
  void OnClose() override { m_events += "close "; }
  void OnError(const SResult& result) override {
    m_events += "error" + std::to_string(result.m_code) + " ";
  }
  void OnSendDone(int transactionID) override { m_done.push_back(transactionID); }
  EProtocolID GetProtocolID() const override { return m_id; }
  void OnDamagedFrame() override { ++m_damaged; }

  // Prolog, payload and epilog must fit into 64 bytes together: that leaves 46 payload bytes on
  // USB (16 + 2 for the frame) and 55 on MIDI (7 + 2). A byte that the framing left unwritten
  // would show as 0xEE instead of passing for a zero.
  Bytes Frame(unsigned messageID, const Bytes& payload) {
    Bytes buffer(64, 0xEE);
    Quor::CBitStreamO stream(buffer.data(), static_cast<uint32_t>(buffer.size() * 8));
    Quor::Port::SInfoO info;
    MsgProlog(&stream, messageID, &info);
    m_lastFormMIDI = info.m_midi;
    for (unsigned char b : payload) {
      stream.Wr_U8(b);
    }
    MsgEpilog(&stream);
    // The position counts bits and stands at the end of the epilog here, so it gives the frame's
    // size: 72 bits for an empty MIDI frame make 9 bytes.
    buffer.resize(stream.GetPos() / 8);
    return buffer;
  }

  EProtocolID m_id;
  int m_received = 0;
  SInfoI m_info;
  // Positions are in bits, not bytes.
  uint32_t m_posAtReceive = 0;
  uint32_t m_posAfterEpilog = 0;
  bool m_prologCopies = false;
  bool m_lastFormMIDI = false;
  Bytes m_payload;
  std::string m_events;
  std::vector<int> m_done;
  int m_damaged = 0;
};

// The port keeps plain pointers to the probes. They are declared after it because they take its
// address, and the destructor body unregisters them while they still exist.
class PortMIDI : public ::testing::Test {
protected:
  PortMIDI() {
    m_port.RegisterProtocol(&m_ctrl);
    m_port.RegisterProtocol(&m_dump);
  }
  ~PortMIDI() override {
    m_port.UnregisterProtocol(&m_dump);
    m_port.UnregisterProtocol(&m_ctrl);
  }

  CTestPortMIDI m_port;
  CProbe m_ctrl{&m_port, 7, 0};
  // Only hears of damaged frames here.
  CProbe m_dump{&m_port, 8, 3};
};

// The tests below rely on these offsets: 1 is the maker, 3 the port byte, 4 the protocol, 5 its
// version, 6 the message and 7 the check byte.
const Bytes kQryProtocol = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7};

TEST_F(PortMIDI, WorkedExampleFrameBothWays) {
  EXPECT_EQ(kQryProtocol, m_ctrl.Frame(2, {}));
  EXPECT_TRUE(m_ctrl.m_lastFormMIDI);

  EXPECT_EQ(SResult::kOK, m_port.Receive(kQryProtocol));
  ASSERT_EQ(1, m_ctrl.m_received);
  EXPECT_EQ(7u, m_ctrl.m_info.m_protocolID);
  EXPECT_EQ(0u, m_ctrl.m_info.m_version);
  EXPECT_EQ(2u, m_ctrl.m_info.m_messageID);
  EXPECT_TRUE(m_ctrl.m_info.m_midi);
  EXPECT_EQ(0u, m_ctrl.m_info.m_length);
  EXPECT_EQ(7u * 8, m_ctrl.m_posAtReceive);
  EXPECT_TRUE(m_ctrl.m_prologCopies);
  EXPECT_EQ(9u * 8, m_ctrl.m_posAfterEpilog);
}

TEST_F(PortMIDI, PayloadArrivesWithItsLength) {
  const Bytes frame = m_ctrl.Frame(5, {0x01, 0x02, 0x7F});
  // 7 bytes of prolog, 3 of payload and 2 of epilog. No prolog byte carries a length, so the 3
  // checked below has to come from the frame's size.
  EXPECT_EQ(12u, frame.size());
  EXPECT_EQ(0xF7, frame.back());
  EXPECT_EQ(SResult::kOK, m_port.Receive(frame));
  EXPECT_EQ(3u, m_ctrl.m_info.m_length);
  EXPECT_EQ((Bytes{0x01, 0x02, 0x7F}), m_ctrl.m_payload);
}

// Each case is the example frame with one thing changed; the check byte is
// recomputed unless the case is about it. A damaged frame of the drum's maker
// is told to every protocol: its protocol byte cannot be trusted.
TEST_F(PortMIDI, ChecksDecideWhatReachesTheProtocol) {
  struct SCase {
    const char* name;
    Bytes frame;
    int code;
    bool delivered;
    bool damaged = false;
  };
  // With fixCheck false the frame keeps the check byte 0x4F of the unedited example, which then no
  // longer fits the other bytes.
  auto edit = [](size_t offset, unsigned char value, bool fixCheck = true) {
    Bytes frame = kQryProtocol;
    frame[offset] = value;
    return fixCheck ? WithCheckByte(frame) : frame;
  };
  // The rows with two errors pin the order of the checks: the maker comes before the check byte,
  // and the check byte before the protocol. Code 47 lies outside the framework's own 0 to 7. An
  // empty slot is no error: the frame is accepted and no probe sees it. The row with a lost byte
  // is filled up to 9 bytes again, so it passes the size check and fails at the check byte.
  const SCase cases[] = {
      {"another manufacturer", edit(1, 0x41), 47, false},
      {"another manufacturer and a wrong check byte", edit(1, 0x41, false), 47, false},
      {"wrong check byte", edit(7, 0x4E, false), SResult::kCRCError, false, true},
      {"wrong check byte and protocol 15", edit(4, 0x0F, false), SResult::kCRCError, false, true},
      {"a byte lost", Bytes{0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x02, 0x4F, 0xF7, 0xF7},
       SResult::kCRCError, false, true},
      {"protocol 15", edit(4, 0x0F), SResult::kUnknownProtocol, false},
      {"protocol 0x7F", edit(4, 0x7F), SResult::kUnknownProtocol, false},
      {"protocol 3, empty slot", edit(4, 0x03), SResult::kOK, false},
      {"bytes 2 and 3 not 0x7F",
       WithCheckByte({0xF0, 0x7D, 0x00, 0x11, 0x07, 0x00, 0x02, 0x00, 0xF7}), SResult::kOK, true},
      {"first and last byte not checked",
       WithCheckByte({0x00, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x00, 0x00}), SResult::kOK, true},
  };
  for (const SCase& c : cases) {
    // Both probes live through all rows, so the counts must start from zero for each one.
    m_ctrl.m_received = 0;
    m_ctrl.m_damaged = 0;
    m_dump.m_damaged = 0;
    EXPECT_EQ(c.code, m_port.Receive(c.frame)) << c.name;
    EXPECT_EQ(c.delivered ? 1 : 0, m_ctrl.m_received) << c.name;
    EXPECT_EQ(c.damaged ? 1 : 0, m_ctrl.m_damaged) << c.name;
    EXPECT_EQ(c.damaged ? 1 : 0, m_dump.m_damaged) << c.name;
  }
}

// Each prefix lives in a buffer of exactly its size, so any read past it is
// a sanitizer error.
TEST_F(PortMIDI, FramesShorterThanPrologAndEpilogAreRefusedUnread) {
  for (size_t size = 0; size < 9; ++size) {
    const Bytes prefix(kQryProtocol.begin(), kQryProtocol.begin() + static_cast<long>(size));
    m_ctrl.m_damaged = 0;
    EXPECT_EQ(SResult::kBufferSizeError, m_port.Receive(prefix)) << size << " bytes";
    // From two bytes on the maker is known: one of the drum's, cut short.
    EXPECT_EQ(size >= 2 ? 1 : 0, m_ctrl.m_damaged) << size << " bytes";
  }
  EXPECT_EQ(0, m_ctrl.m_received);
  m_ctrl.m_damaged = 0;
  // Too short as well, but with another maker's byte at offset 1, so the protocols are not told.
  EXPECT_EQ(SResult::kBufferSizeError, m_port.Receive({0xF0, 0x41, 0x10, 0xF7}));
  EXPECT_EQ(0, m_ctrl.m_damaged);
  // A partial last byte does not count either.
  const Quor::CBitStreamI ragged(kQryProtocol.data(), 9 * 8 - 1);
  // 71 bits hold 8 whole bytes, one fewer than the 9 needed. The stream goes in directly because a
  // byte vector cannot end in a partial byte.
  EXPECT_EQ(SResult::kBufferSizeError, m_port.OnReceive(ragged));
}

TEST_F(PortMIDI, CheckByteIsAlwaysSevenBitSafe) {
  // A fixed seed gives the same 300 payloads on each run, so a failure can be repeated.
  std::mt19937 random(5);
  int highCRCs = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes payload(random() % 20);
    for (auto& b : payload) {
      b = static_cast<unsigned char>(random() & 0x7F);
    }
    const Bytes frame = m_ctrl.Frame(random() % 10, payload);
    const uint16_t crc = Quor::CRC::Get16(frame.data(), frame.size() - 2, 0xFFFF);
    // Counts the rounds whose CRC has its top bit set. Without one of them the loop could pass and
    // prove nothing about the mask.
    highCRCs += (crc & 0x8000) ? 1 : 0;
    // The first and last byte, 0xF0 and 0xF7, are MIDI status bytes and have the top bit set by
    // design; the bytes between them are data and must stay below 0x80.
    for (unsigned char b : Bytes(frame.begin() + 1, frame.end() - 1)) {
      ASSERT_LT(b, 0x80);
    }
    ASSERT_EQ(SResult::kOK, m_port.Receive(frame));
  }
  EXPECT_GT(highCRCs, 0);  // the case where the mask matters did occur
}

TEST_F(PortMIDI, PortByteGoesIntoEveryFrame) {
  // The fixture's port puts 0x7F at offset 3; this one must put 0x21 there. The 0x00 at offset 7
  // is filled in by WithCheckByte().
  TamvexTest::CTestPort<Quor::Port::CPortMIDIBase> port(0x21);
  CProbe probe(&port, 8, 3);
  EXPECT_EQ(WithCheckByte({0xF0, 0x7D, 0x7F, 0x21, 0x08, 0x03, 0x09, 0x00, 0xF7}),
            probe.Frame(9, {}));
}

TEST(PortRegistry, RegisterReplacesAndUnregisterEmpties) {
  CTestPortMIDI port;
  CProbe first(&port, 7, 0);
  CProbe second(&port, 7, 4);
  EXPECT_FALSE(port.IsProtocolRegistered(Quor::Port::kProtocolID_Ctrl));
  // An empty slot also answers version 0, so the version alone cannot tell it from a registered
  // protocol of version 0.
  EXPECT_EQ(0u, port.GetProtocolVersion(Quor::Port::kProtocolID_Ctrl));

  port.RegisterProtocol(&first);
  EXPECT_TRUE(port.IsProtocolRegistered(Quor::Port::kProtocolID_Ctrl));
  EXPECT_TRUE(port.IsProtocolHandlerRegistered(&first));
  port.RegisterProtocol(&second);
  EXPECT_FALSE(port.IsProtocolHandlerRegistered(&first));
  EXPECT_TRUE(port.IsProtocolHandlerRegistered(&second));
  EXPECT_EQ(4u, port.GetProtocolVersion(Quor::Port::kProtocolID_Ctrl));
  EXPECT_EQ(SResult::kOK, port.Receive(kQryProtocol));
  EXPECT_EQ(0, first.m_received);
  EXPECT_EQ(1, second.m_received);

  // Unregistering the replaced one still empties the slot.
  port.UnregisterProtocol(&first);
  // The slot is found by protocol number, not by pointer, so unregistering first drops second as
  // well.
  EXPECT_FALSE(port.IsProtocolRegistered(Quor::Port::kProtocolID_Ctrl));
  EXPECT_FALSE(port.IsProtocolHandlerRegistered(&second));
  EXPECT_EQ(SResult::kOK, port.Receive(kQryProtocol));
  EXPECT_EQ(1, second.m_received);
}

// Registering a number without a slot, or null, changes nothing, and so does unregistering it. A
// received frame with such a number is refused, unlike one for an empty slot.
TEST(PortRegistry, ProtocolWithoutASlotIsLeftOut) {
  CTestPortMIDI port;
  CProbe stray(&port, 15, 1);
  port.RegisterProtocol(&stray);
  port.RegisterProtocol(nullptr);
  EXPECT_FALSE(port.IsProtocolHandlerRegistered(&stray));
  EXPECT_FALSE(port.IsProtocolRegistered(static_cast<EProtocolID>(15)));
  EXPECT_EQ(0u, port.GetProtocolVersion(static_cast<EProtocolID>(15)));
  port.UnregisterProtocol(&stray);
}

TEST(PortRegistry, EmptySlotsHoldThePlaceholder) {
  CTestPortMIDI port;
  // An empty slot points to one shared object instead of null, and asking for that object finds
  // it. IsProtocolRegistered() still answers false for such a slot.
  EXPECT_TRUE(port.IsProtocolHandlerRegistered(&Quor::Port::g_protocolDummy));
  EXPECT_EQ(Quor::Port::kProtocolID_None, Quor::Port::g_protocolDummy.GetProtocolID());
  EXPECT_EQ(-1, Quor::Port::g_protocolDummy.SendAsync(Quor::CBitStreamO(nullptr, 0)));
}

TEST(PortRegistry, BroadcastsReachEverySlot) {
  CTestPortMIDI port;
  CProbe ctrl(&port, 7, 0);
  CProbe dump(&port, 8, 3);
  port.RegisterProtocol(&ctrl);
  port.RegisterProtocol(&dump);
  port.OnOpen();
  port.OnError(SResult{SResult::kPortFailure});
  port.OnClose();
  // The 1 is the value of kPortFailure. Each probe has its own string, so the order between the
  // slots is not tested.
  EXPECT_EQ("open error1 close ", ctrl.m_events);
  EXPECT_EQ("open error1 close ", dump.m_events);
}

TEST(PortRegistry, ProtocolsSendThroughTheirPort) {
  CTestPortMIDI port;
  CProbe ctrl(&port, 7, 0);
  Bytes buffer = kQryProtocol;
  Quor::CBitStreamO stream(buffer.data(), 9 * 8);
  // The bytes are already in the buffer, so the position is moved to their end by hand, as writing
  // them would have done.
  stream.SetPos(9 * 8);
  EXPECT_EQ(1, ctrl.SendAsync(stream));
  EXPECT_EQ(2, ctrl.SendAsync(stream));
  ctrl.Send(stream);
  EXPECT_EQ(-1, ctrl.ReplyAsync(stream));
  // All four calls reach the port, including the reply that gave back -1.
  ASSERT_EQ(4u, port.m_sent.size());
  EXPECT_EQ(&ctrl, port.m_sent[0].m_protocol);
  EXPECT_EQ(kQryProtocol, port.m_sent[0].m_frame);
}

TEST(PortErrors, FrameworkTextsThenNativeOnes) {
  CTestPortMIDI port;
  CProbe ctrl(&port, 7, 0);
  const std::pair<int, const char*> texts[] = {
      {0, "OK"},
      {1, "Port failure"},
      {2, "Message CRC error"},
      {3, "Buffer size error"},
      {4, "Unknown protocol"},
      {5, "Unregistered protocol"},
      {6, "Send failed"},
      {7, "Unknown message"},
      {47, "Native 47"},
      {-1, "Native -1"},
  };
  // Codes 0 to 7 have fixed texts; others, negative ones too, go to the port's native text. A
  // protocol must give the same answer as its port.
  for (const auto& [code, text] : texts) {
    EXPECT_EQ(text, port.GetErrorString(SResult{code})) << code;
    EXPECT_EQ(text, ctrl.GetErrorString(SResult{code})) << code;
  }
}

TEST(PortMIDIBase, Sizes) {
  CTestPortMIDI port;
  EXPECT_EQ(7u, port.GetPrologSize());
  EXPECT_EQ(2u, port.GetEpilogSize());
  EXPECT_EQ(Quor::Port::kPortType_MIDI, port.GetType());
  EXPECT_EQ(0u, port.GetPeerRecvBufferSize());
  CTestPortUSB usb;
  // Four fields of 4 bytes: length, protocol, version and message. The sizes are in bytes, while
  // stream positions are in bits.
  EXPECT_EQ(16u, usb.GetPrologSize());
  EXPECT_EQ(2u, usb.GetEpilogSize());
  EXPECT_EQ(Quor::Port::kPortType_USB, usb.GetType());
  EXPECT_EQ(0u, usb.GetPeerRecvBufferSize());
}

class PortUSB : public ::testing::Test {
protected:
  PortUSB() { m_port.RegisterProtocol(&m_dump); }
  ~PortUSB() override { m_port.UnregisterProtocol(&m_dump); }

  CTestPortUSB m_port;
  CProbe m_dump{&m_port, 8, 3};
};

TEST_F(PortUSB, FrameCarriesLengthIdentifiersAndCRC) {
  const Bytes frame = m_dump.Frame(9, {0xC0, 0x05, 0x80});
  EXPECT_FALSE(m_dump.m_lastFormMIDI);
  // The fields are big-endian, and the length counts the whole frame with itself and the CRC: 16 +
  // 3 + 2 = 21. Payload bytes may have the top bit set here.
  const Bytes head = {0, 0, 0, 21, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0, 9, 0xC0, 0x05, 0x80};
  ASSERT_EQ(21u, frame.size());
  EXPECT_EQ(head, Bytes(frame.begin(), frame.begin() + 19));
  const uint16_t crc = Quor::CRC::Get16(frame.data(), 19, 0xFFFF);
  EXPECT_EQ(crc >> 8, frame[19]);
  EXPECT_EQ(crc & 0xFF, frame[20]);

  EXPECT_EQ(SResult::kOK, m_port.Receive(frame));
  ASSERT_EQ(1, m_dump.m_received);
  EXPECT_EQ(8u, m_dump.m_info.m_protocolID);
  EXPECT_EQ(3u, m_dump.m_info.m_version);
  EXPECT_EQ(9u, m_dump.m_info.m_messageID);
  EXPECT_FALSE(m_dump.m_info.m_midi);
  EXPECT_EQ((Bytes{0xC0, 0x05, 0x80}), m_dump.m_payload);
  EXPECT_EQ(16u * 8, m_dump.m_posAtReceive);
  EXPECT_EQ(21u * 8, m_dump.m_posAfterEpilog);
}

TEST_F(PortUSB, ChecksDecideWhatReachesTheProtocol) {
  const Bytes good = m_dump.Frame(1, {0x42});
  // Makes the CRC fit again after an edit; otherwise the frame would be refused for its CRC before
  // its protocol number is looked at.
  auto withCRC = [](Bytes frame) {
    const uint16_t crc = Quor::CRC::Get16(frame.data(), frame.size() - 2, 0xFFFF);
    frame[frame.size() - 2] = static_cast<unsigned char>(crc >> 8);
    frame[frame.size() - 1] = static_cast<unsigned char>(crc);
    return frame;
  };
  // The frame has 19 bytes, so this one has 20 while its length field still says 19. Neither this
  // nor the next edit renews the CRC, yet a size error is expected: the length is checked first.
  Bytes longer = good;
  longer.push_back(0);
  Bytes wrongLength = good;
  wrongLength[3] = 0x30;
  Bytes badCRC = good;
  badCRC.at(badCRC.size() - 1) ^= 1;
  Bytes protocol15 = good;
  // Offset 7 is the low byte of the protocol field, which takes up offsets 4 to 7.
  protocol15[7] = 15;
  Bytes emptySlot = good;
  emptySlot[7] = 2;
  struct SCase {
    const char* name;
    Bytes frame;
    int code;
  };
  const SCase cases[] = {
      {"shorter than prolog and CRC", Bytes(good.begin(), good.begin() + 17),
       SResult::kBufferSizeError},
      {"length field above the frame", wrongLength, SResult::kBufferSizeError},
      {"frame longer than its length field", longer, SResult::kBufferSizeError},
      {"wrong CRC", badCRC, SResult::kCRCError},
      {"protocol 15", withCRC(protocol15), SResult::kUnknownProtocol},
      {"empty slot", withCRC(emptySlot), SResult::kOK},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.code, m_port.Receive(c.frame)) << c.name;
  }
  // The count is not reset between rows, so this one check covers them all. The good frame after
  // it shows that the refusals did not stop the port from delivering.
  EXPECT_EQ(0, m_dump.m_received);
  EXPECT_EQ(SResult::kOK, m_port.Receive(good));
  EXPECT_EQ(1, m_dump.m_received);
}

}  // namespace
