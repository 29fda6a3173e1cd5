// How soon the main loop hears that a JACK port came or went: a peer client
// with an "in" and an "out" port is made and closed again, run after run,
// under a port watch of the MIDI service; each run is timed from just before
// the client is made (or closed) to the moment the main loop handles the
// port event that names its "out" port as added (or removed). The "added"
// and "removed" rows each time their own change in runs of their own; the
// other change of a run is waited for too, untimed, so that no run begins
// while the service still lists for the last.
//
// The counters give the server's period and, in milliseconds and in
// periods, the median, the 90th percentile and the maximum. A run whose
// event does not come within two seconds is counted as "missed" (in the
// "removed" row also one whose client was never told as added, so that
// nothing could be timed) and adds the two seconds to the row's time;
// "client_ms" is the median time of the make or close call itself (made on
// a thread of its own, so the main loop may hear of the change before the
// call has returned); "after_notice_ms" the median time from the server's
// last notice of the port (registered or unregistered, to a client of the
// benchmark's own) to the event: the service's share ("after_notice_p90_ms"
// and "after_notice_max_ms" its 90th percentile and maximum).
//
//   bench_midi_port_change [--runs=N] [benchmark flags]   (N: 50)
//
// Runs on whatever JACK server the environment names: jackd, or PipeWire's
// through pw-jack (the row's label says which library answered).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/event.h>

#include "ivra/midi/EventPorts.h"
#include "ivra/midi/JackClient.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/PortWatch.h"
#include "support/ConsoleBenchMain.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackPeer.h"
#include "support/MIDIServices.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ivra::MIDI::CEventPorts;
using Ivra::MIDI::EPortChange;

constexpr auto kDeadline = 2s;
// Between runs: the service has told the last change and gone back to
// sleep, as when a user plugs something in.
constexpr auto kQuiet = 50ms;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A client of the benchmark's own that keeps when the server told it of
// each port's registration and unregistration (what the service could have
// known, and from when), the server's period and its xruns. One client for
// all of it: each client more makes a client's coming and going slower.
class CPortNotices {
public:
  CPortNotices() {
    jack_status_t status;
    m_client = jack_client_open("tvx-bench-notices", JackNoStartServer, &status);
    if (!m_client) {
      return;
    }
    jack_set_port_registration_callback(m_client, &CPortNotices::OnPort, this);
    jack_set_xrun_callback(m_client, &CPortNotices::OnXrun, this);
    if (jack_activate(m_client) != 0) {
      jack_client_close(m_client);
      m_client = nullptr;
    }
  }
  ~CPortNotices() { Ivra::MIDI::Service::CloseJackClient(m_client); }
  CPortNotices(const CPortNotices&) = delete;
  CPortNotices& operator=(const CPortNotices&) = delete;

  // 0 when no server answers.
  double PeriodMs() const {
    if (!m_client) {
      return 0;
    }
    const jack_nframes_t rate = jack_get_sample_rate(m_client);
    const jack_nframes_t frames = jack_get_buffer_size(m_client);
    return rate > 0 ? 1000.0 * frames / rate : 0;
  }

  // The last notice of that kind for that port at or before the moment;
  // false when there was none.
  bool LastBefore(bool registered, const std::string& name, Clock::time_point moment,
                  Clock::time_point* at) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    for (const SNotice& notice : m_notices) {
      if (notice.registered == registered && notice.name == name && notice.at <= moment) {
        *at = notice.at;
        found = true;
      }
    }
    return found;
  }

  unsigned Xruns() const { return m_xruns.load(); }

  void Forget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notices.clear();
  }

private:
  struct SNotice {
    Clock::time_point at;
    bool registered;
    std::string name;
  };

  // Called on a thread of JACK's.
  static void OnPort(jack_port_id_t port, int registered, void* self) {
    const Clock::time_point now = Clock::now();
    auto* notices = static_cast<CPortNotices*>(self);
    jack_port_t* const found = jack_port_by_id(notices->m_client, port);
    const char* name = found ? jack_port_name(found) : nullptr;
    if (name) {
      std::lock_guard<std::mutex> lock(notices->m_mutex);
      notices->m_notices.push_back({now, registered != 0, name});
    }
  }

  static int OnXrun(void* self) {
    ++static_cast<CPortNotices*>(self)->m_xruns;
    return 0;
  }

  jack_client_t* m_client = nullptr;
  std::atomic<unsigned> m_xruns{0};
  mutable std::mutex m_mutex;  // guards the notices
  std::vector<SNotice> m_notices;
};

// Which libjack answers: pw-jack puts PipeWire's in jackd's place.
std::string ServerKind() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&jack_client_open), &info) && info.dli_fname &&
      std::strstr(info.dli_fname, "pipewire")) {
    return "PipeWire";
  }
  return "jackd";
}

// The sources the main loop was told of, with the moment it handled each.
class CSourceChanges : public wxEvtHandler {
public:
  CSourceChanges() {
    Bind(Ivra::MIDI::wxEVT_MIDI_PORTS, [this](CEventPorts& event) {
      const Clock::time_point now = Clock::now();
      if (event.IsSource()) {
        m_handled.emplace(std::make_pair(event.GetChange(), event.GetName().utf8_string()), now);
      }
    });
  }

  // Runs the main loop until that change of that source has been handled or
  // the deadline has passed; false then.
  bool WaitFor(EPortChange change, const std::string& name, Clock::time_point* handled) {
    const auto key = std::make_pair(change, name);
    if (!TamvexTest::RunEventLoopUntil(
            [&] { return m_handled.count(key) > 0; },
            std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline))) {
      return false;
    }
    *handled = m_handled[key];
    return true;
  }

  void Forget() { m_handled.clear(); }

private:
  std::map<std::pair<EPortChange, std::string>, Clock::time_point> m_handled;
};

double At(const std::vector<double>& sorted, size_t tenths) {
  return sorted[std::min(sorted.size() - 1, sorted.size() * tenths / 10)];
}

void PortChanges(benchmark::State& state, EPortChange timed) {
  if (!TamvexTest::JackIsRunning() || !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack)) {
    state.SkipWithError("no JACK server");
    return;
  }
  CPortNotices notices;
  const double period = notices.PeriodMs();
  if (period <= 0) {
    state.SkipWithError("the server gives no period");
    return;
  }
  state.SetLabel(ServerKind());
  CSourceChanges changes;
  Ivra::MIDI::CPortWatch watch(changes);
  std::vector<double> latencies;
  std::vector<double> calls;
  std::vector<double> afterNotices;
  unsigned missed = 0;
  int run = 0;
  for (auto _ : state) {
    ++run;
    TamvexTest::RunEventLoopFor(std::chrono::duration_cast<std::chrono::milliseconds>(kQuiet));
    changes.Forget();
    notices.Forget();
    const std::string name = TamvexTest::CDrumProcess::UniqueName("tvx-bench-ports");
    const std::string out = name + ":out";

    // The client is made and closed on a thread of its own, so that the
    // main loop is free to handle the event meanwhile, as it is when another
    // program's client comes or goes.
    Clock::time_point making;
    Clock::time_point made;
    std::unique_ptr<TamvexTest::CJackPeer> peer;
    std::thread maker([&] {
      making = Clock::now();
      peer = std::make_unique<TamvexTest::CJackPeer>(name);
      made = Clock::now();
    });
    Clock::time_point added;
    const bool toldAdded = changes.WaitFor(EPortChange::kAdded, out, &added);
    maker.join();
    if (!peer->IsOk()) {
      state.SkipWithError("the peer client cannot be made");
      break;
    }

    Clock::time_point closing;
    Clock::time_point closed;
    std::thread closer([&] {
      closing = Clock::now();
      peer.reset();
      closed = Clock::now();
    });
    Clock::time_point removed;
    const bool toldRemoved = changes.WaitFor(EPortChange::kRemoved, out, &removed);
    closer.join();

    const bool adding = timed == EPortChange::kAdded;
    // A port never told as come cannot be told as gone.
    const bool told = adding ? toldAdded : toldAdded && toldRemoved;
    for (const auto& event :
         {std::make_pair(toldAdded, "added"), std::make_pair(toldRemoved, "removed")}) {
      if (!event.first) {
        std::fprintf(stderr, "run %d: %s was not told as %s within %lld ms\n", run, out.c_str(),
                     event.second,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline).count()));
      }
    }
    calls.push_back(adding ? Ms(made - making) : Ms(closed - closing));
    if (told) {
      const double latency = adding ? Ms(added - making) : Ms(removed - closing);
      latencies.push_back(latency);
      const Clock::time_point handled = adding ? added : removed;
      Clock::time_point notice;
      if (notices.LastBefore(adding, out, handled, &notice)) {
        afterNotices.push_back(Ms(handled - notice));
      }
      state.SetIterationTime(latency / 1000);
    } else {
      ++missed;
      state.SetIterationTime(std::chrono::duration<double>(kDeadline).count());
    }
  }
  state.counters["period_ms"] = period;
  state.counters["missed"] = missed;
  state.counters["xruns"] = notices.Xruns();
  if (!calls.empty()) {
    std::sort(calls.begin(), calls.end());
    state.counters["client_ms"] = At(calls, 5);
  }
  if (!afterNotices.empty()) {
    std::sort(afterNotices.begin(), afterNotices.end());
    state.counters["after_notice_ms"] = At(afterNotices, 5);
    state.counters["after_notice_p90_ms"] = At(afterNotices, 9);
    state.counters["after_notice_max_ms"] = afterNotices.back();
  }
  if (latencies.empty()) {
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  const double median = At(latencies, 5);
  const double p90 = At(latencies, 9);
  const double max = latencies.back();
  state.counters["median_ms"] = median;
  state.counters["p90_ms"] = p90;
  state.counters["max_ms"] = max;
  state.counters["median_periods"] = median / period;
  state.counters["p90_periods"] = p90 / period;
  state.counters["max_periods"] = max / period;
}

// Takes --runs=N out of the arguments; the rest are the benchmark library's.
int TakeRuns(int* argc, char** argv) {
  int runs = 50;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* prefix = "--runs=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      char* end = nullptr;
      const long value = std::strtol(argv[i] + std::strlen(prefix), &end, 10);
      if (*end != '\0' || value < 1 || value > 100000) {
        std::fprintf(stderr, "--runs takes a number from 1 to 100000, not \"%s\"\n",
                     argv[i] + std::strlen(prefix));
        return 0;
      }
      runs = static_cast<int>(value);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  argv[kept] = nullptr;
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = TakeRuns(&argc, argv);
  if (runs == 0) {
    return 2;
  }
  return TamvexBench::RunOnConsoleLoop(argc, argv, [runs] {
    for (const auto& row : {std::make_pair("BM_PortChange/added", EPortChange::kAdded),
                            std::make_pair("BM_PortChange/removed", EPortChange::kRemoved)}) {
      const EPortChange change = row.second;
      benchmark::RegisterBenchmark(
          row.first, [change](benchmark::State& state) { PortChanges(state, change); })
          ->Iterations(runs)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  });
}
