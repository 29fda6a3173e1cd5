/*
 * Gives one program of a bank file a label, keyed by the hash of the program's content, in a store
 * apart from the bank file. The bank is loaded and the program looked up before the store is
 * opened, so a bad file or an empty location leaves the store untouched. The old label is read and
 * the new one written between Begin and Commit. The stop signal is asked before the load, after it
 * and just before the commit.
 */
#include "cli/Label.h"

#include <wx/filename.h>

#include "cli/CliOptions.h"
#include "cli/ConsoleOutput.h"
#include "library/Bank.h"
#include "library/LabelStore.h"
#include "transfer/FileTexts.h"

namespace Cli {

int Label(const wxString& bankFile, unsigned location, const wxString& text, std::FILE* out,
          std::FILE* err, const wxString& workFolderBase, const wxString& libraryPath,
          const std::function<int()>& stopSignal) {
  int exit = kExitOK;
  auto stopped = [&] {
    const int signal = stopSignal ? stopSignal() : 0;
    if (signal == 0) {
      return false;
    }
    PutMessage(err, "Label cancelled");
    exit = kExitSignal + signal;
    return true;
  };
  if (stopped()) {
    return exit;
  }
  wxFileName name(bankFile);
  name.MakeAbsolute();
  const wxString file = name.GetFullPath();
  Library::CBank bank;
  if (!bank.Load(file, workFolderBase)) {
    PutMessage(err, bank.GetErrorString());
    return kExitFailure;
  }
  if (stopped()) {
    return exit;
  }
  const Library::ProgramPtr& program = bank.Get(location);
  if (!program) {
    PutMessage(
        err, wxString::Format("Location %u of %s is empty", location + 1, CFileTexts::Name(file)));
    return kExitFailure;
  }
  Library::CLabelStore store;
  wxString old;
  // The chain stops at the first step that fails, and the one message below serves them all.
  // GetLabel must come before SetLabel, since `old` decides the closing line.
  if (!store.Open(libraryPath.empty() ? Library::CLabelStore::GetDefaultPath() : libraryPath,
                  Library::CLabelStore::EAccess::kReadWrite) ||
      !store.Begin() || !store.GetLabel(program->GetHash(), &old) ||
      !store.SetLabel(program->GetHash(), text)) {
    PutMessage(err, store.GetErrorString());
    return kExitFailure;
  }
  // The last moment a signal undoes the change; one that comes during the
  // commit is seen only once the label is stored, and the command is done.
  if (stopped()) {
    store.Rollback();
    return exit;
  }
  if (!store.Commit()) {
    PutMessage(err, store.GetErrorString());
    return kExitFailure;
  }
  // What is left after Tidy picks the wording, not the raw text: with nothing left, an old label
  // gives "removed" and no old label gives "has no label".
  const wxString tidy = Library::CLabelStore::Tidy(text);
  const wxString fingerprint = program->GetFingerprint();
  if (!tidy.empty()) {
    PutLine(out, "Program " + fingerprint + " labelled \"" + tidy + "\".");
  } else if (!old.empty()) {
    PutLine(out, "Label of program " + fingerprint + " removed.");
  } else {
    PutLine(out, "Program " + fingerprint + " has no label.");
  }
  return kExitOK;
}

}  // namespace Cli
