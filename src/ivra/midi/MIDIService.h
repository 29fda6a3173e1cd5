#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The MIDI service the devices stand on: a small layer of our own shaped like a
// desktop MIDI service (a client, input and output ports, endpoints listed by
// display name, packet lists delivered on a service thread, System Exclusive
// requests completed asynchronously on a service thread). Underneath it are
// RtMidi (ALSA sequencer), libjack (JACK) and the built-in device that the
// programs give it (the emulated drum; Service::SetBuiltinBackend).
//
// Every operation except the callbacks is meant for the main thread. The read
// procedure of an input port and the completion procedure of a request are
// called on threads of the service.

namespace Ivra {
namespace MIDI {

using MIDIStatus = int32_t;

enum : MIDIStatus {
  kMIDIStatusOK = 0,
  kMIDIStatusInvalidClient = 1,
  kMIDIStatusInvalidPort = 2,
  kMIDIStatusNoEndpoint = 3,
  kMIDIStatusOpenFailed = 4,
  kMIDIStatusNotConnected = 5,
  kMIDIStatusSendFailed = 6,
  kMIDIStatusInvalidArgument = 7,
};

// An endpoint is a source or destination by its place in the current listing;
// 0 is no endpoint. The same index gives the same endpoint as long as no device
// comes or goes.
using MIDIEndpointRef = uint32_t;

struct MIDIClient;
struct MIDIPort;
using MIDIClientRef = MIDIClient*;
using MIDIPortRef = MIDIPort*;

// One MIDI message or a piece of one, as the service received it. The bytes
// belong to the service and are valid only during the read procedure.
struct MIDIPacket {
  uint64_t timeStamp;  // steady-clock nanoseconds at reception; 0 when sending means now
  uint32_t length;
  const uint8_t* data;
};

struct MIDIPacketList {
  uint32_t numPackets;
  const MIDIPacket* packet;
};

struct MIDISysexSendRequest;

using MIDIReadProc = void (*)(const MIDIPacketList* list, void* readProcRefCon,
                              void* srcConnRefCon);
using MIDICompletionProc = void (*)(MIDISysexSendRequest* request);

struct MIDINotification {
  int32_t messageID;
  uint32_t messageSize;
};
using MIDINotifyProc = void (*)(const MIDINotification* message, void* refCon);

// An asynchronous System Exclusive send. The request and the bytes it points to
// stay the caller's and must live until the completion procedure has been
// called, once, on a service thread, with the completion flag set.
struct MIDISysexSendRequest {
  MIDIEndpointRef destination;
  const uint8_t* data;
  uint32_t bytesToSend;
  std::atomic<uint8_t> complete;
  uint8_t reserved[3];
  MIDICompletionProc completionProc;
  void* completionRefCon;
};

// Client. The notification procedure is kept; the service raises no
// notifications (a device that comes or goes shows at the next listing).
MIDIStatus MIDIClientCreate(const char* name, MIDINotifyProc notifyProc, void* notifyRefCon,
                            MIDIClientRef* outClient);
MIDIStatus MIDIClientDispose(MIDIClientRef client);

// Ports. After MIDIPortDispose (and after MIDIPortDisconnectSource) returns, no
// read or completion procedure of that port runs or will run. Requests still
// waiting to be sent when an output port is disposed are completed unsent.
MIDIStatus MIDIInputPortCreate(MIDIClientRef client, const char* portName, MIDIReadProc readProc,
                               void* refCon, MIDIPortRef* outPort);
MIDIStatus MIDIOutputPortCreate(MIDIClientRef client, const char* portName, MIDIPortRef* outPort);
MIDIStatus MIDIPortDispose(MIDIPortRef port);
MIDIStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon);
MIDIStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source);
// Our transports are connection-oriented: an output port sends to the one
// destination it was connected to.
MIDIStatus MIDIPortConnectDestination(MIDIPortRef port, MIDIEndpointRef destination);

// Listing.
uint32_t MIDIGetNumberOfSources();
uint32_t MIDIGetNumberOfDestinations();
MIDIEndpointRef MIDIGetSource(uint32_t index);
MIDIEndpointRef MIDIGetDestination(uint32_t index);
// The endpoint's display name in UTF-8.
MIDIStatus MIDIEndpointGetDisplayName(MIDIEndpointRef endpoint, std::string* name);

// Sending. MIDISend sends each packet now, on the calling thread.
MIDIStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list);
MIDIStatus MIDISendSysex(MIDIPortRef port, MIDISysexSendRequest* request);

// Nothing to restart on our transports.
MIDIStatus MIDIRestart();

// The number of clients alive now.
int MIDIGetClientCount();

// Which transport lists its devices beside the built-in device.
enum class EMIDIApi {
  kAuto,  // ALSA when its sequencer is usable, else JACK when a server runs
  kAlsa,
  kJack,
  kBuiltin,  // the built-in device alone
};

// Every choice, in the order the programs offer them.
inline constexpr EMIDIApi kMIDIApis[] = {EMIDIApi::kAlsa, EMIDIApi::kJack, EMIDIApi::kBuiltin,
                                         EMIDIApi::kAuto};

// The choice's one spelling, wherever it is read or shown: "alsa", "jack",
// "builtin" or "auto".
const char* GetMIDIApiName(EMIDIApi api);
[[nodiscard]] bool ParseMIDIApi(const std::string& text, EMIDIApi* api);

// The choice, read from TAMVEX_MIDI_API on first use (anything else than the
// four names reads as auto) unless SelectMIDIApi came first.
EMIDIApi GetSelectedMIDIApi();
// Changes the choice; refused (false) while a client is alive.
[[nodiscard]] bool SelectMIDIApi(EMIDIApi api);
// The transport that lists devices now: kAlsa, kJack, or kBuiltin when none is
// usable (an auto choice looks again, at most once a second, while none is).
EMIDIApi GetActiveMIDIApi();

}  // namespace MIDI
}  // namespace Ivra
