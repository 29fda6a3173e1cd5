/*
 * Sits on a port as a registered protocol and turns each program-dump message dispatched to it
 * into one record. Requests, queries and the acknowledgement leave just numbers through Note; the
 * four data messages also go through KeepBlock, which adds their name and bytes. One record is
 * held at a time, so a test looks at m_last after each frame it feeds in. The port has to outlive
 * this object.
 */
#pragma once

// A program-dump protocol that records every message it is handed (see
// Recorder.h), data blocks byte by byte.

#include "quor/port/PortBase.h"
#include "quor/protocol/progdump/AckPerf_File.h"
#include "quor/protocol/progdump/DtaPatch_EditBuffer.h"
#include "quor/protocol/progdump/DtaPatch_File.h"
#include "quor/protocol/progdump/DtaPerf_EditBuffer.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/Header.h"
#include "quor/protocol/progdump/ProgDumpBase.h"
#include "quor/protocol/progdump/QryPatch_EditBuffer.h"
#include "quor/protocol/progdump/QryPatch_File.h"
#include "quor/protocol/progdump/QryPerf_EditBuffer.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "quor/protocol/progdump/ReqSendCC.h"
#include "support/quor/Recorder.h"

namespace TamvexTest {

class CRecordingProgDump : public Quor::Protocol::ProgDump::CProgDumpBase, public CRecorder {
public:
  // The flags go straight to the base class, so a test can run the same recorder with other header
  // flags than the default.
  explicit CRecordingProgDump(Quor::Port::CPortBase& port,
                              uint32_t flags = Quor::Protocol::ProgDump::kHeaderFlags_Default)
      : CProgDumpBase(port, kSharedBufferSize, flags, kVersion), m_port(port) {
    m_port.RegisterProtocol(this);
  }
  ~CRecordingProgDump() {
    // Leaves the port without a pointer to a destroyed object, and does nothing if the test has
    // already unregistered it.
    if (m_port.IsProtocolHandlerRegistered(this)) {
      m_port.UnregisterProtocol(this);
    }
  }

  void OnRequest(const Quor::Protocol::ProgDump::CReqSendCC& m) override {
    Note("CReqSendCC", m, {m.GetValue()});
  }
  void OnQuery(const Quor::Protocol::ProgDump::CQryPatch_EditBuffer& m) override {
    Note("CQryPatch_EditBuffer", m, {m.GetValue()});
  }
  void OnData(const Quor::Protocol::ProgDump::CDtaPatch_EditBuffer& m) override {
    // Four fields, without GetHeader2: index 1 is header 3 here, but header 2 in the records of
    // the File messages.
    Note("CDtaPatch_EditBuffer", m, {m.GetHeader1(), m.GetHeader3(), m.GetHeader4(), m.GetFlags()});
    // Has to come after Note, which empties m_name and m_data; the other way round the block would
    // be lost.
    KeepBlock(m);
  }
  void OnQuery(const Quor::Protocol::ProgDump::CQryPatch_File& m) override {
    Note("CQryPatch_File", m, {m.GetBank(), m.GetLocation()});
  }
  void OnData(const Quor::Protocol::ProgDump::CDtaPatch_File& m) override {
    // Five fields, with the flags at index 4 rather than 3 as for the edit buffer.
    Note("CDtaPatch_File", m,
         {m.GetHeader1(), m.GetHeader2(), m.GetHeader3(), m.GetHeader4(), m.GetFlags()});
    KeepBlock(m);
  }
  void OnQuery(const Quor::Protocol::ProgDump::CQryPerf_EditBuffer& m) override {
    Note("CQryPerf_EditBuffer", m, {m.GetValue()});
  }
  void OnData(const Quor::Protocol::ProgDump::CDtaPerf_EditBuffer& m) override {
    Note("CDtaPerf_EditBuffer", m, {m.GetHeader1(), m.GetHeader3(), m.GetHeader4(), m.GetFlags()});
    KeepBlock(m);
  }
  void OnQuery(const Quor::Protocol::ProgDump::CQryPerf_File& m) override {
    Note("CQryPerf_File", m, {m.GetBank(), m.GetLocation()});
  }
  void OnData(const Quor::Protocol::ProgDump::CDtaPerf_File& m) override {
    Note("CDtaPerf_File", m,
         {m.GetHeader1(), m.GetHeader2(), m.GetHeader3(), m.GetHeader4(), m.GetFlags()});
    KeepBlock(m);
  }
  void OnAck(const Quor::Protocol::ProgDump::CAckPerf_File& m) override {
    // The result comes last, at index 2, after the same bank and location pair that CQryPerf_File
    // records.
    Note("CAckPerf_File", m, {m.GetBank(), m.GetLocation(), m.GetResult()});
  }
  // Neither m_calls nor m_last changes, so a test can show that a damaged frame reached no
  // handler.
  void OnDamagedFrame() override { ++m_damaged; }

  int m_damaged = 0;

private:
  // Copies the name and GetLength() bytes into the record, so they stay readable once the message
  // is gone. A length of 0 leaves m_data empty, just as a message without data does; m_handler
  // then tells the two apart.
  void KeepBlock(const Quor::Protocol::ProgDump::CDtaBase& m) {
    m_last.m_name = m.GetName();
    m_last.m_data.assign(m.GetData(), m.GetData() + m.GetLength());
  }

  Quor::Port::CPortBase& m_port;
};

}  // namespace TamvexTest
