/*
 * Gives tree renderers their wind and advances the winds in use once per frame. Queries pick the
 * shared wind of an asset or a renderer's private one and mark it as used; the next Update aims
 * the marked winds at the zones' forces, advances them and clears the marks. The property
 * functions then write the chosen wind, with the renderer's own phases, into its sheet. Starting
 * the module creates the pool, the manager and the hashes of the calm sheets, and stopping it
 * releases the manager before the pool that holds the private winds.
 */
#include "Runtime/Landscape/Wind/WindManager.h"

#include <algorithm>
#include <new>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
WindManager* s_Manager = nullptr;
FixedBlockPool* s_Pool = nullptr;
// Hashes of the two calm layouts, which let SetWindProperties recognise a sheet that already says
// there is no wind.
uint32_t s_FullFormHash = 0;
uint32_t s_ShortFormHash = 0;

// The directional target a sum of forces gives: its direction and length,
// or no strength (keeping the direction) when it is all but zero.
Vector4f TargetFrom(const Vector3f& force, const SpeedTreeWind& wind)
{
    const float length = Magnitude(force);
    if (std::fabs(length - 0.0f) <= 0.000001f)
    {
        // Dividing by a length near zero would give a useless direction, so the old one stays
        // while the strength fades.
        const Vector3f& d = wind.GetTargetDirection();
        return Vector4f(d.x, d.y, d.z, 0.0f);
    }
    // A force of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8, 5).
    return Vector4f(force.x / length, force.y / length, force.z / length, length);
}

struct WindPropertyNames
{
    FastPropertyName enabled;
    FastPropertyName vectors[kWindShaderVectorCount];
};

// Looked up again at every module start (a new name registry gives new ids).
WindPropertyNames s_Names;
bool s_HasNames = false;

void LookUpPropertyNames()
{
    s_Names.enabled.Init("_WindEnabled");
    for (int i = 0; i < kWindShaderVectorCount; ++i)
        s_Names.vectors[i].Init(GetSpeedTreeWindVectorName(i));
    s_HasNames = true;
}

const WindPropertyNames& PropertyNames()
{
    // Covers a property function called before the module has started.
    if (!s_HasNames)
        LookUpPropertyNames();
    return s_Names;
}

constexpr int kShortFormVectors[] = {kWindVectorVector, kWindVectorGlobal, kWindVectorBranchAdherences};

// The zone list as other areas read it (the particles' wind).
class WindZoneListInterface final : public WindInterface
{
public:
    void GetActiveWindZones(std::vector<WindZoneSample>& out) override
    {
        // The list is circular and its head carries no zone, so the walk ends on coming back to
        // the head. Samples are appended; the caller clears the vector if it wants just this list.
        ListNode& list = GetWindZoneList();
        for (ListNode* node = list.next; node != &list; node = node->next)
        {
            const WindZone& zone = *static_cast<WindZoneNode*>(node)->zone;
            WindZoneSample sample;
            if (const Transform* transform = zone.GetTransform())
            {
                // Column 3 is the zone's world position and column 2 its z axis, which keeps any
                // scale in its length. A zone without a transform leaves both at the sample's
                // defaults.
                const Matrix4x4f m = transform->GetLocalToWorldMatrix();
                sample.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
                sample.forward = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
            }
            sample.mode = zone.GetMode();
            sample.radius = zone.GetRadius();
            sample.windMain = zone.GetWindMain();
            sample.pulseMagnitude = zone.GetWindPulseMagnitude();
            sample.pulseFrequency = zone.GetWindPulseFrequency();
            out.push_back(sample);
        }
    }
};
WindZoneListInterface s_ZoneListInterface;

void WindPhase()
{
    const TimeManager* time = GetTimeManager();
    if (s_Manager != nullptr)
        s_Manager->Update(time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f);
}
} // namespace

WindManager::WindManager(FixedBlockPool& pool)
    : m_Pool(pool), m_Registered(kMemTerrain), m_LocalWinds(kMemTerrain), m_DirectionalWindTime(0.0f)
{
}

WindManager::~WindManager()
{
    // The winds were built inside pool blocks, so just their destructors run here. The memory goes
    // with the pool, which must outlive the manager.
    for (SpeedTreeLocalWind* localWind : m_LocalWinds)
        localWind->~SpeedTreeLocalWind();
}

WindManager::Entry* WindManager::FindEntry(const SpeedTreeWind& wind)
{
    // The pointer returned points into the array, so it must not be kept across a registration or
    // removal.
    for (Entry& entry : m_Registered)
        if (entry.wind == &wind)
            return &entry;
    return nullptr;
}

void WindManager::RegisterWind(SpeedTreeWind& wind)
{
    if (FindEntry(wind) != nullptr)
        return;
    // The manager keeps the address and does not own the wind, so a wind has to be unregistered
    // before it is destroyed.
    wind.Advance(false, m_Time);
    m_Registered.PushBack({&wind, false});
}

void WindManager::UnregisterWind(SpeedTreeWind& wind)
{
    if (Entry* entry = FindEntry(wind))
        m_Registered.Erase(static_cast<size_t>(entry - m_Registered.Data()));
}

const Vector3f& WindManager::RefreshDirectionalWind()
{
    // Both times start at 0, so the flag is what forces the first sum. Later the zones are summed
    // again once the manager time has moved, and zone changes in between wait until then.
    if (!m_HasDirectionalWind || m_DirectionalWindTime != m_Time)
    {
        // Directional zones ignore the bounds.
        m_DirectionalWind = SumTreeWindForces(AABB(), kWindZoneDirectional);
        m_DirectionalWindTime = m_Time;
        m_HasDirectionalWind = true;
    }
    return m_DirectionalWind;
}

void WindManager::Update(float time)
{
    // The cache belongs to the previous time until the manager time moves.
    const Vector3f g = RefreshDirectionalWind();
    for (Entry& entry : m_Registered)
    {
        if (!entry.used)
        {
            // Moves the clock of an idle wind along. Otherwise the first advance after a pause
            // would cover the whole pause in one step and the tree would jump.
            entry.wind->SetLastTime(time);
            continue;
        }
        entry.wind->SetDirectionAndStrength(TargetFrom(g, *entry.wind));
        entry.wind->Advance(true, time);
        entry.used = false;
    }
    for (SpeedTreeLocalWind* localWind : m_LocalWinds)
    {
        if (!localWind->used)
        {
            localWind->wind.SetLastTime(time);
            continue;
        }
        // The spherical part is taken at the bounds stored by the last query, so a renderer that
        // moves is followed through its queries.
        const Vector3f v = SumTreeWindForces(localWind->bounds, kWindZoneSpherical) + g;
        localWind->wind.SetDirectionAndStrength(TargetFrom(v, localWind->wind));
        localWind->wind.Advance(true, time);
        localWind->used = false;
    }
    // Comes last, because the directional sum above is cached under the old time. The new value
    // makes the next query sum again and lets the records take in the new deltas.
    m_Time = time;
}

void WindManager::InsertLocalWind(SpeedTreeLocalWind* localWind)
{
    SpeedTreeLocalWind** at = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), localWind);
    if (at != m_LocalWinds.end() && *at == localWind)
        return;
    // Kept as an index because PushBack may move the storage and leave the iterator dangling.
    const size_t index = static_cast<size_t>(at - m_LocalWinds.begin());
    if (m_LocalWinds.PushBack(localWind) != nullptr)
        std::rotate(m_LocalWinds.begin() + index, m_LocalWinds.end() - 1, m_LocalWinds.end());
}

void WindManager::FreeLocalWind(SpeedTreeLocalWind* localWind)
{
    SpeedTreeLocalWind** at = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), localWind);
    // A pointer that is not in the list is ignored, so nothing is destroyed or given back to the
    // pool for it.
    if (at == m_LocalWinds.end() || *at != localWind)
        return;
    m_LocalWinds.Erase(static_cast<size_t>(at - m_LocalWinds.begin()));
    localWind->~SpeedTreeLocalWind();
    m_Pool.Free(localWind);
}

void WindManager::ReleaseLocalWind(SpeedTreeLocalWind* localWind)
{
    // The pointer comes by value, so the caller's slot still holds the old address and has to be
    // cleared there.
    if (localWind != nullptr)
        FreeLocalWind(localWind);
}

SpeedTreeWind* WindManager::GetWindForBounds(const AABB& bounds, SpeedTreeLocalWind*& slot, SpeedTreeWindAsset& asset)
{
    const Vector3f g = RefreshDirectionalWind();
    Entry* entry = FindEntry(asset.GetWind());
    if (entry != nullptr)
    {
        const SpeedTreeWind& w = *entry->wind;
        // A wind that is still dying down is not calm: it stays in use until it has settled, so
        // trees come to rest gradually. A calm one counts as no wind and is left unmarked.
        const bool calm = w.GetTargetStrength() == 0.0f && w.IsSettled() && g == Vector3f(0, 0, 0);
        if (calm)
            entry = nullptr;
        else
            entry->used = true;
    }
    SpeedTreeWind* shared = entry != nullptr ? entry->wind : nullptr;

    const Vector3f s = SumTreeWindForces(bounds, kWindZoneSpherical);
    if (slot == nullptr && s != Vector3f(0, 0, 0))
    {
        // With no block to be had the slot stays empty, the renderer draws with the shared wind,
        // and the next query tries again.
        if (void* block = m_Pool.AllocateBlock())
        {
            SpeedTreeLocalWind* localWind = new (block) SpeedTreeLocalWind();
            if (shared != nullptr)
                localWind->wind = *shared;
            else
            {
                // There is no shared wind in motion to copy, so the private one takes the asset's
                // parameters and is advanced to get a state for the current time.
                localWind->wind.CopySerializedPart(asset.GetWind());
                localWind->wind.Advance(true, m_Time);
            }
            slot = localWind;
            // The target must be set before the test below. A copy of a settled shared wind would
            // still aim at the directional force alone and be freed at once.
            localWind->wind.SetDirectionAndStrength(TargetFrom(s + g, localWind->wind));
            InsertLocalWind(localWind);
        }
    }
    if (slot == nullptr)
        return shared;

    slot->bounds = bounds;
    const SpeedTreeWind& local = slot->wind;
    const Vector3f settledOn = local.GetTargetDirection() * local.GetTargetStrength();
    // The private wind is dropped once it has settled on the directional force, where it matches
    // the shared one. The limit is a distance of 0.00001, squared, since direction times length
    // does not give back the exact sum. Inside a zone pushing with strength 1 the squared
    // difference is about 1, so the wind stays.
    if (local.IsSettled() && SqrMagnitude(g - settledOn) <= 1e-10f)
    {
        FreeLocalWind(slot);
        slot = nullptr;
        return shared;
    }
    slot->used = true;
    return &slot->wind;
}

SpeedTreeWind* WindManager::GetWindForRenderer(TreeWindRecord& record, SpeedTreeLocalWind*& slot, const AABB& bounds,
                                               SpeedTreeWindAsset& asset)
{
    SpeedTreeWind* wind = GetWindForBounds(bounds, slot, asset);
    if (wind == nullptr)
    {
        record = TreeWindRecord();
        return nullptr;
    }
    // Several queries at one time add the deltas once; without this a renderer prepared twice in a
    // frame would sway twice as fast.
    if (record.lastTime != m_Time)
    {
        record.lastTime = m_Time;
        for (int row = 0; row < kWindOscillationCount; ++row)
            record.phases[row] += wind->GetOscillationDeltas()[row];
    }
    return wind;
}

void SetupWindPropertyLayout(PropertyValueSheet& sheet, bool shortForm)
{
    const WindPropertyNames& names = PropertyNames();
    sheet.Clear(true);
    // The counts must match what is set below: one float plus three vectors, or one float plus all
    // the wind vectors.
    sheet.Reserve(shortForm ? 4 : 1 + kWindShaderVectorCount);
    sheet.SetFloat(names.enabled, 0.0f);
    if (shortForm)
    {
        for (int vector : kShortFormVectors)
            sheet.SetVector(names.vectors[vector], Vector4f());
        return;
    }
    for (int i = 0; i < kWindShaderVectorCount; ++i)
        sheet.SetVector(names.vectors[i], Vector4f());
}

void SetWindProperties(PropertyValueSheet& sheet, bool shortForm, const SpeedTreeWind* wind,
                       const TreeWindRecord& record)
{
    const WindPropertyNames& names = PropertyNames();
    if (wind == nullptr)
    {
        // Skips the rebuild for a sheet that is calm already. The test relies on the sheet's last
        // computed hash, which is why the paths that change it below end with ComputeHash.
        if (sheet.GetHash() == (shortForm ? s_ShortFormHash : s_FullFormHash))
            return;
        SetupWindPropertyLayout(sheet, shortForm);
        sheet.ComputeHash();
        return;
    }
    sheet.SetFloat(names.enabled, 1.0f);
    if (shortForm)
    {
        for (int vector : kShortFormVectors)
        {
            Vector4f value = wind->GetShaderVector(vector);
            // This component is an oscillation phase. The full form takes it from the record,
            // while the short form holds 0 so that it does not depend on a renderer.
            if (vector == kWindVectorGlobal)
                value.x = 0.0f;
            sheet.SetVector(names.vectors[vector], value);
        }
    }
    else
    {
        float block[kWindShaderVectorCount * 4];
        // Works on a copy, because the wind may be shared and the phases put in next belong to a
        // single renderer.
        std::copy(wind->GetShaderVectors(), wind->GetShaderVectors() + kWindShaderVectorCount * 4, block);
        for (int row = 0; row < kWindOscillationCount; ++row)
            block[kWindPhaseComponents[row]] = record.phases[row];
        for (int i = 0; i < kWindShaderVectorCount; ++i)
        {
            // Four floats per vector: vector 2 takes floats 8 to 11.
            const float* v = block + 4 * i;
            sheet.SetVector(names.vectors[i], Vector4f(v[0], v[1], v[2], v[3]));
        }
    }
    sheet.ComputeHash();
}

void CopyShortWindProperties(PropertyValueSheet& destination, const PropertyValueSheet& source)
{
    const WindPropertyNames& names = PropertyNames();
    // Clears the destination before the source is read, so the two must be different sheets.
    // Entries the source lacks keep the zeros set here.
    SetupWindPropertyLayout(destination, true);
    const int32_t enabled = source.Find(kShaderPropFloat, names.enabled);
    if (enabled >= 0)
        destination.SetFloat(names.enabled, source.GetFloat(enabled));
    for (int vector : kShortFormVectors)
    {
        const int32_t entry = source.Find(kShaderPropVector, names.vectors[vector]);
        if (entry < 0)
            continue;
        Vector4f value = source.GetVector(entry);
        if (vector == kWindVectorGlobal)
            value.x = 0.0f;
        destination.SetVector(names.vectors[vector], value);
    }
}

WindManager* GetWindManager()
{
    return s_Manager;
}

void WindModuleInitialize()
{
    if (s_Manager != nullptr)
        return;
    s_Pool = new FixedBlockPool();
    const size_t block = sizeof(SpeedTreeLocalWind);
    s_Pool->Init(kMemTerrain, block, 20 * block, alignof(SpeedTreeLocalWind), "SpeedTreeLocalWind");
    // The manager keeps a reference to the pool, so the pool is set up first. The names follow,
    // since the layouts hashed below are built from them.
    s_Manager = new WindManager(*s_Pool);
    LookUpPropertyNames();

    PropertyValueSheet sheet(kMemTerrain);
    SetupWindPropertyLayout(sheet, false);
    s_FullFormHash = sheet.ComputeHash();
    SetupWindPropertyLayout(sheet, true);
    s_ShortFormHash = sheet.ComputeHash();
}

void WindModuleCleanup()
{
    // The manager's destructor still reaches into pool blocks, so it has to run before the pool is
    // destroyed. A call without a prior start does nothing.
    delete s_Manager;
    s_Manager = nullptr;
    if (s_Pool != nullptr)
        s_Pool->Destroy();
    delete s_Pool;
    s_Pool = nullptr;
}

void InstallWindZoneList()
{
    // The list object is static and reads the zones directly, so it answers whether or not the
    // manager exists.
    SetWindInterface(&s_ZoneListInterface);
}

void InstallWindPlayerLoopPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kTreeWindUpdate, &WindPhase);
}

void RegisterWindModule(TypeRegistry& registry)
{
    (void)registry;
    // Just hooks the two functions up; the manager appears when the initialize steps run.
    AddModuleInitializeStep(&WindModuleInitialize);
    GetModuleCallbacks().cleanup.Register(&WindModuleCleanup);
}
