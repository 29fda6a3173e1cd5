#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <ostream>
#include <string>

#include "ivra/midi/JackClient.h"
#include "support/DrumProcess.h"
#include "support/MIDIServices.h"

namespace {

int CountStart(jack_nframes_t, void* arg) {
  ++*static_cast<std::atomic<int>*>(arg);
  return 0;
}

int NoWork(jack_nframes_t, void*) {
  return 0;
}

// With a process callback, libjack gives an activated client a thread for
// its periods, and that thread's start calls the buffer-size callback before
// the activation returns. A call while the client closes would mean the close
// brought it into the graph again, where every graph change makes the server
// send it latency notices and wait for its answers while it is going.
struct SCloseCase {
  const char* what;
  bool inGraphBefore;
};

void PrintTo(const SCloseCase& c, std::ostream* out) {
  *out << c.what;
}

class CJackClientClose : public testing::TestWithParam<SCloseCase> {};

TEST_P(CJackClientClose, DoesNotBringTheClientIntoTheGraph) {
  TAMVEX_REQUIRE_JACK();
  if (TamvexTest::OnPipeWire()) {
    GTEST_SKIP() << "this is jackd's graph; pipewire-jack's clients join none";
  }
  const std::string name = TamvexTest::CDrumProcess::UniqueName("tvx-close");
  jack_status_t status;
  jack_client_t* client = jack_client_open(
      name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
  ASSERT_NE(nullptr, client) << "status " << status;
  std::atomic<int> starts{0};
  jack_set_buffer_size_callback(client, CountStart, &starts);
  if (GetParam().inGraphBefore) {
    jack_set_process_callback(client, NoWork, nullptr);
    ASSERT_NE(nullptr,
              jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
    ASSERT_EQ(0, jack_activate(client));
  }
  const int before = starts.load();
  EXPECT_EQ(GetParam().inGraphBefore ? 1 : 0, before);
  Ivra::MIDI::Service::CloseJackClient(client);
  EXPECT_EQ(before, starts.load());
}

INSTANTIATE_TEST_SUITE_P(Clients, CJackClientClose,
                         testing::Values(SCloseCase{"InTheGraph", true},
                                         SCloseCase{"NeverActivated", false}),
                         [](const testing::TestParamInfo<SCloseCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
