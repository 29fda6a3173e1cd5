#include "ivra/midi/AlsaTransport.h"

#include <cerrno>

#include "ivra/midi/AlsaError.h"
#include "ivra/midi/AlsaProbe.h"
#include "ivra/midi/MIDIDevice.h"

namespace Ivra {
namespace MIDI {
namespace Service {

std::unique_ptr<CAlsaTransport> CAlsaTransport::Create(const std::string& clientName) {
  int error = 0;
  std::unique_ptr<CAlsaSequencer> alsa = CAlsaSequencer::Open(clientName, &error);
  // Null only when an auto choice is to look for JACK instead (the
  // service does so on null): a sequencer that refuses us makes a
  // transport all the same, to say why at every open.
  if (!alsa && ChooseAutoMIDIApi(ClassifyAlsaOpen(error), true) != EMIDIApi::kAlsa) {
    return nullptr;
  }
  return std::unique_ptr<CAlsaTransport>(new CAlsaTransport(std::move(alsa), error));
}

CAlsaTransport::CAlsaTransport(std::unique_ptr<CAlsaSequencer> alsa, int alsaError)
    : m_alsa(std::move(alsa)), m_alsaError(alsaError) {}

std::string CAlsaTransport::GetSequencerProblem() const {
  if (m_alsa) {
    return std::string();
  }
  std::string detail;
  const MIDIStatus status = AlsaOpenStatus(EAlsaStep::kSequencer, m_alsaError, &detail);
  return GetOpenFailureReason(status, detail);
}

CAlsaTransport::~CAlsaTransport() {
  if (m_alsa) {
    m_alsa->Watch(nullptr);
  }
}

void CAlsaTransport::SetPortListener(IPortListener* listener) {
  m_listener.store(listener);
  if (m_alsa) {
    // The sequencer's announce port is read only while someone listens.
    if (listener) {
      (void)m_alsa->Watch([this](const SAlsaPortChange& change) { OnAlsaChange(change); });
    } else {
      (void)m_alsa->Watch(nullptr);
    }
  }
}

// Called on the sequencer's thread, which has read the change from the
// announce port: a port that came or went makes the service list again; a
// rename says both names.
void CAlsaTransport::OnAlsaChange(const SAlsaPortChange& change) {
  IPortListener* listener = m_listener.load();
  if (!listener) {
    return;
  }
  if (change.change == EPortChange::kRenamed) {
    listener->Ports_OnRenamed(change.oldName, change.name);
  } else {
    listener->Ports_OnChanged();
  }
}

void CAlsaTransport::List(bool sources, std::vector<std::string>* names) {
  names->clear();
  // By display name; a sequencer that refuses us lists nothing.
  if (m_alsa) {
    const CAlsaListing listing = m_alsa->List();
    for (const CAlsaListing::SEntry& entry :
         sources ? listing.GetSources() : listing.GetDestinations()) {
      names->push_back(entry.name);
    }
  }
}

void CAlsaTransport::ListSources(std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  List(true, names);
}

void CAlsaTransport::ListDestinations(std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  List(false, names);
}

MIDIStatus CAlsaTransport::FindAlsa(bool source, const std::string& name,
                                    CAlsaListing::SEntry* entry, std::string* error) {
  if (!m_alsa) {
    return AlsaOpenStatus(EAlsaStep::kSequencer, m_alsaError, error);
  }
  const CAlsaListing listing = m_alsa->List();
  const CAlsaListing::SEntry* found = listing.Find(source, name);
  if (!found) {
    return AlsaOpenStatus(EAlsaStep::kPort, -ENOENT, error);
  }
  *entry = *found;
  return kMIDIStatusOK;
}

// Our client and port names are the transport's own: the client named when
// it was made, its ports "in" and "out".
MIDIStatus CAlsaTransport::OpenSource(const std::string& name, const std::string& /*clientName*/,
                                      const std::string& /*portName*/, IPacketSink& sink,
                                      std::unique_ptr<ISourceConnection>* connection,
                                      std::string* error) {
  CAlsaListing::SEntry entry;
  const MIDIStatus status = FindAlsa(true, name, &entry, error);
  if (status != kMIDIStatusOK) {
    return status;
  }
  return AlsaOpenStatus(EAlsaStep::kPort, m_alsa->OpenSource(entry, sink, connection), error);
}

MIDIStatus CAlsaTransport::OpenDestination(const std::string& name,
                                           const std::string& /*clientName*/,
                                           const std::string& /*portName*/,
                                           std::unique_ptr<IDestinationConnection>* connection,
                                           std::string* error) {
  CAlsaListing::SEntry entry;
  const MIDIStatus status = FindAlsa(false, name, &entry, error);
  if (status != kMIDIStatusOK) {
    return status;
  }
  return AlsaOpenStatus(EAlsaStep::kPort, m_alsa->OpenDestination(entry, connection), error);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
