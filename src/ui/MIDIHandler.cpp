#include "ui/MIDIHandler.h"

#include "connection/ConfigStore.h"
#include "connection/Connection.h"
#include "ivra/gui/Factory.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"

namespace {

// The stream's events carry no identifier of their own here: the adapter
// takes every one.
constexpr int kStreamId = -1;

}  // namespace

CMIDIHandler::CMIDIHandler()
    : m_factory(&Ivra::MIDI::CFactory::Get()), m_port(std::make_unique<Ivra::Port::CPortMIDI>()) {
  OpenRegistry();
}

// The stream before the adapter it posts to.
CMIDIHandler::~CMIDIHandler() {
  CloseStream();
  m_port.reset();
}

void CMIDIHandler::CloseStream() {
  m_port->ClearOutStream();
  m_stream.reset();
  m_hold.reset();
  m_holdRefusal.clear();
}

bool CMIDIHandler::TakeHold() {
  m_hold = Connection::CDrumHold::Take(m_spec, Connection::kAppName, &m_holdRefusal);
  return m_hold != nullptr;
}

void CMIDIHandler::Open(const Ivra::MIDI::CStreamSpec& spec) {
  CloseStream();
  m_spec = spec;
  if (!TakeHold()) {
    return;
  }
  m_stream = m_factory->Open(spec, m_port.get(), kStreamId);
  if (m_stream) {
    m_port->SetOutStream(*m_stream);
  }
}

void CMIDIHandler::OpenRegistry() {
  Ivra::MIDI::CStreamSpec spec;
  spec.ConfigRead();
  Open(spec);
}

void CMIDIHandler::OpenDialog() {
  // No stream while the dialog is open: the old devices are closed before
  // the user sees the list, so they can be chosen again.
  CloseStream();
  m_stream = m_factory->OpenDialog(m_port.get(), kStreamId);
  if (m_stream) {
    // The dialog has stored the pair it opened.
    m_spec.ConfigRead();
    if (!TakeHold()) {
      m_stream.reset();
      return;
    }
    m_port->SetOutStream(*m_stream);
  } else {
    OpenRegistry();
  }
}

void CMIDIHandler::OnPortSelect() {
  OpenDialog();
}

void CMIDIHandler::Reopen() {
  // A copy: Open replaces the port names it is given.
  const Ivra::MIDI::CStreamSpec spec = m_spec;
  Open(spec);
}

bool CMIDIHandler::IsPortSelected() const {
  return m_stream && m_stream->IsOpen();
}

wxString CMIDIHandler::GetOpenProblem() const {
  if (!m_holdRefusal.empty()) {
    return m_holdRefusal;
  }
  return Connection::GetOpenProblem(m_stream.get());
}

bool CMIDIHandler::IsPairListed() const {
  return Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIIn>(m_spec.GetInputName().utf8_str(), nullptr) >=
             0 &&
         Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIOut>(m_spec.GetOutputName().utf8_str(), nullptr) >=
             0;
}
