#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"

// Realtime global illumination singletons of the deferred start-up rows; null
// before they are built. Their contents come with the GI subsystem.

// The GI manager (label GI): the systems it updates.
// STAND-IN: GIManager: no realtime GI systems or updates; only the empty list
struct GIManager
{
    DynamicArray<void*> systems{kMemGI};

    // Refreshes the realtime GI materials of a renderer (by instance id); no
    // system holds materials yet, so there is nothing to refresh.
    void UpdateRendererMaterials(int32_t) {}
    // Scripts' requests; with no realtime systems there is nothing to update,
    // so they only keep what they were given.
    bool synchronousMode = false;
    bool environmentRefreshRequested = false;
    void RequestEnvironmentRefresh() { environmentRefreshRequested = true; }
    void SetEmissive(int32_t, const ColorRGBA&) {}
    void ResetRuntimeInputTextures() {}
};
GIManager* GetGIManager();

// The GI module's second object (label Manager), built on demand; the row's
// destroy frees it.
// STAND-IN: GIOnDemandState: no GI updates are queued; only the empty list
struct GIOnDemandState
{
    DynamicArray<void*> pendingUpdates{kMemManager};
};
GIOnDemandState* GetGIOnDemandState(bool create);

// Whether the GI module's start-up has run (the create-only row).
bool IsGIModuleStarted();
