#pragma once

// Registers AnimatorClipInfo's clip look-up; the Animator's status,
// recorder, avatar, human bone and clip information calls join the
// Animator's table (AnimatorBindingTable.h).
void AddAnimatorStateBindings();
