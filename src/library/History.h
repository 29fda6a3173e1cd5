#pragma once

#include <vector>

#include <wx/string.h>

#include "library/Bank.h"
#include "library/Program.h"

namespace Library {

// The compose steps and their undo and redo, shared by every bank open at the
// same time: Undo takes back the last step whatever bank it changed, as
// Ctrl+Z does in a window that shows two banks side by side. Each step
// records what each location it touched held before and after it, so undo
// and redo put back exactly those programs.
//
// The banks are not owned. A bank that goes away, or is loaded afresh, must
// be forgotten first (Forget). A step whose locations were changed other than
// through the history is not undone: it is dropped.
class CHistory {
public:
  enum EResult {
    kDone = 0,
    // Nothing would change (the same program is there already, an empty
    // location cleared, a program moved onto itself): no step is recorded.
    kUnchanged = 1,
    // The location to copy or move from holds no program.
    kEmptySource = 2,
    // A location outside the bank.
    kNoSuchLocation = 3,
  };

  enum EStep {
    kCopy = 0,
    kMove,
    kSwap,
    kClear,
    kReplace,
  };

  CHistory() = default;
  CHistory(const CHistory&) = delete;
  CHistory& operator=(const CHistory&) = delete;

  // The program at fromLocation of from goes to toLocation of to as well;
  // what was there goes. from may be to.
  EResult Copy(const CBank& from, unsigned fromLocation, CBank& to, unsigned toLocation);
  // The program at from goes to to; the program that was at to, if any, goes
  // to from (a swap).
  EResult Move(CBank& bank, unsigned from, unsigned to);
  // A program dragged onto a location: moved (or swapped) within its own
  // bank, copied into another.
  EResult Drop(CBank& from, unsigned fromLocation, CBank& to, unsigned toLocation);
  EResult Clear(CBank& bank, unsigned location);
  // Puts program there (null: nothing), such as one just got from the drum.
  EResult Replace(CBank& bank, unsigned location, ProgramPtr program);

  [[nodiscard]] bool CanUndo() const { return !m_undo.empty(); }
  [[nodiscard]] bool CanRedo() const { return !m_redo.empty(); }
  // What Undo and Redo would take back or do again ("Copy", "Move", "Swap",
  // "Clear", "Replace"); empty when there is nothing.
  [[nodiscard]] wxString GetUndoName() const;
  [[nodiscard]] wxString GetRedoName() const;
  // False when there was nothing to take back or do again, or when the step
  // no longer fits what the banks hold (then it is dropped).
  bool Undo();
  bool Redo();

  // Drops every step that touched bank.
  void Forget(const CBank& bank);
  void Reset();

  [[nodiscard]] static wxString GetResultString(EResult result);
  [[nodiscard]] static wxString GetStepName(EStep step);

private:
  struct SChange {
    CBank* bank;
    unsigned location;
    ProgramPtr before;
    ProgramPtr after;
  };
  struct SStep {
    EStep kind;
    std::vector<SChange> changes;
  };

  EResult Record(EStep kind, std::vector<SChange> changes);

  std::vector<SStep> m_undo;
  std::vector<SStep> m_redo;
};

}  // namespace Library
