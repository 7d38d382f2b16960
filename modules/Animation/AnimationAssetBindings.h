#pragma once

// Registers the script calls of the avatar mask and of a controller's clip
// list.
void AddAnimationAssetBindings();
// The registered names, null-terminated.
const char* const* GetAnimationAssetBindingNames();
