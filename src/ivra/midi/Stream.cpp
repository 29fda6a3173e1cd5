#include "ivra/midi/Stream.h"

#include <cstring>

#include <wx/app.h>

#include "ivra/filesystem/PrintableName.h"
#include "ivra/midi/EventMsg.h"
#include "ivra/midi/EventSysEx.h"
#include "ivra/midi/EventSysExDone.h"
#include "ivra/midi/MIDIBuffer.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/TransactionID.h"

namespace Ivra {
namespace MIDI {

CStream::CStream(const CStreamSpec& spec, wxEvtHandler* handler, int id)
    : m_handler(handler ? handler : wxTheApp), m_id(id), m_closing(false) {
  std::string reason;
  if (CStreamSpec::IsPortName(spec.GetInputName())) {
    m_in.reset(CreateDevice<CMIDIIn, IMIDIIn>(spec.GetInputName().utf8_str(), this, &reason));
    if (!m_in) {
      AddOpenFailure("input", spec.GetInputName(), reason);
    }
  }
  if (CStreamSpec::IsPortName(spec.GetOutputName())) {
    m_out.reset(CreateDevice<CMIDIOut, IMIDIOut>(spec.GetOutputName().utf8_str(),
                                                 static_cast<IMIDIOut*>(this), &reason));
    if (!m_out) {
      AddOpenFailure("output", spec.GetOutputName(), reason);
    }
  }
}

void CStream::AddOpenFailure(const char* direction, const wxString& name,
                             const std::string& reason) {
  if (!m_openFailure.empty()) {
    m_openFailure += "\n";
  }
  // The name comes from the settings or another program, the reason may
  // hold one: neither may reach a terminal as a command, nor break the line.
  m_openFailure += wxString::Format("MIDI %s \"%s\" cannot be opened: %s", direction,
                                    FileSystem::PrintableName(name),
                                    FileSystem::PrintableName(wxString::FromUTF8(reason.c_str())));
}

CStream::~CStream() {
  m_closing.store(true);
  if (m_in) {
    m_in->Reset();
    m_in.reset();
  }
  if (m_out) {
    m_out->Reset();
    m_out.reset();
  }
}

void CStream::SendEvnt(wxEvent& event) {
  event.SetId(m_id);
  if (m_handler) {
    m_handler->AddPendingEvent(event);
  }
}

// Called on the service's input thread. System real-time messages (clock,
// active sensing and the rest, F8 to FF) are dropped here: nothing in the
// program answers them, and a rig with a clock sends 48 of them a second,
// each of which would wake the main loop.
void CStream::OnData(unsigned char status, unsigned char data1, unsigned char data2,
                     unsigned long long) {
  if (status >= 0xF8) {
    return;
  }
  CEventMsg event(static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2));
  SendEvnt(event);
}

// Called on the service's input thread.
void CStream::OnMoreData(unsigned char status, unsigned char data1, unsigned char data2,
                         unsigned long long timestamp) {
  OnData(status, data1, data2, timestamp);
}

// Called on the service's input thread: copies the bytes into an event and
// posts it; nothing else.
void CStream::OnLongData(const void* data, unsigned int length, unsigned long long) {
  if (m_closing.load()) {
    return;
  }
  CEventSysEx event(static_cast<const unsigned char*>(data), static_cast<int>(length), true);
  SendEvnt(event);
}

// Called on the service's sender thread, or on the main thread from inside
// the destructor while the output closes.
void CStream::OnDone(MIDISysexSendRequest* request) {
  std::unique_ptr<CMIDIBuffer> buffer(
      static_cast<CMIDIBuffer*>(static_cast<CMIDIHeader*>(request)));
  // While closing, the requests come back only to be freed: the handler must
  // not hear of a stream that is going.
  if (!m_closing.load() && buffer->GetReportDone() && buffer->GetTransactionID() != -1) {
    CEventSysExDone event(buffer->GetTransactionID(), buffer->GetUserData());
    SendEvnt(event);
  }
}

int CStream::SendSysExAsync(const CSysEx& message, void* userData, bool reportDone) {
  if (!m_out || message.GetLength() <= 0) {
    return -1;
  }
  const int transactionID = GetNextTransactionID();
  auto buffer = std::make_unique<CMIDIBuffer>(message.GetLength());
  buffer->SetUserData(userData);
  buffer->SetTransactionID(transactionID);
  buffer->SetReportDone(reportDone);
  std::memcpy(buffer->GetData(), message.GetBuffer(), static_cast<size_t>(message.GetLength()));
  buffer->data = buffer->GetData();
  buffer->bytesToSend = static_cast<uint32_t>(buffer->GetSize());
  CMIDIBuffer* request = buffer.release();
  if (m_out->LongMsg(request) != kMIDIStatusOK) {
    // A refused request never completes; it would be lost otherwise. The
    // sender's reply time-out tells of the failure.
    delete request;
  }
  return transactionID;
}

void CStream::SendSysExSync(const CSysEx&) {}

void CStream::SendMsg(unsigned char status, unsigned char data1, unsigned char data2) {
  if (m_out) {
    m_out->ShortMsg(status, data1, data2);
  }
}

void CStream::SendChannel(unsigned char kind, unsigned char channel, unsigned char data1,
                          unsigned char data2) {
  if (channel > 15) {
    return;
  }
  SendMsg(static_cast<unsigned char>(kind + channel), data1, data2);
}

void CStream::Send_NoteOff(unsigned char channel, unsigned char note, unsigned char velocity) {
  SendChannel(0x80, channel, note, velocity);
}

void CStream::Send_NoteOn(unsigned char channel, unsigned char note, unsigned char velocity) {
  SendChannel(0x90, channel, note, velocity);
}

void CStream::Send_PolyPress(unsigned char channel, unsigned char note, unsigned char pressure) {
  SendChannel(0xA0, channel, note, pressure);
}

void CStream::Send_Control(unsigned char channel, unsigned char controller, unsigned char value) {
  SendChannel(0xB0, channel, controller, value);
}

void CStream::Send_Sustain(unsigned char channel, unsigned char value) {
  SendChannel(0xB0, channel, 64, value);
}

void CStream::Send_Program(unsigned char channel, unsigned char program) {
  SendChannel(0xC0, channel, program, 0);
}

void CStream::Send_MonoPress(unsigned char channel, unsigned char pressure) {
  SendChannel(0xD0, channel, pressure, 0);
}

void CStream::Send_PitchBend(unsigned char channel, short bend) {
  const auto value = static_cast<uint16_t>(bend + 0x2000);
  SendChannel(0xE0, channel, static_cast<unsigned char>(value & 0x7F),
              static_cast<unsigned char>((value >> 7) & 0x7F));
}

}  // namespace MIDI
}  // namespace Ivra
