/*
 * Turns a mesh asset into a PhysX convex or triangle-mesh shape for a collider and keeps that
 * shape in step with the mesh, the transform and the settings. Most changes end in Create, which
 * asks SelectPhysXMesh for a cooked mesh and CreateMeshShape for the shape. ScaleChanged instead
 * swaps the geometry inside the existing shape. The cooked mesh either comes from the mesh's
 * shared collision data or is a private one that this component must release. The "InUse" fields
 * remember what the last build used, so setters can skip needless recooking.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

namespace
{
constexpr float kMinimumSkinWidth = 1e-20f;
constexpr float kMaximumSkinWidth = 3.4028232635611926e38f;
constexpr float kBakeSkewLimit = 0.01f;

const char* const kConcaveBodyMessage =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Sorvi 5.\nIf you want to use a "
    "non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char* const kConcaveTriggerMessage =
    "Non-convex MeshCollider cannot be used as a trigger in Sorvi 5.\nIf you want to use this mesh as a trigger you "
    "have to make the MeshCollider convex.";
const char* const kConcaveTriggerRefusal = "Triggers on concave MeshColliders are not supported";

// Widths of zero or less become 1e-20, and infinity becomes kMaximumSkinWidth, which lies just
// under the largest finite float.
float ClampSkinWidth(float width)
{
    // A NaN passes both comparisons and is kept.
    if (width < kMinimumSkinWidth)
        return kMinimumSkinWidth;
    if (width > kMaximumSkinWidth)
        return kMaximumSkinWidth;
    return width;
}

// Adds up the primitives of the submeshes. A total of zero tells SelectPhysXMesh that there is
// nothing to cook, even if the mesh has vertices.
uint32_t PrimitiveCountOf(const Mesh& mesh)
{
    uint32_t count = 0;
    for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        count += GetPrimitiveCount(mesh.GetSubMesh(i).topology, mesh.GetSubMesh(i).indexCount);
    return count;
}

// The transform's scale must be baked into the vertices: skewed, or mirrored
// along an axis, under a non-uniform scale.
bool ScaleNeedsBaking(int scaleKind, const Matrix3x3f& m)
{
    if ((scaleKind & kScaleKindNonUniform) == 0)
        return false;
    // A plain scale of (2, 1, 3) has a positive diagonal and zeros elsewhere, so PhysX can apply
    // it to shared data. An off-diagonal entry of 0.02 exceeds the 0.01 limit, and a diagonal
    // entry of -1 is a mirror, so either one forces baking.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r == c ? m.Get(r, c) < 0 : std::fabs(m.Get(r, c)) > kBakeSkewLimit)
                return true;
    return false;
}

void HandleMeshModified(Object* receiver, int, MessagePayload&)
{
    static_cast<MeshCollider*>(receiver)->MarkMeshDirty();
}

void HandleMeshDeleted(Object* receiver, int, MessagePayload&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}
} // namespace

// The two list nodes point back at their collider, so code that walks a mesh's users or a body's
// concave colliders can get from node to component.
MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_MeshUser.owner = this;
    m_ConcaveBodyLink.collider = this;
}

MeshCollider::~MeshCollider()
{
    // The nodes are members of this object, so one left linked would leave its list pointing into
    // freed memory. BeforeDestroy also unlinks them, so removal has to tolerate a node that is in
    // no list.
    m_PendingMessage.RemoveFromList();
    m_MeshUser.RemoveFromList();
    m_ConcaveBodyLink.RemoveFromList();
    ReleasePrivateMesh();
}

void MeshCollider::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageHandler(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &HandleMeshDeleted, nullptr);
    table.SetMessageHandler(TypeOf<MeshCollider>(), kOnDidModifyMesh, &HandleMeshModified, nullptr);
}

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Transfer(m_InflateMesh, "m_InflateMesh");
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

void MeshCollider::BeforeDestroy()
{
    m_MeshUser.RemoveFromList();
    m_ConcaveBodyLink.RemoveFromList();
    m_PendingMessage.RemoveFromList();
    Super::BeforeDestroy();
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data does not pass through SetSkinWidth, so the range is enforced here too.
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

bool MeshCollider::IsActiveInHierarchy() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* gameObject = GetGameObject();
    MeshFilter* filter = gameObject != nullptr ? gameObject->FindComponent<MeshFilter>() : nullptr;
    // An instance ID of 0 means no mesh is assigned. A mesh that was already chosen is kept.
    if (filter != nullptr && m_Mesh.GetInstanceID() == 0)
    {
        Mesh* mesh = filter->GetSharedMesh();
        m_Mesh = mesh;
        if (mesh != nullptr && IsActiveInHierarchy())
            Create(nullptr);
    }
    m_Convex = false;
    m_SkinWidth = 0.01f;
    // Set after the Create above, which ran with the earlier settings. The next OnCreatedOrLoaded
    // on an active, enabled collider with a shape then rebuilds it with these defaults.
    m_MeshDirty = true;
    m_InflateMesh = false;
}

// Compares the live shape with the fields, which loading may have changed directly, and rebuilds
// where they differ. A collider without a shape goes straight to the base class.
void MeshCollider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    if (PxShape* shape = GetShape())
    {
        if (m_Convex != (shape->getGeometryType() == PxGeometryType::eCONVEXMESH))
            SetConvex(m_Convex);
    }
    // The shape is fetched again because SetConvex may have replaced it or left none.
    if (GetShape() != nullptr)
    {
        if ((m_Mesh.GetInstanceID() != m_MeshInUse || m_MeshDirty) && IsActiveInHierarchy() && GetEnabled())
            Create(nullptr);
        m_SkinWidth = ClampSkinWidth(m_SkinWidth);
        if (m_Convex && m_InflateMesh && m_SkinWidth != m_SkinWidthInUse && IsActiveInHierarchy())
            Create(nullptr);
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

Mesh* MeshCollider::GetSharedMesh() const
{
    return m_Mesh;
}

// Gives up this component's reference to its privately cooked mesh. The pointer is cleared first
// and null is accepted, so repeated calls do nothing.
void MeshCollider::ReleasePrivateMesh()
{
    void* mesh = m_PrivateMesh;
    m_PrivateMesh = nullptr;
    if (mesh == nullptr)
        return;
    // The type is the one recorded at cooking time. m_Convex may have changed since, and casting
    // by it would release the wrong class.
    if (m_PrivateMeshConvex)
        static_cast<PxConvexMesh*>(mesh)->release();
    else
        static_cast<PxTriangleMesh*>(mesh)->release();
}

// Returns the cooked mesh to use and writes the scale the geometry must apply to it. The caller
// must not use the scale when the result is null. The result is a PxConvexMesh or a PxTriangleMesh
// according to m_Convex.
void* MeshCollider::SelectPhysXMesh(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    const Transform* transform = GetTransform();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || PrimitiveCountOf(*mesh) == 0 || transform == nullptr)
        return nullptr;
    const int scaleKind = transform->GetScaleFlags();
    const Matrix3x3f matrix = transform->GetWorldScaleMatrix();
    if (m_InflateMesh)
        m_SkinWidthInUse = m_SkinWidth;
    void* result = nullptr;
    MeshCollisionData& shared = mesh->GetCollisionData();
    // Shared data fits only an uninflated mesh whose scale PhysX can apply by itself. If fetching
    // it fails, null is returned without trying a private cook.
    if (!m_InflateMesh && !ScaleNeedsBaking(scaleKind, matrix) && !shared.NeedsRebuild())
    {
        scale = Vector3f(matrix.Get(0, 0), matrix.Get(1, 1), matrix.Get(2, 2));
        result = m_Convex ? shared.GetConvexMesh(*mesh) : shared.GetTriangleMesh(*mesh);
        if (result != nullptr)
        {
            m_UsesSharedPhysXMesh = true;
            ReleasePrivateMesh();
        }
        return result;
    }
    if (!mesh->IsReadable())
    {
        ErrorStringObject("This MeshCollider requires the mesh to be marked as readable in order to be usable with the "
                          "given transform.",
                          this);
        return nullptr;
    }
    // The 3x3 scale and skew go into an identity matrix, so the translation stays zero and only
    // the shape of the vertices changes.
    Matrix4x4f baked;
    baked.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            baked.Get(r, c) = matrix.Get(r, c);
    result = CreatePhysXMesh(*mesh, m_Convex, m_InflateMesh, baked, scaleKind, m_SkinWidth);
    // The vertices already contain the scale; passing it on again would apply it twice.
    scale = Vector3f(1.0f, 1.0f, 1.0f);
    if (result != nullptr)
    {
        // The shape holds the mesh it uses; the old one goes with the old shape.
        ReleasePrivateMesh();
        m_UsesSharedPhysXMesh = false;
        m_PrivateMesh = result;
        m_PrivateMeshConvex = m_Convex;
    }
    return result;
}

// Builds the shape from scratch. The skip argument is just passed on to the search for an attached
// rigidbody.
void MeshCollider::Create(const Rigidbody* skip)
{
    if (GetShape() != nullptr)
        Cleanup();
    // Recorded before cooking, so a failed attempt also counts as the last one and SetSharedMesh
    // does not retry an unchanged, clean mesh.
    m_InflateInUse = m_InflateMesh;
    m_MeshInUse = m_Mesh.GetInstanceID();
    Vector3f scale;
    void* physXMesh = SelectPhysXMesh(scale);
    if (physXMesh == nullptr)
        return;
    // A non-null result means SelectPhysXMesh found m_Mesh set, so it can be dereferenced here.
    m_Mesh->AddUser(m_MeshUser);
    CreateMeshShape(physXMesh, skip, scale);
    m_MeshDirty = false;
}

// Convex meshes get a shape directly. Triangle meshes are refused on a non-kinematic body or as a
// trigger, and the reason is queued rather than logged at once. If both apply, the body message
// wins.
void MeshCollider::CreateMeshShape(void* physXMesh, const Rigidbody* skip, const Vector3f& scale)
{
    m_PendingMessage.RemoveFromList();
    const PxMeshScale meshScale(ToKit(scale), PxQuat());
    if (m_Convex)
    {
        FinalizeCreate(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(physXMesh), meshScale), skip);
        return;
    }
    const char* refusal = nullptr;
    if (Rigidbody* body = FindNewAttachedRigidbody(skip))
    {
        // Linked before the kinematic test, so a refused collider is in the body's list as well as
        // an accepted one.
        m_ConcaveBodyLink.InsertBefore(body->GetConcaveColliders());
        if (!body->GetIsKinematic())
            refusal = kConcaveBodyMessage;
    }
    if (refusal == nullptr && GetIsTrigger())
        refusal = kConcaveTriggerMessage;
    if (refusal != nullptr)
    {
        QueueMessage(m_PendingMessage, refusal);
        m_PendingMessage.warning = false;
        // No shape holds a mesh cooked for it: give it back now.
        ReleasePrivateMesh();
        return;
    }
    FinalizeCreate(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(physXMesh), meshScale, 0), skip);
}

void MeshCollider::ScaleChanged()
{
    PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    Vector3f scale;
    void* physXMesh = SelectPhysXMesh(scale);
    if (physXMesh == nullptr)
    {
        WarningStringObject("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.",
                            this);
        return;
    }
    PhysicsReportContext context(this);
    PxConvexMeshGeometry convex;
    PxTriangleMeshGeometry triangles;
    // PhysX does not let setGeometry change a shape's geometry type, so the shape must already
    // match m_Convex. If it does not, neither branch runs.
    if (m_Convex && shape->getConvexMeshGeometry(convex))
    {
        convex.convexMesh = static_cast<PxConvexMesh*>(physXMesh);
        convex.scale.scale = ToKit(scale);
        shape->setGeometry(convex);
    }
    else if (!m_Convex && shape->getTriangleMeshGeometry(triangles))
    {
        triangles.triangleMesh = static_cast<PxTriangleMesh*>(physXMesh);
        triangles.scale.scale = ToKit(scale);
        shape->setGeometry(triangles);
    }
}

void MeshCollider::Cleanup()
{
    m_MeshUser.RemoveFromList();
    m_ConcaveBodyLink.RemoveFromList();
    m_PendingMessage.RemoveFromList();
    Super::Cleanup();
    ReleasePrivateMesh();
    m_MeshDirty = false;
}

// A collider without a shape, for example one refused earlier because of its rigidbody, gets
// another attempt on each transform change while active and enabled.
void MeshCollider::TransformChanged(uint32_t changeMask)
{
    if (GetShape() != nullptr)
        TransformChangedWithCenter(changeMask);
    else if (IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(int32_t meshInstanceID)
{
    // With m_MeshDirty set, the same ID still rebuilds, because the mesh's contents no longer
    // match the cooked data.
    if (meshInstanceID == m_MeshInUse && !m_MeshDirty)
        return;
    m_Mesh.SetInstanceID(meshInstanceID);
    if (IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // Together with SetIsTrigger this keeps triggers convex. Loaded values bypass both setters,
    // which is why CreateMeshShape tests the pair again.
    if (GetIsTrigger() && !convex)
    {
        ErrorStringObject(kConcaveTriggerRefusal, this);
        return;
    }
    m_Convex = convex;
    if (IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetInflateMesh(bool inflate)
{
    m_InflateMesh = inflate;
    if (m_Convex && inflate != m_InflateInUse && IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth = ClampSkinWidth(width);
    // The width matters only to an inflated convex mesh. With 0.01 in use, setting 0.01 again
    // costs nothing, while 0.02 recooks.
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_SkinWidthInUse && IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ErrorStringObject(kConcaveTriggerRefusal, this);
        return;
    }
    Super::SetIsTrigger(trigger);
}
