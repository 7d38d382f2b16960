#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-size list of engine-wide event callbacks. Entries are kept in
// registration order and called in that order; a list never allocates.
constexpr int kMaxCallback = 64;

class GlobalCallbackListBase
{
public:
    using AnyFunction = void (*)();

    struct Entry
    {
        AnyFunction function;
        const void* userData;
        uint8_t takesUserData; // 1: called as function(userData, args...)
    };

    int Count() const { return m_Count; }
    const Entry& EntryAt(int i) const { return m_Entries[i]; }

protected:
    // function is stored with flag 0 when set, else functionWithUserData with
    // flag 1. A full list logs and refuses the entry.
    bool RegisterAny(AnyFunction function, AnyFunction functionWithUserData, const void* userData);
    // Removes the first entry with this function and user data.
    void UnregisterAny(AnyFunction function, const void* userData);

    Entry m_Entries[kMaxCallback] = {};
    int32_t m_Count = 0;
};

template <typename... Args> class GlobalCallbackList : public GlobalCallbackListBase
{
public:
    using Function = void (*)(Args...);
    using FunctionWithUserData = void (*)(const void* userData, Args...);

    bool Register(Function function, FunctionWithUserData functionWithUserData = nullptr,
                  const void* userData = nullptr)
    {
        return RegisterAny(reinterpret_cast<AnyFunction>(function), reinterpret_cast<AnyFunction>(functionWithUserData),
                           userData);
    }
    void Unregister(Function function, const void* userData = nullptr)
    {
        UnregisterAny(reinterpret_cast<AnyFunction>(function), userData);
    }
    void Unregister(FunctionWithUserData function, const void* userData)
    {
        UnregisterAny(reinterpret_cast<AnyFunction>(function), userData);
    }

    void Invoke(Args... args) const
    {
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry& e = m_Entries[i];
            if (e.takesUserData)
                reinterpret_cast<FunctionWithUserData>(e.function)(e.userData, args...);
            else
                reinterpret_cast<Function>(e.function)(args...);
        }
    }
};

// Entries of the log-message list: (message, stack trace, log type, on main thread).
using LogMessageCallbackList = GlobalCallbackList<const char*, const char*, int, bool>;

// Argument types of the loading code's lists; only named here, so this header
// needs nothing of the loading code.
class AwakeFromLoadQueue;
class SceneRecord;
class UnusedAssetMarker;
struct ShadowCullData;
struct ShadowCasterCullRecord;
struct CullingNodeList;

// The process-wide object of the engine's 53 callback lists, in their fixed
// positions. Lists are named by the subsystems that announce them; the
// positions not yet claimed carry a placeholder name and no arguments.
struct GlobalCallbacks
{
    // Scene loading and unloading, the preload thread and the unused-asset
    // collector use positions 0, 2, 3, 9, 10, 12-14, 16 and 17, in that order. A
    // scene integration runs list 9 among its resets and list 0 at its end.
    // After a single-mode (or first-scene) load has awakened its objects.
    GlobalCallbackList<> singleSceneLoaded; // 0
    GlobalCallbackList<> list1;
    // A scene's objects are being unloaded (scene handle).
    GlobalCallbackList<int32_t> sceneUnloaded; // 2
    // The unused-asset collector has deleted what nothing references.
    GlobalCallbackList<> unusedAssetsUnloaded; // 3
    // The player reloads after a level load (its first step).
    GlobalCallbackList<> levelLoaded; // 4
    GlobalCallbackList<> list5, list6, list7, list8;
    // A single-mode load destroyed what the previous scenes left.
    GlobalCallbackList<> afterPreviousScenesUnloaded; // 9
    // Run by the preload thread on every iteration of its loop.
    GlobalCallbackList<> preloadThread;             // 10
    GlobalCallbackList<> earlyGlobalManagersLoaded; // 11: native plug-ins preload here
    // Around the awakening of a loaded scene (scene handle, awake queue, load mode).
    GlobalCallbackList<int32_t, AwakeFromLoadQueue&, int32_t> beforeSceneAwake; // 12
    GlobalCallbackList<int32_t, AwakeFromLoadQueue&, int32_t> afterSceneAwake;  // 13
    // A collection of unused assets is marking: entries mark what their module keeps.
    GlobalCallbackList<UnusedAssetMarker&> unusedAssetRoots; // 14
    GlobalCallbackList<> graphicsCapsReady;                  // 15
    // The active scene changed (previous, new; either may be null).
    GlobalCallbackList<SceneRecord*, SceneRecord*> activeSceneChanged; // 16
    // A scene's roots were moved into another (source, destination).
    GlobalCallbackList<SceneRecord*, SceneRecord*> scenesMerged; // 17
    // A light probe asset was read or written, or its coefficients replaced.
    GlobalCallbackList<> lightProbesChanged; // 18
    // Play mode ends (the player never runs it; the sound manager restores
    // the clips scripts changed there).
    GlobalCallbackList<> exitPlayMode; // 19
    // The script assemblies have been (re)loaded.
    GlobalCallbackList<> afterScriptsReloaded; // 20
    // Shadow culling has culled one shadow-casting light's casters (the
    // camera's shadow culling data, the light's caster record, the node lists
    // its visible casters index).
    GlobalCallbackList<const ShadowCullData&, const ShadowCasterCullRecord&, const CullingNodeList*>
        shadowCastersCulled; // 21
    GlobalCallbackList<> list22, list23, list24, list25, list26, list27, list28, list29, list30, list31, list32, list33,
        list34, list35, list36, list37, list38, list39, list40, list41, list42, list43, list44;
    // The graphics device layer is about to release its resources (the device
    // still works while the list runs).
    GlobalCallbackList<> graphicsResourcesReleased; // 45
    // The audio system has (re)initialised its output.
    GlobalCallbackList<> audioOutputReinitialized; // 46
    LogMessageCallbackList logMessage;             // 47
    GlobalCallbackList<> list48, list49, list50, list51;
    // 52: the engine's own graphics-device events (device, device type, event type).
    GlobalCallbackList<void*, int, int> graphicsDeviceEvent;
};

constexpr int kGlobalCallbackListCount = 53;
static_assert(sizeof(GlobalCallbacks) == kGlobalCallbackListCount * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, singleSceneLoaded) == 0);
static_assert(offsetof(GlobalCallbacks, afterPreviousScenesUnloaded) == 9 * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, earlyGlobalManagersLoaded) == 11 * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, graphicsCapsReady) == 15 * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, scenesMerged) == 17 * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, graphicsResourcesReleased) == 45 * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, logMessage) == 47 * sizeof(GlobalCallbackListBase));
static_assert(offsetof(GlobalCallbacks, graphicsDeviceEvent) == 52 * sizeof(GlobalCallbackListBase));

GlobalCallbacks& GetGlobalCallbacks();
