#pragma once

// Registers the script calls of the animation clip asset.
void AddAnimationClipBindings();
// The registered names, null-terminated.
const char* const* GetAnimationClipBindingNames();
