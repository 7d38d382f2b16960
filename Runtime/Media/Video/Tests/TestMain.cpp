// The test program of the media area: the engine type system and the modules (the audio
// interface whose movie hooks reach the video textures).
#include "Runtime/Objects/Tests/EngineTypeSystemMain.h"

int main(int argc, char** argv)
{
    return RunEngineTypeSystemTests(argc, argv);
}
