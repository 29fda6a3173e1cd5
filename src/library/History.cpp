/*
 * Turns each compose action into a list of before and after programs per location, applies it, and
 * keeps it for undo and redo. The public actions check their locations and build the list; Record
 * drops what would change nothing, sets the rest and pushes the step. Undo and Redo move a step
 * from one stack to the other, after checking that the banks still hold what it expects.
 */
#include "library/History.h"

#include <algorithm>

namespace Library {

namespace {

// Compares content, so putting an equal program in place records nothing. Undo and Redo compare
// the pointers themselves.
bool SameProgram(const ProgramPtr& a, const ProgramPtr& b) {
  if (!a || !b) {
    return !a && !b;
  }
  return a == b || a->IsSameAs(*b);
}

}  // namespace

CHistory::EResult CHistory::Copy(const CBank& from, unsigned fromLocation, CBank& to,
                                 unsigned toLocation) {
  if (fromLocation >= CBank::kLocations || toLocation >= CBank::kLocations) {
    return kNoSuchLocation;
  }
  // A reference into from's own location. The change takes its copy before Record sets anything,
  // which matters when from and to are one bank.
  const ProgramPtr& program = from.Get(fromLocation);
  if (!program) {
    return kEmptySource;
  }
  return Record(kCopy, {{&to, toLocation, to.Get(toLocation), program}});
}

CHistory::EResult CHistory::Move(CBank& bank, unsigned from, unsigned to) {
  if (from >= CBank::kLocations || to >= CBank::kLocations) {
    return kNoSuchLocation;
  }
  const ProgramPtr program = bank.Get(from);
  if (!program) {
    return kEmptySource;
  }
  // Tested after the empty source, so moving an empty location onto itself gives kEmptySource.
  if (from == to) {
    return kUnchanged;
  }
  const ProgramPtr there = bank.Get(to);
  // With A at 3 and B at 7 the changes are 3: A to B and 7: B to A. If 7 is empty, there is null
  // and the first change just empties 3.
  return Record(there ? kSwap : kMove,
                {{&bank, from, program, there}, {&bank, to, there, program}});
}

CHistory::EResult CHistory::Drop(CBank& from, unsigned fromLocation, CBank& to,
                                 unsigned toLocation) {
  if (&from == &to) {
    return Move(to, fromLocation, toLocation);
  }
  return Copy(from, fromLocation, to, toLocation);
}

CHistory::EResult CHistory::Clear(CBank& bank, unsigned location) {
  return location < CBank::kLocations ? Record(kClear, {{&bank, location, bank.Get(location), {}}})
                                      : kNoSuchLocation;
}

CHistory::EResult CHistory::Replace(CBank& bank, unsigned location, ProgramPtr program) {
  if (location >= CBank::kLocations) {
    return kNoSuchLocation;
  }
  return Record(kReplace, {{&bank, location, bank.Get(location), std::move(program)}});
}

CHistory::EResult CHistory::Record(EStep kind, std::vector<SChange> changes) {
  // Swapping two equal programs loses both changes here and ends as kUnchanged.
  changes.erase(std::remove_if(changes.begin(), changes.end(),
                               [](const SChange& c) { return SameProgram(c.before, c.after); }),
                changes.end());
  if (changes.empty()) {
    return kUnchanged;
  }
  for (const SChange& change : changes) {
    // Set notifies the bank's observers, at a moment when the step is not yet on the undo stack.
    change.bank->Set(change.location, change.after);
  }
  m_undo.push_back({kind, std::move(changes)});
  // The undone steps started from a state that this new step has replaced.
  m_redo.clear();
  return kDone;
}

wxString CHistory::GetUndoName() const {
  return m_undo.empty() ? wxString() : GetStepName(m_undo.back().kind);
}

wxString CHistory::GetRedoName() const {
  return m_redo.empty() ? wxString() : GetStepName(m_redo.back().kind);
}

bool CHistory::Undo() {
  if (m_undo.empty()) {
    return false;
  }
  // Taken off the stack before the check, so a step that no longer fits is gone, and the next call
  // tries the one before it.
  SStep step = std::move(m_undo.back());
  m_undo.pop_back();
  // The very programs the step put there, or the step is not this bank's
  // story any more.
  for (const SChange& change : step.changes) {
    // All locations are checked before the first is set, so a swap is never half undone.
    if (change.bank->Get(change.location) != change.after) {
      return false;
    }
  }
  for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
    change->bank->Set(change->location, change->before);
  }
  m_redo.push_back(std::move(step));
  return true;
}

bool CHistory::Redo() {
  if (m_redo.empty()) {
    return false;
  }
  SStep step = std::move(m_redo.back());
  m_redo.pop_back();
  for (const SChange& change : step.changes) {
    // The mirror of Undo: each location must hold what it held before the step.
    if (change.bank->Get(change.location) != change.before) {
      return false;
    }
  }
  for (const SChange& change : step.changes) {
    change.bank->Set(change.location, change.after);
  }
  m_undo.push_back(std::move(step));
  return true;
}

// A copy records only its target bank, so forgetting the source bank keeps the copies made from it
// undoable.
void CHistory::Forget(const CBank& bank) {
  const auto touches = [&bank](const SStep& step) {
    return std::any_of(step.changes.begin(), step.changes.end(),
                       [&bank](const SChange& c) { return c.bank == &bank; });
  };
  m_undo.erase(std::remove_if(m_undo.begin(), m_undo.end(), touches), m_undo.end());
  m_redo.erase(std::remove_if(m_redo.begin(), m_redo.end(), touches), m_redo.end());
}

void CHistory::Reset() {
  m_undo.clear();
  m_redo.clear();
}

wxString CHistory::GetResultString(EResult result) {
  switch (result) {
    case kDone:
      return "Success";
    case kUnchanged:
      return "Nothing to change";
    case kEmptySource:
      return "No program at that location";
    case kNoSuchLocation:
      return "No such location";
  }
  return "Unknown error";
}

wxString CHistory::GetStepName(EStep step) {
  switch (step) {
    case kCopy:
      return "Copy";
    case kMove:
      return "Move";
    case kSwap:
      return "Swap";
    case kClear:
      return "Clear";
    case kReplace:
      return "Replace";
  }
  return wxString();
}

}  // namespace Library
