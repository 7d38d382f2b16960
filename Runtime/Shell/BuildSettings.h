#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The project settings that describe the built player (global manager slot
// 10). So far it holds the native plug-ins to load at start-up.
class BuildSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)

    // Registers the plug-in preloading with the callbacks run once the early
    // managers are loaded (once, however many settings objects are made).
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass(TypeRegistry& registry);

    // Plug-in names, loaded in this order.
    std::vector<String> preloadedPlugins;
};
