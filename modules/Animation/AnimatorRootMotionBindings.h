#pragma once

// Registers the script calls of the Animator's root motion, avatar root,
// human IK goals and target matching.
void AddAnimatorRootMotionBindings();
