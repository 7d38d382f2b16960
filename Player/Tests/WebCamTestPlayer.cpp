// The player with one made-up capture device, "Fake Camera" (640 x 480, 30
// frames a second, a flat colour of red 224, green 128, blue 32), in place of
// the system's devices: the webcam picture tests play it on machines without
// a camera.
#include "Player/PlayerProgram.h"
#include "Runtime/Media/WebCam/Tests/FakeCaptureLayer.h"

int main(int argc, char** argv)
{
    // Lives until the process ends: the capture back end reads the layer until then.
    static FakeCaptureLayer* layer = new FakeCaptureLayer();
    layer->AddDevice("Fake Camera");
    CaptureLayerSeam().Install(layer);
    return RunPlayerProgram(argc, argv);
}
