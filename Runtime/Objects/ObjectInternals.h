#pragma once

// Shared between the object model's own source files; other areas use the
// public headers (the instance-id lookups are in InstanceIDMap.h).
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
