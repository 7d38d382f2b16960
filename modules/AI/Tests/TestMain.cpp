// The main of the navigation script module's tests.
#include "Runtime/Mono/Tests/MonoModuleTestMain.h"
