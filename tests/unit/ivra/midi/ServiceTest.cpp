/*
 * Drives the MIDI service through its free functions and checks what a program sees: the devices
 * listed, the reasons an open fails, the answers to client handles. The chosen API and the
 * built-in backend belong to the process, not to a test, so tests that depend on the choice select
 * it first, and those that install a backend take it out again. Both can be changed only while no
 * client lives, which is why clients are disposed before the backend is removed. Small fake
 * backends stand behind the built-in API, so those tests need no MIDI hardware; the last tests
 * check pure name and length tables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "ivra/midi/MIDIBackend.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/midi/Transport.h"

namespace {

using Ivra::MIDI::EMIDIApi;

// Everything written to the process's standard error while it lives.
class CStderrCapture {
public:
  // Works on descriptor 2 rather than on the stream, so that text a C library writes straight to
  // the descriptor is caught too.
  CStderrCapture() : m_file(std::tmpfile()) {
    std::fflush(stderr);
    // The duplicate keeps the original target open; without it the dup2 below would lose the way
    // back.
    m_saved = dup(2);
    dup2(fileno(m_file), 2);
  }
  // Stop comes first: it gives descriptor 2 back even when a failed ASSERT leaves the test early,
  // and it still reads m_file, which must be open for that.
  ~CStderrCapture() {
    Stop();
    std::fclose(m_file);
  }
  // May be called more than once: the first call restores standard error, later ones only read the
  // file again and return the same text.
  std::string Stop() {
    if (m_saved >= 0) {
      std::fflush(stderr);
      dup2(m_saved, 2);
      close(m_saved);
      m_saved = -1;
    }
    std::string text;
    // The duplicated descriptor shares its file offset with m_file, so after the writes the
    // position is at the end and reading from there would give nothing.
    std::rewind(m_file);
    // An int, so that a byte 0xFF in the text is not taken for EOF.
    int c;
    while ((c = std::fgetc(m_file)) != EOF) {
      text += static_cast<char>(c);
    }
    return text;
  }

private:
  FILE* m_file;
  // The original standard error, or -1 once it has been restored.
  int m_saved;
};

// Lists both directions and returns the names, one a line.
std::string ListEverything() {
  // Inputs come before outputs, and no devices at all give an empty string, which is what the
  // tests for a missing service compare with.
  std::string names;
  for (int i = 0; i < Ivra::MIDI::CMIDIIn::GetNumDevs(); ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    Ivra::MIDI::CMIDIIn::GetDevCaps(static_cast<unsigned>(i), &caps);
    names += std::string("in: ") + caps.GetName().data() + "\n";
  }
  for (int i = 0; i < Ivra::MIDI::CMIDIOut::GetNumDevs(); ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    Ivra::MIDI::CMIDIOut::GetDevCaps(static_cast<unsigned>(i), &caps);
    names += std::string("out: ") + caps.GetName().data() + "\n";
  }
  return names;
}

// Why a stream on that source does not open.
std::string OpenFailure(const char* source) {
  const Ivra::MIDI::CStream stream(Ivra::MIDI::CStreamSpec(source, "", 8, 2048), nullptr, 1);
  return stream.GetOpenFailure().utf8_string();
}

TEST(MIDIService, MissingAlsaSequencerIsQuietlyNoDevices) {
  if (Ivra::MIDI::Service::ITransport::IsUsable(EMIDIApi::kAlsa)) {
    GTEST_SKIP() << "this machine has an ALSA sequencer";
  }
  // Starts before the API is selected, so that a complaint printed while selecting counts as well
  // as one printed while listing.
  CStderrCapture capture;
  // Selecting succeeds although ALSA is missing; the service then runs on the built-in API, which
  // lists nothing as no backend is installed.
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kAlsa));
  EXPECT_EQ(EMIDIApi::kBuiltin, Ivra::MIDI::GetActiveMIDIApi());
  EXPECT_EQ("", ListEverything());
  EXPECT_EQ("", capture.Stop());
  // A port named all the same (from the settings) says what is missing.
  EXPECT_EQ(OpenFailure("Drum:out"),
            "MIDI input \"Drum:out\" cannot be opened: there is no ALSA sequencer");
}

TEST(MIDIService, MissingJackServerIsQuietlyNoDevices) {
  const char* previous = std::getenv("JACK_DEFAULT_SERVER");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards `previous` only
  // tells whether the variable was set.
  const std::string saved = previous ? previous : "";
  // The process id makes it unlikely that a server of that name runs, so the test holds even on a
  // machine with a JACK server.
  setenv("JACK_DEFAULT_SERVER", ("tamvex-nobody-" + std::to_string(getpid())).c_str(), 1);
  CStderrCapture capture;
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kJack));
  EXPECT_EQ(EMIDIApi::kBuiltin, Ivra::MIDI::GetActiveMIDIApi());
  EXPECT_EQ("", ListEverything());
  EXPECT_EQ(OpenFailure("tamvex-drum:out"),
            "MIDI input \"tamvex-drum:out\" cannot be opened: no JACK server answers");
  // Unlike in the ALSA test, the failed open above is still within the capture, so it too has to
  // be silent.
  const std::string printed = capture.Stop();
  if (previous) {
    setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
  } else {
    // A variable that was not set is removed again, since an empty value is not the same as none.
    unsetenv("JACK_DEFAULT_SERVER");
  }
  EXPECT_EQ("", printed);
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kBuiltin));
}

// A built-in device of one source and one destination that opens nothing.
class CNamedBackend : public Ivra::MIDI::Service::IBackend {
public:
  explicit CNamedBackend(const char* name) : m_name(name) {}
  // Assigning replaces whatever the vector held; a backend named "First" lists the source "First
  // in" and the destination "First out".
  void ListSources(std::vector<std::string>* names) override { *names = {m_name + " in"}; }
  void ListDestinations(std::vector<std::string>* names) override { *names = {m_name + " out"}; }
  Ivra::MIDI::MIDIStatus OpenSource(const std::string&, const std::string&, const std::string&,
                                    Ivra::MIDI::Service::IPacketSink&,
                                    std::unique_ptr<Ivra::MIDI::Service::ISourceConnection>*,
                                    std::string*) override {
    return Ivra::MIDI::kMIDIStatusOpenFailed;
  }
  Ivra::MIDI::MIDIStatus OpenDestination(
      const std::string&, const std::string&, const std::string&,
      std::unique_ptr<Ivra::MIDI::Service::IDestinationConnection>*, std::string*) override {
    return Ivra::MIDI::kMIDIStatusOpenFailed;
  }

private:
  std::string m_name;
};

TEST(MIDIService, BuiltinDeviceIsWhatTheProgramGivesAndStaysWhileAClientLives) {
  using Ivra::MIDI::Service::GetBuiltinBackend;
  using Ivra::MIDI::Service::SetBuiltinBackend;
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kBuiltin));
  EXPECT_EQ(nullptr, GetBuiltinBackend()) << "the service has none of its own";
  EXPECT_EQ("", ListEverything());

  // The test keeps its own pointer to count the owners at the end.
  const auto first = std::make_shared<CNamedBackend>("First");
  ASSERT_TRUE(SetBuiltinBackend(first));
  EXPECT_EQ(first, GetBuiltinBackend());
  EXPECT_EQ("in: First in\nout: First out\n", ListEverything());

  Ivra::MIDI::MIDIClientRef client = nullptr;
  ASSERT_EQ(Ivra::MIDI::kMIDIStatusOK,
            Ivra::MIDI::MIDIClientCreate("test", nullptr, nullptr, &client));
  // A living client blocks both a replacement and a removal, and the refused calls must leave the
  // first device listed.
  EXPECT_FALSE(SetBuiltinBackend(std::make_shared<CNamedBackend>("Second")));
  EXPECT_FALSE(SetBuiltinBackend(nullptr));
  EXPECT_EQ("in: First in\nout: First out\n", ListEverything());
  EXPECT_EQ(Ivra::MIDI::kMIDIStatusOK, Ivra::MIDI::MIDIClientDispose(client));

  ASSERT_TRUE(SetBuiltinBackend(std::make_shared<CNamedBackend>("Second")));
  EXPECT_EQ("in: Second in\nout: Second out\n", ListEverything());
  // One owner is the test's own `first`; a copy still held by the service would make it 2.
  EXPECT_EQ(1, first.use_count()) << "the service let go of the first";
  ASSERT_TRUE(SetBuiltinBackend(nullptr));
  EXPECT_EQ("", ListEverything());
}

// A built-in device whose source opens only once the test lets it.
class CSlowBackend : public CNamedBackend {
public:
  CSlowBackend() : CNamedBackend("Slow") {}
  Ivra::MIDI::MIDIStatus OpenSource(const std::string&, const std::string&, const std::string&,
                                    Ivra::MIDI::Service::IPacketSink&,
                                    std::unique_ptr<Ivra::MIDI::Service::ISourceConnection>*,
                                    std::string*) override {
    // A promise can be set only once, so each CSlowBackend serves a single open; a second one
    // would throw here.
    m_entered.set_value();
    // Waits without a limit: the thread that opens comes back only after the test has set
    // m_release.
    m_release.get_future().wait();
    return Ivra::MIDI::kMIDIStatusOpenFailed;
  }

  // The two promises run in opposite directions: m_entered tells the test that the open has begun,
  // m_release tells the open to go on.
  std::promise<void> m_entered;
  std::promise<void> m_release;
};

void IgnorePackets(const Ivra::MIDI::MIDIPacketList*, void*, void*) {}

// An open waits on its service (a port to be listed, a link to be made):
// meanwhile the rest of the service answers.
TEST(MIDIService, AnOpenUnderWayHoldsNothingElseUp) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kBuiltin));
  const auto backend = std::make_shared<CSlowBackend>();
  ASSERT_TRUE(Ivra::MIDI::Service::SetBuiltinBackend(backend));
  Ivra::MIDI::MIDIClientRef client = nullptr;
  ASSERT_EQ(Ivra::MIDI::kMIDIStatusOK,
            Ivra::MIDI::MIDIClientCreate("test", nullptr, nullptr, &client));
  Ivra::MIDI::MIDIPortRef port = nullptr;
  ASSERT_EQ(Ivra::MIDI::kMIDIStatusOK,
            Ivra::MIDI::MIDIInputPortCreate(client, "in", IgnorePackets, nullptr, &port));
  // Connecting blocks inside OpenSource until the release, so it needs a thread of its own.
  std::thread opener([&] {
    Ivra::MIDI::MIDIEndpointRef source = 0;
    EXPECT_EQ(Ivra::MIDI::kMIDIStatusOpenFailed,
              Ivra::MIDI::MIDIPortConnectSource(port, "Slow in", nullptr, &source, nullptr));
  });
  // Without this wait the listing could run before the open has begun, and the test would pass
  // without showing anything.
  ASSERT_EQ(std::future_status::ready, backend->m_entered.get_future().wait_for(10s));
  // Asked on another thread so that the wait for the answer can be bounded; a direct call that
  // blocked would hang the test.
  auto count = std::async(std::launch::async, [] { return Ivra::MIDI::MIDIGetNumberOfSources(); });
  const bool answered = count.wait_for(10s) == std::future_status::ready;
  // The release comes before the result is checked, so that even a listing held up by the open can
  // finish and neither join nor get waits for ever.
  backend->m_release.set_value();
  opener.join();
  EXPECT_TRUE(answered) << "the listing waited for the open";
  EXPECT_EQ(1u, count.get());
  EXPECT_EQ(Ivra::MIDI::kMIDIStatusOK, Ivra::MIDI::MIDIClientDispose(client));
  ASSERT_TRUE(Ivra::MIDI::Service::SetBuiltinBackend(nullptr));
}

TEST(MIDIService, ChoiceIsRefusedWhileAClientLives) {
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kBuiltin));
  Ivra::MIDI::MIDIClientRef client = nullptr;
  ASSERT_EQ(Ivra::MIDI::kMIDIStatusOK,
            Ivra::MIDI::MIDIClientCreate("test", nullptr, nullptr, &client));
  EXPECT_FALSE(Ivra::MIDI::SelectMIDIApi(EMIDIApi::kJack));
  EXPECT_EQ(EMIDIApi::kBuiltin, Ivra::MIDI::GetSelectedMIDIApi());
  EXPECT_EQ(Ivra::MIDI::kMIDIStatusOK, Ivra::MIDI::MIDIClientDispose(client));
  EXPECT_EQ(Ivra::MIDI::kMIDIStatusInvalidClient, Ivra::MIDI::MIDIClientDispose(client))
      << "a handle given back is refused, not followed";
}

TEST(MIDIService, ApiNames) {
  // The names users type into TAMVEX_MIDI_API and --midi-api, and the order
  // in which the programs offer them.
  const struct {
    EMIDIApi api;
    const char* name;
  } cases[] = {{EMIDIApi::kAlsa, "alsa"},
               {EMIDIApi::kJack, "jack"},
               {EMIDIApi::kBuiltin, "builtin"},
               {EMIDIApi::kAuto, "auto"}};
  // Has to hold before the loop, which indexes both arrays by the same i.
  ASSERT_EQ(std::size(cases), std::size(Ivra::MIDI::kMIDIApis));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].api, Ivra::MIDI::kMIDIApis[i]);
    EXPECT_STREQ(cases[i].name, Ivra::MIDI::GetMIDIApiName(cases[i].api));
    // Starts from a value other than the expected one, so that a parser that returns true without
    // writing its result is caught.
    EMIDIApi parsed = cases[i].api == EMIDIApi::kAuto ? EMIDIApi::kJack : EMIDIApi::kAuto;
    EXPECT_TRUE(Ivra::MIDI::ParseMIDIApi(cases[i].name, &parsed));
    EXPECT_EQ(cases[i].api, parsed);
  }
  EMIDIApi parsed = EMIDIApi::kJack;
  // Names are matched by case, and a refused name leaves the output as it was.
  EXPECT_FALSE(Ivra::MIDI::ParseMIDIApi("ALSA", &parsed));
  EXPECT_EQ(EMIDIApi::kJack, parsed);
}

// Only a whole ending of space, digits, colon, digits is cut: "tamvex-drum:out 128:1" loses "
// 128:1". With digits missing on either side of the colon, or no name in front as in "14:0", the
// text stays as it is.
TEST(MIDIService, AlsaNamesDropTheirClientAndPortNumbers) {
  using Ivra::MIDI::Service::ITransport;
  const struct {
    const char* rtMidi;
    const char* shown;
  } names[] = {
      {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
      {"USB MIDI Interface:USB MIDI Interface MIDI 1 24:0",
       "USB MIDI Interface:USB MIDI Interface MIDI 1"},
      {"tamvex-drum:out 128:1", "tamvex-drum:out"},
      {"odd name 12:", "odd name 12:"},
      {"odd name :3", "odd name :3"},
      {"14:0", "14:0"},
      {"", ""},
  };
  for (const auto& name : names) {
    EXPECT_EQ(name.shown, ITransport::DisplayName(EMIDIApi::kAlsa, name.rtMidi)) << name.rtMidi;
  }
  EXPECT_EQ("tamvex-drum:out", ITransport::DisplayName(EMIDIApi::kJack, "tamvex-drum:out"));
  // The same kind of ending is part of a JACK name and has to stay.
  EXPECT_EQ("a:b 1:2", ITransport::DisplayName(EMIDIApi::kJack, "a:b 1:2"));
}

// The length counts the status byte. From 0x80 to 0xEF the high four bits decide it, so 0xC3 takes
// 2 bytes and 0xB5 takes 3; data bytes below 0x80 and 0xF0, whose message has no fixed length,
// give 0.
TEST(CMIDIOut, ShortMessageLengthsOfMIDI1) {
  const struct {
    unsigned char status;
    unsigned length;
  } lengths[] = {
      {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xA0, 3}, {0xB5, 3}, {0xC3, 2}, {0xD0, 2},
      {0xE0, 3}, {0xEF, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 1}, {0xF5, 1},
      {0xF6, 1}, {0xF7, 1}, {0xF8, 1}, {0xFA, 1}, {0xFE, 1}, {0xFF, 1},
  };
  for (const auto& entry : lengths) {
    EXPECT_EQ(entry.length, Ivra::MIDI::CMIDIOut::GetShortMsgLength(entry.status))
        << std::hex << int(entry.status);
  }
}

}  // namespace
