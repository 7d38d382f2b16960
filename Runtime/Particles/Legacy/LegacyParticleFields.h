/*
 * Holds the settings of the legacy particle components as plain structs with defaults, each able
 * to move itself through a transfer object. The same TransferFields code serves reading and
 * writing, so the order of its calls, the name strings and the Align calls together define the
 * stored layout. Where the stored shape differs from the member, the value is copied into a small
 * wrapper before the transfer and copied back afterwards. Older data is converted on the spot,
 * right after or instead of the affected field.
 */
#pragma once

// The stored fields of the six legacy particle components after their
// component (or renderer) base, each block with the one transfer the
// component and readers of the stored form alone both use. The caller sets
// the class version first.
#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Lighting/CullingMaskField.h"

class Mesh;

// Settings common to the emitters. Nothing here checks the ranges; the emitter clamps values such
// as energy when it uses them.
struct LegacyEmitterFields
{
    bool m_Enabled = true;
    bool m_Emit = true;
    // The min and max pairs bound random draws. A value between the two results even if they are
    // swapped, but the array is sized from the maximum.
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    // Particles per second for a continuous emitter, the size of the burst for a one-shot.
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    // Share of the emitter's own speed handed to new particles, used only when simulating in world
    // space.
    float emitterVelocityScale = 0.05f;
    // Given in world axes, while localVelocity and rndVelocity follow the emitter's rotation.
    Vector3f worldVelocity{0, 0, 0};
    Vector3f localVelocity{0, 0, 0};
    Vector3f tangentVelocity{0, 0, 0};
    Vector3f rndVelocity{0, 0, 0};
    bool useWorldSpace = true;
    bool rndRotation = false;
    // Degrees per second, spread to both sides of angularVelocity.
    float rndAngularVelocity = 0.0f;
    float angularVelocity = 0.0f;
    // Emits a single burst whenever no particles are left, instead of a steady rate.
    bool oneShot = false;

    static constexpr int kClassVersion = 2;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_Emit, "m_Emit");
        // Pads after the two bools so the floats start aligned; without it the fields that follow
        // would no longer match data already stored.
        transfer.Align();
        transfer.Transfer(minSize, "minSize");
        transfer.Transfer(maxSize, "maxSize");
        transfer.Transfer(minEnergy, "minEnergy");
        transfer.Transfer(maxEnergy, "maxEnergy");
        transfer.Transfer(minEmission, "minEmission");
        transfer.Transfer(maxEmission, "maxEmission");
        transfer.Transfer(worldVelocity, "worldVelocity");
        transfer.Transfer(localVelocity, "localVelocity");
        transfer.Transfer(rndVelocity, "rndVelocity");
        // In version 1 data a stored 2 becomes 2 / 40 = 0.05, the present default.
        transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
        // Version 1 stored the share 40 times larger.
        if (transfer.IsVersionAtMost(1))
            emitterVelocityScale /= 40.0f;
        transfer.Transfer(tangentVelocity, "tangentVelocity");
        transfer.Transfer(angularVelocity, "angularVelocity");
        transfer.Transfer(rndAngularVelocity, "rndAngularVelocity");
        transfer.Transfer(rndRotation, "rndRotation");
        // The strings belong to the stored form and need not match the members, so renaming a
        // member must leave its string alone.
        transfer.Transfer(useWorldSpace, "Simulate in Worldspace?");
        transfer.Transfer(oneShot, "m_OneShot");
    }
};

struct EllipsoidEmitterFields
{
    Vector3f ellipsoid{1, 1, 1};
    float minEmitterRange = 0.0f;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        // The emitter settings end in bools, so padding comes before the first vector.
        transfer.Align();
        transfer.Transfer(ellipsoid, "m_Ellipsoid");
        transfer.Transfer(minEmitterRange, "m_MinEmitterRange");
    }
};

struct MeshEmitterFields
{
    bool interpolateTriangles = false;
    bool systematic = false;
    float minNormalVelocity = 0.0f;
    float maxNormalVelocity = 0.0f;
    PPtr<Mesh> mesh;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        // Unlike the ellipsoid block there is no padding first: the two bools follow directly on
        // what was stored before them, and the padding comes after.
        transfer.Transfer(interpolateTriangles, "m_InterpolateTriangles");
        transfer.Transfer(systematic, "m_Systematic");
        transfer.Align();
        transfer.Transfer(minNormalVelocity, "m_MinNormalVelocity");
        transfer.Transfer(maxNormalVelocity, "m_MaxNormalVelocity");
        transfer.Transfer(mesh, "m_Mesh");
    }
};

// One stored colour key: a "ColorRGBA" node holding the packed bytes.
struct StoredColorKey
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The key states its own version, separate from that of the component around it.
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba");
    }
};

struct LegacyAnimatorFields
{
    Vector3f worldRotationAxis{0, 0, 0};
    Vector3f localRotationAxis{0, 0, 0};
    Vector3f rndForce{0, 0, 0};
    Vector3f force{0, 0, 0};
    float damping = 1.0f;
    float sizeGrow = 0.0f;
    // White in all five keys; only alpha changes, from 10 up to 255 at the middle key and back to
    // 10.
    ColorRGBA32 colorAnimation[5] = {
        {255, 255, 255, 10}, {255, 255, 255, 180}, {255, 255, 255, 255}, {255, 255, 255, 180}, {255, 255, 255, 10}};
    // 0 off; 1 on, no particles seen yet; 2 on, particles seen.
    int autodestructState = 0;
    bool doesAnimateColor = true;
    bool stopSimulation = false;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        // The keys are stored as five separately named nodes, not as an array, so each needs its
        // exact name.
        static constexpr const char* kKeyNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                     "colorAnimation[3]", "colorAnimation[4]"};
        transfer.Transfer(doesAnimateColor, "Does Animate Color?");
        transfer.Align();
        for (int k = 0; k < 5; ++k)
        {
            // Packed into the wrapper and unpacked again; when writing, this puts the same colour
            // back.
            StoredColorKey key{colorAnimation[k].GetPacked()};
            transfer.Transfer(key, kKeyNames[k]);
            colorAnimation[k].SetPacked(key.rgba);
        }
        transfer.Transfer(worldRotationAxis, "worldRotationAxis");
        transfer.Transfer(localRotationAxis, "localRotationAxis");
        transfer.Transfer(sizeGrow, "sizeGrow");
        transfer.Transfer(rndForce, "rndForce");
        transfer.Transfer(force, "force");
        transfer.Transfer(damping, "damping");
        transfer.Transfer(stopSimulation, "stopSimulation");
        // Only on or off is stored. State 2 is written as true and read into a new object as 1,
        // while an object already at 2 stays there when true is read over it.
        bool autodestruct = autodestructState != 0;
        transfer.Transfer(autodestruct, "autodestruct");
        if constexpr (TransferFunction::IsReading())
        {
            if (!autodestruct)
                autodestructState = 0;
            else if (autodestructState == 0)
                autodestructState = 1;
        }
        // Brings loaded values into range, so a stored 1.5 is used as 1.
        damping = std::clamp(damping, 0.0f, 1.0f);
    }
};

struct LegacyColliderFields
{
    float minKillVelocity = 0.0f;
    float bounceFactor = 0.5f;
    float collisionEnergyLoss = 0.0f;
    // All bits are set, so nothing is masked out by default.
    uint32_t collidesWith = 0xFFFFFFFFu;
    bool sendCollisionMessage = false;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(bounceFactor, "m_BounceFactor");
        transfer.Transfer(collisionEnergyLoss, "m_CollisionEnergyLoss");
        // The mask passes through this type to be stored in its form, and the bits are taken back
        // afterwards.
        CullingMaskField mask{collidesWith};
        transfer.Transfer(mask, "m_CollidesWith");
        collidesWith = mask.m_Bits;
        transfer.Transfer(sendCollisionMessage, "m_SendCollisionMessage");
        transfer.Align();
        transfer.Transfer(minKillVelocity, "m_MinKillVelocity");
    }
};

// "UV Animation": the texture sheet's tiles and how often a particle's life runs through them.
struct StoredUVAnimation
{
    // Defaults of one tile each way and one cycle describe a texture that is not split up.
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;
    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

struct LegacyRendererFields
{
    int renderMode = 0; // ParticleRenderMode
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float maxParticleSize = 0.25f;
    float cameraVelocityScale = 0.0f;
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;

    // Data before version 2 fills only xTile; yTile and cycles keep what they held, which is 1 and
    // 1 in a new object.
    static constexpr int kClassVersion = 2;

    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(renderMode, "m_StretchParticles");
        transfer.Transfer(lengthScale, "m_LengthScale");
        transfer.Transfer(velocityScale, "m_VelocityScale");
        transfer.Transfer(maxParticleSize, "m_MaxParticleSize");
        // Before version 2 only the horizontal tile count was stored.
        if (transfer.IsVersionAtMost(1))
            transfer.Transfer(xTile, "m_AnimatedTextureCount");
        else
        {
            // The three values are flat members here but one nested node in the stored form, so
            // they travel through the wrapper, starting from the current values.
            StoredUVAnimation uv{xTile, yTile, cycles};
            transfer.Transfer(uv, "UV Animation");
            xTile = uv.xTile, yTile = uv.yTile, cycles = uv.cycles;
        }
    }
};
