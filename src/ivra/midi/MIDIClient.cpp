/*
 * Counts the holders of one service client: the step from none to one creates it and the step from
 * one to none disposes of it, so each successful create needs one dispose.
 */
#include "ivra/midi/MIDIClient.h"

namespace Ivra {
namespace MIDI {

namespace {

MIDIClientRef g_client = nullptr;
int g_clientCount = 0;

}  // namespace

MIDIStatus ClientCreate(MIDIClientRef* client) {
  if (g_clientCount > 0) {
    *client = g_client;
    ++g_clientCount;
    return kMIDIStatusOK;
  }
  g_clientCount = 0;
  const MIDIStatus status =
      MIDIClientCreate(GetMIDIClientName().c_str(), nullptr, nullptr, &g_client);
  if (status != kMIDIStatusOK) {
    g_client = nullptr;
    return status;
  }
  *client = g_client;
  g_clientCount = 1;
  return kMIDIStatusOK;
}

int ClientDispose() {
  --g_clientCount;
  if (g_clientCount == 0) {
    if (MIDIClientDispose(g_client) != kMIDIStatusOK) {
      g_clientCount = 1;
    } else {
      g_client = nullptr;
    }
  } else if (g_clientCount < 0) {
    // A dispose with no holder brings the count back from -1 to 0, so the next create still makes
    // a client.
    g_clientCount = 0;
  }
  return g_clientCount;
}

int ClientGetCount() {
  return g_clientCount;
}

}  // namespace MIDI
}  // namespace Ivra
