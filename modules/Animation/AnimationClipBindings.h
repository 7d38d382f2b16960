#pragma once

// Registers the script calls of the animation clip asset.
void AddAnimationClipBindings();
