/*
 * Checks the wind manager against live zones and wind assets: which wind a renderer is given, how
 * that wind follows the zones, and which values reach a property sheet. The fixture starts the
 * wind module before a test and stops it afterwards, so no manager state passes from one test to
 * the next. Most tests make zones and an asset, ask for a wind, call Update with a chosen time and
 * then read the wind, the record or the slot. The query has to come before Update, which advances
 * just the winds asked for since the previous one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
void RegisterWindManagerClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"NamedObject", &NamedObject::RegisterClass},
                                          {"Behaviour", &Behaviour::RegisterType},
                                          {"WindZone", &WindZone::RegisterClass},
                                          {"SpeedTreeWindAsset", &SpeedTreeWindAsset::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterWindManagerClasses);

FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

size_t ValueBytes(const PropertyValueSheet& sheet)
{
    // Takes 32 bytes and 8 bytes per entry off the flattened size, which leaves the values. With
    // 16 entries that is 160 bytes, so a result of 244 stands for a flattened size of 404.
    return sheet.GetFlattenedSize() - 32 - 8 * sheet.GetEntryCount();
}

// The wind module running, with zones made on demand and removed after.
class WindManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry must exist before the module starts, because WindModuleInitialize looks up
        // property names. The flag records whether this fixture created it, so that TearDown
        // leaves a registry alone that was there before.
        m_OwnsPropertyNames = !PropertyNameRegistryExists();
        if (m_OwnsPropertyNames)
            CreatePropertyNameRegistry();
        m_PreviousWind = GetWindInterface();
        WindModuleInitialize();
        ASSERT_NE(GetWindManager(), nullptr);
    }
    void TearDown() override
    {
        // Assets have their winds registered with the manager, so they are destroyed while it
        // still exists.
        for (SpeedTreeWindAsset* asset : m_Assets)
            DestroyObjectInstance(asset);
        for (auto it = m_Zones.rbegin(); it != m_Zones.rend(); ++it)
            DestroyGameObjectHierarchy(*(*it)->GetGameObject());
        WindModuleCleanup();
        SetWindInterface(m_PreviousWind);
        if (m_OwnsPropertyNames)
            DestroyPropertyNameRegistry();
    }
    WindZone& MakeZone(int mode, const Vector3f& position, float main = 1.0f)
    {
        GameObject* go = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        go->GetTransform()->SetPosition(position);
        WindZone& zone = *go->FindComponent<WindZone>();
        zone.SetMode(mode);
        zone.SetWindMain(main);
        m_Zones.push_back(&zone);
        return zone;
    }
    SpeedTreeWindAsset& MakeAsset()
    {
        SpeedTreeWindAsset* asset = Object::Produce<SpeedTreeWindAsset>();
        // The responses are written before OnCreatedOrLoaded because that call registers the wind,
        // and registering already advances it once.
        asset->GetWind().m_sParams.m_fDirectionResponse = 1.0f;
        asset->GetWind().m_sParams.m_fStrengthResponse = 1.0f;
        asset->OnCreatedOrLoaded(kAwakeModeLoaded);
        m_Assets.push_back(asset);
        return *asset;
    }
    WindManager& Manager() { return *GetWindManager(); }

    std::vector<WindZone*> m_Zones;
    std::vector<SpeedTreeWindAsset*> m_Assets;
    WindInterface* m_PreviousWind = nullptr;
    bool m_OwnsPropertyNames = false;
};

const AABB kTreeBox(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f));

TEST_F(WindManagerTest, WithoutZonesAWindAtRestIsNoWindAndTheSheetSaysSo)
{
    EXPECT_EQ(ComputeWindAtBounds(kTreeBox, 3.0f), Vector4f());
    EXPECT_EQ(SumTreeWindForces(kTreeBox, kWindZoneDirectional), Vector3f(0, 0, 0));

    SpeedTreeWindAsset& asset = MakeAsset();
    MakeAsset().OnCreatedOrLoaded(kAwakeModeLoaded);
    asset.OnCreatedOrLoaded(kAwakeModeLoaded); // twice: still one entry
    EXPECT_EQ(Manager().GetRegisteredWindCount(), 2u);

    TreeWindRecord record;
    // A leftover phase, so that the zero found after the query proves the record was reset.
    record.phases[3] = 7.0f;
    SpeedTreeLocalWind* slot = nullptr;
    EXPECT_EQ(Manager().GetWindForRenderer(record, slot, kTreeBox, asset), nullptr);
    EXPECT_EQ(record.phases[3], 0.0f);
    PropertyValueSheet sheet(kMemTerrain);
    SetupWindPropertyLayout(sheet, false);
    // Makes the sheet differ from the calm layout. With the hash recomputed, SetWindProperties no
    // longer finds the reference hash and has to rebuild the sheet, which brings the value back to
    // 0.
    sheet.SetFloat(Named("_WindEnabled"), 1.0f);
    sheet.ComputeHash();
    SetWindProperties(sheet, false, nullptr, record);
    EXPECT_EQ(sheet.GetFloat(sheet.Find(kShaderPropFloat, Named("_WindEnabled"))), 0.0f);

    asset.BeforeDestroy();
    EXPECT_EQ(Manager().GetRegisteredWindCount(), 1u);
    // The entry that remains must belong to the other asset, which shows that the right one was
    // erased.
    EXPECT_NE(Manager().GetRegisteredWind(0), &asset.GetWind());
}

TEST_F(WindManagerTest, ZonesPushInTheOrderTheyWereEnabled)
{
    WindZone& first = MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0), 2.0f);
    first.SetWindPulseMagnitude(0.0f); // pulse 1
    first.SetWindTurbulence(3.0f);
    WindZone& second = MakeZone(kWindZoneSpherical, Vector3f(5, 1.5f, 0));
    // With a pulse of 1 the time of 12 has no influence: the force is the forward axis times the
    // main strength of 2, and w carries the turbulence of 3.
    EXPECT_EQ(first.ComputeWindForce(kTreeBox, 12.0f), Vector4f(0, 0, 2, 3));

    // A directional zone turned a quarter about up pushes along x.
    const float h = std::sqrt(0.5f);
    first.GetTransform()->SetRotation(Quaternionf(0, h, 0, h));
    Vector4f force;
    // The box lies far from the zone and still gets the full force, since a directional zone
    // ignores position. Here x, y and z hold a unit direction and w the strength, so x is 1 while
    // w is 2.
    ASSERT_TRUE(first.GetTreeWindForce(AABB(Vector3f(100, 0, 100), Vector3f(1, 1, 1)), force));
    EXPECT_NEAR(force.x, 1.0f, 1e-6f);
    EXPECT_NEAR(force.z, 0.0f, 1e-6f);
    EXPECT_EQ(force.w, 2.0f);

    // The spherical zone reaches the box at distance 4.5 of its radius 20;
    // a zone whose centre is the sample point itself adds nothing.
    ASSERT_TRUE(second.GetTreeWindForce(kTreeBox, force));
    EXPECT_EQ(force.x, -1.0f);
    // The sample point lies half an extent above the box centre: 1 + 0.5 * 1 = 1.5, the height
    // given to this zone. There is no direction from the zone to the point, so it reports no
    // force.
    WindZone& onTheSpot = MakeZone(kWindZoneSpherical, Vector3f(0, 1.5f, 0));
    EXPECT_FALSE(onTheSpot.GetTreeWindForce(kTreeBox, force));
    EXPECT_EQ(onTheSpot.ComputeWindForce(kTreeBox, 0.0f), Vector4f());
    EXPECT_EQ(SumTreeWindForces(kTreeBox, kWindZoneSpherical), Vector3f(-1, 0, 0));

    std::vector<WindZoneSample> listed;
    GetWindInterface()->GetActiveWindZones(listed);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].windMain, 2.0f);
    // Disabling takes the zone out of the list and enabling appends it, so the order changes from
    // first, second, onTheSpot to second, onTheSpot, first.
    first.SetEnabled(false);
    first.SetEnabled(true); // re-enabled: now last
    listed.clear();
    GetWindInterface()->GetActiveWindZones(listed);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].windMain, 2.0f);
    EXPECT_EQ(listed[0].position, Vector3f(5, 1.5f, 0));
}

TEST_F(WindManagerTest, AskedWindsTurnToTheDirectionalWindAndTheRecordGrowsOncePerFrame)
{
    MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0));
    SpeedTreeWindAsset& asset = MakeAsset();
    SpeedTreeWind& wind = asset.GetWind();
    // A curve of 1 at all its points makes this row's phase grow by one per second whatever the
    // strength, so the phases below can be read straight from the time steps.
    std::fill(wind.m_sParams.m_afOscillation[2], wind.m_sParams.m_afOscillation[2] + kWindCurveSize, 1.0f);
    TreeWindRecord record;
    SpeedTreeLocalWind* slot = nullptr;
    // The wind is at rest, yet it is returned because the directional force is not zero. Record
    // and manager are both at time 0, so this query adds no phase.
    ASSERT_EQ(Manager().GetWindForRenderer(record, slot, kTreeBox, asset), &wind);
    Manager().Update(1.0f);
    EXPECT_EQ(wind.GetTargetDirection(), Vector3f(0, 0, 1));
    EXPECT_EQ(wind.GetTargetStrength(), 1.0f);
    // Not asked for: only its time moves.
    Manager().Update(5.0f);
    EXPECT_EQ(wind.GetLastTime(), 5.0);
    EXPECT_EQ(wind.GetOscillationPhases()[2], 1.0f);

    // Manager time is now 5 and the record's is 0, so the delta of the last advance, 1, is added
    // here.
    ASSERT_EQ(Manager().GetWindForRenderer(record, slot, kTreeBox, asset), &wind);
    // The step is 5.5 - 5 = 0.5, not 4.5, because the idle update moved the wind's last time to 5.
    Manager().Update(5.5f);
    EXPECT_EQ(wind.GetCurrentDirection(), Vector3f(0, 0, 1));
    EXPECT_EQ(wind.GetOscillationDeltas()[2], 0.5f);
    Manager().GetWindForRenderer(record, slot, kTreeBox, asset);
    Manager().GetWindForRenderer(record, slot, kTreeBox, asset);
    EXPECT_EQ(record.phases[2], 0.5f + 1.0f); // once for this time, after the first frame's 1
    EXPECT_EQ(slot, nullptr);
}

TEST_F(WindManagerTest, ARendererInASphericalZoneGetsItsOwnWindUntilItSettlesOutside)
{
    SpeedTreeWindAsset& asset = MakeAsset();
    WindZone& sphere = MakeZone(kWindZoneSpherical, Vector3f(10, 0.25f, 0));
    sphere.SetRadius(3.0f);
    // The sample point of this box is (9, 0.25, 0), one unit from the zone's centre along x, so
    // the push is exactly (-1, 0, 0).
    const AABB inside(Vector3f(9, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB outside(Vector3f(-20, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));

    TreeWindRecord record, otherRecord;
    SpeedTreeLocalWind* slot = nullptr;
    SpeedTreeLocalWind* otherSlot = nullptr;
    SpeedTreeWind* local = Manager().GetWindForRenderer(record, slot, inside, asset);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(local, &slot->wind);
    EXPECT_EQ(Manager().GetLocalWindCount(), 1u);
    // The other renderer of the asset, outside, has no wind at rest.
    EXPECT_EQ(Manager().GetWindForRenderer(otherRecord, otherSlot, outside, asset), nullptr);
    EXPECT_EQ(otherSlot, nullptr);
    Manager().Update(1.0f);
    // The force points away from the zone's centre. The other renderer's query left this wind
    // untouched, since private winds belong to a slot and not to the asset.
    EXPECT_EQ(slot->wind.GetTargetDirection(), Vector3f(-1, 0, 0));

    // Leaving: the local wind calms down (no directional wind) and is released
    // at the first query after it has settled.
    float t = 1.0f;
    for (int frame = 0; frame < 10 && slot != nullptr; ++frame)
    {
        // The query stores the new bounds and marks the wind as used; Update then finds no force
        // there and lowers the target strength to 0. Without the query the wind would stand still
        // and never settle.
        Manager().GetWindForRenderer(record, slot, outside, asset);
        t += 1.0f;
        Manager().Update(t);
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Manager().GetLocalWindCount(), 0u);
    Manager().ReleaseLocalWind(nullptr); // an empty slot: nothing happens
}

TEST_F(WindManagerTest, PropertyFormsHoldSixteenOrFourValues)
{
    SpeedTreeWindAsset& asset = MakeAsset();
    MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0));
    TreeWindRecord record;
    SpeedTreeLocalWind* slot = nullptr;
    SpeedTreeWind* wind = Manager().GetWindForRenderer(record, slot, kTreeBox, asset);
    Manager().Update(0.5f);
    // Set after the query so that no delta is added to it, and different from the wind's own
    // phase, so the source of the value in the sheet is plain.
    record.phases[0] = 4.0f;

    PropertyValueSheet full(kMemTerrain), brief(kMemTerrain), copied(kMemTerrain);
    SetupWindPropertyLayout(full, false);
    EXPECT_EQ(full.GetEntryCount(), 16u);
    // One float and 15 vectors: 4 + 15 * 16 = 244. The short form has three vectors: 4 + 3 * 16 =
    // 52.
    EXPECT_EQ(ValueBytes(full), 244u);
    SetupWindPropertyLayout(brief, true);
    EXPECT_EQ(brief.GetEntryCount(), 4u);
    EXPECT_EQ(ValueBytes(brief), 52u);

    SetWindProperties(full, false, wind, record);
    SetWindProperties(brief, true, wind, record);
    const FastPropertyName global = Named("_ST_WindGlobal");
    EXPECT_EQ(full.GetVector(full.Find(kShaderPropVector, global)).x, 4.0f); // the record's phase
    EXPECT_EQ(full.GetFloat(full.Find(kShaderPropFloat, Named("_WindEnabled"))), 1.0f);
    // The short form clears this component, so the record's 4 must not show up, while z still
    // comes from the wind.
    EXPECT_EQ(brief.GetVector(brief.Find(kShaderPropVector, global)).x, 0.0f);
    EXPECT_EQ(brief.GetVector(brief.Find(kShaderPropVector, global)).z, 1.0f / 50.0f);
    CopyShortWindProperties(copied, full);
    EXPECT_EQ(copied.GetEntryCount(), 4u);
    // The source holds 4 here, so the 0 proves that the copy clears the component itself.
    EXPECT_EQ(copied.GetVector(copied.Find(kShaderPropVector, global)).x, 0.0f);
    EXPECT_EQ(copied.GetFloat(copied.Find(kShaderPropFloat, Named("_WindEnabled"))), 1.0f);
}
} // namespace
