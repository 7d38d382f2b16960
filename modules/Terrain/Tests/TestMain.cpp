// The main of the terrain script module's tests.
#include "Runtime/Mono/Tests/MonoModuleTestMain.h"
