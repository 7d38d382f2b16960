/*
 * Checks the light component: its defaults and clamps, its membership of the light list, the data
 * it shares with culling results, and its stored form. A light keeps its settings in a
 * reference-counted block; culling takes a reference to that block, and a later setter copies it
 * first if someone else holds it. Tests therefore fetch the block again after a write. Derived
 * values such as the final colour, matrices and vertex light record are refreshed by the setters
 * and change callbacks, while halo and flare entries follow the enabled state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/Math/ColorUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"

namespace
{
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

using LightTest = LightingTest;

TEST_F(LightTest, ResetGivesAWhitePointLight)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    light->Reset();
    const SharedLightData& d = light->GetLightData();
    EXPECT_EQ(kLightPoint, d.m_Type);
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), d.m_Color);
    EXPECT_EQ(1.0f, d.m_Intensity);
    EXPECT_EQ(10.0f, d.m_Range);
    EXPECT_EQ(30.0f, d.m_SpotAngle);
    EXPECT_EQ(10.0f, d.m_CookieSize);
    EXPECT_EQ(6500.0f, d.m_CCT);
    EXPECT_EQ(0, d.m_Shadows.m_Type);
    EXPECT_EQ(1.0f, d.m_Shadows.m_Strength);
    EXPECT_FLOAT_EQ(0.05f, d.m_Shadows.m_Bias);
    EXPECT_FLOAT_EQ(0.4f, d.m_Shadows.m_NormalBias);
    EXPECT_FLOAT_EQ(0.2f, d.m_Shadows.m_NearPlane);
    EXPECT_EQ(0xFFFFFFFFu, d.m_CullingMask);
    EXPECT_EQ(kLightmappingRealtime, d.m_Lightmapping);
    EXPECT_EQ(1.0f, d.m_BounceIntensity);
    EXPECT_EQ(kLightmappingMaskRealtime, d.GetLightmappingMask());
    // The range at which the light falls to 0.005, times half the area's longer side: sqrt(199) *
    // 0.5, about 7.05.
    EXPECT_FLOAT_EQ(std::sqrt(1.0f / 0.005f - 1.0f) * 0.5f, d.m_AreaRange);
}

TEST_F(LightTest, SettersClampAsTheConsistencyCheckSays)
{
    Light* light = MakeLight(kLightSpot, Vector3f(0, 0, 0));
    const struct
    {
        float angle, stored;
    } angles[] = {{0.0f, 1.0f}, {200.0f, 179.0f}, {45.0f, 45.0f}};
    // Spot angles are held within 1 to 179 degrees; a value inside the limits is stored unchanged.
    for (const auto& c : angles)
    {
        light->SetSpotAngle(c.angle);
        EXPECT_EQ(c.stored, light->GetLightData().m_SpotAngle) << c.angle;
    }
    light->SetIntensity(-2.0f);
    EXPECT_EQ(0.0f, light->GetLightData().m_Intensity);
    // Zero is a valid range and is kept; a negative one becomes zero.
    for (float range : {0.0f, -1.0f})
    {
        light->SetRange(range);
        EXPECT_EQ(0.0f, light->GetLightData().m_Range);
    }
}

TEST_F(LightTest, AreaLightsAreBakedAndTheirRangeNeverNaN)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    // Choosing the area type switches the light to baked by itself, without a call to set the
    // lightmapping mode.
    light->SetType(kLightArea);
    EXPECT_EQ(kLightmappingBaked, light->GetLightData().m_Lightmapping);
    EXPECT_EQ(0x20002, light->GetLightData().GetLightmappingMask());
    EXPECT_EQ(2, light->GetLightData().GetBakeTypeForRendering());

    light->SetAreaSize(Vector2f(2.0f, 4.0f));
    // Here 0.001 / 0.005 - 1 is -0.8, whose square root would be NaN, so the range must come out
    // as 0.
    light->SetIntensity(0.001f);
    EXPECT_EQ(0.0f, light->GetRange());
    light->SetIntensity(0.01f);
    // The ratio is 2, so the root is 1 and the range is half the longer side of the 2 by 4 area,
    // which is 2.
    EXPECT_FLOAT_EQ(std::sqrt(0.01f / 0.005f - 1.0f) * 2.0f, light->GetRange());
}

TEST_F(LightTest, CookiesOfTheWrongKindOrShapeAreDropped)
{
    LogCapture log;
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 0));
    spot->SetCookie(MakeTexture<Texture2D>(256, 128));
    EXPECT_EQ(1u, log.Count("Spotlight cookies must be square (width and height must be equal)"));
    EXPECT_EQ(nullptr, spot->GetCookie());
    EXPECT_FALSE(spot->GetLightData().m_HasCookie);

    Texture2D* square = MakeTexture<Texture2D>(64, 64);
    spot->SetCookie(square);
    EXPECT_EQ(square, spot->GetCookie());
    EXPECT_TRUE(spot->GetLightData().m_HasCookie);

    Light* point = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    // A 2D texture on a point light is dropped without a message, which is why the log still holds
    // one entry at the end.
    point->SetCookie(square);
    EXPECT_EQ(nullptr, point->GetCookie());
    EXPECT_FALSE(point->GetLightData().m_HasCookie);
    Cubemap* cube = MakeTexture<Cubemap>(32, 32);
    point->SetCookie(cube);
    EXPECT_EQ(cube, point->GetCookie());
    EXPECT_EQ(1u, log.Messages().size());
}

TEST_F(LightTest, AWriteWhileACullingResultHoldsTheDataCopiesIt)
{
    Light* light = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    light->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    ActiveLights culled;
    // Culling stores a reference to the light's block, so the count goes to 2: the light and the
    // result.
    CullLights(m_Cull, {m_Planes, 6}, culled);
    ASSERT_EQ(1u, culled.Size());
    // A plain pointer that takes no reference; it may be read just as long as the culling result
    // holds the block.
    const SharedLightData* held = culled[0].lightData;
    EXPECT_EQ(held, light->GetSharedLightData());
    EXPECT_EQ(2, held->GetRefCount());

    light->SetColor(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    // The write moved the light to a block of its own and gave up its share of the old one, which
    // keeps the colour seen at culling time.
    EXPECT_NE(held, light->GetSharedLightData());
    EXPECT_EQ(1, light->GetSharedLightData()->GetRefCount());
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f), held->m_Color);
    EXPECT_EQ(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), light->GetLightData().m_Color);

    // With no other holder a write changes the block in place.
    culled.Clear();
    const SharedLightData* own = light->GetSharedLightData();
    light->SetIntensity(2.0f);
    EXPECT_EQ(own, light->GetSharedLightData());
}

TEST_F(LightTest, TheListKeepsEnabledLightsInJoiningOrder)
{
    Light* a = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    Light* b = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 0));
    Light* inactive = MakeLight(kLightPoint, Vector3f(0, 0, 0), false);
    Light* unlit = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    // The light is enabled and in the list, but its mask lacks layer 5, so the query for that
    // layer leaves it out.
    unlit->SetCullingMask(~(1u << 5));
    EXPECT_FALSE(inactive->IsInLightList());
    EXPECT_EQ((std::vector<Light*>{a, b}), Light::GetLights(kLightPoint, 5));

    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInLightList());
    a->SetEnabled(true);
    // Enabling again joins at the end, so the light that left comes back behind the one that
    // stayed.
    EXPECT_EQ((std::vector<Light*>{b, a}), Light::GetLights(kLightPoint, 5));
    EXPECT_EQ((std::vector<Light*>{spot}), Light::GetLights(kLightSpot, 0));
}

TEST_F(LightTest, PrecalcFillsTheVertexLightRecord)
{
    Light* spot = MakeLight(kLightSpot, Vector3f(1, 2, 3));
    spot->SetRange(5.0f);
    const VertexLightInfo& v = spot->GetLightData().m_VertexLight;
    EXPECT_EQ(1.0f, v.position.x);
    EXPECT_EQ(3.0f, v.position.z);
    EXPECT_EQ(1.0f, v.position.w);
    EXPECT_EQ(1.0f, v.spotDirection.z); // the forward axis
    // The value is 25 / range^2, which is 1 for a range of 5.
    EXPECT_FLOAT_EQ(1.0f, v.quadraticAttenuation);
    EXPECT_EQ(30.0f, v.spotAngle);
    // Half of the default 30 degree angle in radians; its cotangent is about 3.73.
    const float h = 15.0f / 360.0f * 2.0f * 3.1415927f;
    EXPECT_FLOAT_EQ(std::cos(h) / std::sin(h), spot->GetLightData().m_SpotCotangent);

    Light* sun = MakeLight(kLightDirectional, Vector3f(1, 2, 3));
    const VertexLightInfo& s = sun->GetLightData().m_VertexLight;
    // A w of 0 marks a direction where the spot light above has a position with w = 1. The angle
    // -1 marks a light that is not a spot, and no attenuation applies.
    EXPECT_EQ(0.0f, s.position.w);
    EXPECT_EQ(-1.0f, s.spotAngle);
    EXPECT_EQ(0.0f, s.quadraticAttenuation);
}

// The final colour follows the graphics settings' light flags, and a change
// of a flag refreshes the lights already there: a white light of intensity
// 0.5 is linearised after scaling (0.5 -> 0.2140) by default, scaled after
// (0.5) with linear intensity, and tinted by a 2000 K temperature (red above
// blue) with the temperature flag as well.
TEST_F(LightTest, TheFinalColourFollowsTheGraphicsSettingsLightFlags)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    light->SetIntensity(0.5f);
    light->SetColorTemperature(2000.0f);
    // Reads the light's block anew on each call and returns the colour by value, so a block
    // replaced by a refresh does no harm.
    auto final = [light] { return light->GetLightData().m_FinalColor; };
    EXPECT_NEAR(final().r, 0.2140f, 1e-4f) << "no graphics settings: both flags off";
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    // The asset list destroys the settings in TearDown, so the slot is cleared at the end of the
    // test, before that.
    m_Assets.push_back(settings);
    settings->Reset();
    GlobalManagerSlots::SetManager(kGraphicsSettingsSlot, settings);
    EXPECT_NEAR(final().r, 0.2140f, 1e-4f);
    settings->SetLightsUseLinearIntensity(true);
    EXPECT_FLOAT_EQ(final().r, 0.5f);
    EXPECT_FLOAT_EQ(final().b, 0.5f);
    settings->SetLightsUseCCT(true);
    const ColorRGBA tint = CorrelatedColorTemperatureToRGB(2000.0f);
    EXPECT_GT(tint.r, tint.b);
    // The tint multiplies the linear intensity, one channel at a time.
    EXPECT_FLOAT_EQ(final().r, 0.5f * tint.r);
    EXPECT_FLOAT_EQ(final().b, 0.5f * tint.b);
    settings->SetLightsUseLinearIntensity(false);
    EXPECT_NEAR(final().r, 0.2140f, 1e-4f) << "the temperature applies only with linear intensity";
    GlobalManagerSlots::ClearManager(settings);
}

TEST_F(LightTest, MovingALightInTheListRefreshesItsMatrices)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    light->GetTransform()->SetPosition(Vector3f(4, 5, 6));
    // The test reports the move itself; the matrices in the block are recomputed in this call.
    light->OnTransformChanged();
    EXPECT_EQ(4.0f, light->GetLightData().GetPosition().x);
    // Element 12 is the x translation of the column-major matrix, and the inverse of a move by 4
    // is a move by -4.
    EXPECT_EQ(-4.0f, light->GetLightData().worldToLocal.m_Data[12]);
}
} // namespace

namespace
{
TEST_F(LightTest, CommandBuffersAttachPerEventAndSurviveACopy)
{
    LogCapture log;
    Light* light = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    // A null buffer is reported and nothing is attached.
    light->AddCommandBuffer(0, nullptr, ~0u);
    EXPECT_EQ(1u, log.Count("null CommandBuffer passed to Light.AddCommandBuffer"));
    EXPECT_EQ(0, light->GetCommandBufferCount());

    // The test owns the first reference and gives it up in the last line, after the light and the
    // culling result have dropped the buffer.
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer(kMemDefault);
    light->AddCommandBuffer(1, buffer, 2u);
    light->AddCommandBuffer(4, buffer, 1u);
    EXPECT_EQ(2, light->GetCommandBufferCount());
    ActiveLights culled;
    CullLights(m_Cull, {m_Planes, 6}, culled);
    // The culling result shares the block at this point, so the removal works on a copy: the light
    // has one buffer left while the result still has two.
    light->RemoveCommandBuffers(4);
    EXPECT_EQ(1, light->GetCommandBufferCount());
    EXPECT_EQ(2, culled[0].lightData->m_CommandBuffers.Count()); // the held block is unchanged
    ASSERT_NE(nullptr, light->GetCommandBuffers(1));
    EXPECT_EQ(1u, light->GetCommandBuffers(1)->Size());
    light->RemoveAllCommandBuffers();
    EXPECT_EQ(0, light->GetCommandBufferCount());
    culled.Clear();
    buffer->Release();
}
} // namespace

namespace
{
TEST_F(LightTest, SettingsRoundTripThroughTheSerializedLayout)
{
    Light* source = MakeLight(kLightSpot, Vector3f(0, 0, 0));
    source->SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    source->SetRange(7.0f);
    source->SetSpotAngle(50.0f);
    source->SetCullingMask(0x00F0u);
    source->SetShadowType(2);
    source->SetShadowBias(20.0f); // clamped when read back
    source->SetAlreadyLightmapped(true);
    source->SetColorTemperature(3000.0f);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    // A free light: the read names the source's game object, which it must not join.
    Light* copy = Object::Produce<Light>();
    m_Assets.push_back(copy);
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        copy->TransferBinaryRead(reader);
        // The read must use up exactly the bytes written; a field handled on one side alone would
        // leave the position off.
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    // The transfer functions are called directly here, so the consistency check is run by hand. It
    // brings the shadow bias from 20 to its limit of 10.
    copy->GetSharedLightData()->CheckConsistency();
    const SharedLightData& d = copy->GetLightData();
    EXPECT_EQ(kLightSpot, d.m_Type);
    EXPECT_EQ(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), d.m_Color);
    EXPECT_EQ(7.0f, d.m_Range);
    EXPECT_EQ(50.0f, d.m_SpotAngle);
    EXPECT_EQ(0x00F0u, d.m_CullingMask);
    EXPECT_EQ(2, d.m_Shadows.m_Type);
    EXPECT_EQ(10.0f, d.m_Shadows.m_Bias);
    // The already lightmapped flag is stored as this mask within the baking output.
    EXPECT_EQ(0x20002, d.m_BakingOutput.lightmappingMask);
    EXPECT_EQ(3000.0f, d.m_CCT);

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        copy->TransferTypeTreeBuild(builder);
    }
    std::vector<std::string> names;
    // The walk starts at the second child of the root, skipping the first. The list below fixes
    // both the names and the order of the stored fields, so reordering the transfer breaks it.
    for (TypeTreeCursor field = tree.Root().FirstChild().NextSibling(); !field.IsEmpty(); field = field.NextSibling())
        names.push_back(field.FieldName());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Enabled", "m_Type", "m_Color", "m_Intensity", "m_Range",
                                               "m_SpotAngle", "m_CookieSize", "m_Shadows", "m_Cookie", "m_DrawHalo",
                                               "m_BakingOutput", "m_Flare", "m_RenderMode", "m_CullingMask",
                                               "m_Lightmapping", "m_AreaSize", "m_BounceIntensity", "m_CCT"}));
}
} // namespace

namespace
{
TEST_F(LightTest, HaloAndFlareEntriesLiveWhileTheLightIsEnabled)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light->GetGameObject()->SetLayer(4);
    light->SetRange(8.0f);
    light->SetDrawHalo(true);
    // The flag alone is not relied on: the entry is made or removed by this call, which reads the
    // current range, layer and position.
    light->SetupHalo();
    const HaloEntry* halo = GetHaloManager().FindHalo(light->GetHaloHandle());
    ASSERT_NE(nullptr, halo);
    // Range 8 times strength 0.5 gives a size of 4.
    EXPECT_FLOAT_EQ(8.0f * 0.5f, halo->size); // the default halo strength without render settings
    EXPECT_EQ(1u << 4, halo->layerMask);
    EXPECT_EQ(2.0f, halo->position.y);

    Flare* flare = Object::Produce<Flare>();
    m_Assets.push_back(flare);
    light->SetFlare(flare);
    const int32_t flareHandle = light->GetFlareHandle();
    ASSERT_NE(-1, flareHandle);
    const FlareEntry* entry = FlareManager::Get().GetSlot(flareHandle);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(flare->GetInstanceID(), entry->flare);
    EXPECT_EQ(6u, entry->ignoreMask);
    EXPECT_FALSE(entry->directional);

    const size_t halos = GetHaloManager().GetHaloCount();
    light->SetEnabled(false);
    // The two handles use different values for no entry: 0 for a halo, -1 for a flare.
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_EQ(-1, light->GetFlareHandle());
    // Compared with the count just before, so halos of other lights do not matter.
    EXPECT_EQ(halos - 1, GetHaloManager().GetHaloCount());
    // The slot can still be looked up after the release; its used flag tells that the entry is
    // gone.
    EXPECT_FALSE(FlareManager::Get().GetSlot(flareHandle)->used);
    light->SetEnabled(true);
    EXPECT_NE(0, light->GetHaloHandle());
    EXPECT_NE(-1, light->GetFlareHandle());
    light->SetDrawHalo(false);
    // The light is still enabled here, so the halo goes because of its own flag.
    light->SetupHalo();
    EXPECT_EQ(0, light->GetHaloHandle());
}
} // namespace

namespace
{
// Light data of an older class version, read through the type-tree-guided reader.
TEST_F(LightTest, OlderStoredVersionsAreUpgraded)
{
    // Expected values after the upgrade. Version 1 stores no cookie size and gets twice the spot
    // angle, 2 * 40 = 80. Versions 1 and 4 double the stored intensity of 1.5. Versions without a
    // colour temperature get 6570.
    const struct
    {
        int16_t version;
        float cookieSize, intensity, cct;
    } cases[] = {
        {1, 80.0f, 3.0f, 6570.0f}, {4, 5.0f, 3.0f, 6570.0f}, {6, 5.0f, 1.5f, 6570.0f}, {8, 5.0f, 1.5f, 4000.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        TypeTreeBuilder tree("Light");
        tree.Version(c.version)
            .Field("m_Type", "int", 4)
            .Field("m_Intensity", "float", 4)
            .Field("m_SpotAngle", "float", 4);
        // The values must follow the order and sizes of the tree's fields, as the reader finds
        // them by that layout.
        ByteWriter data;
        data.WriteI32(kLightSpot);
        data.WriteFloat(1.5f);
        data.WriteFloat(40.0f);
        if (c.version >= 2)
        {
            tree.Field("m_CookieSize", "float", 4);
            data.WriteFloat(5.0f);
        }
        if (c.version < 6)
        {
            tree.Field("m_ActuallyLightmapped", "bool", 1);
            // The single byte needs no padding, since the fields added for versions 7 and up do
            // not occur together with it and nothing follows.
            data.WriteU8(1);
        }
        if (c.version >= 7)
        {
            tree.Field("m_CCT", "float", 4);
            data.WriteFloat(4000.0f);
        }
        // A reference into the builder, which therefore has to outlive the reader.
        const TypeTree& stored = tree.Finish();
        Light* light = Object::Produce<Light>();
        m_Assets.push_back(light);
        BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, data.Size());
        light->TransferTypeTreeRead(reader);
        EXPECT_FALSE(reader.IsCorrupt());
        const SharedLightData& d = light->GetLightData();
        EXPECT_EQ(c.cookieSize, d.m_CookieSize);
        // In colour space 1 versions before 5 also have the doubled intensity converted to gamma;
        // in other cases the table's value stands.
        EXPECT_EQ(GetActiveColorSpace() == 1 && c.version < 5 ? LinearToGammaSpace(c.intensity) : c.intensity,
                  d.m_Intensity);
        EXPECT_EQ(c.cct, d.m_CCT);
        // The old flag becomes the baked mask; from version 6 on the test stores no such field and
        // the mask stays 0.
        EXPECT_EQ(c.version < 6 ? 0x20002 : 0, d.m_BakingOutput.lightmappingMask);
    }
}
} // namespace
