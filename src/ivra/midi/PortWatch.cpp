#include "ivra/midi/PortWatch.h"

#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

namespace {

wxString FromService(const char* name) {
  // The service's names are UTF-8; bytes that are not are kept as they are
  // rather than lost.
  const wxString text = wxString::FromUTF8(name ? name : "");
  return text.empty() && name && *name ? wxString::From8BitData(name) : text;
}

}  // namespace

struct CPortWatch::SImpl {
  explicit SImpl(wxEvtHandler& handler) : handler(handler) {}

  // The client's notification procedure, on the service's thread: turns the
  // notification into an event and queues it; nothing else.
  static void OnNotify(const MIDINotification* message, void* refCon) {
    auto* self = static_cast<SImpl*>(refCon);
    switch (message->messageID) {
      case kMIDIMsgObjectAdded:
      case kMIDIMsgObjectRemoved: {
        // The header is the first member: the whole notification starts at it.
        const auto* change = reinterpret_cast<const MIDIObjectAddRemoveNotification*>(message);
        self->Post(new CEventPorts(
            message->messageID == kMIDIMsgObjectAdded ? EPortChange::kAdded : EPortChange::kRemoved,
            change->childType == kMIDIObjectType_Source, FromService(change->name)));
        break;
      }
      case kMIDIMsgPropertyChanged: {
        const auto* change = reinterpret_cast<const MIDIObjectPropertyChangeNotification*>(message);
        self->Post(new CEventPorts(EPortChange::kRenamed,
                                   change->objectType == kMIDIObjectType_Source,
                                   FromService(change->name), FromService(change->oldName)));
        break;
      }
      default:
        break;
    }
  }

  void Post(CEventPorts* event) { wxQueueEvent(&handler, event); }

  wxEvtHandler& handler;
  MIDIClientRef client = nullptr;
};

CPortWatch::CPortWatch(wxEvtHandler& handler) : m_impl(std::make_unique<SImpl>(handler)) {
  if (MIDIClientCreate("port watch", &SImpl::OnNotify, m_impl.get(), &m_impl->client) !=
      kMIDIStatusOK) {
    m_impl->client = nullptr;
  }
}

// Once the client is disposed of, the service calls its procedure no more.
CPortWatch::~CPortWatch() {
  if (m_impl->client) {
    MIDIClientDispose(m_impl->client);
  }
}

}  // namespace MIDI
}  // namespace Ivra
