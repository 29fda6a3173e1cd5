/*
 * Drives a CNoticeFollower through scripted steps, with a clock and a transport that the tests
 * control, and checks which port changes it tells. Each step moves the clock, replaces the listing
 * and the settled flag, then calls Follow once with that step's notices. Known ports, open waits
 * and time carry over from one step to the next, so the order of steps within a case matters. The
 * result of Follow says whether it still has something to wait for, and is checked along with the
 * changes told.
 */
#include "ivra/midi/NoticeFollower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Ivra::MIDI::Service::CNoticeFollower;
using Names = std::vector<std::string>;
using EKind = CNoticeFollower::SChange::EKind;
using SChange = CNoticeFollower::SChange;

// A transport whose listing and graph each step sets.
class CFakeView final : public CNoticeFollower::IView {
public:
  void List(Names* sources, Names* destinations) override {
    *sources = m_sources;
    *destinations = m_destinations;
  }
  // Marks count up from 1, so a later mark is larger than an earlier one; GraphSettled relies on
  // that.
  uint64_t MarkGraph() override { return ++m_marks; }
  // While m_settled is false only the newest mark is unsettled: after marks 1 and 2, mark 1 counts
  // as settled and mark 2 does not.
  bool GraphSettled(uint64_t mark) override { return m_settled || mark < m_marks; }

  Names m_sources;
  Names m_destinations;
  bool m_settled = false;
  uint64_t m_marks = 0;
};

// One call of Follow: what goes in, then what must come out.
struct SStep {
  std::chrono::milliseconds later;  // since the step before
  CNoticeFollower::SNotices notices;
  Names sources;
  Names destinations;
  bool settled;  // the graph has settled since any mark
  // The changes this one call must tell, in order; those of earlier steps are not repeated.
  std::vector<SChange> told;
  // The expected result of Follow, true while it still waits for a listing, the graph or a
  // deadline.
  bool following;
};

struct SCase {
  const char* name;
  Names sources;  // what the clients know at the start
  Names destinations;
  std::vector<SStep> steps;
};

// A notice about a single port: came is true for one that appeared, false for one that went.
CNoticeFollower::SNotices Port(const std::string& name, bool came) {
  CNoticeFollower::SNotices notices;
  notices.ports[name] = came;
  return notices;
}

CNoticeFollower::SNotices Rename(const std::string& from, const std::string& to) {
  CNoticeFollower::SNotices notices;
  notices.renames.emplace_back(from, to);
  return notices;
}

CNoticeFollower::SNotices Unnamed() {
  CNoticeFollower::SNotices notices;
  notices.unnamed = true;
  return notices;
}

// No notices at all, for steps where only the time, the listing or the graph moves on.
const CNoticeFollower::SNotices kNone;

SChange Added(const std::string& name, bool source = true) {
  return {source, EKind::kAdded, name, {}};
}
SChange Removed(const std::string& name, bool source = true) {
  return {source, EKind::kRemoved, name, {}};
}
// The arguments run from old to new, but SChange takes the new name first and the old one last.
// The change is made for a source.
SChange Renamed(const std::string& from, const std::string& to) {
  return {true, EKind::kRenamed, to, from};
}

// Times add up within a case. The port that stays listed is looked at after 0, 100 and 251 ms and
// is given up only at the last. The held change is looked at after 0, 199 and 200 ms and is told
// only at 200, so a graph deadline moved by a few milliseconds breaks that case.
const SCase kCases[] = {
    {"a port that came is told once listed",
     {},
     {},
     {{0ms, Port("drum:out", true), {"drum:out"}, {}, false, {Added("drum:out")}, false}}},
    {"a destination that came is told as one",
     {},
     {},
     {{0ms, Port("drum:in", true), {}, {"drum:in"}, false, {Added("drum:in", false)}, false}}},
    {"a port gone but still listed waits for the listing",
     {"drum:out"},
     {},
     {{0ms, Port("drum:out", false), {"drum:out"}, {}, false, {}, true},
      {1ms, kNone, {}, {}, false, {Removed("drum:out")}, false}}},
    {"a port gone that stays listed is given up after its deadline",
     {"drum:out"},
     {},
     {{0ms, Port("drum:out", false), {"drum:out"}, {}, false, {}, true},
      {100ms, kNone, {"drum:out"}, {}, false, {}, true},
      {151ms, kNone, {"drum:out"}, {}, false, {}, false}}},
    {"a port that came and is listed late",
     {},
     {},
     {{0ms, Port("drum:out", true), {}, {}, false, {}, true},
      {1ms, kNone, {"drum:out"}, {}, false, {Added("drum:out")}, false}}},
    {"a rename is told when the listing agrees, followed until the graph settles",
     {"drum:out"},
     {},
     {{0ms,
       Rename("drum:out", "kit:out"),
       {"kit:out"},
       {},
       false,
       {Renamed("drum:out", "kit:out")},
       true},
      {1ms, kNone, {"kit:out"}, {}, true, {}, false}}},
    {"a rename told before the listing shows it",
     {"drum:out"},
     {},
     {{0ms, Rename("drum:out", "kit:out"), {"drum:out"}, {}, false, {}, true},
      {1ms, kNone, {"kit:out"}, {}, false, {Renamed("drum:out", "kit:out")}, true},
      {1ms, kNone, {"kit:out"}, {}, true, {}, false}}},
    {"a rename listed before its notice is held, then told as a rename",
     {"drum:out"},
     {},
     {{0ms, Unnamed(), {"kit:out"}, {}, false, {}, true},
      {1ms,
       Rename("drum:out", "kit:out"),
       {"kit:out"},
       {},
       false,
       {Renamed("drum:out", "kit:out")},
       true}}},
    {"a rename listed without a notice is told as gone and come once the graph settles",
     {"drum:out"},
     {},
     {{0ms, Unnamed(), {"kit:out"}, {}, false, {}, true},
      {1ms, kNone, {"kit:out"}, {}, true, {Removed("drum:out"), Added("kit:out")}, false}}},
    {"a held change is told after the graph deadline when the periods stopped",
     {"drum:out"},
     {},
     {{0ms, Unnamed(), {"kit:out"}, {}, false, {}, true},
      {199ms, kNone, {"kit:out"}, {}, false, {}, true},
      {1ms, kNone, {"kit:out"}, {}, false, {Removed("drum:out"), Added("kit:out")}, false}}},
    {"a port that flaps before any listing shows it tells nothing",
     {},
     {},
     {{0ms, Port("drum:out", true), {}, {}, false, {}, true},
      {1ms, Port("drum:out", false), {}, {}, false, {}, false}}},
    {"a port that flaps while listed is told come and gone",
     {},
     {},
     {{0ms, Port("drum:out", true), {"drum:out"}, {}, false, {Added("drum:out")}, false},
      {1ms, Port("drum:out", false), {}, {}, false, {Removed("drum:out")}, false}}},
    {"a name listed twice goes one at a time",
     {"drum:out", "drum:out"},
     {},
     {{0ms, Port("drum:out", false), {"drum:out"}, {}, false, {Removed("drum:out")}, true}}},
};

TEST(NoticeFollower, ReconcilesNoticesWithListings) {
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CNoticeFollower::Clock::time_point now{};
    // The follower reads now through the reference, so moving now below lets its deadlines pass
    // without any sleeping.
    CNoticeFollower follower([&now] { return now; });
    // Sets the ports known at the start; the changes told later are measured against these.
    follower.Reset(c.sources, c.destinations);
    CFakeView view;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const SStep& step = c.steps[i];
      now += step.later;
      view.m_sources = step.sources;
      view.m_destinations = step.destinations;
      view.m_settled = step.settled;
      // A new list for each step, so a change told a second time in a later step shows up as a
      // mismatch.
      std::vector<SChange> told;
      EXPECT_EQ(step.following, follower.Follow(step.notices, &view, &told));
      EXPECT_EQ(step.told, told);
    }
  }
}

// A transport that went lists nothing: everything known is told gone, and
// nothing is waited for.
TEST(NoticeFollower, WithoutATransportEverythingGoes) {
  // This clock stands still, so the removals cannot come from a deadline that ran out.
  CNoticeFollower follower([] { return CNoticeFollower::Clock::time_point{}; });
  follower.Reset({"drum:out"}, {"drum:in"});
  std::vector<SChange> told;
  EXPECT_FALSE(follower.Follow(Unnamed(), nullptr, &told));
  // The order counts: the source goes first, then the destination.
  EXPECT_EQ((std::vector<SChange>{Removed("drum:out"), Removed("drum:in", false)}), told);
  EXPECT_TRUE(follower.GetKnown(true).empty());
}

}  // namespace
