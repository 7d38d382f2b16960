// The area list, for the fuzz programs: they are built from a few areas'
// sources without the list that orders every area's registration, and no
// area registers there.

#include "Runtime/Foundation/Registry/AreaRegistry.h"

void CallAreaRegistrationFunctions(RegistrationLevel) {}
