#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// Optional modules are reached only through the interface objects they install
// here at start-up. Each slot is null until its module's initialisation stores
// an object and null again after its clean-up; users call the getter and skip
// their work when it returns null, so the engine runs with any module absent.
//
// Setters run on the main thread during start-up and shut-down; getters may be
// called from any thread at any time.

// The operation tables of these classes belong to the installing modules,
// except the physics interface's, declared below for the code beneath the
// physics module that calls it.
class AnimationInterface;
class AnimationSyncInterface;
class AudioInterface;
class ClothInterface;
class ClusterInterface;
class RealtimeGIInterface;
class IMGUIInterface;
class ParticleSystemInterface;
class PhysicsInterface;
class Physics2DInterface;
class RaycastInterface;
class TerrainInterface;
class WindInterface;
class TextRenderingInterface;
class OcclusionCullingBackend; // published as the occlusion culling interface
class VRDeviceInterface;
class VehiclesInterface;
class VideoInterface;
class TransportInterface;
class ReservedModuleInterface;

class Component;
class Mesh;

// What a raycast hit.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    float distance = 0.0f;
    int32_t colliderInstanceID = 0;
};

// The raycast service of the 3D physics module; called from job worker threads.
class RaycastInterface
{
public:
    virtual ~RaycastInterface() = default;
    // True on a hit within maxDistance along the unit direction, against the
    // layers of the mask; the hit is written then.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                         int32_t flags, RaycastHit* hit) = 0;
};

// An opaque physics mesh made by the 3D physics module from a Mesh.
using PhysicsMeshHandle = void*;

// The operations of the 3D physics module that code outside it calls. The
// module installs its object at initialisation and removes it at clean-up.
class PhysicsInterface
{
public:
    virtual ~PhysicsInterface() = default;
    // Sets a CapsuleCollider's full height; nothing for another component.
    virtual void SetCapsuleColliderHeight(Component& collider, float height);
    // Creates a physics mesh of kind 0 or 1 (the module's two physics mesh
    // forms) from the mesh with the module's default creation parameters;
    // null when it cannot.
    virtual PhysicsMeshHandle CreatePhysicsMesh(Mesh& mesh, int kind);
    // The same from bytes the module cooked earlier and the mesh stored.
    virtual PhysicsMeshHandle CreatePhysicsMeshFromBaked(int kind, const void* data, size_t size);
    virtual void ReleasePhysicsMeshKind0(PhysicsMeshHandle handle);
    virtual void ReleasePhysicsMeshKind1(PhysicsMeshHandle handle);
};

AnimationInterface* GetAnimationInterface();
void SetAnimationInterface(AnimationInterface* object);
AnimationSyncInterface* GetAnimationSyncInterface();
void SetAnimationSyncInterface(AnimationSyncInterface* object);
AudioInterface* GetAudioInterface();
void SetAudioInterface(AudioInterface* object);
ClothInterface* GetClothInterface();
void SetClothInterface(ClothInterface* object);
ClusterInterface* GetClusterInterface();
void SetClusterInterface(ClusterInterface* object);
RealtimeGIInterface* GetRealtimeGIInterface();
void SetRealtimeGIInterface(RealtimeGIInterface* object);
IMGUIInterface* GetIMGUIInterface();
void SetIMGUIInterface(IMGUIInterface* object);
ParticleSystemInterface* GetParticleSystemInterface();
void SetParticleSystemInterface(ParticleSystemInterface* object);
PhysicsInterface* GetPhysicsInterface();
void SetPhysicsInterface(PhysicsInterface* object);
Physics2DInterface* GetPhysics2DInterface();
void SetPhysics2DInterface(Physics2DInterface* object);
RaycastInterface* GetRaycastInterface();
void SetRaycastInterface(RaycastInterface* object);
TerrainInterface* GetTerrainInterface();
void SetTerrainInterface(TerrainInterface* object);
WindInterface* GetWindInterface();
void SetWindInterface(WindInterface* object);
TextRenderingInterface* GetTextRenderingInterface();
void SetTextRenderingInterface(TextRenderingInterface* object);
OcclusionCullingBackend* GetOcclusionCullingInterface();
void SetOcclusionCullingInterface(OcclusionCullingBackend* object);
VRDeviceInterface* GetVRDeviceInterface();
void SetVRDeviceInterface(VRDeviceInterface* object);
VehiclesInterface* GetVehiclesInterface();
void SetVehiclesInterface(VehiclesInterface* object);
VideoInterface* GetVideoInterface();
void SetVideoInterface(VideoInterface* object);

// The transport module stores its object; nothing reads it back.
void SetTransportInterface(TransportInterface* object);

// No module of the player installs this one: always null.
ReservedModuleInterface* GetReservedModuleInterface();

// The player settings' colour space (1 means linear), or -1 while the player
// settings do not exist. The settings live above this layer, so the player
// shell installs the query at start-up; without it the answer is -1.
using ActiveColorSpaceQuery = int (*)();
int GetActiveColorSpace();
void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query);
