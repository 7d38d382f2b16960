#include "Runtime/Foundation/Serialize/OldFieldNames.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
int CompareKey(const OldFieldNameTable::Row& row, const char* typeName, const char* newName)
{
    const int byType = std::strcmp(row.typeName, typeName);
    return byType != 0 ? byType : std::strcmp(row.newName, newName);
}

// Renames of the engine's classes, as (class, old name, new name).
const OldFieldNameTable::Row kEngineRenames[] = {
    {"AnimationClip", "m_Compressed", "m_UseCompression"},
    {"AnimationClip", "m_AnimationClipSettings", "m_MuscleClipInfo"},
    {"Animation", "m_AnimatePhysics", "m_PlayFixedFrameRate"},
    {"Animation", "m_AnimateOnlyIfVisible", "m_AnimateIfVisible"},
    {"AvatarMask", "m_Elements", "elements"},
    {"TransformMaskElement", "m_Path", "path"},
    {"TransformMaskElement", "m_Weight", "weight"},
    {"Camera", "orthographic", "is ortho graphic"},
    {"Light", "m_BounceIntensity", "m_IndirectIntensity"},
    {"Light", "m_ColorFilter", "m_Color"},
    {"Projector", "m_Orthographic", "m_IsOrthoGraphic"},
    {"Projector", "m_OrthographicSize", "m_OrthoGraphicSize"},
    {"RenderSettings", "m_AmbientLight", "m_Ambient"},
    {"RenderSettings", "m_AmbientIntensity", "m_AmbientSkyboxAmount"},
    {"PhysicMaterial", "bounciness", "bouncyness"},
    {"PhysicsManager", "m_BounceThreshold", "m_BounceTreshold"},
    {"PhysicsManager", "m_DefaultSolverIterations", "m_SolverIterationCount"},
    {"PhysicsManager", "m_DefaultSolverVelocityIterations", "m_SolverVelocityIterationCount"},
    {"PhysicsManager", "m_DefaultSolverVelocityIterations", "m_SolverVelocityIterations"},
    {"LineRenderer", "m_UseWorldSpace", "m_WorldSpace"},
    {"MeshFilter", "m_Mesh", "m_LodMesh"},
    {"SkinnedMeshRenderer", "m_Mesh", "m_LodMesh"},
    {"SkinnedMeshRenderer", "m_DisableAnimationWhenOffscreen", "m_Animation"},
    {"PlayerSettings", "defaultScreenWidthWeb", "defaultWebScreenWidth"},
    {"PlayerSettings", "defaultScreenHeightWeb", "defaultWebScreenHeight"},
    {"PlayerSettings", "bundleIdentifier", "iPhoneBundleIdentifier"},
    {"PlayerSettings", "bundleVersion", "iPhoneBundleVersion"},
    {"PlayerSettings", "submitAnalytics", "enableHWStatistics"},
    {"PlayerSettings", "keepLoadedShadersAlive", "preloadShaders"},
    {"PlayerSettings", "muteOtherAudioSources", "Override IPod Music"},
    {"PlayerSettings", "m_StereoRenderingPath", "singlePassStereoRendering"},
    {"ParticleSystem", "simulationSpeed", "speed"},
    {"AreaEffector2D", "m_ForceAngle", "m_ForceDirection"},
    {"PlatformEffector2D", "m_UseOneWay", "m_OneWay"},
    {"PlatformEffector2D", "m_UseSideFriction", "m_SideFriction"},
    {"PlatformEffector2D", "m_UseSideBounce", "m_SideBounce"},
    {"PlatformEffector2D", "m_SideArc", "m_SideAngleVariance"},
    {"PolygonCollider2D", "m_Points", "m_Poly"},
    {"Physics2DSettings", "m_ChangeStopsCallbacks", "m_DeleteStopsCallbacks"},
    {"RectTransform", "m_AnchoredPosition", "m_Position"},
    {"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
    {"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"},
    {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
    {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
    {"GUISkin", "m_CustomStyles", "customStyles"},
    {"MonoBehaviour", "m_ScriptingClassIdentifier", "m_EditorClassIdentifier"},
    {"StateConstant", "m_PathID", "m_ID"},
    {"CharacterInfo", "advance", "width"},
    {"TerrainCollider", "m_EnableTreeColliders", "m_CreateTreeColliders"},
};

// Made on first use, possibly by a loading thread.
std::atomic<OldFieldNameTable*> s_GlobalTable{nullptr};
std::mutex s_GlobalTableMutex;
} // namespace

OldFieldNameTable::OldFieldNameTable() : m_Rows(kMemSerialization) {}

bool OldFieldNameTable::NameSet::Contains(const char* name) const
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(first[i].oldName, name) == 0)
            return true;
    return false;
}

void OldFieldNameTable::Add(const char* typeName, const char* oldName, const char* newName)
{
    if (typeName == nullptr || oldName == nullptr || newName == nullptr)
        return;
    size_t at = 0;
    while (at < m_Rows.Size() && CompareKey(m_Rows[at], typeName, newName) < 0)
        ++at;
    for (size_t i = at; i < m_Rows.Size() && CompareKey(m_Rows[i], typeName, newName) == 0; ++i)
        if (std::strcmp(m_Rows[i].oldName, oldName) == 0)
            return;
    m_Rows.Insert(at, Row{typeName, newName, oldName});
}

OldFieldNameTable::NameSet OldFieldNameTable::Find(const char* typeName, const char* newName) const
{
    NameSet set;
    size_t low = 0;
    size_t high = m_Rows.Size();
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        if (CompareKey(m_Rows[middle], typeName, newName) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    size_t end = low;
    while (end < m_Rows.Size() && CompareKey(m_Rows[end], typeName, newName) == 0)
        ++end;
    if (end != low)
    {
        set.first = m_Rows.Data() + low;
        set.count = end - low;
    }
    return set;
}

const OldFieldNameTable::NameSet* FindOldFieldNames(const OldFieldNameTable* table, const char* typeName,
                                                    const char* newFieldName, OldFieldNameTable::NameSet& storage)
{
    if (table == nullptr || typeName == nullptr || newFieldName == nullptr)
        return nullptr;
    storage = table->Find(typeName, newFieldName);
    return storage.count != 0 ? &storage : nullptr;
}

OldFieldNameTable* GetOldFieldNameTable()
{
    if (OldFieldNameTable* table = s_GlobalTable.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(s_GlobalTableMutex);
    if (OldFieldNameTable* table = s_GlobalTable.load(std::memory_order_relaxed))
        return table;
    void* memory = LabelAlloc(sizeof(OldFieldNameTable), alignof(OldFieldNameTable), kMemSerialization,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    OldFieldNameTable* table = new (memory) OldFieldNameTable();
    for (const OldFieldNameTable::Row& row : kEngineRenames)
        table->Add(row.typeName, row.oldName, row.newName);
    OldFieldNameTableFillerSeam()->FillTable(*table);
    s_GlobalTable.store(table, std::memory_order_release);
    return table;
}

void RegisterRenamedField(const char* className, const char* oldName, const char* newName)
{
    if (OldFieldNameTable* table = GetOldFieldNameTable())
        table->Add(className, oldName, newName);
}

SORVI_DEFINE_SEAM(OldFieldNameTableFillerSeam, OldFieldNameTableFillerInterface, NullOldFieldNameTableFillerInterface,
                  Foundation, kRequired)
