/*
 * Carries out one action of the library command for each call. RunLibrary builds a command object,
 * whose Run opens the library and hands over to the method of the chosen action. The constructor
 * settles which streams are in use, and the streams that quiet or json turn off are null from then
 * on. With json, the actions gather their fields in one shared object and Finish writes it out
 * together with the errors. The actions on a single program first turn the user's first word into
 * a content hash and do everything else by that hash.
 */
#include "cli/LibraryCommand.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include <wx/filename.h>

#include "cli/ConsoleOutput.h"
#include "cli/ConsoleProgress.h"
#include "cli/TerminalColumns.h"
#include "connection/BankFile.h"
#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/PrintableName.h"
#include "library/Bank.h"
#include "library/ProgramLibrary.h"
#include "transfer/FileTexts.h"

namespace Cli {

namespace {

using Library::CProgramLibrary;
namespace fs = std::filesystem;

std::string Utf8(const wxString& text) {
  return std::string(text.utf8_str());
}

// Names and labels may hold bytes that are not valid UTF-8. The replace handler puts a substitute
// character in their place, where the default one would throw.
std::string Dump(const nlohmann::json& document) {
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// A relative path is taken from the current folder, so that the place kept in the library still
// means the same file when a later command runs elsewhere.
wxString Absolute(const wxString& path) {
  wxFileName name(path);
  name.MakeAbsolute();
  return name.GetFullPath();
}

// Local time to the minute, as a drummer reads a date.
wxString When(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "";
  // Both calls can fail, localtime_r on a year out of range and strftime by returning 0. Either
  // way the caller gets "?".
  if (localtime_r(&time, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local)) {
    return text;
  }
  return "?";
}

// ISO 8601 in UTC, for scripts.
std::string Iso(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  char text[32] = "";
  // A time that cannot be converted leaves the text empty. Iso(0) gives "1970-01-01T00:00:00Z".
  if (gmtime_r(&time, &utc)) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  }
  return text;
}

// Sightings count locations from 0 and users from 1, so location 0 reads "location 1".
// SightingJson shifts the number in the same way.
wxString Where(const CProgramLibrary::SSighting& sighting) {
  return sighting.place.Describe() + wxString::Format(", location %u", sighting.location + 1);
}

nlohmann::json SightingJson(const CProgramLibrary::SSighting& sighting) {
  nlohmann::json json = {{"location", sighting.location + 1}, {"seen", Iso(sighting.seen)}};
  // The place's name has two meanings: the software for a drum, the file's path otherwise. A
  // reader of the document tells them apart by which key is there, as "bank" and "software" come
  // only with a drum.
  if (sighting.place.IsDrum()) {
    json["bank"] = sighting.place.bank + 1;
    json["software"] = Utf8(sighting.place.name);
  } else {
    json["file"] = Utf8(sighting.place.name);
  }
  return json;
}

// The label and the tags go in as they are, without PrintableName, because JSON does its own
// escaping of control characters. The sightings are not part of the entry, so List and Show add
// them afterwards.
nlohmann::json EntryJson(const CProgramLibrary::SEntry& entry) {
  nlohmann::json tags = nlohmann::json::array();
  for (const wxString& tag : entry.tags) {
    tags.push_back(Utf8(tag));
  }
  return {{"fingerprint", entry.hash.GetFingerprint()},
          {"hash", entry.hash.ToHex()},
          {"label", Utf8(entry.label)},
          {"tags", tags},
          {"favourite", entry.favourite},
          {"size", entry.size},
          {"extra", entry.extra},
          {"firstSeen", Iso(entry.firstSeen)},
          {"lastSeen", Iso(entry.lastSeen)}};
}

wxString TagsText(const std::vector<wxString>& tags) {
  wxString text;
  for (const wxString& tag : tags) {
    text += (text.empty() ? "" : ", ") + Ivra::FileSystem::PrintableName(tag);
  }
  return text;
}

// The bank files an import reads: a file as named, whatever its name; in a
// folder and the folders in it, the bank files by their extension, in the
// order of their names. A path that is neither is refused with the reason.
struct SFound {
  // Paths in both lists are absolute. Each refusal is a path and its reason, and the path can be a
  // folder or something that does not exist.
  std::vector<wxString> files;
  std::vector<std::pair<wxString, wxString>> refused;
};

void Collect(const wxString& path, SFound* found) {
  const std::string native = Ivra::FileSystem::NativePath(path);
  std::error_code error;
  const fs::file_status status = fs::status(native, error);
  // A missing path may be reported as not found without an error code, and ENOENT then supplies
  // the reason.
  if (error || !fs::exists(status)) {
    found->refused.emplace_back(Absolute(path),
                                Ivra::FileSystem::GetErrorString(error ? error.value() : ENOENT));
    return;
  }
  if (!fs::is_directory(status)) {
    found->files.push_back(Absolute(path));
    return;
  }
  // The walk never throws, since its errors land in `error` and end the loop. Subfolders without
  // read permission are passed over with no refusal, and links to folders are not followed.
  std::vector<wxString> files;
  const std::string extension = std::string(".") + Connection::kBankExtension;
  fs::recursive_directory_iterator it(native, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& entry = it->path();
    // This has an error code of its own, so that one entry that cannot be examined is skipped
    // without ending the whole walk. The extension must match in case too.
    std::error_code fileError;
    if (entry.extension() == extension && it->is_regular_file(fileError)) {
      files.push_back(Absolute(wxString::FromUTF8(entry.string())));
    }
  }
  // A walk that breaks off refuses the folder but keeps the files found up to then, so the same
  // folder can add to both lists.
  if (error) {
    found->refused.emplace_back(Absolute(path), Ivra::FileSystem::GetErrorString(error.value()));
  }
  // Only this folder's files are sorted, and the paths stay in the order the user gave them.
  // Duplicates are kept: a file named on its own and found again in a folder is loaded and counted
  // twice.
  std::sort(files.begin(), files.end());
  found->files.insert(found->files.end(), files.begin(), files.end());
}

// Meant for a single Run: once Finish has written the document, nothing more can be added to it.
class CLibraryCommand {
public:
  // The three uses of `out` are split here. Plain text uses m_out and m_listing, --quiet takes
  // away m_out alone, and --json takes away both and sets m_document, so that the document is not
  // mixed with text lines.
  CLibraryCommand(const SOptions& options, std::FILE* out, std::FILE* err, std::FILE* terminal,
                  const wxString& workFolderBase, const wxString& libraryPath,
                  const std::function<int()>& stopSignal)
      : m_options(options),
        m_out(options.quiet || options.json ? nullptr : out),
        m_listing(options.json ? nullptr : out),
        m_document(options.json ? out : nullptr),
        m_err(err),
        m_terminal(options.quiet ? nullptr : terminal),
        m_workFolderBase(workFolderBase),
        m_libraryPath(libraryPath),
        m_stopSignal(stopSignal) {}

  int Run() {
    // Export counts as a writer although it only copies a program out, because it records the new
    // file as a sighting.
    const bool reads =
        m_options.action == ELibraryAction::kList || m_options.action == ELibraryAction::kShow;
    if (!m_library.Open(m_libraryPath, reads ? CProgramLibrary::EAccess::kReadOnly
                                             : CProgramLibrary::EAccess::kReadWrite)) {
      return Fail(m_library.GetErrorString());
    }
    switch (m_options.action) {
      case ELibraryAction::kImport:
        return Import();
      case ELibraryAction::kList:
        return List();
      case ELibraryAction::kShow:
        return Show();
      case ELibraryAction::kExport:
        return Export();
      case ELibraryAction::kTag:
        return Tag();
      case ELibraryAction::kForget:
        return Forget();
      case ELibraryAction::kNone:
        break;
    }
    return kExitUsage;
  }

private:
  // The error must be added before Finish is called, as the empty result makes Finish use the last
  // error as the result.
  int Fail(const wxString& text) {
    m_errors.push_back(Utf8(text));
    PutMessage(m_err, text);
    Finish("");
    return kExitFailure;
  }

  // The document of --json, with every failure told.
  void Finish(const wxString& result) {
    // Writes at most once: the stream is set to null afterwards, and without --json it was null
    // from the start.
    if (!m_document) {
      return;
    }
    // After Fail("X") the document has "X" as its result and also as the last of its errors. The
    // errors are held as UTF-8 and turned back so that both branches are wxString.
    m_json["result"] =
        Utf8(result.empty() && !m_errors.empty() ? wxString::FromUTF8(m_errors.back()) : result);
    m_json["errors"] = m_errors;
    PutText(m_document, Dump(m_json));
    m_document = nullptr;
  }

  // The line on the console and the result in the document are the same words.
  int Done(const wxString& text) {
    PutLine(m_out, text);
    Finish(text);
    return kExitOK;
  }

  // Gives the signal's number, or 0 to go on. An empty function counts as no signal.
  int Stopped() {
    const int signal = m_stopSignal ? m_stopSignal() : 0;
    return signal;
  }

  // The paths are collected before the transaction begins. From Begin to Commit, a file that does
  // not load is only refused, while a library error or a signal ends the whole import.
  int Import() {
    SFound found;
    for (const std::string& word : m_options.words) {
      Collect(wxString::FromUTF8(word), &found);
    }
    CConsoleProgress progress(m_terminal, [] { return TerminalColumns(STDERR_FILENO); }, {});
    progress.SetStatusLabel("Importing into the library");
    if (!m_library.Begin()) {
      return Fail(m_library.GetErrorString());
    }
    CProgramLibrary::SCounts counts;
    unsigned imported = 0;
    // One time for the whole import, so every sighting it records has the same date however long
    // the files take.
    const std::time_t now = std::time(nullptr);
    // The document's copy of found.refused. A refusal inside the loop below has to be added to
    // both, or the document and the messages would differ.
    nlohmann::json refused = nlohmann::json::array();
    for (const auto& [file, reason] : found.refused) {
      refused.push_back({{"file", Utf8(file)}, {"reason", Utf8(reason)}});
    }
    for (size_t i = 0; i < found.files.size(); ++i) {
      const int signal = Stopped();
      if (signal != 0) {
        // Undoes the programs of the files already recorded in this run, not just those of the
        // current one.
        m_library.Rollback();
        progress.EndLine();
        m_errors.emplace_back("Import cancelled");
        PutMessage(m_err, "Import cancelled");
        Finish("");
        return kExitSignal + signal;
      }
      const wxString& file = found.files[i];
      // The text counts the file being read and the percentage those behind it: the second of 4
      // files shows "2 of 4" at 25 percent. The loop body runs only when there are files, so the
      // division never meets zero, and 100 is left for after the commit.
      progress.SetProgressText(wxString::Format("Importing bank file %u of %u",
                                                static_cast<unsigned>(i + 1),
                                                static_cast<unsigned>(found.files.size())));
      (void)progress.SetProgress(100.0f * static_cast<float>(i) /
                                 static_cast<float>(found.files.size()));
      Library::CBank bank;
      if (!bank.Load(file, m_workFolderBase)) {
        found.refused.emplace_back(file, bank.GetErrorString());
        refused.push_back({{"file", Utf8(file)}, {"reason", Utf8(bank.GetErrorString())}});
        continue;
      }
      // The same `counts` goes to every call, and the summary reads it once after the last file.
      if (!m_library.Record(bank, CProgramLibrary::SPlace::File(file), now, &counts)) {
        progress.EndLine();
        return Fail(m_library.GetErrorString());
      }
      ++imported;
    }
    // The last moment a signal undoes the import.
    if (const int signal = Stopped(); signal != 0) {
      m_library.Rollback();
      progress.EndLine();
      m_errors.emplace_back("Import cancelled");
      PutMessage(m_err, "Import cancelled");
      Finish("");
      return kExitSignal + signal;
    }
    if (!m_library.Commit()) {
      progress.EndLine();
      return Fail(m_library.GetErrorString());
    }
    (void)progress.SetProgress(100.0f);
    progress.EndLine();
    // Each refusal says which file and why, in the words Send Bank's check
    // uses, which name the file already.
    for (const auto& [file, reason] : found.refused) {
      // The reasons from Collect are plain system texts without the file's name, so it is put in
      // front of them. A reason that already contains the name is used as it is, which avoids
      // naming the file twice.
      const wxString text = reason.Contains(wxFileName(file).GetFullName())
                                ? reason
                                : CFileTexts::Name(file) + ": " + reason;
      m_errors.push_back(Utf8(text));
      PutMessage(m_err, text);
    }
    // Refused paths count as files here, even a folder or a missing path. With 3 imported and 1
    // refused, 5 programs new and 2 known, the summary is "3 bank files imported: 5 new programs,
    // 2 known; 1 of 4 refused."
    const unsigned files = imported + static_cast<unsigned>(found.refused.size());
    wxString summary = wxString::Format("%u bank file%s imported: %u new program%s, %u known",
                                        imported, imported == 1 ? "" : "s", counts.added,
                                        counts.added == 1 ? "" : "s", counts.known);
    if (!found.refused.empty()) {
      summary += wxString::Format("; %u of %u refused", static_cast<unsigned>(found.refused.size()),
                                  files);
    }
    summary += ".";
    m_json["files"] = imported;
    m_json["newPrograms"] = counts.added;
    m_json["knownPrograms"] = counts.known;
    m_json["refused"] = refused;
    PutLine(m_out, summary);
    Finish(summary);
    // One refusal makes the exit code a failure although the other files are already committed. A
    // folder without bank files refuses nothing and ends with kExitOK and zero counts.
    return found.refused.empty() ? kExitOK : kExitFailure;
  }

  int List() {
    std::vector<CProgramLibrary::SEntry> entries;
    if (!m_library.Find(wxString::FromUTF8(m_options.search), wxString::FromUTF8(m_options.tag),
                        CProgramLibrary::ESort::kLabel, 0, &entries)) {
      return Fail(m_library.GetErrorString());
    }
    nlohmann::json programs = nlohmann::json::array();
    for (const CProgramLibrary::SEntry& entry : entries) {
      std::vector<CProgramLibrary::SSighting> sightings;
      // Text lines are printed as the loop goes, so an error here can follow a partial listing.
      // With --json the programs are added to the document only after the loop, and an error
      // leaves them out altogether.
      if (!m_library.GetSightings(entry.hash, &sightings)) {
        return Fail(m_library.GetErrorString());
      }
      if (m_document) {
        nlohmann::json json = EntryJson(entry);
        json["sightings"] = nlohmann::json::array();
        for (const auto& sighting : sightings) {
          json["sightings"].push_back(SightingJson(sighting));
        }
        programs.push_back(json);
        continue;
      }
      wxString line = entry.hash.GetFingerprint() + "  " +
                      (entry.label.empty() ? wxString("(no label)")
                                           : Ivra::FileSystem::PrintableName(entry.label));
      if (!entry.tags.empty()) {
        line += "  [" + TagsText(entry.tags) + "]";
      }
      line += wxString::Format("  %u bytes", entry.size);
      PutLine(m_listing, line);
      for (const auto& sighting : sightings) {
        PutLine(m_listing, "  " + When(sighting.seen) + "  " + Where(sighting));
      }
    }
    m_json["programs"] = programs;
    // The count goes only into the document. As text, a search that finds nothing prints nothing
    // and still ends with kExitOK.
    const wxString result = wxString::Format("%u program%s", static_cast<unsigned>(entries.size()),
                                             entries.size() == 1 ? "" : "s");
    Finish(result);
    return kExitOK;
  }

  // Needs at least one word, as front() on an empty list is undefined. On failure the message and
  // the document are already out, so callers just return kExitFailure; calling Fail again would
  // tell the error twice.
  bool Resolve(Library::CContentHash* hash) {
    if (!m_library.Resolve(wxString::FromUTF8(m_options.words.front()), hash)) {
      Fail(m_library.GetErrorString());
      return false;
    }
    return true;
  }

  int Show() {
    Library::CContentHash hash;
    if (!Resolve(&hash)) {
      return kExitFailure;
    }
    CProgramLibrary::SEntry entry;
    std::vector<CProgramLibrary::SSighting> sightings;
    if (!m_library.Get(hash, &entry) || !m_library.GetSightings(hash, &sightings)) {
      return Fail(m_library.GetErrorString());
    }
    if (m_document) {
      m_json["program"] = EntryJson(entry);
      m_json["program"]["sightings"] = nlohmann::json::array();
      for (const auto& sighting : sightings) {
        m_json["program"]["sightings"].push_back(SightingJson(sighting));
      }
    }
    // Unlike List, this does not branch away from the text with --json; m_listing is null then.
    PutLine(m_listing, "Program " + entry.hash.GetFingerprint() + " (" + entry.hash.ToHex() + ")");
    PutLine(m_listing,
            "Label: " + (entry.label.empty() ? wxString("none")
                                             : Ivra::FileSystem::PrintableName(entry.label)));
    PutLine(m_listing, "Tags: " + (entry.tags.empty() ? wxString("none") : TagsText(entry.tags)));
    // The extra value is shown as eight hex digits here, 26 as 0x0000001A, but as a plain number
    // in the document.
    PutLine(m_listing,
            wxString::Format("Size: %u bytes, extra value 0x%08X", entry.size, entry.extra));
    if (entry.favourite) {
      PutLine(m_listing, "Favourite");
    }
    PutLine(m_listing,
            "First seen " + When(entry.firstSeen) + ", last seen " + When(entry.lastSeen));
    PutLine(m_listing,
            wxString::Format("Where is it? %u place%s:", static_cast<unsigned>(sightings.size()),
                             sightings.size() == 1 ? "" : "s"));
    for (const auto& sighting : sightings) {
      PutLine(m_listing, "  " + When(sighting.seen) + "  " + Where(sighting));
    }
    Finish("Program " + entry.hash.GetFingerprint());
    return kExitOK;
  }

  // A bank file of the one program at location 1, as get-program writes
  // one: send-program sends a file's only program to any location.
  int Export() {
    Library::CContentHash hash;
    if (!Resolve(&hash)) {
      return kExitFailure;
    }
    CProgramLibrary::SEntry entry;
    std::vector<unsigned char> data;
    if (!m_library.Get(hash, &entry) || !m_library.GetData(hash, &data)) {
      return Fail(m_library.GetErrorString());
    }
    // The extension is settled before the checks below, so they look at the very path that Save
    // will write.
    const wxString target =
        Connection::WithBankExtension(Absolute(wxString::FromUTF8(m_options.words[1])));
    if (!Ivra::FileSystem::Fix_DoesDirExist(wxFileName(target).GetPath())) {
      return Fail("No such folder: " + wxFileName(target).GetPath());
    }
    if (Connection::ReplacesAFile(target) && !m_options.force) {
      return Fail(Connection::AlreadyExistsText(target) + " Give --force to replace it.");
    }
    // Bank code and program number describe location 1 of a new bank and must agree with slot 0 in
    // Set below. They do not come from where the program was first found, as the library supplies
    // just the data and the extra value.
    File::CFile header;
    header.bank = Library::CBank::kFirstBankCode;
    header.program = 0;
    header.type = File::CFile::Ext2Type(wxString(Library::CProgram::kExtension));
    Library::CBank bank;
    bank.Set(0, std::make_shared<const Library::CProgram>(data, entry.extra, header));
    if (!bank.Save(target, m_options.force, m_workFolderBase, [this] { return Stopped() != 0; })) {
      // Save fails in the same way for a signal as for a write error, so the signal is asked again
      // to tell them apart. This needs stopSignal to go on giving the number once it has come.
      if (const int signal = Stopped(); signal != 0) {
        PutMessage(m_err, "Export cancelled");
        return kExitSignal + signal;
      }
      return Fail(bank.GetErrorString());
    }
    // The new file is a place of the program too.
    if (!m_library.Record(bank, CProgramLibrary::SPlace::File(target), std::time(nullptr))) {
      // The file is already saved at this point, so a library error is told but does not change
      // the exit code.
      PutMessage(m_err, "Not kept in the library: " + m_library.GetErrorString());
    }
    m_json["file"] = Utf8(target);
    return Done("Program " + entry.hash.GetFingerprint() + " saved to file " +
                wxFileName(target).GetName() + ".");
  }

  int Tag() {
    Library::CContentHash hash;
    if (!Resolve(&hash)) {
      return kExitFailure;
    }
    std::vector<wxString> tags;
    // Word 0 names the program and was used by Resolve, so the tags start at 1. The closing line
    // lists the tags given now, not all that the program has.
    for (size_t i = 1; i < m_options.words.size(); ++i) {
      tags.push_back(wxString::FromUTF8(m_options.words[i]));
    }
    if (!m_library.AddTags(hash, tags)) {
      return Fail(m_library.GetErrorString());
    }
    return Done("Program " + hash.GetFingerprint() + " tagged " + TagsText(tags) + ".");
  }

  int Forget() {
    Library::CContentHash hash;
    if (!Resolve(&hash)) {
      return kExitFailure;
    }
    CProgramLibrary::SForgotten forgotten;
    if (!m_library.Forget(hash, &forgotten)) {
      return Fail(m_library.GetErrorString());
    }
    return Done("Program " + hash.GetFingerprint() + " forgotten.");
  }

  // Held by reference, so the options must outlive the command.
  const SOptions& m_options;
  // The line a change ends well with: not with --quiet.
  std::FILE* m_out;
  // What list and show list, as inspect lists: also with --quiet.
  std::FILE* m_listing;
  // Null without --json, and again once the document is written.
  std::FILE* m_document;
  std::FILE* m_err;
  std::FILE* m_terminal;
  wxString m_workFolderBase;
  wxString m_libraryPath;
  std::function<int()> m_stopSignal;
  CProgramLibrary m_library;
  nlohmann::json m_json = nlohmann::json::object();
  // In UTF-8, ready for the document, and in the order they occurred; Finish relies on the last
  // one being the newest.
  std::vector<std::string> m_errors;
};

}  // namespace

int RunLibrary(const SOptions& options, std::FILE* out, std::FILE* err, std::FILE* terminal,
               const wxString& workFolderBase, const wxString& libraryPath,
               const std::function<int()>& stopSignal) {
  CLibraryCommand command(options, out, err, terminal, workFolderBase, libraryPath, stopSignal);
  return command.Run();
}

}  // namespace Cli
