// Any bytes as a bank archive, unpacked into a scratch folder: whatever the
// result, nothing may appear outside the destination, nothing outside may
// change, no link may appear inside it, the unpacked data stay within the
// archive's limits, and the program's own removal takes the destination away
// whatever it holds. The destination is walked relative to folder
// descriptors, so a tree of any depth is checked, not thrown on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/Archive.h"
#include "support/ScratchDir.h"
#include "support/TreeWalk.h"

namespace fs = std::filesystem;

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

class CNeverCancel : public Ivra::Zip::IZip {
public:
  bool OnProgress(double percent) override {
    Check(percent >= 0 && percent <= 100);
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TamvexTest::CScratchDir scratch;
  static const bool baited = [] {
    fs::create_directory(scratch.Path() / "bait");
    TamvexTest::WriteBytes(scratch.Path() / "bait" / "keep", "keep");
    return true;
  }();
  (void)baited;
  const fs::path archive = scratch.Path() / "archive.zip";
  const fs::path destination = scratch.Path() / "dest";
  TamvexTest::WriteBytes(archive, std::string(reinterpret_cast<const char*>(data), size));

  CNeverCancel progress;
  const int result =
      Ivra::Zip::CArchive(TamvexTest::ToWx(archive), progress).UnZip(TamvexTest::ToWx(destination));
  Check(result == Ivra::Zip::CArchive::kDone || result == Ivra::Zip::CArchive::kFailed);

  for (const auto& entry : fs::directory_iterator(scratch.Path())) {
    const std::string name = entry.path().filename().string();
    Check(name == "archive.zip" || name == "dest" || name == "bait");
  }
  Check(TamvexTest::ReadBytes(scratch.Path() / "bait" / "keep") == "keep");
  Check(std::distance(fs::directory_iterator(scratch.Path() / "bait"), fs::directory_iterator()) ==
        1);

  std::error_code error;
  if (fs::exists(fs::symlink_status(destination, error))) {
    Check(fs::is_directory(fs::symlink_status(destination, error)));
    const auto nodes = TamvexTest::ListTree(destination);
    Check(nodes.has_value());
    uintmax_t total = 0;
    unsigned files = 0;
    for (const TamvexTest::STreeNode& node : *nodes) {
      Check(node.kind == 'f' || node.kind == 'd');
      if (node.kind == 'f') {
        Check(++files <= Ivra::Zip::CArchive::kMaxEntries);
        total += static_cast<uintmax_t>(node.size);
      }
    }
    Check(total <= Ivra::Zip::CArchive::kMaxUnpackedSize);
    Check(Ivra::FileSystem::Fix_RemoveDirRecursive(TamvexTest::ToWx(destination)));
    Check(!fs::exists(fs::symlink_status(destination, error)));
  }
  return 0;
}
