// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Audio/VideoTextureBroadcasts.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Media/Speech/WinRTRuntime.h"
#include "Runtime/Media/Video/BaseVideoTexture.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Media/WebCam/CaptureLayer.h"
#include "Runtime/Media/WebCam/WebCamTexture.h"
#include "Runtime/Objects/CoreClassRegistration.h"

namespace
{
void RegisterVideoClasses(TypeRegistry& registry)
{
    BaseVideoTexture::RegisterClass(registry);
    MovieTexture::RegisterClass(registry);
    VideoClip::RegisterClass(registry);
    VideoPlayer::RegisterClass(registry);
    WebCamTexture::RegisterClass(registry);
}

// The audio module's movie hooks reach the live video textures through this.
class VideoTextureBroadcasts final : public VideoTextureBroadcastInterface
{
public:
    void UpdateVideoTextures() override { BaseVideoTexture::UpdateVideoTextures(); }
    void PauseVideoTextures() override { BaseVideoTexture::PauseVideoTextures(); }
    void ResetVideoTextures() override { BaseVideoTexture::ResetVideoTextures(); }
    void BroadcastFirstHook() override { BaseVideoTexture::BroadcastFirstHook(); }
    void BroadcastSecondHook() override { BaseVideoTexture::BroadcastSecondHook(); }
    Object* CreateStreamedMovieTexture(WWW& download) override
    {
        MovieTexture* movie = Object::Produce<MovieTexture>();
        if (movie == nullptr)
            return nullptr;
        movie->SetStreamingSource(&download);
        movie->OnCreatedOrLoaded(kAwakeModeDefault);
        return movie;
    }
};
VideoTextureBroadcasts s_VideoTextureBroadcasts;
} // namespace

void RegisterMediaArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterVideoClasses);
    else if (level == RegistrationLevel::kServices)
    {
        VideoTextureBroadcastSeam().Install(&s_VideoTextureBroadcasts);
        // The system's capture devices, unless a test setting chose others first.
        if (CaptureLayerSeam().Installed() == nullptr)
            CaptureLayerSeam().Install(&GetV4L2CaptureLayer());
        // The speech recognisers' runtime: without Windows' speech classes it reports them as not supported.
        LoadWinRTFunctions();
    }
}
