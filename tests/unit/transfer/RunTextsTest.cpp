// The texts of the runs that change or copy the drum's banks: what each says
// the drum holds, as the window shows them and tamvex-cli prints them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "transfer/RunTexts.h"

namespace {

// Banks and locations count from 0 here and from 1 in the texts. stored is a number of programs,
// but lastStored and unanswered are locations, with -1 for none. Send(3, 45, 12, 14) means 12 of
// 45 programs stored in bank 4, the last one at location 15.
SBankSend Send(unsigned bank, unsigned programs, unsigned stored, int lastStored,
               int unanswered = -1, const char* copy = "", bool wasEmpty = false) {
  SBankSend send;
  send.bank = bank;
  send.programs = programs;
  send.stored = stored;
  send.lastStored = lastStored;
  send.unanswered = unanswered;
  send.copy = copy;
  send.wasEmpty = wasEmpty;
  return send;
}

// A run becomes a range from three numbers on. Two neighbours are listed singly, so 48 and 49 give
// "49 and 50", while 0, 1 and 2 give "1 to 3". The last item, range or number, is joined with
// "and".
TEST(RunTexts, NumberListsShowRunsAsRanges) {
  const struct {
    std::vector<unsigned> values;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{3}, "4"},
      {{3, 8}, "4 and 9"},
      {{0, 1}, "1 and 2"},
      {{0, 1, 2}, "1 to 3"},
      {{0, 13, 27, 48, 49}, "1, 14, 28, 49 and 50"},
      {{0, 1, 2, 6, 7, 8, 9, 20}, "1 to 3, 7 to 10 and 21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CRunTexts::NumberList(c.values), c.text);
  }
  // One bank takes the singular, more take the plural.
  EXPECT_EQ(CRunTexts::Banks({2}), "bank 3");
  EXPECT_EQ(CRunTexts::Banks({0, 1, 2, 3, 4, 5, 6}), "banks 1 to 7");
}

// The text depends on whether programs were stored and whether one went unanswered. An unanswered
// location is named as a "perhaps", since the drum may or may not have stored it. The copy is
// mentioned only if the bank may have changed: the first row has one, but nothing was sent. It is
// named without its folder.
TEST(RunTexts, AStoppedSendSaysWhatTheBankHoldsAndWhereTheCopyIs) {
  const struct {
    const char* what;
    SBankSend send;
    const char* text;
  } cases[] = {
      {"nothing sent", Send(3, 45, 0, -1, -1, "/b/Bank 4 before send x.tvx_bank"),
       "Nothing was sent: bank 4 is as before."},
      {"some sent, no copy", Send(3, 45, 12, 14),
       "Bank 4 now holds the file's programs up to location 15; the rest are as before."},
      {"some sent, with a copy", Send(3, 45, 12, 14, -1, "/b/Bank 4 before send x.tvx_bank"),
       "Bank 4 now holds the file's programs up to location 15; the rest are as before. Its "
       "earlier programs are in 'Bank 4 before send x.tvx_bank'."},
      {"some sent into an empty bank", Send(3, 45, 2, 1, -1, "", true),
       "Bank 4 now holds the file's programs up to location 2; the rest are as before. It held "
       "no programs before."},
      {"the first one unanswered", Send(0, 5, 0, -1, 6),
       "Bank 1 is as before, except perhaps location 7."},
      {"one unanswered after some", Send(0, 5, 2, 3, 6, "/b/c.tvx_bank"),
       "Bank 1 now holds the file's programs up to location 4, perhaps also location 7; the rest "
       "are as before. Its earlier programs are in 'c.tvx_bank'."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CRunTexts::SendState(c.send), c.text) << c.what;
  }
  // The first sentence stays, with one full stop.
  EXPECT_EQ(CRunTexts::Join("Send Bank cancelled", "Nothing was sent."),
            "Send Bank cancelled. Nothing was sent.");
  // A first text that already ends in a full stop gets no second one.
  EXPECT_EQ(CRunTexts::Join("Unable to do it.", "Nothing was sent."),
            "Unable to do it. Nothing was sent.");
  // With nothing to add, the first text comes back as it is, without a full stop.
  EXPECT_EQ(CRunTexts::Join("Send Bank cancelled", ""), "Send Bank cancelled");
}

TEST(RunTexts, AStoppedSendOfOneProgramSaysWhatTheLocationHolds) {
  const struct {
    const char* what;
    SBankSend send;
    const char* text;
  } cases[] = {
      {"nothing sent", Send(3, 1, 0, -1, -1, "/b/c.tvx_bank"),
       "Nothing was sent: location 7 of bank 4 is as before."},
      {"unanswered, with a copy",
       Send(3, 1, 0, -1, 6, "/b/Bank 4 location 7 before send x.tvx_bank"),
       "Location 7 of bank 4 may hold the file's program or the one it held before. Its earlier "
       "program is in 'Bank 4 location 7 before send x.tvx_bank'."},
      {"unanswered, was empty", Send(3, 1, 0, -1, 6, "", true),
       "Location 7 of bank 4 may hold the file's program or the one it held before. It held no "
       "program before."},
      {"unanswered, no copy", Send(3, 1, 0, -1, 6),
       "Location 7 of bank 4 may hold the file's program or the one it held before."},
      {"stored", Send(3, 1, 1, 6, -1, "/b/c.tvx_bank"),
       "Location 7 of bank 4 now holds the file's program. Its earlier program is in "
       "'c.tvx_bank'."},
  };
  for (const auto& c : cases) {
    // The location is passed on its own because a send that stored nothing and has no unanswered
    // program names none: both of its fields are -1, as in the first row.
    EXPECT_EQ(CRunTexts::ProgramSendState(c.send, 6), c.text) << c.what;
  }
  EXPECT_EQ(CRunTexts::ProgramSaved(3, 6, "Kick"), "Program 7 of bank 4 saved to file Kick.");
  EXPECT_EQ(CRunTexts::ProgramSent(3, 6), "Program sent to bank 4, location 7.");
  // The last bank and the last location: 7 and 49 must read as 8 and 50.
  EXPECT_EQ(CRunTexts::LocationEmpty(7, 49), "Location 50 of bank 8 is empty.");
  EXPECT_EQ(CRunTexts::NoProgramAt("Live", 0), "File Live holds no program for location 1.");
  EXPECT_EQ(CRunTexts::GetProgramProgress(3, 6), "Getting program 7 of bank 4");
  EXPECT_EQ(CRunTexts::CopyProgramProgress(3, 6), "Making a safety copy of program 7 of bank 4");
  EXPECT_EQ(CRunTexts::SendProgramProgress(3, 6), "Sending program to bank 4, location 7");
}

// What a restore cannot give back: the locations a file leaves as they are
// that held programs before (known from the bank's safety copy), else every
// location the file leaves as it is.
TEST(RunTexts, ARestoreNamesWhatItLeavesOnTheDrum) {
  // untouched lists the locations the file has no program for, and held those that had one before
  // the restore. held counts only when known is true.
  const auto send = [](unsigned bank, std::vector<unsigned> untouched, bool known,
                       std::vector<unsigned> held) {
    SBankSend one;
    one.bank = bank;
    one.untouched = std::move(untouched);
    one.heldKnown = known;
    one.held = std::move(held);
    return one;
  };
  // With a known bank the text names the locations found in both lists. In the third row bank 1
  // has untouched 5, 16 and 30 and held 5, 16 and 20, which leaves 5 and 16, shown as 6 and 17:
  // the file replaces 20, and 30 was empty. With an unknown bank all untouched locations are
  // named. When both kinds occur, the known banks come first and the opening clause is not
  // repeated.
  const struct {
    std::vector<SBankSend> sends;
    const char* text;
  } cases[] = {
      {{send(0, {}, true, {0, 1}), send(1, {}, false, {})}, ""},
      // Held before, but the file replaces it; or left as it is, but empty.
      {{send(0, {5, 16}, true, {0, 1, 2, 3, 4}), send(2, {}, true, {4})}, ""},
      {{send(0, {5, 16, 30}, true, {5, 16, 20}), send(2, {4}, true, {4, 9})},
       "A restore empties no location, so the drum still holds programs that the backup does "
       "not have: bank 1 at locations 6 and 17; bank 3 at location 5."},
      {{send(0, {5, 16, 17, 18}, false, {}), send(7, {49}, false, {})},
       "A restore empties no location, so the drum keeps what it holds at the locations that a "
       "file has no program for: bank 1 at locations 6 and 17 to 19; bank 8 at location 50."},
      // A safety copy of some banks only (a run stopped in between).
      {{send(0, {5}, true, {5}), send(1, {7}, false, {})},
       "A restore empties no location, so the drum still holds programs that the backup does "
       "not have: bank 1 at location 6. The drum keeps what it holds at the locations that a "
       "file has no program for: bank 2 at location 8."},
  };
  for (const auto& c : cases) {
    // The rows have no name, so the expected text tells which one failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CRunTexts::RestoreKeeps(c.sends), c.text);
  }
  // Uses the third row by its index, so a row put in above it would change this check. Its sends
  // are for banks 1 and 3, which leaves 2 and 4 to 8 without files, and the text of RestoreKeeps()
  // follows at the end.
  EXPECT_EQ(CRunTexts::RestoreDone("/home/u/drum", cases[2].sends),
            std::string("Banks 1 and 3 restored from folder drum. Banks 2 and 4 to 8 had no files "
                        "there and are as before. ") +
                cases[2].text);
}

TEST(RunTexts, WholeDrumRunsNameTheirBanksAndFolder) {
  const std::vector<SBankSend> none = {Send(0, 3, 0, -1), Send(4, 2, 0, -1)};
  EXPECT_EQ(CRunTexts::RestoreState(none, "/data/Backups"),
            "Nothing was sent: the drum is as before.");
  // A bank counts as restored when stored equals programs, wherever its last program went: bank 2
  // has 3 of 3. Bank 5 has 4 of 9, so it gets the text of a stopped send, up to location 21.
  const std::vector<SBankSend> partway = {Send(0, 3, 3, 2), Send(1, 3, 3, 9),
                                          Send(4, 9, 4, 20, -1, "/data/Backups/c.tvx_bank")};
  EXPECT_EQ(CRunTexts::RestoreState(partway, "/data/Backups"),
            "Banks 1 and 2 are restored. Bank 5 now holds the file's programs up to location 21; "
            "the rest are as before. Its earlier programs are in 'c.tvx_bank'. The other banks "
            "are as before. The safety copies of the banks as they were are in folder Backups.");
  // These sends list no untouched locations, so no sentence about what stays on the drum follows.
  EXPECT_EQ(CRunTexts::RestoreDone("/home/u/drum", {Send(0, 3, 3, 2), Send(1, 3, 3, 9)}),
            "Banks 1 and 2 restored from folder drum. Banks 3 to 8 had no files there and are as "
            "before.");

  // The lists are the banks saved, the empty banks and the banks whose old files were removed. The
  // slash at the end of the path must not leave the folder's name empty.
  EXPECT_EQ(CRunTexts::BackupDone("/home/u/drum/", {0, 1, 2, 3, 4, 5, 6}, {7}, {}),
            "Banks 1 to 7 backed up into folder drum. Bank 8 is empty: no file for it.");
  EXPECT_EQ(CRunTexts::BackupDone("/home/u/drum", {0}, {1, 2, 3, 4, 5, 6, 7}, {2, 5}),
            "Bank 1 backed up into folder drum. Banks 2 to 8 are empty: no files for them. The "
            "old files of banks 3 and 6 were removed.");
  EXPECT_EQ(CRunTexts::BackupDone("/home/u/drum", {}, {0, 1, 2, 3, 4, 5, 6, 7}, {}),
            "Every bank of the drum is empty: no files in folder drum.");
  // The list holds the banks whose new files are already in the folder, so an empty one means that
  // nothing there has changed.
  EXPECT_EQ(CRunTexts::BackupState("/home/u/drum", {}), "Nothing in folder drum was changed.");
  EXPECT_EQ(CRunTexts::BackupState("/home/u/drum", {0, 1}),
            "Folder drum holds the new files of banks 1 and 2; nothing else there was changed.");
}

TEST(RunTexts, ThePreviewOfABankFileNamesWhatItLeavesAlone) {
  std::vector<unsigned> none;
  std::vector<unsigned> all;
  std::vector<unsigned> allButOne;
  for (unsigned location = 0; location < 50; ++location) {
    all.push_back(location);
    // Without index 6 two runs remain, 0 to 5 and 7 to 49, which read as "1 to 6 and 8 to 50".
    if (location != 6) {
      allButOne.push_back(location);
    }
  }
  // The number of programs and the untouched locations add up to the bank's 50 in each call: 50 +
  // 0, 45 + 5, 49 + 1 and 1 + 49.
  EXPECT_EQ(CRunTexts::SendPreview(50, none),
            "50 programs: every location of the bank is replaced.");
  EXPECT_EQ(CRunTexts::SendPreview(45, {0, 13, 27, 48, 49}),
            "45 programs. Locations 1, 14, 28, 49 and 50 stay as they are on the drum.");
  EXPECT_EQ(CRunTexts::SendPreview(49, {6}), "49 programs. Location 7 stays as it is on the drum.");
  EXPECT_EQ(CRunTexts::SendPreview(1, allButOne),
            "1 program. Locations 1 to 6 and 8 to 50 stay as they are on the drum.");
  // The program index counts from 0, so 16 is shown as 17. Copies and backups go through all 50
  // locations; a restore is given its total, because a file may hold fewer programs.
  EXPECT_EQ(CRunTexts::CopyProgress(3, 16), "Making a safety copy of bank 4: program 17 of 50");
  EXPECT_EQ(CRunTexts::BackupProgress(2, 16), "Backing up bank 3 of 8: program 17 of 50");
  EXPECT_EQ(CRunTexts::RestoreProgress(4, 0, 47), "Restoring bank 5: program 1 of 47");
}

}  // namespace
