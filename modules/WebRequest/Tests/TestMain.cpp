// The main of the web request script module's tests.
#include "Runtime/Mono/Tests/MonoModuleTestMain.h"
