// The main of the analytics script module's tests.
#include "Runtime/Mono/Tests/MonoModuleTestMain.h"
