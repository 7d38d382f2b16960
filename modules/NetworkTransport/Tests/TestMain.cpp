// The main of the transport script module's tests.
#include "Runtime/Mono/Tests/MonoModuleTestMain.h"
