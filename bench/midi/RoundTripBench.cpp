// One control query and its reply through the whole stack (protocol, port
// adapter, stream, devices, MIDI service, drum and back through reassembly,
// the posted event and the dispatch), with the built-in drum at zero latency
// and with tamvex-drum over JACK; next to it the same query to tamvex-drum
// from bare JACK clients on the same server. Each round trip is timed on its
// own; the counters give the median and the 90th percentile in
// microseconds.
//
// Over JACK a round trip that an xrun spoiled (the server drops the MIDI of
// clients that were late) is made again and counted ("retried"); one that
// fails without an xrun ends the row with an error.
#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/JackClient.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "support/ConsoleBenchMain.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackPeer.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/quor/RecordingCtrl.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, std::vector<double>& micros, unsigned retried) {
  if (micros.empty()) {
    return;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p90_us"] = micros[micros.size() * 9 / 10];
  state.counters["min_us"] = micros.front();
  state.counters["retried"] = retried;
}

// Times one round trip: send() starts it, arrived() tells that the answer
// is in. A lost answer is tried again when the watch saw an xrun during the
// wait, after the line has been quiet for a while, so that a late answer is
// not taken for the next one's. Null watch: no retries. False: no answer.
template <typename TSend, typename TArrived, typename TWait>
bool TimeOne(TSend send, TArrived arrived, TWait wait, TamvexTest::CJackWatch* watch,
             std::vector<double>* micros, unsigned* retried) {
  constexpr int kAttempts = 5;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const unsigned xruns = watch ? watch->Xruns() : 0;
    const auto start = Clock::now();
    send();
    if (wait(arrived, 1s)) {
      micros->push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      return true;
    }
    if (!watch || watch->Xruns() == xruns) {
      return false;
    }
    ++*retried;
    wait([] { return false; }, 100ms);
  }
  return false;
}

bool WaitInLoop(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return TamvexTest::RunEventLoopUntil(done, limit);
}

// Round trips of the version query through the adapter and a stream to the
// given ports.
void RoundTrips(benchmark::State& state, const std::string& input, const std::string& output,
                TamvexTest::CJackWatch* watch) {
  Ivra::Port::CPortMIDI port;
  TamvexTest::CRecordingCtrl ctrl(port);
  ctrl.m_rewrite = false;
  Ivra::MIDI::CStream stream(Ivra::MIDI::CStreamSpec(input.c_str(), output.c_str(), 8, 2048), &port,
                             1);
  if (!stream.IsOpen()) {
    state.SkipWithError("the ports do not open");
    return;
  }
  port.SetOutStream(stream);
  unsigned char buffer[64];
  Quor::CBitStreamO frame(buffer, sizeof buffer * 8);
  Quor::Protocol::Ctrl::CQryVersionSpec query(ctrl);
  if (query.Write(&frame) == 0) {
    state.SkipWithError("no frame");
    return;
  }
  std::vector<double> micros;
  unsigned retried = 0;
  for (auto _ : state) {
    const int before = ctrl.m_calls;
    if (!TimeOne([&] { ctrl.SendAsync(frame); }, [&] { return ctrl.m_calls > before; }, WaitInLoop,
                 watch, &micros, &retried)) {
      state.SkipWithError("no reply");
      break;
    }
  }
  // Let the last completion events go before the port does.
  TamvexTest::RunEventLoopFor(20ms);
  port.ClearOutStream();
  Report(state, micros, retried);
}

void BM_RoundTrip_Builtin(benchmark::State& state) {
  if (!Emulator::InstallBuiltinDevice() ||
      !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin)) {
    state.SkipWithError("MIDI in use");
    return;
  }
  Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
  RoundTrips(state, Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, nullptr);
}
BENCHMARK(BM_RoundTrip_Builtin)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_RoundTrip_TamvexDrumOnJack(benchmark::State& state) {
  if (!TamvexTest::JackIsRunning() || !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack)) {
    state.SkipWithError("no JACK server");
    return;
  }
  TamvexTest::CJackWatch watch;
  TamvexTest::CDrumProcess drum;
  if (!drum.Start(
          {"--midi-api", "jack", "--name", TamvexTest::CDrumProcess::UniqueName("bench-drum")})) {
    state.SkipWithError(drum.GetError().c_str());
    return;
  }
  RoundTrips(state, drum.OutName(), drum.InName(), &watch);
}
BENCHMARK(BM_RoundTrip_TamvexDrumOnJack)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same query to the same kind of tamvex-drum, from two bare JACK
// clients (one sends, one receives, as the stack's), with nothing of ours
// between them: what any JACK program gets from the drum on this server.
void BM_RoundTrip_BareJackClientsWithTamvexDrum(benchmark::State& state) {
  if (!TamvexTest::JackIsRunning()) {
    state.SkipWithError("no JACK server");
    return;
  }
  TamvexTest::CJackWatch watch;
  TamvexTest::CDrumProcess drum;
  const std::string name = TamvexTest::CDrumProcess::UniqueName("bench-bare");
  if (!drum.Start({"--midi-api", "jack", "--name", name + "-drum"})) {
    state.SkipWithError(drum.GetError().c_str());
    return;
  }
  TamvexTest::CJackPeer sender(name + "-out");
  TamvexTest::CJackPeer receiver(name + "-in");
  jack_status_t status;
  jack_client_t* wiring = jack_client_open((name + "-wiring").c_str(), JackNoStartServer, &status);
  const bool wired = sender.IsOk() && receiver.IsOk() && wiring &&
                     jack_connect(wiring, sender.OutName().c_str(), drum.InName().c_str()) == 0 &&
                     jack_connect(wiring, drum.OutName().c_str(), receiver.InName().c_str()) == 0;
  Ivra::MIDI::Service::CloseJackClient(wiring);
  if (!wired) {
    state.SkipWithError("the bare clients are not wired to the drum");
    return;
  }
  // The version query, as the stack sends it.
  const TamvexTest::CJackPeer::Bytes query = {0xF0, 0x7D, 0x7F, 0x7F, 0x07,
                                              0x00, 0x06, 0x00, 0x08, 0xF7};
  size_t received = 0;
  const auto wait = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
      received = receiver.WaitFor(received + 1, std::chrono::milliseconds(10)).size();
    }
    return done();
  };
  // A connection carries from a later period on: round trips that are not
  // counted until the first answer comes.
  bool connected = false;
  for (int i = 0; i < 100 && !connected; ++i) {
    sender.Send(query);
    connected = wait([&] { return received > 0; }, 50ms);
  }
  wait([] { return false; }, 100ms);
  std::vector<double> micros;
  unsigned retried = 0;
  for (auto _ : state) {
    const size_t before = received;
    if (!connected || !TimeOne([&] { sender.Send(query); }, [&] { return received > before; }, wait,
                               &watch, &micros, &retried)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  Report(state, micros, retried);
}
BENCHMARK(BM_RoundTrip_BareJackClientsWithTamvexDrum)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return TamvexBench::RunOnConsoleLoop(argc, argv);
}
