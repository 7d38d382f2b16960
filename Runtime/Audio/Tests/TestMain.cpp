// The test program of the audio area: the engine type system and the modules (the audio
// interface and its phases).
#include "Runtime/Objects/Tests/EngineTypeSystemMain.h"

int main(int argc, char** argv)
{
    return RunEngineTypeSystemTests(argc, argv);
}
