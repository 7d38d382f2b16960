#pragma once

#include <vector>

struct AnimatorOutputRecord;

// The evaluation pass's avatar steps over the human Animators of the
// entries: retargeting, inverse kinematics and one "OnAnimatorIK" round per
// controller layer that asks for an IK pass, each followed by a solve and a
// write-back. False when no entry was human, so that no script ran.
bool RunIKPasses(std::vector<AnimatorOutputRecord>& entries);
