#include "emulator/RawMidiCable.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/CutMessage.h"
#include "ivra/midi/IMIDIIn.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/PacketRelay.h"  // NowNanoseconds
#include "ivra/midi/Parser.h"

namespace Emulator {

namespace {

using Ivra::MIDI::MIDIPacket;

class CCable : public CRawMidiCable, private CDrum::IOutput, private Ivra::MIDI::IMIDIIn {
public:
  explicit CCable(CDrum& drum) : m_drum(drum), m_parser(this) {}

  ~CCable() override {
    m_drum.SetOutput(nullptr);
    if (m_reader.joinable()) {
      const char stop = 0;
      (void)!write(m_wake[1], &stop, 1);
      m_reader.join();
    }
    for (int fd : {m_fd.load(), m_wake[0], m_wake[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }

  bool Open(const std::string& device, std::string* error) {
    m_fd.store(open(device.c_str(), O_RDWR | O_CLOEXEC));
    if (m_fd.load() < 0) {
      *error = "cannot open the rawmidi device " + device + ": " + std::strerror(errno);
      return false;
    }
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
      *error = std::string("no pipe: ") + std::strerror(errno);
      return false;
    }
    m_device = device;
    m_drum.SetOutput(this);
    m_reader = std::thread([this] { Read(); });
    return true;
  }

  std::string GetInName() const override { return m_device; }
  std::string GetOutName() const override { return m_device; }

private:
  // The cable's receiving end: bytes as they come, until the cable is
  // closed. A device that goes (its card unbound, unplugged) is closed at
  // once, as the far end of a cable that was pulled out: the kernel frees a
  // card only once every file of it is closed. The drum stays at its end and
  // opens the device again when it is back.
  void Read() {
    uint8_t bytes[512];
    for (;;) {
      const int fd = m_fd.load();
      if (fd < 0) {
        if (!WaitForTheDevice()) {
          return;
        }
        continue;
      }
      pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return;
      }
      if (fds[1].revents != 0) {
        return;
      }
      ssize_t got = -1;
      if ((fds[0].revents & POLLIN) != 0) {
        got = read(fd, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
          continue;
        }
      }
      if (got <= 0) {
        Unplug();
        continue;
      }
      const MIDIPacket packet{Ivra::MIDI::Service::NowNanoseconds(), static_cast<uint32_t>(got),
                              bytes};
      m_parser.HandlePacket(&packet);
    }
  }

  void Unplug() {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    close(m_fd.exchange(-1));
    // What was half read belongs to the cable that went.
    m_parser.Reset();
  }

  // Looks for the device again every tenth of a second; false when the cable
  // is closed meanwhile.
  bool WaitForTheDevice() {
    for (;;) {
      pollfd wake{m_wake[0], POLLIN, 0};
      if (poll(&wake, 1, 100) > 0) {
        return false;
      }
      const int fd = open(m_device.c_str(), O_RDWR | O_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_fd.store(fd);
        return true;
      }
    }
  }

  // Called on the drum's thread, the only writer: one write for each piece
  // the drum is set to cut its messages into, with the real-time bytes where
  // the cable put them. The kernel makes its own events of them.
  void Drum_OnSend(const uint8_t* data, size_t length) override {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    const int fd = m_fd.load();
    if (fd < 0) {
      return;  // no cable: nothing arrives
    }
    const auto pieces =
        CutMessage(data, length, m_drum.GetSettings().packetSize, ERealTimePlace::kWhereItStands);
    for (const auto& piece : pieces) {
      size_t done = 0;
      while (done < piece.size()) {
        const ssize_t wrote = write(fd, piece.data() + done, piece.size() - done);
        if (wrote < 0 && errno == EINTR) {
          continue;
        }
        if (wrote <= 0) {
          return;  // a cable that is gone carries nothing
        }
        done += static_cast<size_t>(wrote);
      }
    }
  }

  // The parser's listener, on the reading thread: only whole System
  // Exclusive messages matter to the drum.
  void OnLongData(const void* data, unsigned int length, unsigned long long) override {
    m_drum.Receive(static_cast<const uint8_t*>(data), length);
  }
  void OnOpen() override {}
  void OnClose() override {}
  void OnData(unsigned char, unsigned char, unsigned char, unsigned long long) override {}
  void OnMoreData(unsigned char, unsigned char, unsigned char, unsigned long long) override {}
  void OnError(unsigned char, unsigned char, unsigned char, unsigned long long) override {}
  void OnLongError(const void*, unsigned int, unsigned long long) override {}

  CDrum& m_drum;
  Ivra::MIDI::CParser m_parser;
  // The device; -1 while it is gone. Only the reading thread changes it, with
  // m_writeMutex held, which the drum's thread holds while it writes.
  std::atomic<int> m_fd{-1};
  std::mutex m_writeMutex;
  int m_wake[2] = {-1, -1};
  std::string m_device;
  std::thread m_reader;
};

}  // namespace

std::unique_ptr<CVirtualPorts> CRawMidiCable::Open(const std::string& device, CDrum& drum,
                                                   std::string* error) {
  auto cable = std::make_unique<CCable>(drum);
  if (!cable->Open(device, error)) {
    return nullptr;
  }
  return cable;
}

}  // namespace Emulator
