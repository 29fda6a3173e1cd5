/*
 * Stores MIDI stream settings through wxWidgets' global configuration object and reads them back,
 * using a file in a scratch folder. The fixture installs a store for each of its tests and can
 * reopen it, so that values have to come from the disk. Some tests also look at the keys and the
 * current group directly. The last test does without the fixture, because it needs no store to be
 * installed.
 */
#include <gtest/gtest.h>

#include <memory>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include "ivra/midi/StreamSpec.h"
#include "support/ScratchDir.h"

namespace {

using Ivra::MIDI::CStreamSpec;
using TamvexTest::ToWx;

// A file store of its own, installed as the toolkit's global configuration
// object for one test, as the application installs its store.
class StreamSpecConfig : public ::testing::Test {
protected:
  StreamSpecConfig() {
    m_config = new wxFileConfig("Tamvex Manager", "Halvik", ToWx(m_scratch.Path() / "store.conf"),
                                wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase::Set(m_config);
  }
  // Set returns the previous object without deleting it, so the caller has to. This runs before
  // the members are destroyed, while the scratch folder and the toolkit still exist.
  ~StreamSpecConfig() override { delete wxConfigBase::Set(nullptr); }

  void Reopen() {
    // Deleting the old store writes its pending changes to the file; the new one must be created
    // after that, or it would read the file without them.
    delete wxConfigBase::Set(nullptr);
    m_config = new wxFileConfig("Tamvex Manager", "Halvik", ToWx(m_scratch.Path() / "store.conf"),
                                wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase::Set(m_config);
  }

  // Declared first, so the toolkit is up before the store is created and goes down after the
  // scratch folder.
  wxInitializer m_toolkit;
  TamvexTest::CScratchDir m_scratch;
  wxFileConfig* m_config = nullptr;
};

TEST_F(StreamSpecConfig, NothingStoredReadsAsNoName) {
  // The values 3 and 4 differ from the defaults, so a read that left them alone would show.
  CStreamSpec spec("In", "Out", 3, 4);
  spec.ConfigRead();
  EXPECT_EQ(spec.GetInputName(), "<no name>");
  EXPECT_EQ(spec.GetOutputName(), "<no name>");
  EXPECT_EQ(spec.GetBufferCount(), 8);
  EXPECT_EQ(spec.GetBufferSize(), 2048);
}

TEST_F(StreamSpecConfig, AWrittenChoiceReadsBackFromTheFileInItsGroups) {
  m_config->Write("WorkingDir", "/home/drummer/banks");
  CStreamSpec("Tamvex Emulator", "tamvex-drum:in", 5, 1024).ConfigWrite();
  // Keys written afterwards by others stay where they belong.
  m_config->Write("WorkingDir", "/home/drummer/live");
  Reopen();

  CStreamSpec spec;
  spec.ConfigRead();
  EXPECT_EQ(spec.GetInputName(), "Tamvex Emulator");
  EXPECT_EQ(spec.GetOutputName(), "tamvex-drum:in");
  EXPECT_EQ(spec.GetBufferCount(), 5);
  EXPECT_EQ(spec.GetBufferSize(), 1024);
  // The second write used a relative key. Had ConfigWrite left the store in one of its own groups,
  // the key would have gone there and this would still read the banks folder.
  EXPECT_EQ(m_config->Read("/WorkingDir", ""), "/home/drummer/live");
  EXPECT_EQ(m_config->Read("/MIDI/In/Name", ""), "Tamvex Emulator");
  EXPECT_EQ(m_config->Read("/MIDI/Out/Name", ""), "tamvex-drum:in");
  EXPECT_EQ(m_config->Read("/MIDI/In/BufferCnt", 0L), 5);
  // The buffer settings are kept once, in the input's group.
  EXPECT_FALSE(m_config->HasEntry("/MIDI/Out/BufferCnt"));
}

TEST_F(StreamSpecConfig, TheCurrentGroupIsLeftAsItWas) {
  m_config->SetPath("/Some/Group");
  CStreamSpec("a", "b", 8, 2048).ConfigWrite();
  EXPECT_EQ(m_config->GetPath(), "/Some/Group");
  CStreamSpec spec;
  spec.ConfigRead();
  EXPECT_EQ(m_config->GetPath(), "/Some/Group");
  EXPECT_EQ(spec.GetInputName(), "a");
}

TEST(StreamSpecWithoutStore, ReadsTheDefaultsAndWritesNothing) {
  wxInitializer toolkit;
  // Passing false matters: a plain Get() would create a store on demand and so spoil the condition
  // being tested.
  ASSERT_EQ(wxConfigBase::Get(false), nullptr);
  CStreamSpec spec("x", "y", 1, 2);
  spec.ConfigWrite();
  spec.ConfigRead();
  EXPECT_EQ(spec.GetInputName(), "<no name>");
  EXPECT_EQ(spec.GetOutputName(), "<no name>");
  EXPECT_EQ(wxConfigBase::Get(false), nullptr);
}

}  // namespace
