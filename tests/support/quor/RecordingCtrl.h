/*
 * Registers itself with a port for its whole lifetime, so a control frame the port dispatches ends
 * in one of the overloads below. They pass the message's class name and its values to Note, which
 * overwrites m_last and counts the call. A test feeds the port, then reads m_last and m_calls
 * before the next message replaces them. Damaged frames are counted apart and leave both
 * untouched.
 */
#pragma once

// A control protocol that records every message it is handed (see Recorder.h).

#include "quor/port/PortBase.h"
#include "quor/protocol/ctrl/AckSetSerial.h"
#include "quor/protocol/ctrl/CtrlBase.h"
#include "quor/protocol/ctrl/QryProtocol.h"
#include "quor/protocol/ctrl/QryVersion.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/ctrl/ReqBoot.h"
#include "quor/protocol/ctrl/ReqReboot.h"
#include "quor/protocol/ctrl/ReqSetSerial.h"
#include "quor/protocol/ctrl/RpyProtocol.h"
#include "quor/protocol/ctrl/RpyVersion.h"
#include "quor/protocol/ctrl/RpyVersionSpec.h"
#include "support/quor/Recorder.h"

namespace TamvexTest {

class CRecordingCtrl : public Quor::Protocol::Ctrl::CCtrlBase, public CRecorder {
public:
  // Registering in the body means both bases and m_damaged are already initialised when the port
  // first learns of this object. The port must outlive it, since the destructor calls the port
  // again.
  explicit CRecordingCtrl(Quor::Port::CPortBase& port) : CCtrlBase(port), m_port(port) {
    m_port.RegisterProtocol(this);
  }
  ~CRecordingCtrl() {
    // A test may have unregistered the protocol itself; the check keeps this from happening twice.
    if (m_port.IsProtocolHandlerRegistered(this)) {
      m_port.UnregisterProtocol(this);
    }
  }

  void OnRequest(const Quor::Protocol::Ctrl::CQryVersion& m) override {
    // No fields here, so only the handler name tells this record from that of CQryProtocol.
    Note("CQryVersion", m, {});
  }
  void OnRequest(const Quor::Protocol::Ctrl::CQryProtocol& m) override {
    Note("CQryProtocol", m, {});
  }
  void OnRequest(const Quor::Protocol::Ctrl::CReqReboot& m) override {
    Note("CReqReboot", m, {m.GetValue()});
  }
  void OnRequest(const Quor::Protocol::Ctrl::CReqBoot& m) override {
    Note("CReqBoot", m, {m.GetValue()});
  }
  void OnRequest(const Quor::Protocol::Ctrl::CQryVersionSpec& m) override {
    Note("CQryVersionSpec", m, {m.GetValue()});
  }
  void OnRequest(const Quor::Protocol::Ctrl::CReqSetSerial& m) override {
    Note("CReqSetSerial", m, {m.GetSerial()});
  }
  void OnReply(const Quor::Protocol::Ctrl::CRpyVersion& m) override {
    // Tests index the fields by this order: 0 is the major version, 7 the serial.
    Note("CRpyVersion", m,
         {m.GetMajor(), m.GetMinor(), m.GetBuild(), m.GetDeviceType(), m.GetDeviceVariant(),
          m.GetHardware(), m.GetLoader(), m.GetSerial()});
  }
  // The fields are the identifier and version of every supported protocol.
  void OnReply(const Quor::Protocol::Ctrl::CRpyProtocol& m) override {
    Note("CRpyProtocol", m, {});
    // Must follow Note, which clears the fields. Identifiers 0 at version 2 and 3 at version 1
    // give {0, 2, 3, 1}; unsupported ones leave no gap.
    for (uint32_t id = 0; id < Quor::Port::kProtocolCount; ++id) {
      const auto protocol = static_cast<Quor::Port::EProtocolID>(id);
      if (m.IsSupported(protocol)) {
        m_last.m_fields.push_back(id);
        m_last.m_fields.push_back(static_cast<uint32_t>(m.GetVersion(protocol)));
      }
    }
  }
  void OnReply(const Quor::Protocol::Ctrl::CRpyVersionSpec& m) override {
    Note("CRpyVersionSpec", m, {m.GetResult(), m.GetVersion(), m.GetBuild()});
  }
  void OnReply(const Quor::Protocol::Ctrl::CAckSetSerial& m) override {
    Note("CAckSetSerial", m, {m.GetResult()});
  }
  void OnDamagedFrame() override { ++m_damaged; }

  int m_damaged = 0;

private:
  Quor::Port::CPortBase& m_port;
};

}  // namespace TamvexTest
