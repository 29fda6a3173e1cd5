#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ivra/midi/MIDIService.h"

// What a transport under the MIDI service provides: its sources and
// destinations by display name, a connection from a source that delivers
// packets on a thread of the transport, and a destination that sends whole
// messages. The service adds clients, ports and asynchronous sending on top.

namespace Ivra {
namespace MIDI {
namespace Service {

using TimePoint = std::chrono::steady_clock::time_point;

class IPacketSink {
public:
  // Called on a thread of the transport, never on two at once for one sink.
  // The packets are valid only during the call.
  virtual void Sink_OnPackets(const MIDIPacketList& list) = 0;

protected:
  ~IPacketSink() = default;
};

// An open connection from a source. Destroying it stops the delivery: once
// the destructor has returned, the sink is not called any more.
class ISourceConnection {
public:
  virtual ~ISourceConnection() = default;
};

// An open connection to a destination.
class IDestinationConnection {
public:
  virtual ~IDestinationConnection() = default;
  // Sends one whole message (a short message, or System Exclusive from F0 to
  // F7). May be called from the main thread and from the service's sender
  // thread at the same time. *done receives the time when the last byte has
  // left, for transports that emulate the wire's pace (else now).
  virtual MIDIStatus Send(const uint8_t* data, size_t length, TimePoint* done) = 0;
};

// What a transport tells the service of its ports changing. Called on a
// thread of the transport, from its own notices (no polling); returns at
// once and calls nothing of the transport.
class IPortListener {
public:
  // Sources or destinations came or went, the transport does not say which:
  // the service lists them again until the transport's graph has settled.
  virtual void Ports_OnChanged() = 0;
  // The source or destination of that display name came (came) or went. The
  // listing may show it a moment later than the notice comes: the service
  // lists again until it does.
  virtual void Ports_OnPort(const std::string& name, bool came) = 0;
  // A port was renamed; both are display names.
  virtual void Ports_OnRenamed(const std::string& oldName, const std::string& newName) = 0;

protected:
  ~IPortListener() = default;
};

class IBackend {
public:
  virtual ~IBackend() = default;
  // Every source (destination) now, by display name in UTF-8, from one
  // reading of the transport. Any thread.
  virtual void ListSources(std::vector<std::string>* names) = 0;
  virtual void ListDestinations(std::vector<std::string>* names) = 0;
  // Opens the first source (destination) of that display name as the
  // transport lists it at this moment; the name is resolved here, in one
  // step with the open. clientName and portName are what the service's
  // client and port are called. On failure: kMIDIStatusNoEndpoint (no such
  // port), kMIDIStatusBusy, kMIDIStatusPermissionDenied or
  // kMIDIStatusOpenFailed, and *error may receive the transport's words.
  virtual MIDIStatus OpenSource(const std::string& name, const std::string& clientName,
                                const std::string& portName, IPacketSink& sink,
                                std::unique_ptr<ISourceConnection>* connection,
                                std::string* error) = 0;
  virtual MIDIStatus OpenDestination(const std::string& name, const std::string& clientName,
                                     const std::string& portName,
                                     std::unique_ptr<IDestinationConnection>* connection,
                                     std::string* error) = 0;
  // Who hears of ports coming, going and being renamed; null for nobody.
  // Transports that never change keep the default.
  virtual void SetPortListener(IPortListener*) {}
};

// The built-in device's transport, listed after the devices of the selected
// transport with every MIDI API choice (alone with EMIDIApi::kBuiltin). The
// service has none until it is given one: the programs hand it the emulated
// drum at start, a test may hand it one of its own, and null takes it away.
// The service keeps a share of it, so that its ports can go first at the
// process's end. Refused (false, nothing changed) while a client is alive.
[[nodiscard]] bool SetBuiltinBackend(std::shared_ptr<IBackend> backend);
// The one given last; null when there is none.
std::shared_ptr<IBackend> GetBuiltinBackend();

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
