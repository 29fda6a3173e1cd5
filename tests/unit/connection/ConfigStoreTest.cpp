// The configuration store as the application writes it and tamvex-cli reads
// it: one file, in the XDG configuration folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "connection/ConfigStore.h"
#include "support/ScratchDir.h"

namespace {

using Ivra::FileSystem::EConfigAccess;

// XDG_CONFIG_HOME points into a scratch folder, not made yet, for one test.
class ConfigStore : public ::testing::Test {
protected:
  // The old value is copied into a string because the pointer from getenv may no longer hold after
  // setenv. Whether it was set at all is kept apart, since unset and empty are different states to
  // restore.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    m_hadOld = old != nullptr;
    m_old = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
  }
  void TearDown() override {
    if (m_hadOld) {
      ::setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

  // Reads the file from disk, so it shows what a store has written out and not what it still holds
  // in memory.
  std::string StoreText() const { return TamvexTest::ReadBytes(m_config / "Tamvex Manager.conf"); }

  // Has to stand before m_config, whose initializer asks it for the path; members are initialized
  // in the order they are declared.
  TamvexTest::CScratchDir m_scratch;
  std::filesystem::path m_config = m_scratch.Path() / "config";
  bool m_hadOld = false;
  std::string m_old;
};

// The inner block ends the store's life, and that alone writes the file: no Flush is called here.
// The second store then has to find the value on disk.
TEST_F(ConfigStore, TheApplicationsStoreMakesItsFolderAndIsWrittenWhenItGoes) {
  {
    const auto store = Connection::OpenConfigStore(EConfigAccess::kReadWrite);
    struct stat info;
    ASSERT_EQ(::stat(m_config.c_str(), &info), 0) << "the folder is there before the first write";
    // The mask drops the file type bits of st_mode, leaving the permissions: the owner has all,
    // group and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    store->Write("/WorkingDir", "/data/banks");
  }
  EXPECT_NE(StoreText().find("WorkingDir=/data/banks"), std::string::npos) << StoreText();

  const auto again = Connection::OpenConfigStore(EConfigAccess::kReadOnly);
  EXPECT_EQ(again->Read("/WorkingDir", wxString()), "/data/banks");
}

TEST_F(ConfigStore, ALookIntoItNeverWritesIt) {
  {
    const auto store = Connection::OpenConfigStore(EConfigAccess::kReadWrite);
    store->Write("/MIDI/In/Name", "Tamvex Emulator");
  }
  const std::string before = StoreText();
  {
    const auto look = Connection::OpenConfigStore(EConfigAccess::kReadOnly);
    EXPECT_EQ(look->Read("/MIDI/In/Name", wxString()), "Tamvex Emulator");
    // A write to a read-only store may be called, but it must not reach the file, not even when
    // the store goes at the end of the block.
    look->Write("/MIDI/In/Name", "Something Else");
  }
  EXPECT_EQ(StoreText(), before);
}

TEST_F(ConfigStore, ALookMakesNoFolder) {
  { const auto look = Connection::OpenConfigStore(EConfigAccess::kReadOnly); }
  EXPECT_FALSE(std::filesystem::exists(m_config));
}

TEST_F(ConfigStore, FlushWritesAChangeAtOnceInOneStepAndNothingWhenNothingChanged) {
  const auto file = m_config / "Tamvex Manager.conf";
  const auto store = Connection::OpenConfigStore(EConfigAccess::kReadWrite);
  // Having nothing to write counts as success.
  EXPECT_TRUE(store->Flush());
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";

  store->Write("/WorkingDir", "/data/banks");
  store->Write("/Bank", 3L);
  ASSERT_TRUE(store->Flush());
  EXPECT_NE(StoreText().find("WorkingDir=/data/banks\n"), std::string::npos) << StoreText();
  EXPECT_NE(StoreText().find("Bank=3\n"), std::string::npos) << StoreText();
  struct stat first;
  ASSERT_EQ(::stat(file.c_str(), &first), 0);

  // The same values again are no change.
  store->Write("/WorkingDir", "/data/banks");
  store->Write("/Bank", 3L);
  ASSERT_TRUE(store->Flush());
  struct stat same;
  ASSERT_EQ(::stat(file.c_str(), &same), 0);
  // An unchanged inode rules out a replaced file, and the unchanged time below rules out one
  // rewritten in place.
  EXPECT_EQ(same.st_ino, first.st_ino);
  EXPECT_EQ(same.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

  // A change is a new file renamed over the old one (a crash meanwhile
  // leaves one of the two whole), with nothing left beside it.
  store->SetPath("/MIDI/In");
  // The key is relative, so the path set before it decides the group: it lands under [MIDI/In].
  store->Write("Name", "Tamvex Emulator");
  store->SetPath("/");
  ASSERT_TRUE(store->Flush());
  struct stat changed;
  ASSERT_EQ(::stat(file.c_str(), &changed), 0);
  // The old file still holds its inode while the new one is made beside it, so after the rename
  // the number must differ.
  EXPECT_NE(changed.st_ino, first.st_ino);
  EXPECT_NE(StoreText().find("[MIDI/In]\nName=Tamvex Emulator\n"), std::string::npos)
      << StoreText();
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_config)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);

  // Taking an entry out is a change too.
  store->DeleteEntry("/Bank");
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(StoreText().find("Bank="), std::string::npos) << StoreText();
}

}  // namespace
