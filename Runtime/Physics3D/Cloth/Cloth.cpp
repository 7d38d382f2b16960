/*
 * Runs a simulated cloth on the vertices of a skinned mesh. Create turns the shared mesh into
 * particles and a fabric, puts the kit cloth into the scene and links it to the renderer. In a
 * frame, Update passes on the accelerations and moves the fade, OnSkinned takes the skinned
 * vertices as targets and limits, and WriteBack puts the simulated positions into that same
 * buffer, so it needs an OnSkinned before it. Setters store their value and pass it to the kit
 * cloth if there is one; ApplySettings sends the stored values again after creation or loading.
 * Release undoes Create and may run at any stage.
 */
#include "Runtime/Physics3D/Cloth/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ClothInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Cloth/ClothKit.h"
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

namespace
{
// The largest finite float. A distance that reaches it means that the particle has no limit.
constexpr float kUnconstrained = 3.4028235e38f;

// The one generator of the random acceleration.
Rand s_RandomAcceleration(0);

float RandomIn(float amplitude)
{
    // Spreads the generator's 0 to 1 over both signs: 0.75 with an amplitude of 2 gives (1.5 - 1)
    // * 2 = 1.
    return (s_RandomAcceleration.GetFloat() * 2.0f - 1.0f) * amplitude;
}

// Clamps value into [low, high] with the setter's messages; high < 0: no top.
float ClampSetting(float value, float low, float high, bool lowExclusive, const Object* context)
{
    // A NaN fails this comparison and the one below, so it comes back unchanged; callers test with
    // Usable before handing it to the kit.
    if (lowExclusive ? value <= low : value < low)
    {
        ErrorStringObject(lowExclusive ? "value must be greater than 0"
                                       : "value must be greater than or equal to "
                                         "0",
                          context);
        return low;
    }
    if (high >= 0 && value > high)
    {
        ErrorStringObject("value must be smaller than or equal to 1", context);
        return high;
    }
    return value;
}

// A NaN never reaches the kit: it keeps its last valid value.
bool Usable(float value)
{
    // Infinities are refused as well as NaN.
    return std::isfinite(value);
}
bool Usable(const Vector3f& v)
{
    // One bad component rejects the whole vector.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3f ReadVector(const uint8_t* base, uint32_t index, uint32_t stride)
{
    Vector3f v;
    // The vertices are interleaved in a byte buffer, so the copy makes no demand on alignment.
    // Index 2 with a stride of 24 reads from byte 48.
    memcpy(&v, base + size_t(index) * stride, sizeof(v));
    return v;
}
void WriteVector(uint8_t* base, uint32_t index, uint32_t stride, const Vector3f& v)
{
    // Writes just the vector itself; the other data within the stride stays as it was.
    memcpy(base + size_t(index) * stride, &v, sizeof(v));
}
} // namespace

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Cloth)

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_UpdateNode(this)
{
    // The renderer is given this link and not the cloth, so the link has to know its owner from
    // the start.
    m_Link.cloth = this;
    Reset();
}

Cloth::~Cloth()
{
    Release();
}

void Cloth::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{183, "Cloth"};
    // Create looks for the SkinnedMeshRenderer on the same game object and gives up without one.
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.requiredComponents[1] = TypeOf<SkinnedMeshRenderer>();
    RegisterObjectClass<Cloth>(registry, info);
}

void Cloth::Reset()
{
    // Restores the stored settings only. A live kit cloth does not hear of them before
    // ApplySettings runs.
    Super::Reset();
    m_StretchingStiffness = 1;
    m_BendingStiffness = 0;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0;
    m_ExternalAcceleration = m_RandomAcceleration = Vector3f(0, 0, 0);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

// The order and the names make up the stored layout, so a moved or renamed field changes how saved
// data is read.
template <class TransferFunction> void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    // The two bools leave the stream off the boundary that the following float needs; the later
    // Align calls do the same after bools and after the array.
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients");
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}

// ---------------------------------------------------------------------------
// Lifecycle

void Cloth::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // Does nothing without a kit cloth. On a reload it brings the live one up to date, and a new
    // one gets its settings during creation.
    ApplySettings();
    GameObject* gameObject = GetGameObject();
    // Three cases: an inactive or disabled cloth gives everything back, a live one is only marked
    // so that the next Update wakes it, and otherwise one is made.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !GetEnabled())
        Release();
    else if (m_KitCloth != nullptr)
        m_Dirty = true;
    else
        Create();
    // Set outright and not counted up, because this method can run more than once on the same
    // object.
    m_PauseCount = GetEnabled() ? 0 : 1;
    UpdatePause();
}

void Cloth::SetEnabled(bool enabled)
{
    // The early return keeps m_PauseCount balanced: it moves by one for a real change and not for
    // a repeated call.
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    m_PauseCount += enabled ? -1 : 1;
    if (enabled)
    {
        // The cloth fades in from the skinned shape within 0.1 s, and m_Reset makes the next
        // OnSkinned put the particles onto that shape first.
        m_Fade = 0;
        m_FadeTarget = 1;
        m_FadeTime = 0.1f;
        m_Reset = true;
        // A kit cloth kept from before is put back into the scene by this call, not built again.
        Create();
    }
    else if (m_KitCloth != nullptr && m_KitCloth->getScene() != nullptr)
        m_KitCloth->getScene()->removeActor(*m_KitCloth, true);
    // Comes after Create, since a paused cloth is woken only when it is in a scene.
    UpdatePause();
}

void Cloth::AddToManager()
{
    // The skeleton may have moved in the meantime, so the particles start again from the next
    // skinned pose.
    m_Reset = true;
    if (BehaviourManager* manager = GetUpdateBehaviourManager())
        manager->AddBehaviour(m_UpdateNode, -1);
}

void Cloth::RemoveFromManager()
{
    // Without a manager the node takes itself out of whatever list it is in.
    if (BehaviourManager* manager = GetUpdateBehaviourManager())
        manager->RemoveBehaviour(m_UpdateNode);
    else
        m_UpdateNode.Unlink();
}

void Cloth::UpdatePause()
{
    if (m_KitCloth == nullptr)
        return;
    // m_Paused records that the sleep came from here. A cloth that had already fallen asleep by
    // itself is not marked, and so it is not woken when the pause ends.
    if (m_PauseCount != 0)
    {
        if (!m_KitCloth->isSleeping())
        {
            m_KitCloth->putToSleep();
            m_Paused = true;
        }
    }
    else if (m_Paused)
    {
        m_Paused = false;
        if (m_KitCloth->getScene() != nullptr)
            m_KitCloth->wakeUp();
    }
}

void Cloth::ClearRendererLink()
{
    // Forgets the renderer without calling it. The output pointers go too, because they lead into
    // the renderer's vertex buffer.
    m_Renderer = nullptr;
    m_OutPositions = m_OutNormals = nullptr;
}

void Cloth::Release()
{
    // The wait has to come before release(), or the running job would read freed memory.
    if (ClothInterface* module = GetClothInterface())
        if (m_KitCloth != nullptr)
            module->FinishFrame(); // the job may still read this cloth
    if (m_KitCloth != nullptr)
    {
        m_KitCloth->release();
        m_KitCloth = nullptr;
    }
    // The renderer may be gone already without telling us (destroyed in the
    // same batch, or in a program without the cloth module): only a renderer
    // still known by its instance id is asked.
    if (m_Renderer != nullptr && Object::FindByInstanceID(m_RendererInstanceID) == m_Renderer &&
        m_Renderer->GetCloth() == &m_Link)
        m_Renderer->SetCloth(nullptr);
    m_Renderer = nullptr;
    m_OutPositions = m_OutNormals = nullptr;
    // The counts return to "nothing built", but m_Mesh stays, so that CreateKitCloth can still
    // tell whether the next mesh is a different one.
    m_ParticleCount = 0;
    m_VertexCount = 0;
}

// The renderer's root bone comes first and the own Transform is the fallback. Pose, scale and
// colliders all go through here, so that they share one frame; null means that there is no game
// object or no Transform.
Transform* Cloth::GetClothRoot() const
{
    if (m_Renderer != nullptr)
        if (Transform* root = m_Renderer->GetActualRootBone())
            return root;
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->FindComponent<Transform>() : nullptr;
}

bool Cloth::CheckMeshChanged(SkinnedMeshRenderer& renderer)
{
    Mesh* mesh = renderer.GetSharedMesh();
    // The vertex count is compared as well, because the same mesh object can be given new
    // geometry. True reports the attempt to rebuild, even if Create then fails.
    if (mesh == m_Mesh && (mesh == nullptr || mesh->GetVertexCount() == m_VertexCount))
        return false;
    Release();
    Create();
    return true;
}

// ---------------------------------------------------------------------------
// Creation

void Cloth::Create()
{
    // An existing kit cloth was only taken out of the scene, so it goes back in with its particles
    // as they were.
    if (m_KitCloth != nullptr)
    {
        if (ClothInterface* module = GetClothInterface())
            if (PxClothScene* scene = module->GetScene())
            {
                m_KitCloth->userData = this;
                scene->addActor(*m_KitCloth);
                // A cloth put to sleep by a pause stays asleep; UpdatePause wakes it.
                if (m_KitCloth->isSleeping() && !m_Paused)
                    m_KitCloth->wakeUp();
            }
        return;
    }
    // No kit cloth exists at this point, so what this clears is an earlier renderer link and the
    // counts.
    Release();
    GameObject* gameObject = GetGameObject();
    SkinnedMeshRenderer* renderer = gameObject != nullptr ? gameObject->FindComponent<SkinnedMeshRenderer>() : nullptr;
    if (renderer == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", this);
        return;
    }
    m_Renderer = renderer;
    m_RendererInstanceID = renderer->GetInstanceID();
    // Linked before the mesh is looked at, so that a renderer without a mesh keeps its cloth and
    // CheckMeshChanged can build it once a mesh is there.
    renderer->SetCloth(&m_Link);
    if (renderer->GetSharedMesh() == nullptr)
        return;
    if (!CreateKitCloth())
    {
        // With a vertex count of zero, CheckMeshChanged sees a difference from a mesh that has
        // vertices and tries the creation again.
        m_ParticleCount = 0;
        m_VertexCount = 0;
    }
}

bool Cloth::CreateKitCloth()
{
    Transform* root = GetClothRoot();
    if (root == nullptr)
        return false;
    // The scale is multiplied into the particles below, so a zero scale would collapse them into
    // one point.
    if (Magnitude(root->GetLossyScale()) < 1.1920929e-7f)
    {
        WarningStringObject("Cannot initialise Cloth: scale is zero!", this);
        return false;
    }
    // Starts the motion measured by Update here; an older position would act as a sudden gust.
    m_PreviousRootPosition = root->GetPosition();
    Mesh* mesh = m_Renderer->GetSharedMesh();
    // The coefficients belong to the particles of one mesh and mean nothing on another. A vertex
    // count of zero stands for "not known" and keeps them, as after loading.
    if ((m_Mesh != nullptr && m_Mesh != mesh) || (m_VertexCount != 0 && m_VertexCount != mesh->GetVertexCount()))
        m_Coefficients.clear();
    m_Mesh = mesh;
    DynamicArray<Vector3f> positions;
    // Yields the particle positions, the triangles as particle indices and the particle of each
    // mesh vertex. Several vertices may share a particle.
    if (!ExtractCollisionData(*mesh, positions, m_Triangles, m_VertexToParticle))
    {
        ErrorStringObject("Cannot initialize Cloth: Unable to extract collision mesh", this);
        return false;
    }
    m_VertexCount = mesh->GetVertexCount();
    // Degenerate triangles go: the last one takes the place, which is looked at again.
    size_t triangleCount = m_Triangles.Size() / 3;
    for (size_t t = 0; t < triangleCount;)
    {
        uint16_t* tri = m_Triangles.Data() + t * 3;
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
        {
            // With four triangles and number 1 degenerate, the count drops to 3, triangle 3 moves
            // into slot 1 and t stays at 1.
            --triangleCount;
            memcpy(tri, m_Triangles.Data() + triangleCount * 3, sizeof(uint16_t) * 3);
        }
        else
            ++t;
    }
    m_Triangles.Resize(triangleCount * 3);
    m_ParticleCount = uint32_t(positions.Size());

    ClothInterface* module = GetClothInterface();
    PxClothScene* scene = module != nullptr ? module->GetScene() : nullptr;
    if (scene == nullptr)
        return false;
    // The particles are given in the frame of the root, so the scene's gravity is turned into that
    // frame for building the fabric.
    const PxVec3 localGravity = ToKit(root->GetRotation()).rotateInv(scene->getGravity());

    // Cuts or fills the stored list to one entry per particle, which the indexing below depends
    // on.
    m_Coefficients.resize(m_ParticleCount);
    const Matrix3x3f scale = root->GetWorldScaleMatrix();
    std::vector<PxClothParticle> particles(m_ParticleCount);
    m_ParticlePositions.Resize(m_ParticleCount);
    m_HasFixedParticles = false;
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        // The kit's pose carries position and rotation but no scale, so the scale goes into the
        // points themselves.
        m_ParticlePositions[i] = scale.MultiplyVector3(positions[i]);
        particles[i].pos = ToKit(m_ParticlePositions[i]);
        // An inverse weight of 0 means infinite mass: a particle with no room to move is held
        // fixed.
        particles[i].invWeight = m_Coefficients[i].maxDistance > 0 ? 1.0f : 0.0f;
        // Kept for later, since ApplyTethers and Update behave differently when nothing holds the
        // cloth.
        m_HasFixedParticles |= particles[i].invWeight == 0;
        anyFree |= particles[i].invWeight != 0;
    }
    ComputeParticleNormals();
    // Also catches a mesh without particles, so particles[0] exists below.
    if (!anyFree)
    {
        LogStringObject("All cloth particles are fixed so the Cloth component is not initialized", this);
        return false;
    }
    PxClothMeshDesc desc;
    // Points and inverse masses lie in the same array, so both use the particle size as their
    // stride. A triangle takes 6 bytes, three indices of 16 bits.
    desc.points = {&particles[0].pos, sizeof(PxClothParticle), m_ParticleCount};
    desc.invMasses = {&particles[0].invWeight, sizeof(PxClothParticle), m_ParticleCount};
    desc.triangles = {m_Triangles.Data(), 6, uint32_t(m_Triangles.Size() / 3)};
    PxClothFabric* fabric = PxClothFabricCreate(GetPhysicsObject(), desc, localGravity, true);
    if (fabric == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create PhysX PxClothFabric", this);
        return false;
    }
    m_KitCloth = new PxCloth(PxTransform(), *fabric, particles.data(), 0);
    // Needs m_KitCloth, and the frame of the root that GetClothRoot gives.
    SetupColliders();
    m_KitCloth->userData = this;
    scene->addActor(*m_KitCloth);
    m_OutPositions = m_OutNormals = nullptr;
    StoreWorldBounds();
    // Comes after m_HasFixedParticles has been worked out, because the tethers depend on it.
    ApplySettings();
    return true;
}

void Cloth::ComputeParticleNormals()
{
    m_ParticleNormals.Resize(m_ParticlePositions.Size());
    for (Vector3f& n : m_ParticleNormals)
        n = Vector3f(0, 0, 0);
    for (size_t t = 0; t + 2 < m_Triangles.Size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        // Indices beyond the position list are skipped, since WriteBack sizes that list by the
        // kit's particle count.
        if (a >= m_ParticlePositions.Size() || b >= m_ParticlePositions.Size() || c >= m_ParticlePositions.Size())
            continue;
        // The cross product is left unnormalised, so a larger triangle weighs more: edges of
        // length 1 at a right angle add a vector of length 1, edges of length 2 add one of length
        // 4.
        const Vector3f n =
            Cross(m_ParticlePositions[b] - m_ParticlePositions[a], m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] += n;
        m_ParticleNormals[b] += n;
        m_ParticleNormals[c] += n;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        const float length = Magnitude(n);
        // A particle without a usable triangle gets a zero normal instead of a division by almost
        // nothing.
        n = length > 1e-5f ? n / length : Vector3f(0, 0, 0);
    }
}

void Cloth::StoreWorldBounds()
{
    if (m_KitCloth == nullptr)
        return;
    const PxBounds3 b = m_KitCloth->getWorldBounds(1.0f);
    // The renderer reads its bounds as centre and half size: from 1 to 5 becomes centre 3 and
    // extent 2.
    m_Link.bounds = AABB(FromKit((b.minimum + b.maximum) * 0.5f), FromKit((b.maximum - b.minimum) * 0.5f));
}

// ---------------------------------------------------------------------------
// Settings

void Cloth::ApplyStretching()
{
    if (m_KitCloth == nullptr)
        return;
    for (PxClothFabricPhaseType::Enum type : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        // The configuration is read, changed in one field and written back, so its other values
        // survive.
        PxClothStretchConfig config = m_KitCloth->getStretchConfig(type);
        if (Usable(m_StretchingStiffness))
            config.stiffness = m_StretchingStiffness;
        m_KitCloth->setStretchConfig(type, config);
    }
    PxClothStretchConfig bending = m_KitCloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    if (Usable(m_BendingStiffness))
        bending.stiffness = m_BendingStiffness;
    m_KitCloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, bending);
}

void Cloth::ApplyTethers()
{
    // Tethers tie free particles to fixed ones, so without a fixed particle they are given no
    // stiffness.
    if (m_KitCloth != nullptr)
        m_KitCloth->setTetherConfig({m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f});
}

void Cloth::ApplyVirtualParticles()
{
    if (m_KitCloth == nullptr)
        return;
    // Each virtual particle sits at the middle of its triangle, with a third of the weight at each
    // corner.
    const PxVec3 weights(0.33333334f, 0.33333334f, 0.33333334f);
    std::vector<uint32_t> indices;
    if (m_UseVirtualParticles)
        for (size_t t = 0; t + 2 < m_Triangles.Size(); t += 3)
            indices.insert(indices.end(), {m_Triangles[t], m_Triangles[t + 1], m_Triangles[t + 2], 0u});
    m_KitCloth->setVirtualParticles(uint32_t(indices.size() / 4), indices.data(), 1, &weights);
}

void Cloth::ApplySettings()
{
    // External and random acceleration and the world velocity scale are absent below, because
    // Update reads them every time it runs.
    if (m_KitCloth == nullptr)
        return;
    ApplyStretching();
    ApplyTethers();
    // The kit's flag switches gravity off, so the setting goes in inverted.
    m_KitCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    if (Usable(m_Damping))
        m_KitCloth->setDampingCoefficient(PxVec3(m_Damping));
    if (Usable(m_WorldAccelerationScale))
        m_KitCloth->setInertiaScale(m_WorldAccelerationScale);
    if (Usable(m_Friction))
        m_KitCloth->setFrictionCoefficient(m_Friction);
    if (Usable(m_CollisionMassScale))
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
    m_KitCloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    ApplyVirtualParticles();
    if (Usable(m_SolverFrequency))
        m_KitCloth->setSolverFrequency(m_SolverFrequency);
    if (Usable(m_SleepThreshold))
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::SetStretchingStiffness(float value)
{
    m_StretchingStiffness = ClampSetting(value, 0, 1, true, this);
    ApplyStretching();
}

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampSetting(value, 0, 1, false, this);
    ApplyStretching();
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampSetting(value, 0, 1, false, this);
    if (m_KitCloth != nullptr && Usable(m_Damping))
        m_KitCloth->setDampingCoefficient(PxVec3(m_Damping));
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    // Only a real change marks the cloth, so a script that sets the same value every frame does
    // not keep it awake.
    m_Dirty |= !(value == m_ExternalAcceleration);
    m_ExternalAcceleration = value;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    m_Dirty |= !(value == m_RandomAcceleration);
    m_RandomAcceleration = value;
}

void Cloth::SetWorldVelocityScale(float value)
{
    // Update reads the value itself, so nothing is sent to the kit here.
    m_Dirty |= value != m_WorldVelocityScale;
    m_WorldVelocityScale = value;
}

void Cloth::SetWorldAccelerationScale(float value)
{
    m_WorldAccelerationScale = value;
    // The value is stored as given, without clamping; a value that is not finite does not reach
    // the kit.
    if (m_KitCloth != nullptr && Usable(value))
        m_KitCloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampSetting(value, 0, 1, false, this);
    if (m_KitCloth != nullptr && Usable(m_Friction))
        m_KitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    // The negative top switches the upper check off, so any finite mass scale from 0 up is
    // accepted.
    m_CollisionMassScale = ClampSetting(value, 0, -1, false, this);
    if (m_KitCloth != nullptr && Usable(m_CollisionMassScale))
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    // The whole list is sent again, empty when the setting is off.
    ApplyVirtualParticles();
}

void Cloth::SetSolverFrequency(float value)
{
    // A NaN passes this comparison and is stored, but the test below keeps it from the kit.
    if (value < 1)
    {
        ErrorStringObject("value must be greater than or equal to 1", this);
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_KitCloth != nullptr && Usable(value))
        m_KitCloth->setSolverFrequency(value);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampSetting(value, 0, -1, false, this);
    if (m_KitCloth != nullptr && Usable(m_SleepThreshold))
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::SetCoefficients(const ClothConstrainCoefficients* values, size_t count)
{
    // The count is one per particle, as built by CreateKitCloth. Before that it is zero, and any
    // filled array is refused.
    if (count != m_ParticleCount)
    {
        ErrorStringObject("Number of coefficients must match number of vertices!", this);
        return;
    }
    // OnSkinned picks up the new distances the next time it runs.
    m_Coefficients.assign(values, values + count);
}

void Cloth::SetCapsuleColliders(const std::vector<PPtr<CapsuleCollider>>* colliders)
{
    if (colliders == nullptr)
    {
        ErrorStringObject("capsuleColliders array is null", this);
        return;
    }
    m_CapsuleColliders.assign(colliders->begin(), colliders->end());
    SetupColliders();
}

void Cloth::SetSphereColliders(const std::vector<ClothSphereColliderPair>* colliders)
{
    if (colliders == nullptr)
    {
        ErrorStringObject("sphereColliders array is null", this);
        return;
    }
    m_SphereColliders.assign(colliders->begin(), colliders->end());
    SetupColliders();
}

void Cloth::SetEnabledFading(bool enabled, float interpolationTime)
{
    // Has to come first, because SetEnabled writes its own fade target and time, which the lines
    // below replace. Fading out leaves the component enabled until UpdateFade has brought the fade
    // down to 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_FadeTarget = enabled ? 1.0f : 0.0f;
    m_FadeTime = interpolationTime;
}

void Cloth::ClearTransformMotion()
{
    Transform* root = GetClothRoot();
    if (root == nullptr)
        return;
    // Sets the pose directly and not as a target, so the kit sees no motion from the jump. The
    // stored position below does the same for the velocity that Update works out.
    if (m_KitCloth != nullptr)
        m_KitCloth->setGlobalPose(PxTransform(ToKit(root->GetPosition()), ToKit(root->GetRotation())));
    m_PreviousRootPosition = root->GetPosition();
}

// ---------------------------------------------------------------------------
// Colliders

void Cloth::SetupColliders()
{
    if (m_KitCloth == nullptr)
        return;
    m_SphereList.clear();
    m_CapsuleList.clear();
    m_CapsulePairs.clear();
    auto indexOf = [this](const SphereCollider* sphere) -> uint32_t
    {
        // A sphere used by several pairs is entered once: pairs (A, B) and (B, C) give the list A,
        // B, C and the capsules (0, 1) and (1, 2).
        auto it = std::find(m_SphereList.begin(), m_SphereList.end(), sphere);
        if (it != m_SphereList.end())
            return uint32_t(it - m_SphereList.begin());
        m_SphereList.push_back(sphere);
        return uint32_t(m_SphereList.size() - 1);
    };
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const SphereCollider* first = pair.first.Resolve();
        const SphereCollider* second = pair.second.Resolve();
        // The 0 for a missing sphere is a filler and is never used as an index, because a pair
        // needs both ends.
        const uint32_t a = first != nullptr ? indexOf(first) : 0;
        const uint32_t b = second != nullptr ? indexOf(second) : 0;
        // A pair with one end missing, or with the same sphere twice, still collides as a single
        // sphere.
        if (first != nullptr && second != nullptr && first != second)
            m_CapsulePairs.emplace_back(a, b);
    }
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
        if (const CapsuleCollider* c = capsule.Resolve())
            m_CapsuleList.push_back(c);
    // Each capsule collider brings two end spheres, placed after the plain ones. With 3 spheres,
    // capsule 1 uses 3 + 2 = 5 and 6. UpdateColliderSpheres has to append them in this same order.
    const uint32_t base = uint32_t(m_SphereList.size());
    for (uint32_t i = 0; i < m_CapsuleList.size(); ++i)
        m_CapsulePairs.emplace_back(base + 2 * i, base + 2 * i + 1);
    UpdateColliderSpheres();
}

void Cloth::UpdateColliderSpheres()
{
    if (m_KitCloth == nullptr)
        return;
    Transform* root = GetClothRoot();
    Matrix4x4f m;
    // The matrix leaves out the scale because the particles already contain it; applying it here
    // would put the spheres in the wrong place.
    if (root != nullptr)
        m = root->GetWorldToLocalMatrixNoScale();
    else
        m.SetIdentity();
    std::vector<PxClothCollisionSphere> spheres;
    spheres.reserve(m_SphereList.size() + 2 * m_CapsuleList.size());
    for (const SphereCollider* sphere : m_SphereList)
        spheres.push_back(
            {ToKit(m.MultiplyPoint3(sphere->GetWorldCenter())), sphere->ComputeScaledRadius(Vector3f(1, 1, 1))});
    for (const CapsuleCollider* capsule : m_CapsuleList)
    {
        const CapsuleCollider::RadiusAndLength rl = capsule->ComputeScaledRadiusAndLength(Vector3f(1, 1, 1));
        Matrix4x4f pose;
        MultiplyMatrices4x4(m, capsule->GetWorldPoseMatrix(), pose);
        // The ends lie on the capsule's own x axis, half the length to each side: a length of 2
        // puts them at 1 and -1.
        const float h = rl.length * 0.5f;
        spheres.push_back({ToKit(pose.MultiplyPoint3(Vector3f(h, 0, 0))), rl.radius});
        spheres.push_back({ToKit(pose.MultiplyPoint3(Vector3f(-h, 0, 0))), rl.radius});
    }
    // The capsules name their ends by sphere index, so the spheres have to be in place first.
    m_KitCloth->setCollisionSpheres(spheres.data(), uint32_t(spheres.size()));
    for (const auto& [a, b] : m_CapsulePairs)
        m_KitCloth->addCollisionCapsule(a, b);
}

// ---------------------------------------------------------------------------
// Per frame

void Cloth::Update()
{
    const TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_KitCloth != nullptr)
    {
        Vector3f acceleration =
            m_ExternalAcceleration + Vector3f(RandomIn(m_RandomAcceleration.x), RandomIn(m_RandomAcceleration.y),
                                              RandomIn(m_RandomAcceleration.z));
        Transform* root = GetClothRoot();
        const Vector3f position = root != nullptr ? root->GetPosition() : m_PreviousRootPosition;
        // Counted only when something holds the cloth; the fixed particles follow the root and the
        // free ones lag behind.
        if (m_HasFixedParticles && time != nullptr)
        {
            // Previous minus current points against the motion, and the force grows with the
            // square of the speed. A root moving at 2 along x gives v = -2, and with a scale of
            // 0.5 the acceleration is -2 * 2 * 0.5 = -2.
            const Vector3f v = (m_PreviousRootPosition - position) * time->GetInvDeltaTime();
            acceleration += v * Magnitude(v) * m_WorldVelocityScale;
        }
        m_PreviousRootPosition = position;
        // If the sum is not finite, the kit keeps the acceleration it had.
        if (Usable(acceleration))
            m_KitCloth->setExternalAcceleration(ToKit(acceleration));
    }
    // Also runs without a kit cloth, so that a fade-out still ends by disabling the component.
    UpdateFade(dt);
    // Comes after the fade, which may just have disabled and paused the cloth; waking it then
    // would undo the pause.
    if (m_KitCloth != nullptr && m_Dirty && !m_Paused)
        m_KitCloth->wakeUp();
    m_Dirty = false;
}

void Cloth::UpdateFade(float deltaTime)
{
    if (m_Fade != m_FadeTarget)
    {
        // A fade time of zero jumps to the target and avoids the division below.
        if (m_FadeTime == 0)
            m_Fade = m_FadeTarget;
        else
        {
            // A frame of 0.02 s in a fade of 0.1 s moves it by 0.2, and min and max stop it at the
            // target.
            const float step = deltaTime / m_FadeTime;
            m_Fade =
                m_Fade < m_FadeTarget ? std::min(m_Fade + step, m_FadeTarget) : std::max(m_Fade - step, m_FadeTarget);
        }
    }
    // True once a fade-out has arrived; the component is disabled only then, so the cloth does not
    // snap back halfway.
    if (m_Fade == 0 && m_FadeTarget == 0)
        SetEnabled(false);
}

void Cloth::OnSkinned(uint8_t* positions, uint8_t* normals, uint32_t vertexCount, uint32_t stride)
{
    if (m_KitCloth == nullptr || positions == nullptr)
        return;
    Transform* root = GetClothRoot();
    const Vector3f scale = root != nullptr ? root->GetLossyScale() : Vector3f(1, 1, 1);
    const PxTransform pose =
        root != nullptr ? PxTransform(ToKit(root->GetPosition()), ToKit(root->GetRotation())) : PxTransform();
    // Given as a target, so the kit moves toward the pose and feels the motion as inertia.
    m_KitCloth->setTargetPose(pose);
    // A mesh changed without re-creation: only the vertices both sides have.
    const uint32_t count = std::min<uint32_t>(vertexCount, uint32_t(m_VertexToParticle.Size()));
    const uint32_t particles = m_KitCloth->getNbParticles();
    // After a reset, and always outside play mode, the particles are put onto the skinned vertices
    // instead of being simulated from where they were.
    if (m_Reset || !IsPlayModeActive())
    {
        m_KitCloth->lockParticleData();
        // The kit's particles can be read only while locked. The copy keeps their inverse weights,
        // since just the positions are replaced.
        std::vector<PxClothParticle> copy(m_KitCloth->getParticles(), m_KitCloth->getParticles() + particles);
        for (uint32_t v = 0; v < count; ++v)
            if (m_VertexToParticle[v] < particles)
                copy[m_VertexToParticle[v]].pos = ToKit(ReadVector(positions, v, stride));
        m_KitCloth->unlockParticleData();
        // The same data goes in as the current and the previous state, so the particles start
        // without velocity.
        m_KitCloth->setParticles(copy.data(), copy.data());
        // Overrides the target set above: the cloth is placed at the pose at once and the jump
        // causes no inertia.
        m_KitCloth->setGlobalPose(pose);
        m_KitCloth->clearInterpolation();
        m_Reset = false;
    }
    // The distances are one number each, so an uneven scale is averaged: (1, 2, 3) gives 2.
    const float k = (scale.x + scale.y + scale.z) / 3.0f;
    std::vector<PxClothParticleMotionConstraint> motion(particles);
    bool anyFinite = false;
    for (uint32_t v = 0; v < count; ++v)
    {
        const uint16_t p = m_VertexToParticle[v];
        // The coefficient list can be shorter than the particle list, so both ranges are checked.
        if (p >= particles || p >= m_Coefficients.size())
            continue;
        const float maxDistance = m_Coefficients[p].maxDistance;
        motion[p].pos = ToKit(ReadVector(positions, v, stride));
        // An unlimited distance is not scaled, because a factor above 1 would push it past the
        // largest float.
        motion[p].radius = maxDistance < kUnconstrained ? maxDistance * k : maxDistance;
        anyFinite |= maxDistance < kUnconstrained;
    }
    // The constraints are also needed while the fade is under way: their centres are the skinned
    // positions that WriteBack blends with.
    if (anyFinite || m_Fade != 1)
        m_KitCloth->setMotionConstraints(motion.data());
    else if (m_KitCloth->getNbMotionConstraints() != 0)
        m_KitCloth->setMotionConstraints(nullptr);
    if (normals != nullptr)
    {
        // The mesh's half diagonal caps the size of the collision spheres below.
        const float d = m_Mesh != nullptr ? Magnitude(m_Mesh->GetBounds().m_Extent) : 0.0f;
        std::vector<PxClothParticleMotionConstraint> separation(particles);
        bool anyCounts = false;
        for (uint32_t v = 0; v < count; ++v)
        {
            const uint16_t p = m_VertexToParticle[v];
            if (p >= particles || p >= m_Coefficients.size())
                continue;
            const Vector3f n = ReadVector(normals, v, stride);
            // Doubling an unlimited distance overflows to infinity, and the minimum then picks d.
            const float r = std::min(2.0f * m_Coefficients[p].maxDistance, d);
            // The sphere lies behind the vertex, against the normal. With a maximum distance of
            // 0.1, a collision distance of 0.05 and a large d, r is 0.2 and t is 0.25, so its
            // surface is 0.05 below the vertex.
            const float t = m_Coefficients[p].collisionSphereDistance + r;
            // An unlimited collision distance makes t unlimited too, and such a particle does not
            // count as having a sphere.
            const bool counts = t < kUnconstrained;
            separation[p].pos = ToKit(ReadVector(positions, v, stride) - n * t);
            separation[p].radius = counts ? r * k : r;
            anyCounts |= counts;
        }
        if (anyCounts)
            m_KitCloth->setSeparationConstraints(separation.data());
        else if (m_KitCloth->getNbSeparationConstraints() != 0)
            m_KitCloth->setSeparationConstraints(nullptr);
    }
    // WriteBack writes through these pointers, so the caller's buffers have to live until then.
    m_OutPositions = positions;
    m_OutNormals = normals;
    m_OutStride = stride;
    m_OutCount = count;
}

void Cloth::WriteBack()
{
    if (m_OutPositions == nullptr || m_KitCloth == nullptr || !GetEnabled())
        return;
    m_KitCloth->lockParticleData();
    const uint32_t particles = m_KitCloth->getNbParticles();
    const PxClothParticle* simulated = m_KitCloth->getParticles();
    std::vector<PxClothParticleMotionConstraint> constraints;
    const float h = m_Fade;
    // At a full fade the simulated positions are taken as they are, and the copy of the
    // constraints is saved.
    if (h != 1 && m_KitCloth->getNbMotionConstraints() != 0)
    {
        constraints.resize(particles);
        m_KitCloth->getMotionConstraints(constraints.data());
    }
    m_ParticlePositions.Resize(particles);
    for (uint32_t p = 0; p < particles; ++p)
    {
        const Vector3f s = FromKit(simulated[p].pos);
        // With a fade of 0.25 the result is a quarter simulated and three quarters skinned.
        m_ParticlePositions[p] = constraints.empty() ? s : s * h + FromKit(constraints[p].pos) * (1 - h);
    }
    for (uint32_t v = 0; v < m_OutCount; ++v)
        if (m_VertexToParticle[v] < particles)
            WriteVector(m_OutPositions, v, m_OutStride, m_ParticlePositions[m_VertexToParticle[v]]);
    if (m_OutNormals != nullptr)
    {
        // Works on the blended positions just stored, so the normals match the written shape and
        // not the raw simulation.
        ComputeParticleNormals();
        for (uint32_t v = 0; v < m_OutCount; ++v)
            if (m_VertexToParticle[v] < particles)
                WriteVector(m_OutNormals, v, m_OutStride, m_ParticleNormals[m_VertexToParticle[v]]);
    }
    // The pointer to the simulated particles holds only under the lock, so all reading is done by
    // now.
    m_KitCloth->unlockParticleData();
    StoreWorldBounds();
    // The output is this frame's skinned vertices only: a renderer skinned no
    // more may have let its buffer go.
    m_OutPositions = m_OutNormals = nullptr;
}
