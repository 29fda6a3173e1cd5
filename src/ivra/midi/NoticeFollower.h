#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Ivra {
namespace MIDI {
namespace Service {

// Reconciles what a transport's threads tell of ports coming, going and
// being renamed with what its listings show, and says what the clients that
// listen are to hear. A transport tells of a change before its listing
// shows it (jackd lists the port of a client that closes until the close has
// reached the server, a period or more after the notice) or shows a change
// before its notice comes (a rename): each change is told once the listing
// agrees, or once it has been waited for long enough. Not for two threads.
class CNoticeFollower {
public:
  using Clock = std::chrono::steady_clock;
  using FNow = std::function<Clock::time_point()>;

  // What the transport's threads have told since the follower last looked.
  struct SNotices {
    // Ports by display name: true when the last notice said it came.
    std::map<std::string, bool> ports;
    // Old and new display names, in the order told.
    std::vector<std::pair<std::string, std::string>> renames;
    // A change the transport did not name.
    bool unnamed = false;
  };

  // The transport as the follower sees it: its listings, and the points of
  // its graph (a mark is passed once the graph has settled since it).
  class IView {
  public:
    virtual void List(std::vector<std::string>* sources,
                      std::vector<std::string>* destinations) = 0;
    virtual uint64_t MarkGraph() = 0;
    virtual bool GraphSettled(uint64_t mark) = 0;

  protected:
    ~IView() = default;
  };

  // One thing for the clients to hear: a source's or destination's name
  // that came, went or replaced oldName.
  struct SChange {
    enum class EKind { kAdded, kRemoved, kRenamed };
    bool source;
    EKind kind;
    std::string name;
    std::string oldName;
    bool operator==(const SChange& other) const {
      return source == other.source && kind == other.kind && name == other.name &&
             oldName == other.oldName;
    }
  };

  // A port a notice named is looked for in the listing for
  // Timings::kFollowPort, and a graph mark is waited for
  // Timings::kGraphDeadline when the transport's periods have stopped.
  explicit CNoticeFollower(FNow now = &Clock::now);

  // Starts anew from the listings the clients know now; what was told
  // before is forgotten.
  void Reset(std::vector<std::string> sources, std::vector<std::string> destinations);

  // Takes in the notices, lists the view (none: a transport that is not
  // there lists nothing) and appends to *changes what came, went or was
  // renamed since the last time. True while something is still to be seen:
  // a port a notice named that the listing does not show so yet, a change
  // the transport did not name or a rename before its graph has settled, or
  // a port gone and one come that no notice accounts for (a rename whose
  // notice is still on its way: the listing shows a new name as soon as it
  // is given), which is not told at all until either its notice has come or
  // the graph has settled.
  bool Follow(const SNotices& notices, IView* view, std::vector<SChange>* changes);

  const std::vector<std::string>& GetKnown(bool sources) const {
    return sources ? m_knownSources : m_knownDestinations;
  }

private:
  // A point of the transport's graph, passed once the graph has settled
  // since it (or, with the periods stopped, after a while).
  struct SMark {
    bool active = false;
    uint64_t graph = 0;
    Clock::time_point until;
  };
  struct SPort {
    bool came;
    Clock::time_point until;  // looked for no longer
  };

  SMark Mark(IView* view, Clock::time_point now) const;
  static bool IsPassed(const SMark& mark, IView* view, Clock::time_point now);
  // Whether the listing has a name gone and one come, since the clients
  // last heard it, that no notice being followed names so.
  bool Unaccounted(const std::vector<std::string>& known,
                   const std::vector<std::string>& now) const;
  void Tell(bool source, std::vector<std::string>* known, const std::vector<std::string>& now,
            std::vector<SChange>* changes) const;

  FNow m_now;
  std::vector<std::string> m_knownSources;
  std::vector<std::string> m_knownDestinations;
  std::map<std::string, SPort> m_ports;
  std::vector<std::pair<std::string, std::string>> m_renames;
  // The graph after the last notice that named no port, or a rename.
  SMark m_unsettled;
  // The graph after a port gone and one come first showed unaccounted.
  SMark m_held;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
