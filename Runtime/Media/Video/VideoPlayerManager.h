#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class VideoPlayer;

// What the engine reaches of the video module through GetVideoInterface.
class VideoInterface
{
public:
    virtual ~VideoInterface() = default;
    // The player loop's render-texture phase.
    virtual void RenderToTextureTargets() = 0;
    // The application's pause (true) and resume (false).
    virtual void SetPaused(bool paused) = 0;
    virtual void UpdateClocks() = 0;
};

// The enabled video players of the process, in the order they were enabled,
// and the ones to resume after an application pause.
class VideoPlayerManager final : public VideoInterface
{
public:
    // The module's initialise and clean-up: make the manager and install it
    // as the video interface, and the reverse.
    static void Create();
    static void Destroy();
    static VideoPlayerManager* Get() { return s_Instance; }

    void AddPlayer(VideoPlayer& player);
    void RemovePlayer(VideoPlayer& player);
    const DynamicArray<VideoPlayer*>& GetPlayers() const { return m_Players; }

    // The video update phase.
    void UpdatePlayers();
    void RenderToTextureTargets() override;
    void SetPaused(bool paused) override;
    void UpdateClocks() override;

private:
    static VideoPlayerManager* s_Instance;
    DynamicArray<VideoPlayer*> m_Players{kMemVideo};
    DynamicArray<VideoPlayer*> m_ToResume{kMemVideo};
};
