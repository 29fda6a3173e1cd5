/*
 * Packs the files below a folder into one archive, or only tests whether that archive could be
 * written. Execute and CheckTarget give the archive the replace rule before using it and word its
 * failures through the same function.
 */
#include "transfer/FolderZip.h"

#include <wx/arrstr.h>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/Archive.h"
#include "transfer/Dummy.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderFiles.h"

namespace Queue {

namespace {

// The packing's progress, which only passes the stop question on.
class CStopSink : public Ivra::Zip::IZip {
public:
  explicit CStopSink(const std::function<bool()>& stop) : m_stop(stop) {}
  // With no stop function set the packing runs to its end; calling an empty std::function would
  // throw.
  bool OnProgress(double) override { return m_stop && m_stop(); }

private:
  // Refers to the job's own m_stop, so the sink must not outlive the job.
  const std::function<bool()>& m_stop;
};

}  // namespace

CFolderZip::CFolderZip(const wxString& folder, const wxString& bankFile, bool replace)
    : m_folder(folder), m_bankFile(bankFile), m_replace(replace) {}

EResult CFolderZip::Execute() {
  if (!Ivra::FileSystem::Fix_DoesDirExist(m_folder)) {
    SetResultString("Source folder does not exist");
    return Error;
  }
  wxArrayString files;
  ListFolderFiles(m_folder, files);
  // Ends before the archive is touched, so an existing bank file stays.
  if (files.IsEmpty()) {
    SetResultString(m_emptyText);
    return Error;
  }
  CStopSink sink(m_stop);
  Ivra::Zip::CArchive archive(m_bankFile, sink);
  archive.SetReplace(m_replace);
  const int zipped = archive.Zip(files, m_folder);
  // Tested before the general failure below, which would report a stop as an archive error.
  if (zipped == Ivra::Zip::CArchive::kCancelled) {
    SetResultString("Cancelled");
    return Error;
  }
  if (zipped != 0) {
    SetResultString(CFileTexts::ZipFailure(m_bankFile, m_folder, archive.GetFailure()));
    return Error;
  }
  return Success;
}

bool CFolderZip::CheckTarget(const wxString& bankFile, bool replace, wxString& text) {
  Ivra::Zip::CArchive archive(bankFile, s_dummyProgress);
  archive.SetReplace(replace);
  if (archive.CheckWritable()) {
    text = "Success";
    return true;
  }
  text = CFileTexts::ZipFailure(bankFile, wxString(), archive.GetFailure());
  return false;
}

}  // namespace Queue
