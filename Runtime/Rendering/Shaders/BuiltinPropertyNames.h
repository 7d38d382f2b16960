#pragma once

#include "Runtime/Rendering/Shaders/FastPropertyName.h"

// The property ids engine code uses, registered at static initialisation in
// this order, group by group. Every registration has its own global id; a name
// registered more than once gives each of its globals the same value.
enum BuiltinPropertyNameGroup
{
    kBuiltinPropertyGroupCamera,
    kBuiltinPropertyGroupLightSetup,
    kBuiltinPropertyGroupGlobalLightProperties,
    kBuiltinPropertyGroupShadowMaps,
    kBuiltinPropertyGroupScreenGUI,
    kBuiltinPropertyGroupRenderLoops,
    kBuiltinPropertyGroupRealtimeGI,
    kBuiltinPropertyGroupInstancedDrawing,
    kBuiltinPropertyGroupRenderersAndTextures,
    kBuiltinPropertyGroupBillboardRenderer,
    kBuiltinPropertyGroupParticleSystem,
    kBuiltinPropertyGroupStereoRendering,
    kBuiltinPropertyGroupShaderSystem,
    kBuiltinPropertyGroupTerrain,
    kBuiltinPropertyGroupTreeWind,
    kBuiltinPropertyGroupCanvasUI,
    kBuiltinPropertyGroupSprites,
    kBuiltinPropertyGroupTerrainTrees,
    kBuiltinPropertyGroupVREyeBlit,
    kBuiltinPropertyGroupCount
};

constexpr int kBuiltinPropertyNameCount = 170;

struct BuiltinPropertyNameRegistration
{
    BuiltinPropertyNameGroup group;
    const char* name;
};

// The registrations in order, and the global id of each.
const BuiltinPropertyNameRegistration* GetBuiltinPropertyNameRegistrations();
FastPropertyName* GetBuiltinPropertyIds();

// The first global registered for a name; null when the name is not built in.
const FastPropertyName* FindBuiltinPropertyId(const char* name);
