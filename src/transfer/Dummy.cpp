#include "transfer/Dummy.h"

namespace Queue {

CDummy s_dummyProgress;

}  // namespace Queue
