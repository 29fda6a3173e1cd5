// One control query and its reply through the whole stack (protocol, port
// adapter, stream, devices, MIDI service, drum and back through reassembly,
// the posted event and the dispatch), with the built-in drum at zero latency
// and with tamvex-drum over JACK; next to it a bare RtMidi ping-pong on the
// same JACK server. Each round trip is timed on its own; the counters give
// the median and the 90th percentile in microseconds.
#include <benchmark/benchmark.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/MIDIServices.h"
#include "support/quor/RecordingCtrl.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) {
    return;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p90_us"] = micros[micros.size() * 9 / 10];
  state.counters["min_us"] = micros.front();
}

// Round trips of the version query through the adapter and a stream to the
// given ports.
void RoundTrips(benchmark::State& state, const std::string& input, const std::string& output) {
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
  for (auto _ : state) {
    const int before = ctrl.m_calls;
    const auto start = Clock::now();
    ctrl.SendAsync(frame);
    if (!TamvexTest::RunEventLoopUntil([&] { return ctrl.m_calls > before; }, 2s)) {
      state.SkipWithError("no reply");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // Let the last completion events go before the port does.
  TamvexTest::RunEventLoopFor(20ms);
  port.ClearOutStream();
  Report(state, micros);
}

void BM_RoundTrip_Builtin(benchmark::State& state) {
  if (!Emulator::InstallBuiltinDevice() ||
      !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin)) {
    state.SkipWithError("MIDI in use");
    return;
  }
  Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
  RoundTrips(state, Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName);
}
BENCHMARK(BM_RoundTrip_Builtin)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_RoundTrip_TamvexDrumOnJack(benchmark::State& state) {
  if (!TamvexTest::JackIsRunning() || !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack)) {
    state.SkipWithError("no JACK server");
    return;
  }
  TamvexTest::CDrumProcess drum;
  if (!drum.Start(
          {"--midi-api", "jack", "--name", TamvexTest::CDrumProcess::UniqueName("bench-drum")})) {
    state.SkipWithError(drum.GetError().c_str());
    return;
  }
  RoundTrips(state, drum.OutName(), drum.InName());
}
BENCHMARK(BM_RoundTrip_TamvexDrumOnJack)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same bytes, echoed by an RtMidi client in its input callback.
void BM_PingPong_BareRtMidiOnJack(benchmark::State& state) {
  if (!TamvexTest::JackIsRunning()) {
    state.SkipWithError("no JACK server");
    return;
  }
  const std::string name = TamvexTest::CDrumProcess::UniqueName("bench-echo");
  RtMidiIn echoIn(RtMidi::UNIX_JACK, name + "-in");
  RtMidiOut echoOut(RtMidi::UNIX_JACK, name + "-out");
  echoIn.ignoreTypes(false, false, false);
  echoIn.setCallback([](double, std::vector<unsigned char>* message,
                        void* out) { static_cast<RtMidiOut*>(out)->sendMessage(message); },
                     &echoOut);
  echoIn.openVirtualPort("in");
  echoOut.openVirtualPort("out");

  struct SReceived {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
  } received;
  RtMidiOut pingOut(RtMidi::UNIX_JACK, name + "-ping");
  RtMidiIn pingIn(RtMidi::UNIX_JACK, name + "-pong");
  pingIn.ignoreTypes(false, false, false);
  pingIn.setCallback(
      [](double, std::vector<unsigned char>*, void* self) {
        auto* r = static_cast<SReceived*>(self);
        std::lock_guard<std::mutex> lock(r->mutex);
        ++r->count;
        r->arrived.notify_all();
      },
      &received);
  auto open = [](auto& midi, const std::string& port) {
    for (unsigned i = 0; i < midi.getPortCount(); ++i) {
      if (midi.getPortName(i) == port) {
        midi.openPort(i);
        return true;
      }
    }
    return false;
  };
  if (!open(pingOut, name + "-in:in") || !open(pingIn, name + "-out:out")) {
    state.SkipWithError("the echo ports are not there");
    return;
  }
  std::this_thread::sleep_for(50ms);
  const unsigned char query[] = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x06, 0x00, 0x08, 0xF7};
  std::vector<double> micros;
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(received.mutex);
    const int before = received.count;
    const auto start = Clock::now();
    pingOut.sendMessage(query, sizeof query);
    if (!received.arrived.wait_for(lock, 2s, [&] { return received.count > before; })) {
      state.SkipWithError("no echo");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Report(state, micros);
}
BENCHMARK(BM_PingPong_BareRtMidiOnJack)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxAppConsole());
  if (!wxEntryStart(argc, argv)) {
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    // One loop for the whole run, so each round trip only dispatches.
    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopActivator activator(loop.get());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
