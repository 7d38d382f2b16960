#pragma once

// Registers the script calls of AnimatorUtility.
void AddAnimatorUtilityBindings();
