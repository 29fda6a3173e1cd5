#include "quor/port/ProtocolDummy.h"

namespace Quor {
namespace Port {

// The clang builds prove the constant initialisation the ports rely on.
#if defined(__clang__)
[[clang::require_constant_initialization]]
#endif
CProtocolDummy g_protocolDummy;

void CProtocolDummy::OnReceive(const CBitStreamI& /*stream*/, const SInfoI& /*info*/) {}

}  // namespace Port
}  // namespace Quor
