#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

// One navigation area: its name and default traversal cost.
struct NavMeshAreaData
{
    String name{kMemAI};
    float cost = 1.0f;

    static const char* GetTypeString() { return "NavMeshAreaData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cost, "cost");
    }
};

// Project settings of areas and agent types ("NavMeshProjectSettings", 126,
// manager slot 15): 32 named areas with their default costs, and the agent
// types, each a build record with a display name (entry 0 is always the
// default agent type, id 0).
class NavMeshProjectSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshProjectSettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kAreaCount = 32;

    NavMeshProjectSettings(MemoryLabel label, ObjectCreationMode mode);

    // Areas Walkable, Not Walkable and Jump; one agent type "Humanoid" with
    // climb 0.75; the id generator at its start value.
    void Reset() override;

    // The first area of that exact name; "Default" (the old name of area 0)
    // answers 0 with a warning; otherwise -1.
    int32_t GetAreaFromName(const String& name) const;
    void SetAreaCost(uint32_t index, float cost);
    float GetAreaCost(uint32_t index) const;
    const NavMeshAreaData& GetArea(int index) const { return m_Areas[index]; }

    // A fresh agent type id: never 0, -1 or an id in use.
    int32_t NewAgentTypeID();
    // Appends an agent type with a new id, named "New Agent" or
    // "New Agent <n>" for the first free n.
    NavMeshBuildSettings CreateSettings();
    void RemoveSettings(int32_t agentTypeID);
    const NavMeshBuildSettings* GetSettingsByID(int32_t agentTypeID) const;
    int32_t GetSettingsCount() const { return int32_t(m_Settings.size()); }
    const NavMeshBuildSettings* GetSettingsByIndex(int32_t index) const;
    const String* GetSettingsNameFromID(int32_t agentTypeID) const;

private:
    int FindSettings(int32_t agentTypeID) const;
    // Names and the default agent type as every stored form must leave them.
    void Normalize();

    NavMeshAreaData m_Areas[kAreaCount];
    int32_t m_LastAgentTypeID = 0;
    TransferVector<NavMeshBuildSettings> m_Settings;
    TransferVector<String> m_SettingNames;
};

// The navigation project settings of manager slot 15, or null.
NavMeshProjectSettings* GetNavMeshProjectSettings();

// The scene's navigation settings ("NavMeshSettings", 196, manager slot 28):
// the navigation data baked for the scene.
class NavMeshSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    bool IsDataAvailable() const override { return !m_NavMeshData.IsNull(); }
    NavMeshData* GetNavMeshData() const { return m_NavMeshData; }
    void SetNavMeshData(NavMeshData* data) { m_NavMeshData = data; }

private:
    PPtr<NavMeshData> m_NavMeshData;
};

// The scene's navigation settings of manager slot 28, or null.
NavMeshSettings* GetNavMeshSettings();

// One object loaded with a scene, as the scene's object list gives it.
struct SceneObjectEntry
{
    int32_t first;
    int32_t instanceID;
    int32_t last;
};
// The first entry that resolves (already loaded, or by loading it) to a
// NavMeshSettings or a class derived from it; null when none does.
NavMeshSettings* FindSceneNavMeshSettings(const SceneObjectEntry* entries, size_t count);

template <class TransferFunction> void NavMeshProjectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The areas travel as a list; what the stored list reaches is copied back.
    TransferVector<NavMeshAreaData> areas;
    areas.assign(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas");
    if constexpr (TransferFunction::IsReading())
    {
        for (size_t i = 0; i < areas.size() && i < size_t(kAreaCount); ++i)
        {
            m_Areas[i].name = areas[i].name;
            m_Areas[i].cost = areas[i].cost;
        }
    }
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
    transfer.Transfer(m_LastAgentTypeID, "m_LastAgentTypeID");
    transfer.Transfer(m_Settings, "m_Settings");
    transfer.Transfer(m_SettingNames, "m_SettingNames");
    Normalize();
}

template <class TransferFunction> void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
}
