#pragma once

#include <cstdint>

struct TypeDescriptor;

// The buckets of a load's awake queue, woken in this order (lowest first).
enum AwakeBucket : int8_t
{
    kAwakeBucketUnset = -1,
    kAwakeBucketManagers = 0,
    kAwakeBucketGameObjects = 1,
    kAwakeBucketTransforms = 2,
    kAwakeBucketTextures = 3,
    kAwakeBucketShaders = 4,
    kAwakeBucketMaterials = 5,
    kAwakeBucketTerrainData = 6,
    kAwakeBucketOther = 7,
    kAwakeBucketCanvases = 8,
    kAwakeBucketBodies = 9,
    kAwakeBucketCompositeColliders = 10,
    kAwakeBucketColliders2D = 11,
    kAwakeBucketComponents = 12,
    kAwakeBucketAnimators = 13,
    kAwakeBucketSortingGroups = 14,
    kAwakeBucketScripts = 15,
};

// How the unused-asset collector treats a class's objects.
enum CollectorFlags : uint8_t
{
    // Its objects hold no references worth following.
    kCollectorHoldsNoReferences = 1,
    // Its objects are never collected and mark nothing.
    kCollectorSkipped = 2,
    // A component of it without a game object is an asset like any other.
    kCollectorAssetWithoutGameObject = 4,
};

// How a load integrates a class's objects; a class's flags hold for the
// classes derived from it too.
enum IntegrationFlags : uint8_t
{
    // A scene load integrates them one by one, not in the scene's awake pass.
    kIntegratedApart = 1,
    // A preload integrates them after the load, unless they wait for an upload.
    kIntegratedLater = 2,
};

// What a class is to the binding of scripts while loading.
enum ScriptRole : uint8_t
{
    kScriptRoleNone = 0,
    // A behaviour bound to a script asset (and the classes derived from it).
    kScriptRoleBehaviour = 1,
    // The script asset a behaviour refers to.
    kScriptRoleAsset = 2,
};

// Families of components that cannot share a game object: each class says
// which families it stands for and which ones it conflicts with.
enum ComponentFamily : uint16_t
{
    kFamilyMeshFilters = 1 << 0,
    kFamilyMeshRenderers = 1 << 1,
    kFamilySpriteRenderers = 1 << 2,
    kFamilyTextMeshes = 1 << 3,
    // 3D physics: bodies and colliders, joints, constant forces.
    kFamilyBodies3D = 1 << 4,
    kFamilyJoints3D = 1 << 5,
    kFamilyForces3D = 1 << 6,
    // 2D physics: bodies, colliders and joints; effectors.
    kFamilyPhysics2D = 1 << 7,
    kFamilyEffectors2D = 1 << 8,
};

// The built-in primitive shapes as bits (the bit of a shape is 1 << its
// PrimitiveType value).
enum PrimitiveShapeBits : uint8_t
{
    kPrimitiveSphereBit = 1 << 0,
    kPrimitiveCapsuleBit = 1 << 1,
    kPrimitiveCylinderBit = 1 << 2,
    kPrimitiveCubeBit = 1 << 3,
    kPrimitivePlaneBit = 1 << 4,
    kPrimitiveQuadBit = 1 << 5,
    kEveryPrimitiveShape = 0x3f,
};

// The part a class's component plays in a built-in primitive, in the order
// the parts are added.
enum PrimitivePart : uint8_t
{
    kPrimitivePartNone = 0,
    // Holds the primitive's mesh.
    kPrimitivePartMesh = 1,
    kPrimitivePartCollider = 2,
    // Draws the mesh with the default material.
    kPrimitivePartRenderer = 3,
    kPrimitivePartCount = 4,
};

// What a class's own area registers about it for the tables shared by every
// class: the component rules, the awake order and the integration of a load,
// the binding of scripts, the unused-asset collection, the global managers,
// the built-in primitives, the sounds that move with a body, the unloading of
// assets from scripts and the reload of the device's textures. The class sets
// them in its registration (ObjectClassInfo::facts); the registry works out
// each class's effective facts once, by the rules of TYPE_FACT_RULES below,
// and the tables read those, so no table below a class names it or walks its
// bases.
struct TypeFacts
{
    // Room for a class's own required components and, once resolved, those
    // of its bases.
    static constexpr int kMaxRequired = 4;

    // The components a game object must hold for one of this class, by type;
    // they apply to every class derived from it too. Null entries are unused.
    const TypeDescriptor* requiredComponents[kMaxRequired] = {};
    // A game object may hold more than one component of exactly this class.
    bool allowMultiple = false;
    // The conflict families this exact class stands for (ComponentFamily
    // bits): a family takes in the classes derived from its members too.
    uint16_t families = 0;
    // The families this class (and every class derived from it) cannot join
    // on one game object.
    uint16_t conflictsWith = 0;
    // The awake bucket of a load; kAwakeBucketUnset takes the nearest base
    // class's that is not exact, else kAwakeBucketOther.
    AwakeBucket awakeBucket = kAwakeBucketUnset;
    // The bucket holds for exactly this class, not for derived ones.
    bool awakeBucketExact = false;
    // How the unused-asset collector treats objects of exactly this class
    // (CollectorFlags).
    uint8_t collector = 0;
    // The global-manager slot this class fills (a ManagerSlot), or -1.
    int8_t globalManagerSlot = -1;
    // How a load integrates its objects (IntegrationFlags).
    uint8_t integration = 0;
    // What it is to the binding of scripts (ScriptRole).
    ScriptRole scriptRole = kScriptRoleNone;
    // The part it plays in the built-in primitives of the shapes it names
    // (PrimitiveShapeBits).
    PrimitivePart primitivePart = kPrimitivePartNone;
    uint8_t primitiveShapes = 0;
    // A body of the 3D physics world (and every class derived from it): a
    // sound source or listener on its game object, or below it, moves with it.
    bool physicsBody3D = false;
    // A script's UnloadAsset refuses its objects (and those of the classes
    // derived from it).
    bool scriptUnloadRefused = false;
    // The reload of every texture on the device leaves the textures of
    // exactly this class to their own area.
    bool textureReloadedApart = false;
};

// Each fact's rule. kFactExact: the class's own registration alone.
// kFactInherited: the class's own joined with every base class's, nearest
// first (flags and lists gather; a single value is the nearest one set; an
// awake bucket is taken from no base whose bucket is exact).
enum TypeFactRule
{
    kFactExact,
    kFactInherited
};

#define TYPE_FACT_RULES(RULE)                                                                                          \
    RULE(requiredComponents, kFactInherited)                                                                           \
    RULE(allowMultiple, kFactExact)                                                                                    \
    RULE(families, kFactExact)                                                                                         \
    RULE(conflictsWith, kFactInherited)                                                                                \
    RULE(awakeBucket, kFactInherited)                                                                                  \
    RULE(awakeBucketExact, kFactExact)                                                                                 \
    RULE(collector, kFactExact)                                                                                        \
    RULE(globalManagerSlot, kFactExact)                                                                                \
    RULE(integration, kFactInherited)                                                                                  \
    RULE(scriptRole, kFactInherited)                                                                                   \
    RULE(primitivePart, kFactExact)                                                                                    \
    RULE(primitiveShapes, kFactExact)                                                                                  \
    RULE(physicsBody3D, kFactInherited)                                                                                \
    RULE(scriptUnloadRefused, kFactInherited)                                                                          \
    RULE(textureReloadedApart, kFactExact)
