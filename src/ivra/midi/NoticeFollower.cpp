/*
 * Each pass of Follow folds new notices into the pending state, takes a fresh listing and compares
 * it with the names the clients last heard. Unaccounted decides whether the difference must wait,
 * and Tell turns it into changes and moves the known names up to the listing. Pending ports,
 * renames and marks outlive a pass, so the caller has to call again while Follow returns true.
 */
#include "ivra/midi/NoticeFollower.h"

#include <algorithm>

#include "ivra/midi/Timings.h"

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// What is in from but not in in, one for one (a name may be listed twice).
std::vector<std::string> Missing(std::vector<std::string> from,
                                 const std::vector<std::string>& in) {
  // Each name in `in` cancels a single equal entry: {A, A} against {A} leaves {A}, so one of two
  // ports with the same name can still be seen to go.
  for (const std::string& name : in) {
    const auto it = std::find(from.begin(), from.end(), name);
    if (it != from.end()) {
      from.erase(it);
    }
  }
  return from;
}

}  // namespace

CNoticeFollower::CNoticeFollower(FNow now) : m_now(std::move(now)) {}

void CNoticeFollower::Reset(std::vector<std::string> sources,
                            std::vector<std::string> destinations) {
  m_knownSources = std::move(sources);
  m_knownDestinations = std::move(destinations);
  m_ports.clear();
  m_renames.clear();
  m_unsettled = {};
  m_held = {};
}

CNoticeFollower::SMark CNoticeFollower::Mark(IView* view, Clock::time_point now) const {
  return {true, view ? view->MarkGraph() : 0, now + Timings::kGraphDeadline};
}

bool CNoticeFollower::IsPassed(const SMark& mark, IView* view, Clock::time_point now) {
  // The deadline ends the wait even if the graph never settles, and without a view there is
  // nothing to wait for.
  return mark.active && (!view || view->GraphSettled(mark.graph) || now >= mark.until);
}

bool CNoticeFollower::Follow(const SNotices& notices, IView* view, std::vector<SChange>* changes) {
  const Clock::time_point now = m_now();
  for (const auto& port : notices.ports) {
    m_ports[port.first] = {port.second, now + Timings::kFollowPort};
  }
  for (const auto& rename : notices.renames) {
    // The old name is no longer looked for by itself; the rename now accounts for it.
    m_ports.erase(rename.first);
    m_renames.push_back(rename);
  }
  if (notices.unnamed || !notices.renames.empty()) {
    m_unsettled = Mark(view, now);
  }
  // Tested before the listing is taken, so the pass that stops waiting compares a listing made
  // after the graph settled.
  if (IsPassed(m_unsettled, view, now)) {
    m_unsettled = {};
  }
  std::vector<std::string> sources;
  std::vector<std::string> destinations;
  if (view) {
    view->List(&sources, &destinations);
  }
  if (Unaccounted(m_knownSources, sources) || Unaccounted(m_knownDestinations, destinations)) {
    // The first mark is kept over later passes; a new one each time would push the deadline ahead
    // for ever.
    if (!m_held.active) {
      m_held = Mark(view, now);
    }
    if (!IsPassed(m_held, view, now)) {
      // The known names stay untouched, so the next pass finds the same difference again.
      return true;
    }
  }
  m_held = {};
  Tell(true, &m_knownSources, sources, changes);
  Tell(false, &m_knownDestinations, destinations, changes);
  // Seen as told, or given up.
  for (auto it = m_ports.begin(); it != m_ports.end();) {
    const bool listed = std::count(sources.begin(), sources.end(), it->first) > 0 ||
                        std::count(destinations.begin(), destinations.end(), it->first) > 0;
    // A port that came is done with once listed, one that went once it is not; otherwise its
    // deadline ends the search.
    it = listed == it->second.came || now >= it->second.until ? m_ports.erase(it) : std::next(it);
  }
  if (m_ports.empty() && !m_unsettled.active) {
    m_renames.clear();
    return false;
  }
  return true;
}

bool CNoticeFollower::Unaccounted(const std::vector<std::string>& known,
                                  const std::vector<std::string>& now) const {
  const auto told = [this](const std::string& name, bool came) {
    const auto port = m_ports.find(name);
    if (port != m_ports.end() && port->second.came == came) {
      return true;
    }
    return std::any_of(m_renames.begin(), m_renames.end(), [&](const auto& rename) {
      return (came ? rename.second : rename.first) == name;
    });
  };
  const auto untold = [&](const std::vector<std::string>& names, bool came) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return !told(name, came); });
  };
  // Known {A, B} and listing {A, C} are held without a notice, but a gone or a come name alone is
  // not.
  return untold(Missing(known, now), false) && untold(Missing(now, known), true);
}

void CNoticeFollower::Tell(bool source, std::vector<std::string>* known,
                           const std::vector<std::string>& now,
                           std::vector<SChange>* changes) const {
  const auto in = [](const std::vector<std::string>& names, const std::string& name) {
    return std::count(names.begin(), names.end(), name);
  };
  // With B renamed to C, known {A, B} and listing {A, C}, known becomes {A, C}, so the steps below
  // report neither B removed nor C added.
  for (const auto& rename : m_renames) {
    const auto it = std::find(known->begin(), known->end(), rename.first);
    // Told only when the listing agrees: the old name one fewer, the new
    // one more.
    if (it == known->end() || in(now, rename.second) <= in(*known, rename.second) ||
        in(now, rename.first) >= in(*known, rename.first)) {
      continue;
    }
    *it = rename.second;
    changes->push_back({source, SChange::EKind::kRenamed, rename.second, rename.first});
  }
  for (const std::string& name : Missing(*known, now)) {
    changes->push_back({source, SChange::EKind::kRemoved, name, {}});
  }
  for (const std::string& name : Missing(now, *known)) {
    changes->push_back({source, SChange::EKind::kAdded, name, {}});
  }
  *known = now;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
