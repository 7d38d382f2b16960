#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"
#include "Runtime/Landscape/Wind/SpeedTreeWind.h"

class PropertyValueSheet;
class SpeedTreeWindAsset;

// The wind module's central object: the winds of the loaded wind assets,
// the private winds of renderers inside spherical zones, and the choice of
// the wind each tree renderer draws with. Winds asked for in a frame are
// advanced once in the next frame's wind phase; the queries run later in the
// frame while renderers are prepared. Main thread only.

// A renderer's own oscillation record: its phases replace the wind's, so a
// renderer that changes wind keeps moving smoothly.
struct TreeWindRecord
{
    float lastTime = 0.0f;
    float phases[kWindOscillationCount] = {};
};

// The private wind of one renderer that spherical zones reach.
struct SpeedTreeLocalWind
{
    AABB bounds;
    SpeedTreeWind wind;
    bool used = false;
};

class WindManager
{
public:
    explicit WindManager(FixedBlockPool& pool);
    ~WindManager();
    WindManager(const WindManager&) = delete;
    WindManager& operator=(const WindManager&) = delete;

    // One entry per wind; registering advances the wind once, calm, so its
    // vectors are defined.
    void RegisterWind(SpeedTreeWind& wind);
    void UnregisterWind(SpeedTreeWind& wind);

    // The wind phase: advances every wind asked for since the last update.
    void Update(float time);

    // The wind a renderer draws with, or null; accumulates the record's
    // phases once per manager time and zeroes the record when there is none.
    SpeedTreeWind* GetWindForRenderer(TreeWindRecord& record, SpeedTreeLocalWind*& slot, const AABB& bounds,
                                      SpeedTreeWindAsset& asset);
    SpeedTreeWind* GetWindForBounds(const AABB& bounds, SpeedTreeLocalWind*& slot, SpeedTreeWindAsset& asset);
    void ReleaseLocalWind(SpeedTreeLocalWind* localWind);

    float GetTime() const { return m_Time; }
    size_t GetRegisteredWindCount() const { return m_Registered.Size(); }
    const SpeedTreeWind* GetRegisteredWind(size_t i) const { return m_Registered[i].wind; }
    size_t GetLocalWindCount() const { return m_LocalWinds.Size(); }

private:
    struct Entry
    {
        SpeedTreeWind* wind;
        bool used;
    };
    Entry* FindEntry(const SpeedTreeWind& wind);
    const Vector3f& RefreshDirectionalWind();
    void InsertLocalWind(SpeedTreeLocalWind* localWind);
    void FreeLocalWind(SpeedTreeLocalWind* localWind);

    FixedBlockPool& m_Pool;
    DynamicArray<Entry> m_Registered;
    // Sorted by address.
    DynamicArray<SpeedTreeLocalWind*> m_LocalWinds;
    Vector3f m_DirectionalWind = Vector3f(0, 0, 0);
    float m_DirectionalWindTime;
    bool m_HasDirectionalWind = false;
    float m_Time = 0.0f;
};

// The module's start and stop: the manager, its pool and the two reference
// hashes.
void WindModuleInitialize();
void WindModuleCleanup();
WindManager* GetWindManager();

// The wind properties of a renderer's sheet. The full form holds
// "_WindEnabled" and the 15 wind vectors (244 bytes of values), the short one
// "_WindEnabled", "_ST_WindVector", "_ST_WindGlobal" and
// "_ST_WindBranchAdherences" (52 bytes).
void SetupWindPropertyLayout(PropertyValueSheet& sheet, bool shortForm);
void SetWindProperties(PropertyValueSheet& sheet, bool shortForm, const SpeedTreeWind* wind,
                       const TreeWindRecord& record);
void CopyShortWindProperties(PropertyValueSheet& destination, const PropertyValueSheet& source);

class TypeRegistry;
// The wind module's class registration: adds its start and stop.
void RegisterWindModule(TypeRegistry& registry);
// From the area's registration: the list of active zones that other modules
// ask, and the frame's wind update, which does nothing while the module has
// not started.
void InstallWindZoneList();
void InstallWindPlayerLoopPhase();
