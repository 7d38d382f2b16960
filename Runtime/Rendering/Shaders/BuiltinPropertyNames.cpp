/*
 * Pairs a fixed table of shader property names with a parallel array of ids, where slot i of one
 * belongs to slot i of the other. During static initialisation a queueing function passes every
 * name to its id and registers a create and destroy callback pair, which later builds and tears
 * down the property-name registry. The ids have fixed addresses from the start, but they carry
 * usable values only once the create callback has run. Other code reaches the data through
 * accessors to the two arrays or through a linear search by name. No lock guards the arrays.
 */
#include "Runtime/Rendering/Shaders/BuiltinPropertyNames.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"

namespace
{
// A row's position is its identity: GetBuiltinPropertyIds()[i] is the id of kRegistrations[i], so
// inserting, removing or moving a row shifts the slot of the rows after it, and code that indexes
// by number must follow. Repeated names must not be merged: "_MainTex" sits at index 5 and again
// at 14 within the camera group, and each row owns its own slot. The row count must equal
// kBuiltinPropertyNameCount: extra rows do not compile, while missing rows would leave null names
// at the end, which strcmp cannot take.
const BuiltinPropertyNameRegistration kRegistrations[kBuiltinPropertyNameCount] = {
    {kBuiltinPropertyGroupCamera, "_CameraDepthTexture"},
    {kBuiltinPropertyGroupCamera, "_CameraDepthNormalsTexture"},
    {kBuiltinPropertyGroupCamera, "_LastCameraDepthTexture"},
    {kBuiltinPropertyGroupCamera, "_LastCameraDepthNormalsTexture"},
    {kBuiltinPropertyGroupCamera, "_Reflection"},
    {kBuiltinPropertyGroupCamera, "_MainTex"},
    {kBuiltinPropertyGroupCamera, "_Texel"},
    {kBuiltinPropertyGroupCamera, "_Level"},
    {kBuiltinPropertyGroupCamera, "_Scale"},
    {kBuiltinPropertyGroupCamera, "_Radius"},
    {kBuiltinPropertyGroupCamera, "_TexA"},
    {kBuiltinPropertyGroupCamera, "_TexB"},
    {kBuiltinPropertyGroupCamera, "_value"},
    {kBuiltinPropertyGroupCamera, "_FlareTexture"},
    {kBuiltinPropertyGroupCamera, "_MainTex"},
    {kBuiltinPropertyGroupCamera, "_CameraDepthTexture_ST"},
    {kBuiltinPropertyGroupCamera, "_CameraDepthNormalsTexture_ST"},
    {kBuiltinPropertyGroupCamera, "_LastCameraDepthTexture_ST"},
    {kBuiltinPropertyGroupCamera, "_LastCameraDepthNormalsTexture_ST"},
    {kBuiltinPropertyGroupLightSetup, "_LightTexture0"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_LightTextureB0"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_LightTexture0"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_ShadowMapTexture"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_HaloFalloff"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_LightPos"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_LightDir"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_LightColor"},
    {kBuiltinPropertyGroupGlobalLightProperties, "_LightAsQuad"},
    {kBuiltinPropertyGroupGlobalLightProperties, "sorvi_Lightmap_HDR"},
    {kBuiltinPropertyGroupGlobalLightProperties, "sorvi_DynamicLightmap_HDR"},
    {kBuiltinPropertyGroupGlobalLightProperties, "sorvi_Lightmap_HDR"},
    {kBuiltinPropertyGroupGlobalLightProperties, "sorvi_DynamicLightmap_HDR"},
    {kBuiltinPropertyGroupShadowMaps, "_ShadowMapTexture"},
    {kBuiltinPropertyGroupScreenGUI, "_MainTex"},
    {kBuiltinPropertyGroupRenderLoops, "_LightPos"},
    {kBuiltinPropertyGroupRenderLoops, "_LightDir"},
    {kBuiltinPropertyGroupRenderLoops, "_LightColor"},
    {kBuiltinPropertyGroupRenderLoops, "_LightTexture0"},
    {kBuiltinPropertyGroupRenderLoops, "_LightBuffer"},
    {kBuiltinPropertyGroupRenderLoops, "_LightAsQuad"},
    {kBuiltinPropertyGroupRenderLoops, "_StencilNonBackground"},
    {kBuiltinPropertyGroupRenderLoops, "_ShadowMapTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraDepthTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraNormalsTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_LastCameraDepthTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_LastCameraNormalsTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraReflectionsTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraGBufferTexture0"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraGBufferTexture1"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraGBufferTexture2"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraGBufferTexture3"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraGBufferTexture4"},
    {kBuiltinPropertyGroupRenderLoops, "_SrcBlend"},
    {kBuiltinPropertyGroupRenderLoops, "_DstBlend"},
    {kBuiltinPropertyGroupRenderLoops, "_LightTexture0"},
    {kBuiltinPropertyGroupRenderLoops, "_ShadowMapTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_HasLastPositionData"},
    {kBuiltinPropertyGroupRenderLoops, "_ForceNoMotion"},
    {kBuiltinPropertyGroupRenderLoops, "_PreviousM"},
    {kBuiltinPropertyGroupRenderLoops, "_PreviousVP"},
    {kBuiltinPropertyGroupRenderLoops, "_NonJitteredVP"},
    {kBuiltinPropertyGroupRenderLoops, "_MotionVectorDepthBias"},
    {kBuiltinPropertyGroupRenderLoops, "_CameraMotionVectorsTexture"},
    {kBuiltinPropertyGroupRenderLoops, "_LightPos"},
    {kBuiltinPropertyGroupRenderLoops, "_LightDir"},
    {kBuiltinPropertyGroupRenderLoops, "_LightColor"},
    {kBuiltinPropertyGroupRenderLoops, "_LightTexture0"},
    {kBuiltinPropertyGroupRenderLoops, "_LightBuffer"},
    {kBuiltinPropertyGroupRenderLoops, "_LightAsQuad"},
    {kBuiltinPropertyGroupRenderLoops, "_ShadowMapTexture"},
    {kBuiltinPropertyGroupRealtimeGI, "sorvi_OneOverOutputBoost"},
    {kBuiltinPropertyGroupRealtimeGI, "sorvi_MaxOutputValue"},
    {kBuiltinPropertyGroupRealtimeGI, "sorvi_UseLinearSpace"},
    {kBuiltinPropertyGroupInstancedDrawing, "SorviDrawCallInfo"},
    {kBuiltinPropertyGroupInstancedDrawing, "sorvi_BaseInstanceID"},
    {kBuiltinPropertyGroupInstancedDrawing, "sorvi_ObjectToWorldArray"},
    {kBuiltinPropertyGroupInstancedDrawing, "sorvi_WorldToObjectArray"},
    {kBuiltinPropertyGroupInstancedDrawing, "sorvi_LODFadeArray"},
    {kBuiltinPropertyGroupInstancedDrawing, "sorvi_SpriteRendererColorArray"},
    {kBuiltinPropertyGroupInstancedDrawing, "sorvi_SpriteFlipArray"},
    {kBuiltinPropertyGroupRenderersAndTextures, "_EmissionColor"},
    {kBuiltinPropertyGroupRenderersAndTextures, "_MainTex"},
    {kBuiltinPropertyGroupBillboardRenderer, "sorvi_BillboardTangent"},
    {kBuiltinPropertyGroupBillboardRenderer, "sorvi_BillboardNormal"},
    {kBuiltinPropertyGroupBillboardRenderer, "sorvi_BillboardCameraParams"},
    {kBuiltinPropertyGroupBillboardRenderer, "sorvi_BillboardInfo"},
    {kBuiltinPropertyGroupBillboardRenderer, "sorvi_BillboardSize"},
    {kBuiltinPropertyGroupBillboardRenderer, "sorvi_BillboardImageTexCoords"},
    {kBuiltinPropertyGroupParticleSystem, "_Color"},
    {kBuiltinPropertyGroupParticleSystem, "_TintColor"},
    {kBuiltinPropertyGroupStereoRendering, "SorviStereoGlobals"},
    {kBuiltinPropertyGroupStereoRendering, "SorviStereoGlobals_LeftRight"},
    {kBuiltinPropertyGroupStereoRendering, "SorviStereoEyeIndex"},
    {kBuiltinPropertyGroupStereoRendering, "SorviEyeIndex_Left"},
    {kBuiltinPropertyGroupStereoRendering, "SorviEyeIndex_Right"},
    {kBuiltinPropertyGroupStereoRendering, "SorviDrawCallInfo"},
    {kBuiltinPropertyGroupShaderSystem, "_GrabTexture"},
    {kBuiltinPropertyGroupTerrain, "_MainTex"},
    {kBuiltinPropertyGroupTerrain, "_Cutoff"},
    {kBuiltinPropertyGroupTerrain, "_MainTex"},
    {kBuiltinPropertyGroupTerrain, "_maxDistanceSqr"},
    {kBuiltinPropertyGroupTerrain, "_CameraPosition"},
    {kBuiltinPropertyGroupTerrain, "_WaveAndDistance"},
    {kBuiltinPropertyGroupTerrain, "_WavingTint"},
    {kBuiltinPropertyGroupTerrain, "_CameraRight"},
    {kBuiltinPropertyGroupTerrain, "_CameraUp"},
    {kBuiltinPropertyGroupTerrain, "_Control"},
    {kBuiltinPropertyGroupTerrain, "_SpecColor"},
    {kBuiltinPropertyGroupTerrain, "_Shininess"},
    {kBuiltinPropertyGroupTerrain, "_Smoothness"},
    {kBuiltinPropertyGroupTerrain, "_SpecularTex"},
    {kBuiltinPropertyGroupTerrain, "_MetallicTex"},
    {kBuiltinPropertyGroupTerrain, "_Splat0"},
    {kBuiltinPropertyGroupTerrain, "_Splat1"},
    {kBuiltinPropertyGroupTerrain, "_Splat2"},
    {kBuiltinPropertyGroupTerrain, "_Splat3"},
    {kBuiltinPropertyGroupTerrain, "_Normal0"},
    {kBuiltinPropertyGroupTerrain, "_Normal1"},
    {kBuiltinPropertyGroupTerrain, "_Normal2"},
    {kBuiltinPropertyGroupTerrain, "_Normal3"},
    {kBuiltinPropertyGroupTerrain, "_Specular0"},
    {kBuiltinPropertyGroupTerrain, "_Specular1"},
    {kBuiltinPropertyGroupTerrain, "_Specular2"},
    {kBuiltinPropertyGroupTerrain, "_Specular3"},
    {kBuiltinPropertyGroupTerrain, "_Metallic0"},
    {kBuiltinPropertyGroupTerrain, "_Metallic1"},
    {kBuiltinPropertyGroupTerrain, "_Metallic2"},
    {kBuiltinPropertyGroupTerrain, "_Metallic3"},
    {kBuiltinPropertyGroupTerrain, "_Smoothness0"},
    {kBuiltinPropertyGroupTerrain, "_Smoothness1"},
    {kBuiltinPropertyGroupTerrain, "_Smoothness2"},
    {kBuiltinPropertyGroupTerrain, "_Smoothness3"},
    {kBuiltinPropertyGroupTerrain, "_MainTex"},
    {kBuiltinPropertyGroupTerrain, "_Wind"},
    {kBuiltinPropertyGroupTerrain, "_WindQuality"},
    {kBuiltinPropertyGroupTerrain, "_WindEnabled"},
    {kBuiltinPropertyGroupTerrain, "_WindQuality"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindVector"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindGlobal"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindBranch"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindBranchTwitch"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindBranchWhip"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindBranchAnchor"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindBranchAdherences"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindTurbulences"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindLeaf1Ripple"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindLeaf1Tumble"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindLeaf1Twitch"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindLeaf2Ripple"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindLeaf2Tumble"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindLeaf2Twitch"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindFrondRipple"},
    {kBuiltinPropertyGroupTreeWind, "_ST_WindAnimation"},
    {kBuiltinPropertyGroupTreeWind, "_WindEnabled"},
    {kBuiltinPropertyGroupCanvasUI, "_MainTex"},
    {kBuiltinPropertyGroupCanvasUI, "_AlphaTex"},
    {kBuiltinPropertyGroupCanvasUI, "_MainTex_TexelSize"},
    {kBuiltinPropertyGroupCanvasUI, "_TextureSampleAdd"},
    {kBuiltinPropertyGroupCanvasUI, "_UseClipRect"},
    {kBuiltinPropertyGroupCanvasUI, "_ClipRect"},
    {kBuiltinPropertyGroupSprites, "_RendererColor"},
    {kBuiltinPropertyGroupSprites, "_Flip"},
    {kBuiltinPropertyGroupTerrainTrees, "_TerrainTreeLightDirections"},
    {kBuiltinPropertyGroupTerrainTrees, "_TerrainTreeLightColors"},
    {kBuiltinPropertyGroupTerrainTrees, "_TreeBillboardCameraRight"},
    {kBuiltinPropertyGroupTerrainTrees, "_TreeBillboardCameraUp"},
    {kBuiltinPropertyGroupTerrainTrees, "_TreeBillboardCameraFront"},
    {kBuiltinPropertyGroupTerrainTrees, "_TreeBillboardCameraPos"},
    {kBuiltinPropertyGroupTerrainTrees, "_TreeBillboardDistances"},
    {kBuiltinPropertyGroupVREyeBlit, "_MainTex"},
};

// Constant-initialised to -1, so every id reads unset until the registry is
// created, whatever the order of static initialisation.
constinit FastPropertyName s_Ids[kBuiltinPropertyNameCount] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

// Adapts registry creation to the callback signature of the deferred function list. The argument
// is left unnamed because the registration passes null and no data is needed.
void CreatePropertyNames(void*)
{
    CreatePropertyNameRegistry();
}

// Counterpart of CreatePropertyNames, handed over in the same registration so that the two stay
// paired. The id array has static storage and outlives this call, so a pointer into s_Ids still
// points at an object afterwards, although the registry behind it is gone.
void DestroyPropertyNames(void*)
{
    DestroyPropertyNameRegistry();
}

// Does the two halves of the setup in one call: it gives each id its name, then queues the work
// that has to wait until runtime start. It is meant to run once, from the initialiser of s_Queued;
// another call would queue the callback pair a second time.
int QueueBuiltinPropertyNames()
{
    // Goes through the rows in ascending order, so names reach Init exactly as the table lists
    // them, from "_CameraDepthTexture" at 0 to the eye blit "_MainTex" at 169. The same index is
    // used on both sides, and this is the only place that ties a name to its slot.
    for (int i = 0; i < kBuiltinPropertyNameCount; ++i)
        s_Ids[i].Init(kRegistrations[i].name);
    // The property-name table is built by the first create pass at runtime start.
    RegisterDeferredStaticFunction(&CreatePropertyNames, &DestroyPropertyNames, kDeferredOrderNormal, nullptr);
    // The value carries no meaning; a result is needed only so that the call can initialise a
    // variable at namespace scope.
    return 0;
}

// Initialising this constant is what triggers the queueing before main, with no explicit call from
// elsewhere. The variable is not read again, hence the attribute that silences the unused warning.
// Both arrays it relies on hold constant data set up before any dynamic initialiser runs, so this
// call finds them ready.
[[maybe_unused]] const int s_Queued = QueueBuiltinPropertyNames();
} // namespace

// Gives the first of kBuiltinPropertyNameCount rows. There is no terminating row, so callers must
// bound their loops by that constant. The rows are read-only and live as long as the program, so
// the pointer may be kept.
const BuiltinPropertyNameRegistration* GetBuiltinPropertyNameRegistrations()
{
    return kRegistrations;
}

// Gives the ids in the same order as the registrations, again without a terminator. Slot 19, for
// example, belongs to the light setup row "_LightTexture0". The pointer is not const, so a write
// through it changes the one shared copy that other users read. Element addresses do not change,
// so a caller can hold on to a pointer to one id and read its value later.
FastPropertyName* GetBuiltinPropertyIds()
{
    return s_Ids;
}

// Compares the text with the rows one by one, exactly and with case, so "_maintex" does not match
// "_MainTex". The name must not be null, because it goes straight to strcmp. An unknown name costs
// 170 comparisons, so callers that need an id often should keep the returned pointer. The search
// reads only the name table and therefore works before the registry exists, though the id it finds
// may still read unset.
const FastPropertyName* FindBuiltinPropertyId(const char* name)
{
    // Ascending order decides which duplicate wins. "_LightTexture0" is registered at 19, 21 and
    // later rows, and the search stops at 19. The result therefore belongs to the light setup
    // group even if the caller had another group in mind; to reach a particular duplicate, index
    // the id array instead.
    for (int i = 0; i < kBuiltinPropertyNameCount; ++i)
    {
        if (strcmp(kRegistrations[i].name, name) == 0)
            return &s_Ids[i];
    }
    // A failed search adds nothing to the table, so asking again for the same unknown name gives
    // null again.
    return nullptr;
}
