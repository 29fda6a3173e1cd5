#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <wx/event.h>

#include "ivra/midi/IMIDIIn.h"
#include "ivra/midi/IMIDIOut.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/StreamSpec.h"
#include "ivra/midi/SysEx.h"

namespace Ivra {
namespace MIDI {

// One opened pair of MIDI input and output. What arrives on the service's
// threads is posted to one event handler, so the handler sees it on the main
// thread: CEventMsg for short messages, CEventSysEx for System Exclusive,
// CEventSysExDone when an asynchronous send has finished. Constructing,
// destroying and sending happen on the main thread.
class CStream : public IMIDIIn, public IMIDIOut {
public:
  // A name that matches no device, or a device that does not open, leaves that
  // direction closed, and GetOpenFailure says why. A null handler means the application object.
  CStream(const CStreamSpec& spec, wxEvtHandler* handler, int id);
  // Nothing is posted for System Exclusive arriving, or sends completing,
  // while the devices close; every pending send is given back before this
  // returns.
  virtual ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  bool IsOpen() const { return m_in || m_out; }
  // Why a port the stream spec names did not open, naming the port, for the user,
  // one line a port: 'MIDI input "tamvex-drum:out" cannot be opened: no such
  // port' (or "the port is busy", "permission denied on the ALSA
  // sequencer", the transport's own words); empty when every named port
  // opened.
  const wxString& GetOpenFailure() const { return m_openFailure; }

  // Stamps the stream's identifier on the event and posts it; any thread.
  void SendEvnt(wxEvent& event);

  // IMIDIIn and IMIDIOut, called on the service's threads.
  void OnOpen() override {}
  void OnClose() override {}
  void OnData(unsigned char status, unsigned char data1, unsigned char data2,
              unsigned long long timestamp) override;
  void OnMoreData(unsigned char status, unsigned char data1, unsigned char data2,
                  unsigned long long timestamp) override;
  void OnError(unsigned char, unsigned char, unsigned char, unsigned long long) override {}
  void OnLongData(const void* data, unsigned int length, unsigned long long timestamp) override;
  void OnLongError(const void*, unsigned int, unsigned long long) override {}
  void OnDone(MIDISysexSendRequest* request) override;

  // Copies the message and sends it; returns its transaction identifier, or
  // -1 (nothing sent) without an output or for a message without bytes. Its
  // completion is posted (CEventSysExDone) only when reportDone is true.
  int SendSysExAsync(const CSysEx& message, void* userData, bool reportDone = true);
  // Not available on this transport: sends nothing.
  void SendSysExSync(const CSysEx& message);
  void SendMsg(unsigned char status, unsigned char data1, unsigned char data2);

  // Channel messages: nothing is sent for a channel above 15; data bytes go
  // out as given.
  void Send_NoteOff(unsigned char channel, unsigned char note, unsigned char velocity);
  void Send_NoteOn(unsigned char channel, unsigned char note, unsigned char velocity);
  void Send_PolyPress(unsigned char channel, unsigned char note, unsigned char pressure);
  void Send_Control(unsigned char channel, unsigned char controller, unsigned char value);
  void Send_Sustain(unsigned char channel, unsigned char value);
  void Send_Program(unsigned char channel, unsigned char program);
  void Send_MonoPress(unsigned char channel, unsigned char pressure);
  // bend from -8192 to 8191, 0 the centre.
  void Send_PitchBend(unsigned char channel, short bend);

private:
  void AddOpenFailure(const char* direction, const wxString& name, const std::string& reason);
  void SendChannel(unsigned char kind, unsigned char channel, unsigned char data1,
                   unsigned char data2);

  std::unique_ptr<CMIDIIn> m_in;
  std::unique_ptr<CMIDIOut> m_out;
  wxEvtHandler* m_handler;
  int m_id;
  std::atomic<bool> m_closing;
  wxString m_openFailure;
};

}  // namespace MIDI
}  // namespace Ivra
