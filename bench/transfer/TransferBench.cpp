// Get Bank and Send Bank of 50 programs of 245 bytes against the emulated
// drum, end to end through the manager, the clients, the port adapter and the
// MIDI stream.
//   zero latency (built-in drum): the manager's time per program, that is the
//     main thread's CPU time over a whole run / 50. Goal: under 0.5 ms.
//   wire rate (built-in drum pacing both directions at 31250 baud): the run's
//     wall time over the wire time of its bytes at 3125 bytes a second. Goal:
//     at most 1.02.
//   ALSA cable (tamvex-drum --rawmidi --wire-rate behind snd-virmidi's first
//     device, where the kernel's sequencer is there: scripts/alsa-vm's
//     guest): the run's wall time over the wire time of its bytes, as at wire
//     rate above, through the kernel's byte-to-event encoder and back. Goal:
//     at most 1.01.
//   JACK (tamvex-drum, when a JACK server runs): wall time per program. A run
//     that an xrun spoiled (the server drops the MIDI of clients that were
//     late, and a reply never comes) is made again and counted ("retried");
//     one that fails without an xrun ends the row with an error.
// Beside the manager's time, per program: how much of it went before the
// first request (the checks of the file to send), and how often the main
// thread woke from a sleep (its voluntary context switches).
// A reference row does, without the manager, the least each program of Get
// Bank asks of the main thread (a wake-up, a program file, a wake-up of the
// other side), back to back and once every program's wire time: how much more
// the same system calls cost after a wait on this machine.
// Prints Google Benchmark's table, a summary table, then the key=value lines.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "transfer/IProgress.h"
#include "transfer/Manager.h"
#include "WakeReference.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kPrograms = 50;
constexpr size_t kProgramSize = 245;
// Frames on the wire: a query 11 bytes, a program 292 (7 prolog, 3 header,
// 280 packed, 2 epilog), an acknowledgement 12.
constexpr size_t kQueryBytes = 11;
constexpr size_t kProgramBytes = 292;
constexpr size_t kAckBytes = 12;
constexpr double kBytesPerSecond = 3125.0;

class CQuietProgress : public IProgress {
public:
  void SetStatusLabel(const wxString& text) override { m_status = text; }
  void ShowDialog(const wxString&, const wxString& message, EDlgMode) override {
    m_failure = message;
  }
  bool SetProgress(float) override { return false; }
  void OnConnect(bool) override {}
  void OnBusy() override {}
  void OnReady() override { m_ready = true; }

  wxString m_status;
  wxString m_failure;
  bool m_ready = false;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The calling thread's voluntary context switches so far: each is a sleep
// that something woke again.
unsigned long ThreadWakeups() {
  FILE* f = std::fopen("/proc/thread-self/status", "r");
  if (!f) {
    return 0;
  }
  char line[256];
  unsigned long count = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "voluntary_ctxt_switches: %lu", &count) == 1) {
      break;
    }
  }
  std::fclose(f);
  return count;
}

struct SRun {
  double wallMs = 0;
  double cpuMs = 0;
  // Of that, before the first request goes (the bank file's checks).
  double startCpuMs = 0;
  unsigned long wakeups = 0;
  bool ok = false;
};

struct SSummary {
  unsigned runs = 0;
  unsigned retried = 0;
  double wallMs = 0;
  double cpuMs = 0;
  double startCpuMs = 0;
  double wakeups = 0;
  double wireMs = 0;
};
std::map<std::string, SSummary> g_summary;

// One port pair to a drum, and the work folders.
class CBench {
public:
  CBench() {
    fs::create_directories(m_scratch.Path());
    const fs::path bank = m_scratch.Path() / "Full.tvx_bank";
    m_sendFile = TamvexTest::ToWx(bank);
  }

  void Open(const std::string& in, const std::string& out) {
    Close();
    m_stream = std::make_unique<Ivra::MIDI::CStream>(
        Ivra::MIDI::CStreamSpec(in.c_str(), out.c_str(), 8, 2048), &m_port, -1);
    m_port.SetOutStream(*m_stream);
    m_manager = std::make_unique<CManager>(m_port, m_progress);
  }
  void Close() {
    m_manager.reset();
    m_port.ClearOutStream();
    m_stream.reset();
  }
  bool IsOpen() const { return m_stream && m_stream->IsOpen(); }

  SRun Get(unsigned bank) {
    return RunOne([&] { m_manager->BankUpload(bank, m_sendFile); });
  }
  SRun Send(unsigned bank) {
    return RunOne([&] { m_manager->BankDownload(m_sendFile, bank); });
  }

private:
  template <typename TStart>
  SRun RunOne(TStart start) {
    m_progress = CQuietProgress();
    SRun run;
    const unsigned long wakeups = ThreadWakeups();
    const double cpu = ThreadCpuMs();
    const auto wall = Clock::now();
    start();
    run.startCpuMs = ThreadCpuMs() - cpu;
    const bool ended = TamvexTest::RunEventLoopUntil([&] { return m_progress.m_ready; },
                                                     std::chrono::milliseconds(60000));
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
    run.cpuMs = ThreadCpuMs() - cpu;
    run.wakeups = ThreadWakeups() - wakeups;
    run.ok = ended && m_progress.m_failure.empty();
    if (!run.ok) {
      std::fprintf(stderr, "transfer failed: %s\n",
                   static_cast<const char*>(m_progress.m_failure.utf8_str()));
    }
    return run;
  }

  TamvexTest::CPrivateTempDir m_temp;
  TamvexTest::CScratchDir m_scratch;
  wxString m_sendFile;
  CQuietProgress m_progress;
  Ivra::Port::CPortMIDI m_port;
  std::unique_ptr<Ivra::MIDI::CStream> m_stream;
  std::unique_ptr<CManager> m_manager;
};

CBench* g_bench = nullptr;

Emulator::CMemory FullBank() {
  Emulator::CMemory memory;
  uint32_t x = 0x2468ACE1u;
  for (unsigned location = 0; location < kPrograms; ++location) {
    Emulator::SProgram program;
    program.extra = static_cast<uint8_t>(location);
    program.data.resize(kProgramSize);
    for (auto& b : program.data) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    memory.Set(0, location, program);
  }
  return memory;
}

void Record(benchmark::State& state, const std::string& name, const SRun& run, double wireMs) {
  if (!run.ok) {
    state.SkipWithError("the transfer failed");
    return;
  }
  state.SetIterationTime(run.wallMs / 1000.0);
  SSummary& s = g_summary[name];
  ++s.runs;
  s.wallMs += run.wallMs;
  s.cpuMs += run.cpuMs;
  s.startCpuMs += run.startCpuMs;
  s.wakeups += static_cast<double>(run.wakeups);
  s.wireMs += wireMs;
}

void Finish(benchmark::State& state, const std::string& name) {
  const SSummary& s = g_summary[name];
  if (s.runs == 0) {
    return;
  }
  state.counters["wall_ms_per_program"] = s.wallMs / s.runs / kPrograms;
  state.counters["retried"] = s.retried;
  state.counters["cpu_ms_per_program"] = s.cpuMs / s.runs / kPrograms;
  state.counters["start_ms_per_program"] = s.startCpuMs / s.runs / kPrograms;
  state.counters["wakeups_per_program"] = s.wakeups / s.runs / kPrograms;
  if (s.wireMs > 0) {
    state.counters["wire_ratio"] = s.wallMs / s.wireMs;
  }
}

void UseBuiltinDrum(bool wireRate) {
  Emulator::SSettings settings;
  settings.wireRate = wireRate;
  Emulator::GetBuiltinDrum().Configure(settings);
  Emulator::GetBuiltinDrum().SetMemory(FullBank());
  g_bench->Open(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName);
}

// Send Bank sends bank 1 as Get Bank saved it.
void BM_Transfer(benchmark::State& state, bool send, bool wireRate) {
  const std::string name =
      std::string(send ? "send" : "get") + (wireRate ? ", wire rate" : ", zero latency");
  UseBuiltinDrum(false);
  if (send && !g_bench->Get(0).ok) {
    state.SkipWithError("no bank file to send");
    return;
  }
  UseBuiltinDrum(wireRate);
  const size_t bytes = send ? kProgramBytes + kAckBytes : kQueryBytes + kProgramBytes;
  const double wireMs = wireRate ? kPrograms * bytes / kBytesPerSecond * 1000.0 : 0;
  for (auto _ : state) {
    Record(state, name, send ? g_bench->Send(1) : g_bench->Get(0), wireMs);
  }
  Finish(state, name);
}

void BM_OverJack(benchmark::State& state, bool send) {
  const std::string name = send ? "send, JACK" : "get, JACK";
  if (!TamvexTest::JackIsRunning()) {
    state.SkipWithError("no JACK server runs");
    return;
  }
  // The full bank file, from the built-in drum, is sent to tamvex-drum's
  // bank 1 first, so both drums hold the same 50 programs.
  UseBuiltinDrum(false);
  if (!g_bench->Get(0).ok) {
    state.SkipWithError("no bank file to send");
    return;
  }
  TamvexTest::CDrumProcess drum;
  if (!drum.Start({"--midi-api", "jack", "--name",
                   TamvexTest::CDrumProcess::UniqueName("tvx-bench"), "--empty"})) {
    state.SkipWithError(drum.GetError().c_str());
    return;
  }
  TamvexTest::CJackWatch watch;
  unsigned& retried = g_summary[name].retried;
  // The run, again while the one before it failed in an xrun.
  const auto unspoilt = [&](const std::function<SRun()>& run) {
    SRun result;
    watch.Retry([&] {
      result = run();
      return result.ok;
    });
    retried += watch.Attempts() - 1;
    return result;
  };
  g_bench->Open(drum.OutName(), drum.InName());
  if (!unspoilt([] { return g_bench->Send(0); }).ok) {
    state.SkipWithError("Send Bank over JACK failed");
    return;
  }
  retried = 0;
  for (auto _ : state) {
    Record(state, name, unspoilt([&] { return send ? g_bench->Send(7) : g_bench->Get(0); }), 0);
  }
  Finish(state, name);
  g_bench->Close();
}

// The drum behind the first virtual rawmidi cable, both directions paced
// like a MIDI cable: what the kernel's sequencer adds to the wire time.
void BM_OverAlsaCable(benchmark::State& state, bool send) {
  const std::string name = send ? "send, ALSA cable" : "get, ALSA cable";
  if (Ivra::MIDI::GetActiveMIDIApi() != Ivra::MIDI::EMIDIApi::kAlsa) {
    state.SkipWithError("the bench runs on another MIDI service (no ALSA sequencer, or JACK runs)");
    return;
  }
  UseBuiltinDrum(false);
  if (!g_bench->Get(0).ok) {
    state.SkipWithError("no bank file to send");
    return;
  }
  TamvexTest::CDrumProcess drum;
  if (!drum.Start({"--rawmidi", "/dev/snd/midiC0D0", "--wire-rate", "--empty"})) {
    state.SkipWithError(drum.GetError().c_str());
    return;
  }
  const char* const port = "Virtual Raw MIDI 0-0:VirMIDI 0-0";
  g_bench->Open(port, port);
  if (!g_bench->Send(0).ok) {
    state.SkipWithError("Send Bank over the ALSA cable failed");
    return;
  }
  const size_t bytes = send ? kProgramBytes + kAckBytes : kQueryBytes + kProgramBytes;
  const double wireMs = kPrograms * bytes / kBytesPerSecond * 1000.0;
  for (auto _ : state) {
    Record(state, name, send ? g_bench->Send(7) : g_bench->Get(0), wireMs);
  }
  Finish(state, name);
  g_bench->Close();
}

// The reference for the manager's rows: see WakeReference.h. At wire rate the
// other side answers after a Get Bank program's wire time.
void BM_WakeReference(benchmark::State& state, bool wireRate) {
  const std::string name = wireRate ? "reference, wire rate" : "reference, zero latency";
  const auto gap = std::chrono::microseconds(
      wireRate ? static_cast<long>((kQueryBytes + kProgramBytes) / kBytesPerSecond * 1e6) : 0);
  TamvexTest::CScratchDir folder;
  for (auto _ : state) {
    SRun run;
    const unsigned long wakeups = ThreadWakeups();
    const auto wall = Clock::now();
    const TamvexBench::SWakeCost cost =
        TamvexBench::MeasureWakeReference(folder.Path(), gap, kPrograms);
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
    run.cpuMs = cost.cpuMs * kPrograms;
    run.wakeups = ThreadWakeups() - wakeups;
    run.ok = cost.ok;
    Record(state, name, run, 0);
  }
  Finish(state, name);
}

double PerProgram(const std::string& name, bool cpu) {
  const SSummary& s = g_summary[name];
  return s.runs == 0 ? -1 : (cpu ? s.cpuMs : s.wallMs) / s.runs / kPrograms;
}

double WireRatio(const std::string& name) {
  const SSummary& s = g_summary[name];
  return s.wireMs > 0 ? s.wallMs / s.wireMs : -1;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Transfer, get_zero_latency, false, false)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transfer, send_zero_latency, true, false)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transfer, get_wire_rate, false, true)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transfer, send_wire_rate, true, true)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverAlsaCable, get, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverAlsaCable, send, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverJack, get, false)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverJack, send, true)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_WakeReference, zero_latency, false)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WakeReference, wire_rate, true)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The main thread's CPU per program at wire rate over that at zero latency.
double CpuRatio(const std::string& what) {
  const double zero = PerProgram(what + ", zero latency", true);
  const double wire = PerProgram(what + ", wire rate", true);
  return zero > 0 && wire > 0 ? wire / zero : -1;
}

// The same, with what waking after a wait costs the reference taken off the
// wire-rate figure: the part of the growth that is the manager's own.
double NetCpuRatio(const std::string& what) {
  const double zero = PerProgram(what + ", zero latency", true);
  const double wire = PerProgram(what + ", wire rate", true);
  const double refZero = PerProgram("reference, zero latency", true);
  const double refWire = PerProgram("reference, wire rate", true);
  if (zero <= 0 || wire <= 0 || refZero <= 0 || refWire <= 0) {
    return -1;
  }
  return (wire - (refWire - refZero)) / zero;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxAppConsole());
  if (!wxEntryStart(argc, argv)) {
    return 1;
  }
  wxTheApp->CallOnInit();
  // The built-in drum is listed with every choice; JACK, else the kernel's
  // sequencer (in scripts/alsa-vm's guest), adds tamvex-drum.
  (void)Emulator::InstallBuiltinDevice();
  (void)Ivra::MIDI::SelectMIDIApi(TamvexTest::JackIsRunning()           ? Ivra::MIDI::EMIDIApi::kJack
                                  : TamvexTest::AlsaSequencerIsThere() ? Ivra::MIDI::EMIDIApi::kAlsa
                                                                       : Ivra::MIDI::EMIDIApi::kBuiltin);
  {
    CBench bench;
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    bench.Close();
    g_bench = nullptr;
  }

  std::printf("\n%-24s %5s %8s %22s %22s %11s %9s %9s\n", "case", "runs", "retried",
              "wall ms per program", "manager ms per program", "wire ratio", "start ms",
              "wake-ups");
  for (const char* name : {"get, zero latency", "send, zero latency", "get, wire rate",
                           "send, wire rate", "get, ALSA cable", "send, ALSA cable", "get, JACK",
                           "send, JACK", "reference, zero latency",
                           "reference, wire rate"}) {
    const SSummary& s = g_summary[name];
    if (s.runs == 0) {
      std::printf("%-24s %5s\n", name, "-");
      continue;
    }
    char ratio[32] = "-";
    if (s.wireMs > 0) {
      std::snprintf(ratio, sizeof ratio, "%.4f", WireRatio(name));
    }
    std::printf("%-24s %5u %8u %22.4f %22.4f %11s %9.4f %9.2f\n", name, s.runs, s.retried,
                PerProgram(name, false), PerProgram(name, true), ratio,
                s.startCpuMs / s.runs / kPrograms, s.wakeups / s.runs / kPrograms);
  }
  std::printf("\nget_ms_per_program=%.4f\n", PerProgram("get, zero latency", true));
  std::printf("send_ms_per_program=%.4f\n", PerProgram("send, zero latency", true));
  std::printf("get_wire_ratio=%.4f\n", WireRatio("get, wire rate"));
  std::printf("send_wire_ratio=%.4f\n", WireRatio("send, wire rate"));
  std::printf("get_alsa_cable_wire_ratio=%.4f\n", WireRatio("get, ALSA cable"));
  std::printf("send_alsa_cable_wire_ratio=%.4f\n", WireRatio("send, ALSA cable"));
  std::printf("get_cpu_ratio=%.3f\n", CpuRatio("get"));
  std::printf("send_cpu_ratio=%.3f\n", CpuRatio("send"));
  std::printf("reference_cpu_ratio=%.3f\n", CpuRatio("reference"));
  std::printf("get_cpu_ratio_net=%.3f\n", NetCpuRatio("get"));
  std::printf("send_cpu_ratio_net=%.3f\n", NetCpuRatio("send"));
  wxTheApp->OnExit();
  wxEntryCleanup();
  benchmark::Shutdown();
  return 0;
}
