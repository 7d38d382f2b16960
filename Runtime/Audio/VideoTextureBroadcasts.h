#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class Object;
class WWW;

// The broadcasts to every live video texture that the audio module's movie
// hooks run each frame, and the movie a download makes (the textures live in
// the media area above).
class VideoTextureBroadcastInterface
{
public:
    virtual ~VideoTextureBroadcastInterface() = default;
    // Clears each texture's updated flag and updates the playing ones.
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    // Stops every texture and makes its device texture again.
    virtual void ResetVideoTextures() = 0;
    virtual void BroadcastFirstHook() = 0;
    virtual void BroadcastSecondHook() = 0;
    // A new movie texture that plays the download's bytes as they arrive
    // (WWW.movie), or null.
    virtual Object* CreateStreamedMovieTexture(WWW& download) = 0;
};

class NullVideoTextureBroadcastInterface final : public VideoTextureBroadcastInterface
{
public:
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void ResetVideoTextures() override {}
    void BroadcastFirstHook() override {}
    void BroadcastSecondHook() override {}
    Object* CreateStreamedMovieTexture(WWW&) override { return nullptr; }
};

Seam<VideoTextureBroadcastInterface>& VideoTextureBroadcastSeam();
