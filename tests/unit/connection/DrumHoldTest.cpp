// The hold of one program on the drum behind a port pair: its lock files,
// who is refused and with what text, and what a crashed holder leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "connection/DrumHold.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/midi/StreamSpec.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using Connection::CDrumHold;

Ivra::MIDI::CStreamSpec Pair(const char* in, const char* out) {
  return Ivra::MIDI::CStreamSpec(in, out, 8, 2048);
}

class DrumHold : public ::testing::Test {
protected:
  fs::path Lock(bool source, const wxString& name) const {
    return fs::path(CDrumHold::LockPath(source, name).ToStdString());
  }
  // Another program's hold: a lock of its own open file, with its name and
  // pid written as a holder writes them.
  int HoldAsAnotherProgram(const fs::path& lock, const std::string& text) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return fd;
  }

  TamvexTest::CPrivateTempDir m_temp;
};

// Each port of the pair is a file of the runtime folder named by a hash,
// whatever its name holds; the built-in drum and a direction without a port
// need none.
TEST_F(DrumHold, OneLockFilePerPortNamedByAHashInTheRuntimeFolder) {
  const fs::path in = Lock(true, "tamvex-drum:out");
  EXPECT_EQ(in.parent_path(), m_temp.Runtime());
  EXPECT_NE(in, Lock(false, "tamvex-drum:out"));
  for (const wxString& name :
       {wxString("../../etc/passwd"), wxString("a/b"),
        wxString("UM-ONE:UM-ONE MIDI 1 (usb-0000:00:14.0-3)"),
        wxString::FromUTF8("Caf\xc3\xa9 \xef\xbf\xbd"), wxString(std::string(300, 'x'))}) {
    SCOPED_TRACE(name.ToStdString());
    EXPECT_EQ(Lock(false, name).parent_path(), m_temp.Runtime());
    EXPECT_EQ(Lock(false, name).filename().string().size(),
              Lock(false, "tamvex-drum:in").filename().string().size());
  }
  EXPECT_EQ(CDrumHold::LockPath(true, Emulator::kBuiltinDeviceName), "");
  EXPECT_EQ(CDrumHold::LockPath(false, ""), "");

  {
    wxString refusal;
    const std::unique_ptr<CDrumHold> hold =
        CDrumHold::Take(Pair("tamvex-drum:out", "tamvex-drum:in"), "tamvex-cli", &refusal);
    ASSERT_TRUE(hold);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(TamvexTest::ReadBytes(in), "tamvex-cli\n" + std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(fs::exists(Lock(false, "tamvex-drum:in")));
    // Holds of one process share their locks; the last one removes them.
    const std::unique_ptr<CDrumHold> again =
        CDrumHold::Take(Pair("tamvex-drum:out", ""), "tamvex-cli", &refusal);
    ASSERT_TRUE(again);
  }
  EXPECT_TRUE(fs::is_empty(m_temp.Runtime()));
  const std::unique_ptr<CDrumHold> builtin = CDrumHold::Take(
      Pair(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName), "tamvex-cli", nullptr);
  EXPECT_TRUE(builtin);
  EXPECT_TRUE(fs::is_empty(m_temp.Runtime()));
}

// A port that another program holds refuses the whole pair with the
// holder's name and pid; the other port is not kept held meanwhile.
TEST_F(DrumHold, APortAnotherProgramHoldsRefusesThePairNamingTheHolder) {
  const struct {
    const char* in;
    const char* out;
    const char* held;
    bool source;
    const char* written;
    const char* text;
  } cases[] = {
      {"d:out", "d:in", "d:in", false, "Tamvex Manager\n4242\n",
       "MIDI output \"d:in\" is in use by Tamvex Manager (pid 4242). Try again when it is done."},
      {"d:out", "d:in", "d:out", true, "tamvex-cli\n17\n",
       "MIDI input \"d:out\" is in use by tamvex-cli (pid 17). Try again when it is done."},
      // Not written yet, or not by us.
      {"d:out", "d:in", "d:in", false, "",
       "MIDI output \"d:in\" is in use by another Tamvex program. Try again when it is done."},
      {"d:out", "d:in", "d:in", false, "x\nabc\n",
       "MIDI output \"d:in\" is in use by another Tamvex program. Try again when it is done."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path lock = Lock(c.source, c.held);
    const int other = HoldAsAnotherProgram(lock, c.written);
    wxString refusal;
    EXPECT_FALSE(CDrumHold::Take(Pair(c.in, c.out), "tamvex-cli", &refusal));
    EXPECT_EQ(refusal, c.text);
    // The other program's file stays as it is, and nothing else is held.
    EXPECT_EQ(TamvexTest::ReadBytes(lock), c.written);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_temp.Runtime()), fs::directory_iterator()), 1);
    ::close(other);
    fs::remove(lock);
  }
}

// A holder that crashed leaves its file with its name, but no lock: the
// next program takes the hold and writes itself in.
TEST_F(DrumHold, TheFileOfAHolderThatEndedHoldsNothing) {
  const fs::path lock = Lock(false, "d:in");
  TamvexTest::WriteBytes(lock, "tamvex-cli\n99999\n");
  wxString refusal;
  const std::unique_ptr<CDrumHold> hold =
      CDrumHold::Take(Pair("", "d:in"), "Tamvex Manager", &refusal);
  ASSERT_TRUE(hold) << refusal;
  EXPECT_EQ(TamvexTest::ReadBytes(lock), "Tamvex Manager\n" + std::to_string(::getpid()) + "\n");
}

}  // namespace
