#pragma once

#include "platform/datetime/date_time.h"

namespace vostrel::os {

// This computer's clock now, in its local civil time.
DateTime LocalNow();

}  // namespace vostrel::os
