// tamvex-drum: the emulated drum on virtual MIDI ports (or behind a rawmidi
// device), until SIGINT or SIGTERM. Prints one line when its ports are there:
//   tamvex-drum: ready, in NAME:in, out NAME:out
// (with --rawmidi, the device's path for both).
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "Version.h"
#include "emulator/Drum.h"
#include "emulator/Options.h"
#include "emulator/RawMidiCable.h"
#include "emulator/VirtualPorts.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Transport.h"

namespace {

int Fail(const std::string& text, int code) {
  std::fprintf(stderr, "tamvex-drum: %s\n", text.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Emulator::SProgramOptions options;
  std::string error;
  if (!Emulator::ParseOptions(argc, argv, &options, &error)) {
    return Fail(error + " (see --help)", 2);
  }
  if (options.help) {
    std::fputs(Emulator::GetUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tamvex-drum %s (build %d)\n", Tamvex::kVersion, Tamvex::kBuild);
    return 0;
  }

  // Every thread started from here on inherits the blocked signals, so that
  // only sigwait below sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  // A rawmidi device needs no MIDI service: the kernel's sequencer client of
  // its card is what the computer's programs see.
  const bool rawmidi = !options.rawmidi.empty();
  if (!rawmidi) {
    // Probed first, quietly: the libraries complain on the console otherwise.
    using Ivra::MIDI::EMIDIApi;
    using Ivra::MIDI::Service::ITransport;
    const bool alsa = options.api != EMIDIApi::kJack && ITransport::IsUsable(EMIDIApi::kAlsa);
    const bool jack =
        options.api != EMIDIApi::kAlsa && !alsa && ITransport::IsUsable(EMIDIApi::kJack);
    if (options.api == EMIDIApi::kAuto) {
      if (!alsa && !jack) {
        return Fail("no MIDI service: neither an ALSA sequencer nor a JACK server", 1);
      }
      options.api = alsa ? EMIDIApi::kAlsa : EMIDIApi::kJack;
    } else if (options.api == EMIDIApi::kAlsa && !alsa) {
      return Fail("the ALSA sequencer is not usable", 1);
    } else if (options.api == EMIDIApi::kJack && !jack) {
      return Fail("no JACK server is running", 1);
    }
  }

  Emulator::CDrum drum(options.settings);
  if (options.empty) {
    drum.SetMemory(Emulator::CMemory());
  }
  if (!options.stateDir.empty()) {
    if (mkdir(options.stateDir.c_str(), 0755) != 0 && errno != EEXIST) {
      return Fail("cannot make the state folder " + options.stateDir, 1);
    }
    if (!drum.UseStateFile(Emulator::GetStateFile(options.stateDir))) {
      return Fail("cannot use the state file " + Emulator::GetStateFile(options.stateDir), 1);
    }
  }

  auto ports = rawmidi ? Emulator::CRawMidiCable::Open(options.rawmidi, drum, &error)
                       : Emulator::CVirtualPorts::Open(options.api, options.name, drum, &error);
  if (!ports) {
    return Fail(error, 1);
  }
  std::printf("tamvex-drum: ready, in %s, out %s\n", ports->GetInName().c_str(),
              ports->GetOutName().c_str());
  std::fflush(stdout);

  int signal = 0;
  while (sigwait(&stop, &signal) != 0) {
  }
  ports.reset();
  return 0;
}
