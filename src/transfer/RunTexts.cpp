/*
 * Builds English sentences for bank and program transfers from plain numbers, folder names and
 * SBankSend records. Nothing is stored between calls, so no order of calls is needed. The longer
 * reports are put together from shorter ones: number lists become bank phrases, and the report of
 * a stopped restore takes in that of a single stopped send. Where an answer never came, the
 * wording leaves open what the drum holds instead of claiming either outcome.
 */
#include "transfer/RunTexts.h"

#include <wx/filename.h>

#include "transfer/DrumFolder.h"
#include "transfer/FileTexts.h"

namespace {

// CDrumFolder has a kBanks of its own, which the restore question uses; the two have to agree, or
// the texts would disagree about whether other banks remain.
constexpr unsigned kBanks = 8;
constexpr unsigned kPrograms = 50;

// Callers pass the 0-based value and must not add one themselves: Number(6) gives "7".
wxString Number(unsigned value) {
  return wxString::Format("%u", value + 1);
}

// "Bank 4 now holds ..." at the start of a sentence.
wxString Capitalised(const wxString& text) {
  return text.empty() ? text : text.Left(1).Upper() + text.Mid(1);
}

// Keeps the order of all, which NumberList relies on to find runs. {0, 1, 2, 3} without {1, 3}
// leaves {0, 2}.
std::vector<unsigned> Except(const std::vector<unsigned>& all, const std::vector<unsigned>& gone) {
  std::vector<unsigned> left;
  for (unsigned value : all) {
    bool found = false;
    for (unsigned other : gone) {
      found = found || other == value;
    }
    if (!found) {
      left.push_back(value);
    }
  }
  return left;
}

// The values of all that are in also, in all's order.
std::vector<unsigned> Among(const std::vector<unsigned>& all, const std::vector<unsigned>& also) {
  // Taking away what is not shared leaves what is: for all {1, 2, 3} and also {2, 3, 9} the inner
  // call gives {1} and the outer one {2, 3}. The 9 drops out because results come from all alone.
  return Except(all, Except(all, also));
}

}  // namespace

wxString CRunTexts::AskingAgain(unsigned send, unsigned sends) {
  return wxString::Format("No answer: asking again (%u of %u)", send, sends);
}

wxString CRunTexts::NumberList(const std::vector<unsigned>& values) {
  std::vector<wxString> parts;
  // Both branches below advance i themselves. {0, 3, 4, 5, 8} gives the parts "1", "4 to 6" and
  // "9", joined as "1, 4 to 6 and 9".
  for (size_t i = 0; i < values.size();) {
    size_t end = i;
    while (end + 1 < values.size() && values[end + 1] == values[end] + 1) {
      ++end;
    }
    // A difference of 2 means three values. A mere pair is written one value at a time: {3, 4}
    // becomes "4 and 5", not "4 to 5".
    if (end - i >= 2) {
      parts.push_back(Number(values[i]) + " to " + Number(values[end]));
      i = end + 1;
    } else {
      parts.push_back(Number(values[i]));
      ++i;
    }
  }
  wxString text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      text += i + 1 == parts.size() ? " and " : ", ";
    }
    text += parts[i];
  }
  return text;
}

wxString CRunTexts::Banks(const std::vector<unsigned>& banks) {
  // The word follows the number of banks, not of parts: {0, 1, 2} is one part but still "banks 1
  // to 3".
  return (banks.size() == 1 ? "bank " : "banks ") + NumberList(banks);
}

wxString CRunTexts::Join(const wxString& first, const wxString& more) {
  if (more.empty()) {
    return first;
  }
  // A first sentence that brings its own full stop gets no second one.
  return first + (first.EndsWith(".") ? " " : ". ") + more;
}

wxString CRunTexts::SendState(const SBankSend& send) {
  const wxString bank = Number(send.bank);
  // Location 0 is a real location, so a negative value is what stands for "no send left
  // unanswered".
  if (send.stored == 0 && send.unanswered < 0) {
    return "Nothing was sent: bank " + bank + " is as before.";
  }
  wxString text;
  if (send.stored == 0) {
    text = "Bank " + bank + " is as before, except perhaps location " +
           Number(static_cast<unsigned>(send.unanswered)) + ".";
  } else {
    // With bank 2, lastStored 4 and unanswered 5 this reads "Bank 3 now holds the file's programs
    // up to location 5, perhaps also location 6; the rest are as before."
    text = "Bank " + bank + " now holds the file's programs up to location " +
           Number(static_cast<unsigned>(send.lastStored));
    if (send.unanswered >= 0) {
      text += ", perhaps also location " + Number(static_cast<unsigned>(send.unanswered));
    }
    text += "; the rest are as before.";
  }
  const wxString copy = CopyKept(send);
  return copy.empty() ? text : text + " " + copy;
}

wxString CRunTexts::CopyKept(const SBankSend& send) {
  // CSafetyCopy sets either the copy's path or wasEmpty, so at most one of the two sentences
  // applies.
  if (!send.copy.empty()) {
    return "Its earlier programs are in '" + CFileTexts::Name(wxFileName(send.copy).GetFullName()) +
           "'.";
  }
  return send.wasEmpty ? wxString("It held no programs before.") : wxString();
}

wxString CRunTexts::ProgramSendState(const SBankSend& send, unsigned location) {
  const wxString where = "location " + Number(location) + " of bank " + Number(send.bank);
  wxString text;
  // A confirmed store settles the matter, so it is tested before the unanswered send.
  if (send.stored > 0) {
    text = Capitalised(where) + " now holds the file's program.";
  } else if (send.unanswered >= 0) {
    text = Capitalised(where) + " may hold the file's program or the one it held before.";
  } else {
    return "Nothing was sent: " + where + " is as before.";
  }
  if (!send.copy.empty()) {
    text += " Its earlier program is in '" + CFileTexts::Name(wxFileName(send.copy).GetFullName()) +
            "'.";
  } else if (send.wasEmpty) {
    text += " It held no program before.";
  }
  return text;
}

wxString CRunTexts::RestoreState(const std::vector<SBankSend>& sends, const wxString& copies) {
  std::vector<unsigned> whole;
  const SBankSend* partial = nullptr;
  for (const SBankSend& send : sends) {
    if (send.IsWhole()) {
      whole.push_back(send.bank);
    } else if (send.stored > 0 || send.unanswered >= 0) {
      // Banks neither whole nor touched are not collected; the sentence about the other banks
      // covers them. The pointer refers into sends, which outlives it.
      partial = &send;
    }
  }
  if (whole.empty() && !partial) {
    return "Nothing was sent: the drum is as before.";
  }
  wxString text;
  if (!whole.empty()) {
    text = Capitalised(Banks(whole)) + (whole.size() == 1 ? " is" : " are") + " restored.";
  }
  if (partial) {
    // The test that set partial rules out SendState's "Nothing was sent" answer. SendState also
    // names that bank's own safety copy.
    text += (text.empty() ? "" : " ") + SendState(*partial);
  }
  // Seven whole banks and a partial one make 8, so no other bank is left to mention; three and a
  // partial one make 4, and the sentence is added.
  if (whole.size() + (partial ? 1 : 0) < kBanks) {
    text += " The other banks are as before.";
  }
  // When only a partial bank was reached, its copy has already been named above, and the folder
  // would add nothing.
  if (!whole.empty() && !copies.empty()) {
    text +=
        " The safety copies of the banks as they were are in folder " + FolderName(copies) + ".";
  }
  return text;
}

wxString CRunTexts::RestoreDone(const wxString& folder, const std::vector<SBankSend>& sends) {
  std::vector<unsigned> sent;
  for (const SBankSend& send : sends) {
    sent.push_back(send.bank);
  }
  std::vector<unsigned> all;
  for (unsigned bank = 0; bank < kBanks; ++bank) {
    all.push_back(bank);
  }
  const std::vector<unsigned> others = Except(all, sent);
  wxString text = Capitalised(Banks(sent)) + " restored from folder " + FolderName(folder) + ".";
  if (!others.empty()) {
    text += " " + Capitalised(Banks(others)) +
            (others.size() == 1 ? " had no file there and is" : " had no files there and are") +
            " as before.";
  }
  const wxString keeps = RestoreKeeps(sends);
  if (!keeps.empty()) {
    text += " " + keeps;
  }
  return text;
}

wxString CRunTexts::RestoreKeeps(const std::vector<SBankSend>& sends) {
  // "bank 2 at locations 47 to 50; bank 5 at location 3"
  wxString held;
  wxString untouched;
  for (const SBankSend& send : sends) {
    // With untouched 46 to 49 and held 0 to 47, only 46 and 47 remain: "at locations 47 and 48".
    // Without a known held list, every untouched location has to be named.
    const std::vector<unsigned> kept =
        send.heldKnown ? Among(send.untouched, send.held) : send.untouched;
    if (kept.empty()) {
      continue;
    }
    // Two lists, because only the first may claim that programs are really there.
    wxString& list = send.heldKnown ? held : untouched;
    list += wxString(list.empty() ? "" : "; ") + "bank " + Number(send.bank) +
            (kept.size() == 1 ? " at location " : " at locations ") + NumberList(kept);
  }
  wxString text;
  if (!held.empty()) {
    text =
        "A restore empties no location, so the drum still holds programs that the backup "
        "does not have: " +
        held + ".";
  }
  if (!untouched.empty()) {
    // The reason is given once: if the sentence above already stated it, this one starts with a
    // plain "The".
    text +=
        wxString(text.empty() ? "A restore empties no location, so the" : " The") +
        " drum keeps what it holds at the locations that a file has no program for: " + untouched +
        ".";
  }
  return text;
}

wxString CRunTexts::BackupDone(const wxString& folder, const std::vector<unsigned>& saved,
                               const std::vector<unsigned>& empty,
                               const std::vector<unsigned>& removed) {
  const wxString name = FolderName(folder);
  wxString text;
  if (saved.empty()) {
    text = "Every bank of the drum is empty: no files in folder " + name + ".";
  } else {
    text = Capitalised(Banks(saved)) + " backed up into folder " + name + ".";
    if (!empty.empty()) {
      text += " " + Capitalised(Banks(empty)) +
              (empty.size() == 1 ? " is empty: no file for it." : " are empty: no files for them.");
    }
  }
  // Applies also when every bank was empty, since old files may have been removed then too.
  if (!removed.empty()) {
    text += wxString(" The old ") + (removed.size() == 1 ? "file" : "files") + " of " +
            Banks(removed) + (removed.size() == 1 ? " was" : " were") + " removed.";
  }
  return text;
}

wxString CRunTexts::BackupState(const wxString& folder, const std::vector<unsigned>& saved) {
  const wxString name = FolderName(folder);
  if (saved.empty()) {
    return "Nothing in folder " + name + " was changed.";
  }
  return "Folder " + name + " holds the new files of " + Banks(saved) +
         "; nothing else there was changed.";
}

wxString CRunTexts::NoBankFiles(const wxString& folder) {
  // The folder is given as passed in, not shortened by FolderName.
  return "No bank files in folder " + CFileTexts::Name(folder) + ": a backup of the drum holds " +
         CDrumFolder::FileName(0) + " to " + CDrumFolder::FileName(kBanks - 1) + ".";
}

wxString CRunTexts::SendPreview(unsigned programs, const std::vector<unsigned>& untouched) {
  // No punctuation yet: a full replacement goes on with a colon, the other cases with a full stop.
  wxString text = wxString::Format(programs == 1 ? "%u program" : "%u programs", programs);
  if (untouched.empty()) {
    return text + ": every location of the bank is replaced.";
  }
  text += ". ";
  if (untouched.size() == 1) {
    return text + "Location " + NumberList(untouched) + " stays as it is on the drum.";
  }
  // Without this case the list would read "Locations 1 to 50".
  if (untouched.size() == kPrograms) {
    return text + "Every location stays as it is on the drum.";
  }
  return text + "Locations " + NumberList(untouched) + " stay as they are on the drum.";
}

wxString CRunTexts::ProgramSaved(unsigned bank, unsigned location, const wxString& name) {
  return "Program " + Number(location) + " of bank " + Number(bank) + " saved to file " + name +
         ".";
}

wxString CRunTexts::ProgramSent(unsigned bank, unsigned location) {
  return "Program sent to bank " + Number(bank) + ", location " + Number(location) + ".";
}

wxString CRunTexts::LocationEmpty(unsigned bank, unsigned location) {
  return "Location " + Number(location) + " of bank " + Number(bank) + " is empty.";
}

wxString CRunTexts::NoProgramAt(const wxString& name, unsigned location) {
  return "File " + name + " holds no program for location " + Number(location) + ".";
}

wxString CRunTexts::GetProgress(unsigned bank, unsigned location) {
  return wxString::Format("Getting bank %u: program %u of %u", bank + 1, location + 1, kPrograms);
}

// index is the position among the count programs being sent, not a location: index 1 of 2 shows
// "program 2 of 2" wherever that program goes.
wxString CRunTexts::SendProgress(unsigned bank, unsigned index, unsigned count) {
  return wxString::Format("Sending bank %u: program %u of %u", bank + 1, index + 1, count);
}

wxString CRunTexts::CopyProgress(unsigned bank, unsigned location) {
  return wxString::Format("Making a safety copy of bank %u: program %u of %u", bank + 1,
                          location + 1, kPrograms);
}

wxString CRunTexts::BackupProgress(unsigned bank, unsigned location) {
  return wxString::Format("Backing up bank %u of %u: program %u of %u", bank + 1, kBanks,
                          location + 1, kPrograms);
}

wxString CRunTexts::RestoreProgress(unsigned bank, unsigned index, unsigned count) {
  return wxString::Format("Restoring bank %u: program %u of %u", bank + 1, index + 1, count);
}

wxString CRunTexts::GetProgramProgress(unsigned bank, unsigned location) {
  return "Getting program " + Number(location) + " of bank " + Number(bank);
}

wxString CRunTexts::CopyProgramProgress(unsigned bank, unsigned location) {
  return "Making a safety copy of program " + Number(location) + " of bank " + Number(bank);
}

wxString CRunTexts::SendProgramProgress(unsigned bank, unsigned location) {
  return "Sending program to bank " + Number(bank) + ", location " + Number(location);
}

wxString CRunTexts::FolderName(const wxString& folder) {
  // DirName takes the whole text as folders; otherwise the last part would count as a file name
  // and be missing from GetDirs. "/data/Drum" gives "Drum", while the root has no parts and is
  // shown as given.
  wxFileName name = wxFileName::DirName(folder);
  const wxArrayString dirs = name.GetDirs();
  return CFileTexts::Name(dirs.empty() ? folder : dirs.Last());
}
