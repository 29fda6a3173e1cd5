#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ivra/midi/AlsaAnnounce.h"
#include "ivra/midi/AlsaListing.h"
#include "ivra/midi/AlsaPort.h"
#include "ivra/midi/MIDIBackend.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// Our one client on the ALSA sequencer, through alsa-lib: it lists the
// ports, connects to a port by the address read in a listing (after
// checking that the same port is still there), and runs one thread that
// waits on the sequencer (poll, no periodic wake-up) for MIDI events to our
// "in" ports and for the announce port's news of ports coming, going and
// changing. The client is named as asked (with "-2"... when a client of
// that name is there already); its ports are "in" and "out" ("in-2"
// for a second one at once) and, while watched, a hidden one for the news.
class CAlsaSequencer {
public:
  // Called on the sequencer's thread, for every change of the listing.
  using FChange = std::function<void(const SAlsaPortChange& change)>;

  // Null when the sequencer does not open; *error gets alsa-lib's result.
  static std::unique_ptr<CAlsaSequencer> Open(const std::string& name, int* error);
  // Every connection has gone before.
  ~CAlsaSequencer();
  CAlsaSequencer(const CAlsaSequencer&) = delete;
  CAlsaSequencer& operator=(const CAlsaSequencer&) = delete;

  // The ports now, by the listing's rules.
  CAlsaListing List();
  // Connect to the port of a listing entry. 0, or a negative errno for
  // AlsaErrorReason(EAlsaStep::kPort, ...): -ENOENT when another port (or
  // none) is at that address now.
  int OpenSource(const CAlsaListing::SEntry& entry, IPacketSink& sink,
                 std::unique_ptr<ISourceConnection>* connection);
  int OpenDestination(const CAlsaListing::SEntry& entry,
                      std::unique_ptr<IDestinationConnection>* connection);

  // From now on, the changes of the listing go to onChange (an empty
  // function stops them; once Watch has returned, the one before is not
  // called any more). Not to be called from onChange.
  int Watch(FChange onChange);

  int GetClient() const { return m_client; }
  const std::string& GetName() const { return m_name; }

private:
  class CSource;
  class CDestination;

  CAlsaSequencer(snd_seq_t* seq, int stopFd, const std::string& name);
  std::vector<SAlsaPort> ReadAll();
  std::vector<SAlsaPort> ReadClient(int client);
  // Checks that the port at the entry's address is still the one listed.
  int Check(const CAlsaListing::SEntry& entry);
  // A port of ours for a connection: "in", "in-2"...; a negative errno when
  // it cannot be made.
  int MakePort(bool source, std::string* name);
  // Takes a connection's port out of the tables.
  void Forget(int port, const std::string& name, bool source);
  void Run();
  void Dispatch(snd_seq_event_t& event);
  void Resynchronise();

  snd_seq_t* m_seq;
  int m_client = -1;
  std::string m_name;
  std::vector<std::string> m_ownNames;   // GetOwnAlsaClientNames
  int m_stopFd;                          // an eventfd that ends the thread's poll
  std::mutex m_outMutex;                 // one writer of the sequencer's output at a time
  std::mutex m_portsMutex;               // guards m_sources and m_portNames
  std::map<int, CSource*> m_sources;     // by our port's number
  std::vector<std::string> m_portNames;  // of our connection ports now
  std::mutex m_watchMutex;  // guards the news: the two below and the announce port's making
  FChange m_onChange;
  std::unique_ptr<CAlsaAnnounce> m_announce;
  std::atomic<int> m_announcePort{-1};  // read by the thread without the lock
  std::thread m_thread;                 // last: it starts once everything else is there
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
