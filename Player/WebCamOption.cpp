/*
 * Swaps the system's capture devices for a fake layer with one device when "-webcam fake" is
 * given. Without the option nothing is created or installed, so the capture layer stays as it was.
 */
#include "Player/WebCamOption.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Media/WebCam/FakeCaptureLayer.h"

namespace
{
// Lives until the process ends: the capture back end reads the layer until then.
FakeCaptureLayer& FakeLayer()
{
    // Built on the first call and not deleted, so the pointer given to the seam stays valid.
    static FakeCaptureLayer* layer = new FakeCaptureLayer();
    return *layer;
}
} // namespace

bool ParseWebCamOption(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (!IsCommandLineOption(argv[i], CommandLineOption::WebCam))
            continue;
        const char* kind = i + 1 < argc ? argv[i + 1] : "";
        if (std::strcmp(kind, "fake") != 0)
        {
            error = "-webcam takes \"fake\"";
            return false;
        }
        FakeCaptureLayer& layer = FakeLayer();
        layer.AddDevice("Fake Camera");
        CaptureLayerSeam().Install(&layer);
        ++i;
    }
    return true;
}
