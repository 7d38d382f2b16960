#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

class Texture2D;

// An empty, registered texture, reset and then awoken with the mode; the
// engine's callers (video playback, a legacy web download's texture) pass
// mode 4 and kMemBaseObject.
Texture2D* NewTexture2D(int32_t mode, MemoryLabel label);
