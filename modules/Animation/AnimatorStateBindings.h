#pragma once

// Registers the script calls of the Animator's status, recorder, avatar and
// human bones, its clip information into a list, and AnimatorClipInfo's
// clip look-up.
void AddAnimatorStateBindings();
// The registered names, null-terminated.
const char* const* GetAnimatorStateBindingNames();
