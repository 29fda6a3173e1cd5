#pragma once

#include "quor/port/ProtocolBase.h"

namespace Quor {
namespace Port {

// Fills every empty registry slot, so that a frame for a protocol nobody
// registered is dropped by an ordinary call instead of a null check.
class CProtocolDummy : public CProtocolBase {
public:
  constexpr CProtocolDummy() : CProtocolBase(nullptr, 0) {}

  void OnReceive(const CBitStreamI& stream, const SInfoI& info) override;
  EProtocolID GetProtocolID() const override { return kProtocolID_None; }
};

// Constant-initialised, so it exists before any port, even one built during
// static initialisation in another translation unit.
extern CProtocolDummy g_protocolDummy;

}  // namespace Port
}  // namespace Quor
