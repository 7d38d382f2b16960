/*
 * Keeps the project's navigation areas and agent types, and gives access to the navigation
 * settings of the project and of a scene. Agent types live in two lists, build settings and names,
 * matched by position, so adding or removing one changes both. Lookups by id go through
 * FindSettings, which turns an id into that position. Reset fills in the defaults, and Normalize
 * restores the default entry at the end of each transfer.
 */
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GlobalManagers.h"

namespace
{
// NewAgentTypeID steps before it returns, so the first id handed out is the successor of this
// value.
constexpr int32_t kFirstAgentTypeID = int32_t(0xCB1AB31Fu);
constexpr float kDefaultAgentClimb = 0.75f;

NavMeshBuildSettings DefaultAgentType()
{
    NavMeshBuildSettings settings;
    settings.agentClimb = kDefaultAgentClimb;
    return settings;
}
} // namespace

NavMeshProjectSettings::NavMeshProjectSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // A virtual call in a constructor runs this class's version, even while a derived object is
    // being built.
    Reset();
}

void NavMeshProjectSettings::Reset()
{
    Super::Reset();
    static const struct
    {
        const char* name;
        float cost;
    } kNamedAreas[] = {{"Walkable", 1.0f}, {"Not Walkable", 1.0f}, {"Jump", 2.0f}};
    for (int i = 0; i < kAreaCount; ++i)
    {
        if (i < 3)
            m_Areas[i].name = kNamedAreas[i].name;
        m_Areas[i].cost = i < 3 ? kNamedAreas[i].cost : 1.0f;
    }
    m_Settings.resize(1);
    m_Settings[0].agentClimb = kDefaultAgentClimb;
    m_SettingNames.assign(1, String("Humanoid", kMemAI));
    m_LastAgentTypeID = kFirstAgentTypeID;
}

// Only entry 0 is repaired. The name list must have an entry before its first name can be tested,
// so the empty check comes first.
void NavMeshProjectSettings::Normalize()
{
    if (m_SettingNames.empty())
        m_SettingNames.push_back(String(kMemAI));
    if (m_SettingNames[0].Empty())
        m_SettingNames[0] = "Humanoid";
    // The default agent type is inserted in front instead of overwriting entry 0, so the stored
    // agent types are kept.
    if (m_Settings.empty() || m_Settings[0].agentTypeID != 0)
        m_Settings.insert(m_Settings.begin(), DefaultAgentType());
}

int32_t NavMeshProjectSettings::GetAreaFromName(const String& name) const
{
    // Stored names are compared first, so an area that is really called "Default" is found here
    // without the warning.
    for (int i = 0; i < kAreaCount; ++i)
        if (m_Areas[i].name == name)
            return i;
    if (name == "Default")
    {
        WarningString("The area name 'Default' is obsolete, please use 'Walkable' instead.");
        return 0;
    }
    return -1;
}

void NavMeshProjectSettings::SetAreaCost(uint32_t index, float cost)
{
    // The index is unsigned, so a negative value passed in becomes a huge one and fails this same
    // test.
    if (index >= uint32_t(kAreaCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Areas[index].cost = cost;
}

float NavMeshProjectSettings::GetAreaCost(uint32_t index) const
{
    if (index >= uint32_t(kAreaCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[index].cost;
}

int NavMeshProjectSettings::FindSettings(int32_t agentTypeID) const
{
    for (size_t i = 0; i < m_Settings.size(); ++i)
        if (m_Settings[i].agentTypeID == agentTypeID)
            return int(i);
    return -1;
}

// Steps a linear congruential generator until it gives a usable id. These constants run through
// all 32-bit values before repeating, so the loop ends while any id is free. The state is
// serialized, so the sequence goes on after a load.
int32_t NavMeshProjectSettings::NewAgentTypeID()
{
    do
        m_LastAgentTypeID = int32_t(uint32_t(m_LastAgentTypeID) * 1664525u + 1013904223u);
    while (m_LastAgentTypeID == 0 || m_LastAgentTypeID == -1 || FindSettings(m_LastAgentTypeID) >= 0);
    return m_LastAgentTypeID;
}

NavMeshBuildSettings NavMeshProjectSettings::CreateSettings()
{
    NavMeshBuildSettings settings;
    settings.agentTypeID = NewAgentTypeID();
    m_Settings.push_back(settings);
    String name("New Agent", kMemAI);
    const auto taken = [this](const String& candidate)
    {
        for (const String& existing : m_SettingNames)
            if (existing == candidate)
                return true;
        return false;
    };
    // The number is added only on a clash: with "New Agent" and "New Agent 1" taken, the result is
    // "New Agent 2".
    for (int count = 1; taken(name); ++count)
        name = FormatString("New Agent %d", count);
    m_SettingNames.push_back(name);
    return settings;
}

// Id 0 is refused with an error, while an unknown id is ignored silently.
void NavMeshProjectSettings::RemoveSettings(int32_t agentTypeID)
{
    if (agentTypeID == 0)
    {
        ErrorString("Default Agent type cannot be removed");
        return;
    }
    const int index = FindSettings(agentTypeID);
    if (index < 0)
        return;
    m_Settings.erase(m_Settings.begin() + index);
    // The name list can be shorter than the settings list, so its entry is erased only when it
    // exists.
    if (size_t(index) < m_SettingNames.size())
        m_SettingNames.erase(m_SettingNames.begin() + index);
}

// The pointer leads into m_Settings, so use it before agent types are added or removed.
const NavMeshBuildSettings* NavMeshProjectSettings::GetSettingsByID(int32_t agentTypeID) const
{
    const int index = FindSettings(agentTypeID);
    return index >= 0 ? &m_Settings[index] : nullptr;
}

const NavMeshBuildSettings* NavMeshProjectSettings::GetSettingsByIndex(int32_t index) const
{
    return index >= 0 && index < GetSettingsCount() ? &m_Settings[index] : nullptr;
}

const String* NavMeshProjectSettings::GetSettingsNameFromID(int32_t agentTypeID) const
{
    // Names are expected parallel to the agent types; an index past them has none.
    const int index = FindSettings(agentTypeID);
    return index >= 0 && size_t(index) < m_SettingNames.size() ? &m_SettingNames[index] : nullptr;
}

NavMeshProjectSettings* GetNavMeshProjectSettings()
{
    return ObjectCast<NavMeshProjectSettings>(GlobalManagerSlots::GetManager(kNavMeshProjectSettingsSlot));
}

NavMeshSettings* GetNavMeshSettings()
{
    return ObjectCast<NavMeshSettings>(GlobalManagerSlots::GetManager(kNavMeshSettingsSlot));
}

NavMeshSettings* FindSceneNavMeshSettings(const SceneObjectEntry* entries, size_t count)
{
    // Stops at the first match, so later entries are not resolved.
    for (size_t i = 0; i < count; ++i)
        if (NavMeshSettings* settings = ObjectCast<NavMeshSettings>(ResolvePPtr(entries[i].instanceID)))
            return settings;
    return nullptr;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NavMeshProjectSettings)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)
