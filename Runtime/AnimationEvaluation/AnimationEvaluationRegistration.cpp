// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterAnimationEvaluationArea(RegistrationLevel) {}
