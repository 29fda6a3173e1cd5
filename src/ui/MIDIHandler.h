#pragma once

#include <memory>

#include <wx/string.h>

#include "connection/DrumHold.h"
#include "ivra/midi/StreamSpec.h"

namespace Ivra {
namespace MIDI {
class CFactory;
class CStream;
}  // namespace MIDI
namespace Port {
class CPortMIDI;
}
}  // namespace Ivra

// The main window's MIDI side: the port adapter the protocol clients use,
// which lives as long as the window, and the MIDI stream under it, which is
// replaced whenever the user chooses ports, and the names of the pair it was
// opened with.
class CMIDIHandler {
public:
  // Opens the stored choice.
  CMIDIHandler();
  ~CMIDIHandler();
  CMIDIHandler(const CMIDIHandler&) = delete;
  CMIDIHandler& operator=(const CMIDIHandler&) = delete;

  void OpenRegistry();
  // The port dialog; when the user cancels, the stored choice again.
  void OpenDialog();
  void OnPortSelect();
  // The pair last opened, closed and opened again by name: a port that went
  // away and came back is connected anew.
  void Reopen();

  Ivra::Port::CPortMIDI* GetPort() const { return m_port.get(); }
  // Whether the input or the output (either is enough) is open.
  bool IsPortSelected() const;
  // The names of the pair last opened (or tried).
  const Ivra::MIDI::CStreamSpec& GetSpec() const { return m_spec; }
  // Why the pair does not serve, for the status line; empty when it does
  // (Connection::GetOpenProblem).
  wxString GetOpenProblem() const;
  // Whether the pair stayed closed because another program holds its drum
  // (GetOpenProblem says which).
  bool IsHeldElsewhere() const { return !m_holdRefusal.empty(); }
  // Whether both chosen ports are listed by the MIDI service now.
  bool IsPairListed() const;

private:
  // The adapter forgets the stream before it goes; the hold on the drum
  // goes with it.
  void CloseStream();
  void Open(const Ivra::MIDI::CStreamSpec& spec);
  // The hold on the drum of m_spec, for as long as the pair is open; false,
  // with the refusal kept for the status line, when another program holds
  // it.
  bool TakeHold();

  const Ivra::MIDI::CFactory* m_factory;
  Ivra::MIDI::CStreamSpec m_spec;
  std::unique_ptr<Connection::CDrumHold> m_hold;
  wxString m_holdRefusal;
  std::unique_ptr<Ivra::MIDI::CStream> m_stream;
  std::unique_ptr<Ivra::Port::CPortMIDI> m_port;
};
