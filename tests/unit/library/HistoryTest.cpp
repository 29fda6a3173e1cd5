/*
 * Runs edits on two banks through one history and compares the banks, written out as a line of
 * text, after the edit, its undo and its redo. Tests fill the banks directly with Put, which
 * records no step, and then change them through the history. A table covers each operation alone.
 * The later tests chain steps across both banks, undo back to a saved file, forget a bank, and
 * change a location directly so that a recorded step no longer fits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/Bank.h"
#include "library/History.h"
#include "support/library/Programs.h"

namespace {

using Library::CBank;
using Library::CHistory;
using Library::ProgramPtr;
using TamvexTest::ModelProgram;

// Two banks side by side, A and B, with programs named p, q, r and s.
class History : public ::testing::Test {
protected:
  History() : m_a(0x40), m_b(0x41) {
    m_names = {{"p", ModelProgram(0)},
               {"q", ModelProgram(1)},
               {"r", ModelProgram(2, 0, 1, 0x41)},
               {"s", ModelProgram(3, 0, 2)}};
  }

  // "A 0:p 1:q; B 5:r", locations as stored (0 to 49).
  std::string State() const {
    // Names are found by the program object and not by its content: in the table below an equal
    // program made afresh shows as "?". A location that shares the object p shows as p.
    std::string text;
    for (const auto& [label, bank] :
         {std::pair<const char*, const CBank*>{"A", &m_a}, {"B", &m_b}}) {
      // The label is written even for an empty bank, so "A 0:p 1:q; B" says that B holds nothing.
      text += text.empty() ? label : std::string("; ") + label;
      const std::vector<std::string> held = TamvexTest::Contents(*bank, m_names);
      for (unsigned location = 0; location < held.size(); ++location) {
        if (!held[location].empty()) {
          text += " " + std::to_string(location) + ":" + held[location];
        }
      }
    }
    return text;
  }
  // Sets a location past the history, so there is no step to undo. at() throws on an unknown name,
  // where [] would add a null program and quietly empty the location.
  void Put(CBank& bank, unsigned location, const std::string& name) {
    bank.Set(location, m_names.at(name));
  }

  CBank m_a;
  CBank m_b;
  std::map<std::string, ProgramPtr> m_names;
  // Declared after the banks, so it is destroyed before the banks its steps change.
  CHistory m_history;
};

// One row of the table. The step makes a single call on the history, some after preparing a bank
// directly; those that need a named program capture the fixture.
struct SStep {
  const char* what;
  std::function<CHistory::EResult(CHistory&, CBank& a, CBank& b)> step;
  CHistory::EResult result;
  // The banks afterwards, and what Undo would then take back.
  std::string state;
  // Names what happened and not the method called: Move onto a taken location gives "Swap", and
  // Drop gives "Move", "Swap" or "Copy". Empty when the step leaves nothing to undo.
  std::string undoName;
};

// Each step as a table: its result, the banks after it, and that undoing it
// gives back the banks before it and redoing it the banks after it again.
TEST_F(History, EveryStepAndItsUndoAndRedo) {
  // The text of the three Put calls in the loop below; change both together.
  const std::string start = "A 0:p 1:q; B 5:r";
  const SStep steps[] = {
      {"copy into the other bank",
       [](CHistory& h, CBank& a, CBank& b) { return h.Copy(a, 0, b, 7); }, CHistory::kDone,
       "A 0:p 1:q; B 5:r 7:p", "Copy"},
      {"copy onto a taken location: what was there goes",
       [](CHistory& h, CBank& a, CBank& b) { return h.Copy(a, 1, b, 5); }, CHistory::kDone,
       "A 0:p 1:q; B 5:q", "Copy"},
      {"copy within the same bank",
       [](CHistory& h, CBank& a, CBank&) { return h.Copy(a, 0, a, 49); }, CHistory::kDone,
       "A 0:p 1:q 49:p; B 5:r", "Copy"},
      {"move to an empty location", [](CHistory& h, CBank& a, CBank&) { return h.Move(a, 0, 20); },
       CHistory::kDone, "A 1:q 20:p; B 5:r", "Move"},
      {"move onto a taken location swaps",
       [](CHistory& h, CBank& a, CBank&) { return h.Move(a, 0, 1); }, CHistory::kDone,
       "A 0:q 1:p; B 5:r", "Swap"},
      {"drop within a bank moves", [](CHistory& h, CBank&, CBank& b) { return h.Drop(b, 5, b, 0); },
       CHistory::kDone, "A 0:p 1:q; B 0:r", "Move"},
      {"drop onto a taken location of the same bank swaps",
       [](CHistory& h, CBank& a, CBank&) { return h.Drop(a, 1, a, 0); }, CHistory::kDone,
       "A 0:q 1:p; B 5:r", "Swap"},
      {"drop into the other bank copies",
       [](CHistory& h, CBank& a, CBank& b) { return h.Drop(b, 5, a, 1); }, CHistory::kDone,
       "A 0:p 1:r; B 5:r", "Copy"},
      {"clear", [](CHistory& h, CBank& a, CBank&) { return h.Clear(a, 1); }, CHistory::kDone,
       "A 0:p; B 5:r", "Clear"},
      {"replace with a program got from the drum",
       [this](CHistory& h, CBank&, CBank& b) { return h.Replace(b, 5, m_names.at("s")); },
       CHistory::kDone, "A 0:p 1:q; B 5:s", "Replace"},
      {"replace an empty location",
       [this](CHistory& h, CBank&, CBank& b) { return h.Replace(b, 9, m_names.at("s")); },
       CHistory::kDone, "A 0:p 1:q; B 5:r 9:s", "Replace"},
      // What changes nothing leaves no step.
      {"copy onto the same program",
       [](CHistory& h, CBank& a, CBank&) { return h.Copy(a, 0, a, 0); }, CHistory::kUnchanged,
       start, ""},
      {"copy onto an equal program made afresh",
       [](CHistory& h, CBank&, CBank& b) {
         // Equal to p but another object, as is the program in source. Copy compares content, so
         // it reports no change.
         b.Set(6, ModelProgram(0));
         // This bank is gone when the lambda returns. As the copy changes nothing, no step remains
         // that could refer to it.
         CBank source;
         source.Set(3, ModelProgram(0));
         return h.Copy(source, 3, b, 6);
       },
       CHistory::kUnchanged, "A 0:p 1:q; B 5:r 6:?", ""},
      {"move onto itself", [](CHistory& h, CBank& a, CBank&) { return h.Move(a, 1, 1); },
       CHistory::kUnchanged, start, ""},
      {"swap of two equal programs",
       [](CHistory& h, CBank& a, CBank&) {
         // Both locations now hold p, so a swap would give the same banks again. The expected
         // state differs from the start because of this line, not because of the move.
         a.Set(1, a.Get(0));
         return h.Move(a, 0, 1);
       },
       CHistory::kUnchanged, "A 0:p 1:p; B 5:r", ""},
      {"clear an empty location", [](CHistory& h, CBank& a, CBank&) { return h.Clear(a, 2); },
       CHistory::kUnchanged, start, ""},
      {"copy from an empty location",
       [](CHistory& h, CBank& a, CBank& b) { return h.Copy(a, 2, b, 0); }, CHistory::kEmptySource,
       start, ""},
      {"move from an empty location", [](CHistory& h, CBank& a, CBank&) { return h.Move(a, 2, 0); },
       CHistory::kEmptySource, start, ""},
      {"a location past the bank's end",
       [](CHistory& h, CBank& a, CBank& b) { return h.Copy(a, 0, b, 50); },
       CHistory::kNoSuchLocation, start, ""},
      {"moving from past the end", [](CHistory& h, CBank& a, CBank&) { return h.Move(a, 50, 0); },
       CHistory::kNoSuchLocation, start, ""},
      {"clearing past the end", [](CHistory& h, CBank& a, CBank&) { return h.Clear(a, 50); },
       CHistory::kNoSuchLocation, start, ""},
  };
  for (const SStep& c : steps) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so both banks are emptied and the history is reset each time.
    // Without that, a step of the case before could still be undone in this one.
    for (unsigned location = 0; location < CBank::kLocations; ++location) {
      m_a.Set(location, nullptr);
      m_b.Set(location, nullptr);
    }
    Put(m_a, 0, "p");
    Put(m_a, 1, "q");
    Put(m_b, 5, "r");
    m_history.Reset();

    const CHistory::EResult result = c.step(m_history, m_a, m_b);
    EXPECT_EQ(c.result, result) << CHistory::GetResultString(result);
    const std::string after = State();
    EXPECT_EQ(c.state, after);
    EXPECT_EQ(c.undoName, m_history.GetUndoName().ToStdString());
    // Whether the call was refused or changed nothing, there must be no step, so there is nothing
    // to undo or redo and the rest is skipped.
    if (c.result != CHistory::kDone) {
      EXPECT_FALSE(m_history.CanUndo());
      continue;
    }
    EXPECT_FALSE(m_history.CanRedo());
    // This must bring back what was overwritten too: after A 1 is copied onto B 5, undo gives B 5
    // its r again and does not merely empty it.
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(start, State());
    EXPECT_FALSE(m_history.CanUndo());
    EXPECT_EQ(c.undoName, m_history.GetRedoName().ToStdString());
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(after, State());
    EXPECT_FALSE(m_history.CanRedo());
  }
}

// One history for both banks: Ctrl+Z takes back the last step, whatever
// bank it changed, and a new step ends what could be redone.
TEST_F(History, UndoAndRedoAcrossBothBanksInOrder) {
  Put(m_a, 0, "p");
  Put(m_a, 1, "q");
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_a, 0, m_b, 0));
  ASSERT_EQ(CHistory::kDone, m_history.Move(m_b, 0, 3));
  ASSERT_EQ(CHistory::kDone, m_history.Clear(m_a, 1));
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_b, 3, m_a, 1));
  EXPECT_EQ("A 0:p 1:p; B 3:p", State());

  // The last copy is taken back first, which leaves A 1 empty as the clear had left it. Then q
  // returns to A 1, p goes from B 3 back to B 0, and finally B is empty.
  const char* const back[] = {"A 0:p; B 3:p", "A 0:p 1:q; B 3:p", "A 0:p 1:q; B 0:p",
                              "A 0:p 1:q; B"};
  for (const char* state : back) {
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(state, State());
  }
  // With no step left, Undo reports false and must leave both banks alone.
  EXPECT_FALSE(m_history.Undo());
  EXPECT_EQ("A 0:p 1:q; B", State());
  ASSERT_TRUE(m_history.Redo());
  ASSERT_TRUE(m_history.Redo());
  EXPECT_EQ("A 0:p 1:q; B 3:p", State());
  // The two redos did the first copy and the move again, so the clear is next and the last copy
  // waits behind it.
  EXPECT_EQ("Clear", m_history.GetRedoName());

  // A new step: the two steps that could be redone are gone.
  ASSERT_EQ(CHistory::kDone, m_history.Move(m_a, 1, 2));
  EXPECT_FALSE(m_history.CanRedo());
  EXPECT_FALSE(m_history.Redo());
  EXPECT_EQ("A 0:p 2:q; B 3:p", State());
  // Three steps are done at this point: the copy to B 0, the move to B 3 and the new move of q
  // from A 1 to A 2.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m_history.Undo());
  }
  EXPECT_EQ("A 0:p 1:q; B", State());
  EXPECT_FALSE(m_history.CanUndo());
}

// Undoing back to what the file holds makes a bank unmodified again.
TEST_F(History, UndoingToTheSavedStateIsNoChange) {
  Put(m_a, 0, "p");
  TamvexTest::CScratchDir folder;
  // Saved with p at 0, the state that IsModified is measured against from here on.
  ASSERT_TRUE(m_a.Save(TamvexTest::ToWx(folder.Path() / "a.tvx_bank"), false,
                       TamvexTest::ToWx(folder.Path())))
      << m_a.GetErrorString();
  ASSERT_EQ(CHistory::kDone, m_history.Move(m_a, 0, 4));
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_a, 4, m_a, 0));
  EXPECT_TRUE(m_a.IsModified());
  // Takes back the copy and leaves p at 4 alone, which still differs from the file. The second
  // undo moves p back to 0, and the bank matches the file again.
  ASSERT_TRUE(m_history.Undo());
  EXPECT_TRUE(m_a.IsModified());
  ASSERT_TRUE(m_history.Undo());
  EXPECT_FALSE(m_a.IsModified());
}

// A bank that is closed or loaded afresh takes its steps with it; those of
// the other bank stay.
TEST_F(History, AForgottenBankTakesItsStepsAlong) {
  Put(m_a, 0, "p");
  Put(m_b, 5, "r");
  ASSERT_EQ(CHistory::kDone, m_history.Move(m_a, 0, 1));
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_a, 1, m_b, 6));
  ASSERT_EQ(CHistory::kDone, m_history.Clear(m_a, 1));
  ASSERT_EQ(CHistory::kDone, m_history.Clear(m_b, 5));
  ASSERT_TRUE(m_history.Undo());  // B 5:r back
  // Drops the move and the clear in A, but not the copy from A to B 6: a step belongs to the bank
  // it changed, not to the one it read from. The undone clear of B 5 stays ready for redo.
  m_history.Forget(m_a);
  EXPECT_EQ("Copy", m_history.GetUndoName());
  ASSERT_TRUE(m_history.Undo());
  // A is empty because Forget drops steps without taking them back, so the clear of A 1 stands.
  EXPECT_EQ("A; B 5:r", State());
  EXPECT_FALSE(m_history.CanUndo());
  // Does the copy and then the clear of B 5 again. p returns to B 6 although A no longer holds it,
  // so redo does not read the source location anew.
  ASSERT_TRUE(m_history.Redo());
  ASSERT_TRUE(m_history.Redo());
  EXPECT_EQ("A; B 6:p", State());
  m_history.Forget(m_b);
  EXPECT_FALSE(m_history.CanUndo());
  EXPECT_FALSE(m_history.CanRedo());
}

// A step whose locations were changed behind its back would put back what
// the user never saw: it is dropped instead.
TEST_F(History, AStepThatNoLongerFitsIsDropped) {
  Put(m_a, 0, "p");
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_a, 0, m_b, 0));
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_a, 0, m_b, 1));
  // The copy left p at B 1. With q there now, undo finds something other than what the step put
  // there, returns false and leaves q in place.
  Put(m_b, 1, "q");
  EXPECT_FALSE(m_history.Undo());
  EXPECT_EQ("A 0:p; B 0:p 1:q", State());
  // The step that did not fit is gone, so this reaches the copy before it, whose location B 0
  // still holds what that copy left.
  ASSERT_TRUE(m_history.Undo());
  EXPECT_EQ("A 0:p; B 1:q", State());
  ASSERT_TRUE(m_history.Redo());
  EXPECT_EQ("A 0:p; B 0:p 1:q", State());
  Put(m_b, 0, "s");
  EXPECT_FALSE(m_history.Undo());
  EXPECT_EQ("A 0:p; B 0:s 1:q", State());
  // The copy to B 0 was the last step, and dropping it leaves the history with nothing to undo.
  EXPECT_FALSE(m_history.CanUndo());

  // The same for a step to be done again.
  ASSERT_EQ(CHistory::kDone, m_history.Copy(m_a, 0, m_b, 2));
  ASSERT_TRUE(m_history.Undo());
  // Undo had left B 2 empty. Redo now finds r there, and doing the copy again would overwrite it.
  Put(m_b, 2, "r");
  EXPECT_FALSE(m_history.Redo());
  EXPECT_EQ("A 0:p; B 0:s 1:q 2:r", State());
  EXPECT_FALSE(m_history.CanRedo());
}

}  // namespace
