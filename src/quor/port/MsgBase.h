#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "quor/BitStream.h"
#include "quor/port/Info.h"

namespace Quor {
namespace Port {

class CProtocolBase;

// Base of every message class. Write frames the message into a fresh output
// stream; Read parses it from a received frame whose stream stands after the
// prolog. Both return the frame length in bytes (the stream position / 8
// after the epilog), or 0 when they refused: Write when the frame would not
// fit the stream's buffer (nothing is written then), Read when the received
// payload is too short for the message's fields (nothing is read then, and the
// message must not be used).
class CMsgBase {
public:
  [[nodiscard]] virtual uint32_t Write(CBitStreamO* stream) const = 0;
  [[nodiscard]] virtual uint32_t Read(const CBitStreamI& stream) = 0;

  void MsgProlog(CBitStreamO* stream, unsigned messageID, SInfoO* info) const;
  void MsgEpilog(CBitStreamO* stream) const;
  void MsgProlog(const CBitStreamI& stream, unsigned messageID, SInfoI* info) const;
  void MsgEpilog(const CBitStreamI& stream) const;

  CProtocolBase* GetProtocol() const { return m_protocol; }

protected:
  explicit CMsgBase(CProtocolBase& protocol) : m_protocol(&protocol) {}
  CMsgBase(const CMsgBase&) = default;
  CMsgBase& operator=(const CMsgBase&) = default;
  // Messages are short-lived values, never destroyed through this base.
  ~CMsgBase() = default;

  // Whether a frame with this payload, in the framing of the protocol's port,
  // fits between the stream's position and the end of its buffer.
  bool FrameFits(const CBitStreamO& stream, uint32_t midiPayload, uint32_t usbPayload) const;

  // Prolog, the payload written by writePayload(bool midi), epilog. The payload
  // sizes are those the writer will produce in either form; a frame that would
  // not fit is refused with 0 before anything is written. writePayload may
  // return false to refuse as well.
  template <typename TWritePayload>
  uint32_t WriteFrame(CBitStreamO* stream, unsigned messageID, uint32_t midiPayload,
                      uint32_t usbPayload, TWritePayload&& writePayload) const {
    if (!FrameFits(*stream, midiPayload, usbPayload)) {
      return 0;
    }
    SInfoO info;
    MsgProlog(stream, messageID, &info);
    if (!Step(writePayload, info.m_midi)) {
      return 0;
    }
    MsgEpilog(stream);
    return stream->GetPos() / 8;
  }

  // Prolog, the payload read by readPayload(const SInfoI&), epilog. A payload
  // shorter than the fields (midiPayload or usbPayload bytes) is refused with 0
  // before anything is read; readPayload may refuse too, by returning false
  // before it reads what the payload does not hold.
  template <typename TReadPayload>
  uint32_t ReadFrame(const CBitStreamI& stream, unsigned messageID, uint32_t midiPayload,
                     uint32_t usbPayload, TReadPayload&& readPayload) const {
    SInfoI info;
    MsgProlog(stream, messageID, &info);
    if (info.m_length < (info.m_midi ? midiPayload : usbPayload)) {
      return 0;
    }
    if (!Step(readPayload, static_cast<const SInfoI&>(info))) {
      return 0;
    }
    MsgEpilog(stream);
    return stream.GetPos() / 8;
  }

private:
  template <typename TStep, typename TArg>
  static bool Step(TStep& step, TArg&& arg) {
    if constexpr (std::is_void_v<std::invoke_result_t<TStep&, TArg>>) {
      step(std::forward<TArg>(arg));
      return true;
    } else {
      return step(std::forward<TArg>(arg));
    }
  }

  CProtocolBase* m_protocol;
};

// The mask for a byte written "AND 0x7F" in MIDI form and as it is otherwise.
inline unsigned char FormMask(bool midi) {
  return midi ? 0x7F : 0xFF;
}

}  // namespace Port
}  // namespace Quor
