#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The MIDI service the devices stand on: a small layer of our own shaped like a
// desktop MIDI service (a client, input and output ports, endpoints listed by
// display name, packet lists delivered on a service thread, System Exclusive
// requests completed asynchronously on a service thread). Underneath it are
// our own transports on alsa-lib (the ALSA sequencer) and libjack (JACK), and
// the built-in device that the programs give it (the emulated drum;
// Service::SetBuiltinBackend).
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
  kMIDIStatusBusy = 8,              // the device is held by another program
  kMIDIStatusPermissionDenied = 9,  // the transport refuses us (e.g. the ALSA sequencer)
};

// An endpoint is a source or destination by its place in the listing that the
// last MIDIGetNumberOfSources or MIDIGetNumberOfDestinations read; 0 is no
// endpoint. It names what that listing held, for MIDIEndpointGetDisplayName;
// ports are connected by display name, resolved by the transport when they
// connect, so no index is ever used against a later listing.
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

// What a client's notification procedure is told. Every notification begins
// with this header; messageID says which kind it is.
struct MIDINotification {
  int32_t messageID;
  uint32_t messageSize;
};
using MIDINotifyProc = void (*)(const MIDINotification* message, void* refCon);

enum : int32_t {
  kMIDIMsgObjectAdded = 2,      // a MIDIObjectAddRemoveNotification
  kMIDIMsgObjectRemoved = 3,    // a MIDIObjectAddRemoveNotification
  kMIDIMsgPropertyChanged = 4,  // a MIDIObjectPropertyChangeNotification
};

enum MIDIObjectType : int32_t {
  kMIDIObjectType_Source = 2,
  kMIDIObjectType_Destination = 3,
};

// The property that a rename changes.
inline constexpr const char* kMIDIPropertyDisplayName = "displayName";

// A source or destination came or went; name is its display name. The
// strings live only during the call.
struct MIDIObjectAddRemoveNotification {
  MIDINotification header;
  MIDIObjectType childType;
  const char* name;
};

// A source or destination was renamed (propertyName is
// kMIDIPropertyDisplayName): name is the new display name, oldName the one
// it had.
struct MIDIObjectPropertyChangeNotification {
  MIDINotification header;
  MIDIObjectType objectType;
  const char* propertyName;
  const char* name;
  const char* oldName;
};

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

// Client. The notification procedure, when there is one, is told of every
// source and destination of the selected transport that comes, goes or is
// renamed, on a thread of the service, as the transport itself reports it
// (JACK's registration and rename callbacks, the ALSA sequencer's announce
// port; the built-in device never changes). Nothing is polled. A client with
// a notification procedure makes the transport now, so that it is watched.
// The procedure must return quickly and call nothing of the service; once
// MIDIClientDispose has returned it is not called any more.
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
// Connects the port to the source of that display name, as the transport
// lists it at this moment (the built-in device is looked at first, so that
// its name opens no other transport). *outSource is the endpoint the
// connection holds, for MIDIPortDisconnectSource. On failure the status says
// why (kMIDIStatusNoEndpoint: no such port; kMIDIStatusBusy;
// kMIDIStatusPermissionDenied; else kMIDIStatusOpenFailed) and *error, when
// given, receives the transport's own words, or stays empty.
MIDIStatus MIDIPortConnectSource(MIDIPortRef port, const char* sourceName, void* connRefCon,
                                 MIDIEndpointRef* outSource, std::string* error);
MIDIStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source);
// Our transports are connection-oriented: an output port sends to the one
// destination it was connected to, *outDestination, which MIDISend and the
// requests of MIDISendSysex name. The same failures as for a source.
MIDIStatus MIDIPortConnectDestination(MIDIPortRef port, const char* destinationName,
                                      MIDIEndpointRef* outDestination, std::string* error);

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

// The name other programs see this process by (a JACK client's name, the
// ALSA sequencer client's), e.g. "Tamvex Manager"; the transport adds a
// suffix when another client has it already. Until set, the program's file
// name. Refused (false) while a client is alive or once a transport has been
// made.
[[nodiscard]] bool SetMIDIClientName(const std::string& name);
std::string GetMIDIClientName();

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
// Why the transport lists none of its devices although it is there: an ALSA
// sequencer that refuses us (also where an auto choice took it), in the
// words a port's open would fail with. Empty when it lists what it has.
std::string GetMIDIListingProblem();

}  // namespace MIDI
}  // namespace Ivra
