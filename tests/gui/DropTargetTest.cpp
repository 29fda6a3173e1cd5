/*
 * Drops lists of files on a target and checks its answer together with what it handed on to a
 * recording engine: one file is passed on whatever its kind, none or several are refused.
 */
#include <vector>

#include <gtest/gtest.h>

#include "ui/DropTarget.h"

namespace {

class RecordingEngine : public IEngine {
public:
  void IEngine_OnDropBank(const wxString& file) override { dropped.push_back(file); }
  std::vector<wxString> dropped;
};

TEST(DropTarget, HandsOnExactlyOneFileAndRefusesOtherDrops) {
  const struct {
    const char* what;
    std::vector<const char*> files;
    bool accepted;
  } cases[] = {
      {"one bank file", {"/home/u/Bank 1.tvx_bank"}, true},
      {"one file of another kind", {"/home/u/notes.txt"}, true},
      {"two files", {"/home/u/Bank 1.tvx_bank", "/home/u/Bank 2.tvx_bank"}, false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case, so an earlier drop cannot be counted again.
    RecordingEngine engine;
    CDropTarget target(engine);
    wxArrayString files;
    for (const char* file : c.files) {
      files.Add(file);
    }
    EXPECT_EQ(target.OnDropFiles(12, 34, files), c.accepted);
    if (c.accepted) {
      // Must stop on a wrong count, as the next line reads the first element.
      ASSERT_EQ(engine.dropped.size(), 1u);
      EXPECT_EQ(engine.dropped[0], c.files[0]);
    } else {
      EXPECT_TRUE(engine.dropped.empty());
    }
  }
}

}  // namespace
