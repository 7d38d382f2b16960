#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

// Optional modules are reached only through the interface objects they install
// here at start-up. Each interface is an optional seam (<Topic>Seam() for
// <Topic>Interface) whose getter answers null until its module's
// initialisation installs an object and null again after its clean-up; users
// call the getter and skip their work when it returns null, so the engine
// runs with any module absent.
//
// Setters run on the main thread during start-up and shut-down; getters may be
// called from any thread at any time.

// The operation tables of these classes belong to the installing modules,
// except the physics and audio interfaces', declared below for the code
// beneath those modules that calls them.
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
class TerrainPhysicsInterface;
class WindInterface;
class TextRenderingInterface;
class OcclusionCullingBackend; // published as the occlusion culling interface
class VRDeviceInterface;
class VehiclesInterface;
class VideoInterface;
class TransportInterface;
class ReservedModuleInterface;

class Component;
class GameObject;
class Mesh;
class Object;
struct SphericalHarmonicsL2;
struct Collision;

// What the realtime GI module offers rendering and scene loading: the
// emission of a renderer's instance, its materials' refresh, and the GI data
// of a scene's folder.
class RealtimeGIInterface
{
public:
    virtual ~RealtimeGIInterface() = default;
    virtual bool SetEmissive(int32_t rendererInstanceID, const ColorRGBA& gammaColour) = 0;
    virtual bool UpdateGIMaterialsForRenderer(int32_t rendererInstanceID) = 0;
    virtual void LoadGIData(const char* folder) = 0;
    // The scene's path (its own, or the build settings' path of its index).
    virtual void LoadGIDataForScene(const char* scenePath) = 0;
    virtual void UpdateAllGIMaterials() = 0;
    // Zeroes the output and projects the skybox material (a Material) onto
    // harmonics; false when it could not be rendered.
    virtual bool ComputeSkyboxAmbientProbe(Object* skyboxMaterial, SphericalHarmonicsL2& out) = 0;
    // The camera's end-of-render step: the GI debug view over its picture.
    virtual void DrawGIDebugVisualisation() = 0;
};

// What the terrain physics module offers terrain code that does not depend
// on physics: a terrain collider for a game object, given the terrain data
// (or null); the new collider, or null when it could not be added.
class TerrainPhysicsInterface
{
public:
    virtual ~TerrainPhysicsInterface() = default;
    virtual Component* AddTerrainCollider(GameObject& gameObject, Object* terrainData) = 0;
};

// What a raycast hit.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    float distance = 0.0f;
    int32_t colliderInstanceID = 0;
};

// The particles of one collision batch: each moved from its previous to its
// new position this step, with its radius.
struct ParticleCollisionInput
{
    const Vector3f* previous = nullptr;
    const Vector3f* next = nullptr;
    const float* radii = nullptr;
    size_t count = 0;
};

// What one particle met (15 words): the particle, its segment (start and
// vector), the normal, the point to put the particle at, the collider and
// the collider's rigidbody (or the collider again when it has none).
struct ParticleCollisionRecord
{
    int32_t particleIndex = 0;
    Vector3f start;
    Vector3f segment;
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};

// The audio module's interface table, read by other areas through
// GetAudioInterface (its operations in slot order; the module defines
// them). Operations whose subsystems are not in this player answer their
// neutral value. Slots 12 to 15 serve script behaviours with an
// "OnAudioFilterRead" method: the filter and its kit DSP are opaque here.
class AudioInterface
{
public:
    virtual ~AudioInterface() = default;
    virtual void SetPause(bool pause) = 0;            // 0
    virtual void SetApplicationPause(bool pause) = 0; // 1
    virtual void FixedUpdate() = 0;                   // 2: listeners, then sources
    virtual void Update() = 0;                        // 3: the manager, then the sound manager
    virtual void MovieUpdate() = 0;                   // 4 to 8: movie playback hooks
    virtual void MovieLateUpdate() = 0;
    virtual void* CreateMovieAudio(void* movie) = 0;
    virtual void MovieAudioPause(void* audio, bool pause) = 0;
    virtual void MovieAudioStop(void* audio) = 0;
    virtual void* CreateMovieAudioObject(void* movie) = 0;             // 9
    virtual void* CreateAudioClipFromData(void* data) = 0;             // 10
    virtual bool IsSupportedStreamExtension(const char* fileName) = 0; // 11
    virtual void* GetOrCreateCustomFilterDSP(void* filter) = 0;        // 12: the filter's DSP, created when missing
    virtual void* CreateCustomFilter(void* behaviour) = 0;             // 13: a MonoBehaviour's new filter
    virtual void DestroyCustomFilter(void* filter) = 0;                // 14: stops its source, releases its DSP
    virtual void* GetCustomFilterDSP(void* filter) = 0;                // 15: the DSP as it stands, or null
    virtual void SetDSPBypass(void* dsp, bool bypass) = 0;             // 16: a kit DSP unit
    virtual void AwakeFromLoad() = 0;                                  // 17
    virtual bool SelectOutputDevice(const uint8_t* guid) = 0;          // 18: 16 bytes, or null (the default); success
    virtual void SetPreferredRecordDevice(const uint8_t* guid) = 0;    // 19: 16 bytes, or null
    virtual int GetOutputDriverCount() = 0;                            // 20
    virtual bool IsAudioDisabled() = 0;                                // 21
};

// The raycast service of the 3D physics module; called from job worker threads.
class RaycastInterface
{
public:
    virtual ~RaycastInterface() = default;
    // Appends a record for every particle whose swept sphere meets a
    // non-trigger collider on the mask's layers, among at most
    // maxCollisionShapes colliders near the segments (none below 1), those
    // on non-kinematic rigid bodies only with includeDynamic; the count
    // appended. interiorCollisions asks for hits on the back faces of meshes
    // too.
    virtual size_t CollideParticlesWithWorld(const ParticleCollisionInput& particles, uint32_t layerMask,
                                             bool includeDynamic, int maxCollisionShapes, bool interiorCollisions,
                                             std::vector<ParticleCollisionRecord>& out) = 0;
    // The same against the given colliders only (by instance id), trigger
    // colliders included: the particle trigger test.
    virtual size_t CollideParticlesWithColliders(const ParticleCollisionInput& particles, const int32_t* colliders,
                                                 size_t colliderCount, bool bothSides,
                                                 std::vector<ParticleCollisionRecord>& out) = 0;
    // True on a hit within maxDistance along the unit direction, against the
    // layers of the mask; the hit is written then.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                         int32_t flags, RaycastHit* hit) = 0;
    // Appends every hit of the ray; the count appended.
    virtual size_t RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                              int32_t flags, std::vector<RaycastHit>& out) = 0;
    // The instance id of the game object of the hit collider's rigidbody, else of the collider; 0 without one.
    virtual int32_t GetHitGameObject(const RaycastHit& hit) = 0;
};

// An opaque physics mesh made by the 3D physics module from a Mesh.
using PhysicsMeshHandle = void*;

// The operations of the 3D physics module that code outside it calls. The
// module installs its object at initialisation and removes it at clean-up.
// One touch of a character controller's move, as its hit message tells it.
struct ControllerColliderHitRecord
{
    Component* controller = nullptr;
    Component* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

// A collider's shape in world space, for code that copies or draws it:
// type 0 mesh (with its mesh; size the world scale), 1 box, 2 sphere, 3
// capsule along its rotated local y (sizes are full world extents).
// A rigid body's state as peers exchange it.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

struct ColliderShapeDescription
{
    Component* collider = nullptr;
    int32_t type = 0;
    Vector3f position;
    Quaternionf rotation = Quaternionf::Identity();
    Vector3f size;
    Mesh* mesh = nullptr;
};

class PhysicsInterface
{
public:
    virtual ~PhysicsInterface() = default;
    // The shape of a mesh, box, sphere or capsule collider; false for any
    // other component and for a mesh collider without a mesh.
    virtual bool DescribeColliderShape(Component& collider, ColliderShapeDescription& out) = 0;
    // The colliders overlapping the box (half extents), as the physics
    // overlap query finds them, in its order.
    virtual void OverlapBoxColliders(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                                     uint32_t layerMask, int32_t triggerInteraction, std::vector<Component*>& out) = 0;
    // Sets a CapsuleCollider's full height; nothing for another component.
    virtual void SetCapsuleColliderHeight(Component& collider, float height) = 0;
    // Creates a physics mesh of kind 0 or 1 (the module's two physics mesh
    // forms) from the mesh with the module's default creation parameters;
    // null when it cannot.
    virtual PhysicsMeshHandle CreatePhysicsMesh(Mesh& mesh, int kind) = 0;
    // The same from bytes the module cooked earlier and the mesh stored.
    virtual PhysicsMeshHandle CreatePhysicsMeshFromBaked(int kind, const void* data, size_t size) = 0;
    virtual void ReleasePhysicsMeshKind0(PhysicsMeshHandle handle) = 0;
    virtual void ReleasePhysicsMeshKind1(PhysicsMeshHandle handle) = 0;
    // The script's Collision of the contact record a collision message
    // carries, as seen from the side being delivered; null where no physics
    // script module builds one.
    virtual ScriptingObjectPtr ConvertCollisionToScripting(const Collision& collision) = 0;
    // The script's ControllerColliderHit of a touch; null where no physics
    // script module builds one.
    virtual ScriptingObjectPtr CreateControllerColliderHit(const ControllerColliderHitRecord& hit) = 0;
    // The world velocity of a Rigidbody component; zero for another component.
    virtual Vector3f GetRigidbodyVelocity(Component& rigidbody) = 0;
    // The Rigidbody on the game object, else on its nearest ancestor with
    // one, and its kinematic flag; null when there is none.
    virtual Component* FindRigidbodyInParents(GameObject& gameObject, bool& kinematic) = 0;
    // The scene's gravity.
    virtual Vector3f GetGravity() = 0;
    // A Rigidbody's world pose (from its physics actor) and velocities;
    // false for another component.
    virtual bool GetRigidbodyState(Component& rigidbody, RigidbodyState& out) = 0;
    // Sets position, rotation, velocity and angular velocity, in that order;
    // nothing for another component.
    virtual void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) = 0;
};

// One legacy animation state's playing state as peers exchange it.
struct AnimationStateRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

// What the legacy animation module offers modules that read and overwrite
// the playing state of an Animation component without linking against it.
// Another component has no states.
class AnimationSyncInterface
{
public:
    virtual ~AnimationSyncInterface() = default;
    // Builds the states when needed and returns their number.
    virtual int GetStateCount(Component& animation) = 0;
    // Fills at most count records (and at most one per state), in state order.
    virtual void GetStates(Component& animation, AnimationStateRecord* records, int count) = 0;
    // Applies at most count records (and at most one per state); the rest are ignored.
    virtual void SetStates(Component& animation, const AnimationStateRecord* records, int count) = 0;
};

// One active wind zone as the particle wind pass reads it: its world
// position and forward axis (the third column of its local-to-world
// matrix, scale included), its mode (0 directional, 1 spherical), radius,
// main force and pulse.
struct WindZoneSample
{
    Vector3f position;
    Vector3f forward;
    int32_t mode = 0;
    float radius = 0.0f;
    float windMain = 0.0f;
    float pulseMagnitude = 0.0f;
    float pulseFrequency = 0.0f;
};

// The scene's active wind zones, in list order, from the module that keeps
// them; a player without one has no wind.
class WindInterface
{
public:
    virtual ~WindInterface() = default;
    virtual void GetActiveWindZones(std::vector<WindZoneSample>& out) = 0;
};

ModuleInterfaceSeam<AnimationInterface>& AnimationSeam();
AnimationInterface* GetAnimationInterface();
void SetAnimationInterface(AnimationInterface* object);
ModuleInterfaceSeam<AnimationSyncInterface>& AnimationSyncSeam();
AnimationSyncInterface* GetAnimationSyncInterface();
void SetAnimationSyncInterface(AnimationSyncInterface* object);
ModuleInterfaceSeam<AudioInterface>& AudioSeam();
AudioInterface* GetAudioInterface();
void SetAudioInterface(AudioInterface* object);
ModuleInterfaceSeam<ClothInterface>& ClothSeam();
ClothInterface* GetClothInterface();
void SetClothInterface(ClothInterface* object);
ModuleInterfaceSeam<ClusterInterface>& ClusterSeam();
ClusterInterface* GetClusterInterface();
void SetClusterInterface(ClusterInterface* object);
ModuleInterfaceSeam<RealtimeGIInterface>& RealtimeGISeam();
RealtimeGIInterface* GetRealtimeGIInterface();
void SetRealtimeGIInterface(RealtimeGIInterface* object);
ModuleInterfaceSeam<IMGUIInterface>& IMGUISeam();
IMGUIInterface* GetIMGUIInterface();
void SetIMGUIInterface(IMGUIInterface* object);
ModuleInterfaceSeam<ParticleSystemInterface>& ParticleSystemSeam();
ParticleSystemInterface* GetParticleSystemInterface();
void SetParticleSystemInterface(ParticleSystemInterface* object);
ModuleInterfaceSeam<PhysicsInterface>& PhysicsSeam();
PhysicsInterface* GetPhysicsInterface();
void SetPhysicsInterface(PhysicsInterface* object);
ModuleInterfaceSeam<Physics2DInterface>& Physics2DSeam();
Physics2DInterface* GetPhysics2DInterface();
void SetPhysics2DInterface(Physics2DInterface* object);
ModuleInterfaceSeam<RaycastInterface>& RaycastSeam();
RaycastInterface* GetRaycastInterface();
void SetRaycastInterface(RaycastInterface* object);
ModuleInterfaceSeam<TerrainInterface>& TerrainSeam();
TerrainInterface* GetTerrainInterface();
void SetTerrainInterface(TerrainInterface* object);
ModuleInterfaceSeam<TerrainPhysicsInterface>& TerrainPhysicsSeam();
TerrainPhysicsInterface* GetTerrainPhysicsInterface();
void SetTerrainPhysicsInterface(TerrainPhysicsInterface* object);
ModuleInterfaceSeam<WindInterface>& WindSeam();
WindInterface* GetWindInterface();
void SetWindInterface(WindInterface* object);
ModuleInterfaceSeam<TextRenderingInterface>& TextRenderingSeam();
TextRenderingInterface* GetTextRenderingInterface();
void SetTextRenderingInterface(TextRenderingInterface* object);
ModuleInterfaceSeam<OcclusionCullingBackend>& OcclusionCullingSeam();
OcclusionCullingBackend* GetOcclusionCullingInterface();
void SetOcclusionCullingInterface(OcclusionCullingBackend* object);
ModuleInterfaceSeam<VRDeviceInterface>& VRDeviceSeam();
VRDeviceInterface* GetVRDeviceInterface();
void SetVRDeviceInterface(VRDeviceInterface* object);
ModuleInterfaceSeam<VehiclesInterface>& VehiclesSeam();
VehiclesInterface* GetVehiclesInterface();
void SetVehiclesInterface(VehiclesInterface* object);
ModuleInterfaceSeam<VideoInterface>& VideoSeam();
VideoInterface* GetVideoInterface();
void SetVideoInterface(VideoInterface* object);

// The transport module stores its object; nothing reads it back.
ModuleInterfaceSeam<TransportInterface>& TransportSeam();
void SetTransportInterface(TransportInterface* object);

// No module of the player installs this one: always null.
ReservedModuleInterface* GetReservedModuleInterface();

// The player settings' colour space (1 means linear), or -1 while the player
// settings do not exist. The settings live above this layer: the player
// shell installs the query when its area registers; without it the answer
// is -1.
class ActiveColorSpaceInterface
{
public:
    virtual int GetActiveColorSpace() = 0;

protected:
    ~ActiveColorSpaceInterface() = default;
};

class NullActiveColorSpaceInterface final : public ActiveColorSpaceInterface
{
public:
    int GetActiveColorSpace() override { return -1; }
};

Seam<ActiveColorSpaceInterface>& ActiveColorSpaceSeam();
int GetActiveColorSpace();
