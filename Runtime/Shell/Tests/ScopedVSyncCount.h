#pragma once

#include "Runtime/Shell/Services/PlayerServices.h"

// A quality level's vertical-sync count, as the code that reads it through the
// player's rendering seam sees it while this object lives.
class ScopedVSyncCount final : public PlayerRenderingInterface
{
public:
    explicit ScopedVSyncCount(int initialCount = 0) : count(initialCount) {}
    int GetVSyncCount() override { return count; }
    void ReleaseUnusedTemporaryRenderTextures() override {}
    void UpdateRenderersBeforeCulling() override {}
    void ReapplyQualitySettings() override {}

    int count;

private:
    ScopedSeamInstall<PlayerRenderingInterface> m_Install{PlayerRenderingSeam(), this};

public:
    // The rest answers as while nothing is installed.
    bool InitializeShaderGraphics() override { return true; }
    void ShutdownShaderGraphics() override {}
    void RenderCamerasDirectly() override {}
};
