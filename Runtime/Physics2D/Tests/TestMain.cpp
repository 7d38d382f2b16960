// The test program of the 2D physics area: the engine type system and the modules (the
// 2D world in the class callbacks, the 2D manager at start-up).
#include "Runtime/Objects/Tests/EngineTypeSystemMain.h"

int main(int argc, char** argv)
{
    return RunEngineTypeSystemTests(argc, argv);
}
