#include "Runtime/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/Tessellator.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Sprites/Sprite.h"

using namespace physics2d;

namespace
{
constexpr float kBound = 1000000.0f;
constexpr float kMinimumSize = 0.0001f;

bool Finite(float value)
{
    return std::isfinite(value);
}

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

float SquaredDistance(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    return Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
}

Quaternionf ZRotation(float radians)
{
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * radians), std::cos(0.5f * radians));
}

Vector2f ClampSize(const Vector2f& size)
{
    return Vector2f(std::max(size.x, kMinimumSize), std::max(size.y, kMinimumSize));
}

bool UsableRigidbody(Rigidbody2D* rigidbody, const Rigidbody2D* ignore)
{
    return rigidbody != nullptr && rigidbody != ignore && rigidbody->GetGameObject() != nullptr &&
           rigidbody->GetGameObject()->IsActiveInHierarchy() && rigidbody->GetBody() != nullptr;
}

bool HasNonFinitePoint(const PathCollection2D& paths)
{
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
        for (size_t i = 0; i < paths.GetPath(p).Size(); ++i)
            if (!Finite(paths.GetPath(p)[i]))
                return true;
    return false;
}

void WarnNonFinitePoints(const Collider2D& collider)
{
    WarningStringObject(
        FormatString("%s.points must be finite; such points are stored as (0, 0).", collider.GetType()->className),
        &collider);
}

Collider2DShape& AppendShape(Collider2DShapeList& shapes, ShapeKind2D kind)
{
    shapes.emplace_back();
    shapes.back().description.kind = kind;
    return shapes.back();
}
} // namespace

// ---- Sprite tiling ---------------------------------------------------------

bool Collider2DTiling::Update(const SpriteTilingProperty* next)
{
    if (next == nullptr)
    {
        if (!present)
            return false;
        present = false;
        property.drawMode = 0;
        return true;
    }
    if (present && SpriteTilingPropertiesEqual(property, *next))
        return false;
    property = *next;
    present = true;
    return true;
}

void Collider2DTiling::Tile(const PathCollection2D& source, PathCollection2D& output) const
{
    output.SetPathCount(0);
    JobGroupHandle fence;
    GenerateSpriteTiledColliderPaths(fence, property, 0.0025f, 3, source, output);
    WaitForJobGroup(fence);
}

namespace
{
Matrix4x4f IdentityMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

// The tiled outline as one union in integer paths: the paths through the
// matrix and offset, united and cleaned. False for an empty union.
bool UniteTiled(const PathCollection2D& tiled, const Matrix4x4f& matrix, const Vector2f& offset, IntPaths& out)
{
    IntPaths paths;
    PathsToIntPaths(tiled, matrix, offset, paths);
    physics2dclipper::UnionPaths(paths, physics2dclipper::kFillNonZero, false, 1.415, out);
    return !out.empty();
}

PathCollection2D ToFloatPaths(const IntPaths& paths)
{
    PathCollection2D out;
    out.SetPathCount(paths.size());
    for (size_t p = 0; p < paths.size(); ++p)
    {
        PathCollection2D::Path path(kMemPhysics2D);
        for (const IntPoint& point : paths[p])
            path.PushBack(Vector2f(static_cast<float>(static_cast<double>(point.X) * 1e-7),
                                   static_cast<float>(static_cast<double>(point.Y) * 1e-7)));
        out.SetPath(static_cast<int>(p), path);
    }
    return out;
}

PathCollection2D BoxOutline(const Vector2f& size, const Vector2f& o)
{
    const Vector2f h(0.5f * size.x, 0.5f * size.y);
    const Vector2f corners[4] = {Vector2f(o.x - h.x, o.y - h.y), Vector2f(o.x + h.x, o.y - h.y),
                                 Vector2f(o.x + h.x, o.y + h.y), Vector2f(o.x - h.x, o.y + h.y)};
    PathCollection2D outline;
    outline.SetPoints(corners, 4);
    return outline;
}
} // namespace

namespace
{
// Bounds that are finite and not empty (a renderer with nothing to draw
// reports an empty box, which would shrink the collider to nothing).
bool UsableBounds(const AABB& bounds)
{
    return std::isfinite(bounds.m_Center.x) && std::isfinite(bounds.m_Center.y) && std::isfinite(bounds.m_Extent.x) &&
           std::isfinite(bounds.m_Extent.y) && (bounds.m_Extent.x > 0.0f || bounds.m_Extent.y > 0.0f);
}

// The bounds of the game object's renderer in the object's local space.
bool RendererBounds(const Collider2D& collider, AABB& bounds)
{
    GameObject* gameObject = collider.GetGameObject();
    Renderer* renderer = gameObject != nullptr ? gameObject->FindComponent<Renderer>() : nullptr;
    if (renderer == nullptr)
        return false;
    bounds = renderer->GetLocalAABB();
    return UsableBounds(bounds);
}

SpriteRenderer* SpriteRendererOf(const Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObject();
    return gameObject != nullptr ? gameObject->FindComponent<SpriteRenderer>() : nullptr;
}
} // namespace

// ---- Collider2D ------------------------------------------------------------

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_ShapeMatrix.SetIdentity();
}

Collider2D::~Collider2D() = default;

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
    m_Offset = Vector2f();
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Density = Finite(m_Density) ? std::clamp(m_Density, 0.0f, kBound) : 1.0f;
    if (GetCompositeCapability() == 0)
        m_UsedByComposite = false;
    if (!Finite(m_Offset))
        m_Offset = Vector2f();
}

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
        transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", 0x800000);
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

bool Collider2D::IsActiveAndEnabled()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

void Collider2D::WarnNonFinite(const char* property) const
{
    WarningStringObject(FormatString("%s.%s must be finite; the value is unchanged.", GetType()->className, property),
                        this);
}

void Collider2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    GameObject* gameObject = GetGameObject();
    FindEffector();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    SetComposite(FindComposite(nullptr));
    if ((awakeMode & (4 | 8)) == 0)
    {
        if ((awakeMode & (1 | 2)) == 0)
        {
            if (awakeMode == 0 || (awakeMode & 0x10) != 0)
                Recreate(nullptr);
            return;
        }
        CompositeCollider2D* composite = GetComposite();
        if (composite != nullptr && composite->ContainsCollider(*this))
        {
            b2Body* body = composite->GetFixtureBody();
            Rigidbody2D* owner = body != nullptr ? static_cast<Rigidbody2D*>(GetBodyUserData(body)) : nullptr;
            m_BodyScale = owner != nullptr && owner->GetTransform() != nullptr ? owner->GetTransform()->GetLocalScale()
                                                                               : Vector3f(1.0f, 1.0f, 1.0f);
            return;
        }
    }
    if (!m_Fixtures.Empty())
        DestroyShapes(kDestroyRebuild, true);
    CreateFixtures(nullptr);
}

void Collider2D::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    Super::SetEnabled(enabled);
    if (!enabled)
        DestroyShapes(kDestroyDisabled, true);
    else if (GetGameObject() != nullptr && GetGameObject()->IsActiveInHierarchy())
        CreateFixtures(nullptr);
}

void Collider2D::Deactivate(DeactivateMode mode)
{
    DestroyShapes(kDestroyRemoval, mode != 2);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairsOf(*this);
    Super::Deactivate(mode);
}

void Collider2D::BeforeDestroy()
{
    // A collider destroyed without being deactivated first: its fixtures,
    // its pairs and its ignored pairs go now.
    if (GetPhysics2DWorld() != nullptr && GetPhysics2DWorld()->GetWorld() != nullptr)
        DestroyShapes(kDestroyRemoval, false);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairsOf(*this);
    Super::BeforeDestroy();
}

Effector2D* Collider2D::GetEffector() const
{
    return m_EffectorID != 0 ? ObjectCast<Effector2D>(Object::FindByInstanceID(m_EffectorID)) : nullptr;
}

void Collider2D::FindEffector()
{
    GameObject* gameObject = GetGameObject();
    Effector2D* effector = gameObject != nullptr ? gameObject->FindComponent<Effector2D>() : nullptr;
    m_EffectorID = effector != nullptr ? effector->GetInstanceID() : 0;
}

b2Body* Collider2D::GetFixtureBody() const
{
    return m_Fixtures.Empty() ? nullptr : physics2d::GetFixtureBody(m_Fixtures[0]);
}

int Collider2D::GetShapeCount() const
{
    int count = 0;
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        count += IsFirstFixtureOfShape(m_Fixtures[i]) ? 1 : 0;
    return count;
}

b2Body* Collider2D::FindAttachBody(const Rigidbody2D* ignore, Matrix4x4f& matrix, Rigidbody2D*& attached) const
{
    attached = nullptr;
    matrix.SetIdentity();
    GameObject* gameObject = GetGameObject();
    Transform* transform = GetTransform();
    if (gameObject == nullptr || transform == nullptr)
        return nullptr;
    const Matrix4x4f full = transform->GetLocalToWorldMatrix();
    Rigidbody2D* own = gameObject->FindComponent<Rigidbody2D>();
    if (UsableRigidbody(own, ignore))
    {
        attached = own;
        if (!Is<CompositeCollider2D>())
        {
            Matrix4x4f linear = full;
            linear[12] = linear[13] = linear[14] = 0.0f;
            Matrix4x4f unrotate;
            unrotate.SetTR(Vector3f(), ZRotation(-ZAngleOfRotation(transform->GetRotation())));
            MultiplyMatrices4x4(unrotate, linear, matrix);
        }
        return own->GetBody();
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObject();
        Rigidbody2D* rigidbody = owner != nullptr ? owner->FindComponent<Rigidbody2D>() : nullptr;
        if (!UsableRigidbody(rigidbody, ignore))
            continue;
        attached = rigidbody;
        Matrix4x4f inverse;
        inverse.SetTRInverse(parent->GetPosition(), ZRotation(ZAngleOfRotation(parent->GetRotation())));
        MultiplyMatrices4x4(inverse, full, matrix);
        return rigidbody->GetBody();
    }
    matrix = full;
    return GetPhysics2DGroundBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (b2Body* body = GetFixtureBody())
        if (void* userData = GetBodyUserData(body))
            return static_cast<Rigidbody2D*>(userData);
    if (!search || GetGameObject() == nullptr)
        return nullptr;
    for (Transform* transform = GetTransform(); transform != nullptr; transform = transform->GetParent())
        if (GameObject* owner = transform->GetGameObject())
            if (Rigidbody2D* rigidbody = owner->FindComponent<Rigidbody2D>())
                return rigidbody;
    return nullptr;
}

void Collider2D::GetMaterialValues(float& friction, float& bounciness) const
{
    PhysicsMaterial2D* material = m_Material.Resolve();
    if (material == nullptr)
        if (Rigidbody2D* rigidbody = GetAttachedRigidbody(true))
            material = rigidbody->GetSharedMaterial().Resolve();
    if (material == nullptr)
        if (Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->GetDefaultMaterial().Resolve();
    friction = material != nullptr ? material->GetFriction() : PhysicsMaterial2D::kDefaultFriction;
    bounciness = material != nullptr ? material->GetBounciness() : PhysicsMaterial2D::kDefaultBounciness;
}

void Collider2D::ApplyMaterial()
{
    float friction, bounciness;
    GetMaterialValues(friction, bounciness);
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        SetFixtureMaterial(m_Fixtures[i], friction, bounciness);
}

float Collider2D::FixtureDensity(const Rigidbody2D* attached) const
{
    return attached != nullptr && attached->GetUseAutoMass() && attached->GetBodyType() == Rigidbody2D::kDynamic
               ? m_Density
               : 1.0f;
}

bool Collider2D::CreateFixtures(const Rigidbody2D* ignore)
{
    if (!IsActiveAndEnabled())
        return false;
    Matrix4x4f matrix;
    Rigidbody2D* attached = nullptr;
    b2Body* body = FindAttachBody(ignore, matrix, attached);
    if (body == nullptr)
        return false;
    CompositeCollider2D* composite = FindComposite(attached);
    SetComposite(composite);
    if (composite != nullptr && m_UsedByComposite && GetCompositeCapability() == 2)
    {
        // The shape goes to the composite as paths; no fixture of its own.
        IntPaths paths;
        const bool made = CreateCompositePaths(paths, matrix);
        if (!made)
            paths.clear();
        composite->AddColliderPaths(*this, paths);
        m_ShapeMatrix = matrix;
        m_BodyScale = attached != nullptr && attached->GetTransform() != nullptr
                          ? attached->GetTransform()->GetLocalScale()
                          : Vector3f(1.0f, 1.0f, 1.0f);
        return made;
    }
    Collider2DShapeList shapes;
    if (!CreateShapes(shapes, matrix))
        return false;
    FixtureDefinition definition;
    GetMaterialValues(definition.friction, definition.bounciness);
    definition.density = FixtureDensity(attached);
    definition.isSensor = m_IsTrigger;
    definition.userData = this;
    std::vector<b2Fixture*> made;
    for (Collider2DShape& shape : shapes)
    {
        if (!shape.chain.empty())
        {
            shape.description.chainPoints = shape.chain.data();
            shape.description.chainCount = static_cast<int>(shape.chain.size());
        }
        if (!ShapeWithinBox2DRange(shape.description))
        {
            WarningStringObject(FormatString("The %s of '%s' is larger than 2D physics can simulate (a size or "
                                             "position beyond %g units); it is left without this shape.",
                                             GetType()->className, GetName(), double(kLargestShapeCoordinate2D)),
                                this);
            continue;
        }
        made.resize(static_cast<size_t>(std::max(FixturesOfShape(shape.description), 1)));
        const int count =
            CreateShapeFixtures(body, shape.description, definition, made.data(), static_cast<int>(made.size()));
        for (int i = 0; i < count; ++i)
            if (made[static_cast<size_t>(i)] != nullptr)
                m_Fixtures.PushBack(made[static_cast<size_t>(i)]);
    }
    if (attached != nullptr && attached->GetBody() == body)
        attached->ResetMassData();
    m_ShapeMatrix = matrix;
    m_BodyScale = attached != nullptr && attached->GetTransform() != nullptr ? attached->GetTransform()->GetLocalScale()
                                                                             : Vector3f(1.0f, 1.0f, 1.0f);
    return true;
}

void Collider2D::DestroyShapes(int mode, bool report)
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    Physics2DContactListener* listener = holder != nullptr ? &holder->GetContactListener() : nullptr;
    if (!m_Fixtures.Empty())
    {
        if (mode == kDestroyRebuild && listener != nullptr)
            listener->MarkColliderPairsPending(*this);
        b2Body* body = GetFixtureBody();
        for (size_t i = 0; i < m_Fixtures.Size(); ++i)
            DestroyFixture(m_Fixtures[i]);
        m_Fixtures.ClearDealloc();
        if (Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(GetBodyUserData(body)))
            rigidbody->ResetMassData();
    }
    if (mode == kDestroyRemoval && listener != nullptr)
        listener->ReportContacts(this, report);
    m_ErrorState = 0;
    m_ShapeMatrix.SetIdentity();
    CompositeCollider2D* composite = GetComposite();
    if ((mode == kDestroyRemoval || mode == kDestroyDisabled) && composite != nullptr &&
        composite->ContainsCollider(*this))
        composite->RemoveCollider(*this);
    if (mode == kDestroyRemoval)
        SetComposite(nullptr);
}

CompositeCollider2D* Collider2D::GetComposite() const
{
    return m_CompositeID != 0 ? ObjectCast<CompositeCollider2D>(Object::FindByInstanceID(m_CompositeID)) : nullptr;
}

void Collider2D::SetComposite(CompositeCollider2D* composite)
{
    m_CompositeID = composite != nullptr ? composite->GetInstanceID() : 0;
}

CompositeCollider2D* Collider2D::FindComposite(const Rigidbody2D* attached) const
{
    if (GetCompositeCapability() == 0 || Is<CompositeCollider2D>())
        return nullptr;
    const Rigidbody2D* rigidbody = attached != nullptr ? attached : GetAttachedRigidbody(true);
    GameObject* owner = rigidbody != nullptr ? rigidbody->GetGameObject() : nullptr;
    CompositeCollider2D* composite = owner != nullptr ? owner->FindComponent<CompositeCollider2D>() : nullptr;
    return composite != nullptr && composite->IsTakingContributors() ? composite : nullptr;
}

void Collider2D::RelinkComposite()
{
    DestroyShapes(kDestroyRebuild, true);
    SetComposite(FindComposite(nullptr));
    if (IsActiveAndEnabled())
        CreateFixtures(nullptr);
}

void Collider2D::Recreate(const Rigidbody2D* ignore)
{
    if (b2Body* body = GetFixtureBody())
        WakeContactBodies(body);
    DestroyShapes(kDestroyRebuild, true);
    CompositeCollider2D* composite = GetComposite();
    if (!m_UsedByComposite && composite != nullptr && composite->ContainsCollider(*this))
        composite->RemoveCollider(*this);
    if (IsActiveAndEnabled())
        CreateFixtures(ignore);
    if (b2Body* body = GetFixtureBody())
        WakeBody(body);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    if (!Finite(offset))
    {
        WarnNonFinite("offset");
        return;
    }
    if (SquaredDistance(offset, m_Offset) <= 1e-10f)
        return;
    m_Offset = offset;
    Recreate(nullptr);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    Recreate(nullptr);
}

void Collider2D::SetUsedByComposite(bool used)
{
    if (GetCompositeCapability() == 0)
    {
        ErrorStringObject(FormatString("%s.usedByComposite assign attempt for '%s' is not valid as collider is not "
                                       "capable of being composited.",
                                       GetType()->className, GetName()),
                          this);
        return;
    }
    m_UsedByComposite = used;
    Recreate(nullptr);
}

void Collider2D::SetDensity(float density)
{
    Rigidbody2D* attached = m_Fixtures.Empty() ? nullptr : GetAttachedRigidbody(false);
    if (attached == nullptr || !attached->GetUseAutoMass() || attached->GetBodyType() != Rigidbody2D::kDynamic)
    {
        WarningStringObject("Density cannot be set on the collider unless it is attached to a dynamic rigid-body "
                            "that is using auto-mass.",
                            this);
        return;
    }
    if (!Finite(density))
    {
        WarnNonFinite("density");
        return;
    }
    m_Density = std::clamp(density, 0.0f, kBound);
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        SetFixtureDensity(m_Fixtures[i], m_Density);
    attached->ResetMassData();
    WakeBody(attached->GetBody());
}

void Collider2D::SetSharedMaterial(PhysicsMaterial2D* material)
{
    PPtr<PhysicsMaterial2D> reference(material);
    if (reference == m_Material)
        return;
    m_Material = reference;
    ApplyMaterial();
}

float Collider2D::GetFriction() const
{
    if (!m_Fixtures.Empty())
        return GetFixtureFriction(m_Fixtures[0]);
    float friction, bounciness;
    GetMaterialValues(friction, bounciness);
    return friction;
}

float Collider2D::GetBounciness() const
{
    if (!m_Fixtures.Empty())
        return GetFixtureBounciness(m_Fixtures[0]);
    float friction, bounciness;
    GetMaterialValues(friction, bounciness);
    return bounciness;
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        if (FixtureTestPoint(m_Fixtures[i], point))
            return true;
    return false;
}

size_t Collider2D::Raycast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                           size_t capacity) const
{
    const Transform* transform = GetTransform();
    if (transform == nullptr || results == nullptr || capacity == 0)
        return 0;
    const Vector3f origin = transform->TransformPoint(Vector3f(m_Offset.x, m_Offset.y, 0.0f));
    QueryHits2D hits;
    physics2dqueries::Raycast(Vector2f(origin.x, origin.y), direction, distance, filter, hits, this);
    return physics2dqueries::CopyLimited(hits, results, capacity);
}

size_t Collider2D::Cast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                        size_t capacity) const
{
    if (m_Fixtures.Empty() || results == nullptr || capacity == 0)
        return 0;
    QueryHits2D hits;
    physics2dqueries::CastCollider(*this, direction, distance, filter, hits);
    return physics2dqueries::CopyLimited(hits, results, capacity);
}

AABB Collider2D::GetBounds() const
{
    const Transform* transform = GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f();
    if (m_Fixtures.Empty())
        return AABB(position, Vector3f());
    Vector2f lower, upper;
    GetFixtureBounds(m_Fixtures[0], lower, upper);
    for (size_t i = 1; i < m_Fixtures.Size(); ++i)
    {
        Vector2f low, high;
        GetFixtureBounds(m_Fixtures[i], low, high);
        lower = Vector2f(std::min(lower.x, low.x), std::min(lower.y, low.y));
        upper = Vector2f(std::max(upper.x, high.x), std::max(upper.y, high.y));
    }
    return AABB(Vector3f(0.5f * (lower.x + upper.x), 0.5f * (lower.y + upper.y), position.z),
                Vector3f(0.5f * (upper.x - lower.x), 0.5f * (upper.y - lower.y), 0.0f));
}

namespace
{
const Physics2DContactListener* ContactListener()
{
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? &world->GetContactListener() : nullptr;
}
} // namespace

bool Collider2D::IsTouching(const Collider2D* other) const
{
    const Physics2DContactListener* listener = ContactListener();
    return other != nullptr && other != this && listener != nullptr && listener->IsTouching(*this, *other);
}

bool Collider2D::IsTouching(const Collider2D* other, const QueryFilter2D& filter) const
{
    const Physics2DContactListener* listener = ContactListener();
    return other != nullptr && other != this && listener != nullptr && listener->IsTouching(*this, *other, filter);
}

bool Collider2D::IsTouching(const QueryFilter2D& filter) const
{
    const Physics2DContactListener* listener = ContactListener();
    return listener != nullptr && listener->IsTouching(*this, filter);
}

bool Collider2D::IsTouchingLayers(int32_t layerMask) const
{
    const Physics2DContactListener* listener = ContactListener();
    return listener != nullptr && listener->IsTouchingLayers(*this, layerMask);
}

void Collider2D::RefilterAndWake()
{
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        RefilterFixture(m_Fixtures[i]);
    if (b2Body* body = GetFixtureBody())
        WakeBody(body);
}

void Collider2D::OnTransformChanged(uint32_t changeMask)
{
    if (!IsActiveAndEnabled())
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager != nullptr && !manager->IsHandlingTransformChanges())
        return;
    if ((changeMask & 0x40) != 0)
    {
        Rigidbody2D* current = GetAttachedRigidbody(false);
        Rigidbody2D* wanted = FindAttachedRigidbody2D(GetGameObject(), nullptr);
        if (current != wanted || (current == nullptr && m_Fixtures.Empty()))
        {
            Recreate(nullptr);
            return;
        }
    }
    Matrix4x4f matrix;
    Rigidbody2D* attached = nullptr;
    FindAttachBody(nullptr, matrix, attached);
    const Vector3f scale = attached != nullptr && attached->GetTransform() != nullptr
                               ? attached->GetTransform()->GetLocalScale()
                               : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f d = scale - m_BodyScale;
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f && CompareApproximately(matrix, m_ShapeMatrix, 1e-5f))
        return;
    if ((changeMask & (1 | 2 | 8)) != 0)
        Recreate(nullptr);
}

void Collider2D::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<Collider2D>(), kOnTransformChanged,
        [](Object* receiver, int, MessagePayload& data)
        { static_cast<Collider2D*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt())); },
        TypeOf<int>());
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<BoxCollider2D>(), kOnSpriteTilingPropertyChange,
        [](Object* receiver, int, MessagePayload& data) {
            static_cast<BoxCollider2D*>(receiver)->OnSpriteTilingPropertyChange(
                data.GetPointer<SpriteTilingProperty>());
        },
        TypeOf<SpriteTilingProperty>());
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<PolygonCollider2D>(), kOnSpriteTilingPropertyChange,
        [](Object* receiver, int, MessagePayload& data) {
            static_cast<PolygonCollider2D*>(receiver)->OnSpriteTilingPropertyChange(
                data.GetPointer<SpriteTilingProperty>());
        },
        TypeOf<SpriteTilingProperty>());
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<Collider2D>(), kOnDidAddComponent,
        [](Object* receiver, int, MessagePayload& data)
        {
            Component* added = data.GetPointer<Component>();
            if (added != nullptr && added->Is<Effector2D>())
                static_cast<Collider2D*>(receiver)->FindEffector();
        },
        TypeOf<Component>());
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<Collider2D>(), kOnDidRemoveComponent,
        [](Object* receiver, int, MessagePayload& data)
        {
            Collider2D* collider = static_cast<Collider2D*>(receiver);
            Component* removed = data.GetPointer<Component>();
            if (collider->m_EffectorID != 0 && removed != nullptr && removed->Is<Effector2D>())
                collider->m_EffectorID = 0;
        },
        TypeOf<Component>());
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<Collider2D>(), kOnLayersChanged,
        [](Object* receiver, int, MessagePayload&) { static_cast<Collider2D*>(receiver)->RefilterAndWake(); }, nullptr);
}

void Collider2D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{53, "Collider2D", "", true};
    info.initCallback = &Collider2D::InitializeClass;
    RegisterObjectClass<Collider2D>(registry, info);
}

// ---- Circle ----------------------------------------------------------------

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    if (!RendererBounds(*this, bounds))
        return;
    m_Radius = std::clamp(std::max(bounds.m_Extent.x, bounds.m_Extent.y), kMinimumSize, kBound);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = Finite(m_Radius) ? std::clamp(m_Radius, kMinimumSize, kBound) : 0.5f;
}

template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Radius, "m_Radius");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            if (transfer.IsVersionAtMost(1))
            {
                Vector2f center = m_Offset;
                transfer.Transfer(center, "m_Center");
                m_Offset = Finite(center) ? center : Vector2f();
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

void CircleCollider2D::SetRadius(float radius)
{
    if (!Finite(radius))
    {
        WarnNonFinite("radius");
        return;
    }
    if (std::fabs(radius - m_Radius) <= 1e-6f)
        return;
    m_Radius = std::clamp(radius, kMinimumSize, kBound);
    if (!GetFixtures().Empty())
        Recreate(nullptr);
}

bool CircleCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    const Vector3f scale = GetTransform()->GetLossyScale();
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    Collider2DShape& shape = AppendShape(shapes, kShape2DCircle);
    shape.description.center = TransformPoint(matrix, m_Offset);
    const float radius = m_Radius * s;
    shape.description.radius = Finite(radius) ? std::clamp(radius, kMinimumSize, kBound) : kMinimumSize;
    return true;
}

// ---- Box -------------------------------------------------------------------

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_AutoTiling = false;
}

void BoxCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    if (SpriteRenderer* sprite = SpriteRendererOf(*this))
    {
        const SpriteTilingProperty property = sprite->GetTilingProperty();
        m_Tiling.Update(&property);
        bounds = sprite->GetSpriteBounds(sprite->GetDrawMode());
    }
    else if (!RendererBounds(*this, bounds))
    {
        return;
    }
    if (!UsableBounds(bounds))
        return;
    m_Size = ClampSize(Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y));
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Size = Finite(m_Size) ? ClampSize(m_Size) : Vector2f(1.0f, 1.0f);
}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        transfer.Align();
        transfer.Transfer(m_Size, "m_Size");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            if (transfer.IsVersionAtMost(1))
            {
                Vector2f center = m_Offset;
                transfer.Transfer(center, "m_Center");
                m_Offset = Finite(center) ? center : Vector2f();
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (!Finite(size))
    {
        WarnNonFinite("size");
        return;
    }
    if (SquaredDistance(size, m_Size) <= 1e-10f)
        return;
    m_Size = ClampSize(size);
    Recreate(nullptr);
}

void BoxCollider2D::SetAutoTiling(bool autoTiling)
{
    if (autoTiling == m_AutoTiling)
        return;
    m_AutoTiling = autoTiling;
    Recreate(nullptr);
}

bool BoxCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(BoxOutline(m_Size, m_Offset), tiled);
        IntPaths united;
        if (!UniteTiled(tiled, IdentityMatrix(), Vector2f(), united))
        {
            SetErrorState(1);
            return false;
        }
        int errorState = GetErrorState();
        const bool made = DecomposePolygonPaths(ToFloatPaths(united), matrix, Vector2f(), 0.0025f, errorState, shapes);
        SetErrorState(errorState);
        return made;
    }
    const Vector2f h(0.5f * m_Size.x, 0.5f * m_Size.y);
    const Vector2f& o = m_Offset;
    const Vector2f corners[4] = {
        TransformPoint(matrix, Vector2f(o.x - h.x, o.y - h.y)), TransformPoint(matrix, Vector2f(o.x + h.x, o.y - h.y)),
        TransformPoint(matrix, Vector2f(o.x + h.x, o.y + h.y)), TransformPoint(matrix, Vector2f(o.x - h.x, o.y + h.y))};
    // Corners closer than 0.05 count as one: such a box builds nothing.
    if (!ValidatePolygonPiece(corners, 4, 0.0025f))
        return false;
    Collider2DShape& shape = AppendShape(shapes, kShape2DPolygon);
    std::copy(corners, corners + 4, shape.description.points);
    shape.description.pointCount = 4;
    return true;
}

bool BoxCollider2D::CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(BoxOutline(m_Size, m_Offset), tiled);
        UniteTiled(tiled, matrix, Vector2f(), paths);
        return true;
    }
    PathsToIntPaths(BoxOutline(m_Size, m_Offset), matrix, Vector2f(), paths);
    return true;
}

void BoxCollider2D::OnSpriteTilingPropertyChange(const SpriteTilingProperty* property)
{
    if (m_Tiling.Update(property))
        Recreate(nullptr);
}

void BoxCollider2D::SetShapeFromPolygon(const PathCollection2D& polygon)
{
    bool any = false;
    Vector2f lower, upper;
    for (size_t p = 0; p < polygon.GetPathCount(); ++p)
    {
        const PathCollection2D::Path& path = polygon.GetPath(p);
        for (size_t i = 0; i < path.Size(); ++i)
        {
            const Vector2f& v = path[i];
            if (!Finite(v))
                continue;
            lower = any ? Vector2f(std::min(lower.x, v.x), std::min(lower.y, v.y)) : v;
            upper = any ? Vector2f(std::max(upper.x, v.x), std::max(upper.y, v.y)) : v;
            any = true;
        }
    }
    if (!any)
        return;
    SetOffset(Vector2f(0.5f * (lower.x + upper.x), 0.5f * (lower.y + upper.y)));
    const Vector2f size(upper.x - lower.x, upper.y - lower.y);
    if (SquaredDistance(size, m_Size) > 1e-10f)
    {
        m_Size = ClampSize(size);
        Recreate(nullptr);
    }
}

// ---- Capsule ---------------------------------------------------------------

void CapsuleCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(0.5f, 1.0f);
    m_Direction = kVertical;
}

void CapsuleCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    if (!RendererBounds(*this, bounds))
        return;
    m_Size = ClampSize(Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y));
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void CapsuleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Size = Finite(m_Size) ? ClampSize(m_Size) : Vector2f(1.0f, 1.0f);
    if (m_Direction != kVertical && m_Direction != kHorizontal)
        m_Direction = kVertical;
}

template <class TransferFunction> void CapsuleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Direction, "m_Direction");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider2D)

void CapsuleCollider2D::SetSize(const Vector2f& size)
{
    if (!Finite(size))
    {
        WarnNonFinite("size");
        return;
    }
    if (SquaredDistance(size, m_Size) <= 1e-10f)
        return;
    m_Size = ClampSize(size);
    Recreate(nullptr);
}

void CapsuleCollider2D::SetDirection(int direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    Recreate(nullptr);
}

bool CapsuleCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    const Vector2f h(0.5f * m_Size.x, 0.5f * m_Size.y);
    const Vector2f& o = m_Offset;
    const Vector2f left = TransformPoint(matrix, Vector2f(o.x - h.x, o.y));
    const Vector2f right = TransformPoint(matrix, Vector2f(o.x + h.x, o.y));
    const Vector2f bottom = TransformPoint(matrix, Vector2f(o.x, o.y - h.y));
    const Vector2f top = TransformPoint(matrix, Vector2f(o.x, o.y + h.y));
    auto unit = [](const Vector2f& from, const Vector2f& to, float& length)
    {
        Vector2f d(to.x - from.x, to.y - from.y);
        length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length < 1.1920929e-7f)
        {
            length = 0.0f;
            return d;
        }
        return Vector2f(d.x / length, d.y / length);
    };
    float width, height;
    const Vector2f u = unit(left, right, width);
    const Vector2f v = unit(bottom, top, height);
    float radius;
    Vector2f p1, p2, e;
    if (m_Direction == kHorizontal)
    {
        radius = 0.5f * height;
        const float k = width <= height ? 0.5f * (width - 0.0001f) : radius;
        p1 = Vector2f(left.x + u.x * k, left.y + u.y * k);
        p2 = Vector2f(right.x - u.x * k, right.y - u.y * k);
        e = Vector2f(v.x * radius, v.y * radius);
    }
    else
    {
        radius = 0.5f * width;
        const float k = height <= width ? 0.5f * (height - 0.0001f) : radius;
        p1 = Vector2f(bottom.x + v.x * k, bottom.y + v.y * k);
        p2 = Vector2f(top.x - v.x * k, top.y - v.y * k);
        e = Vector2f(u.x * radius, u.y * radius);
    }
    if (!(radius * radius >= 6.25e-6f) || !Finite(p1) || !Finite(p2))
    {
        SetErrorState(1);
        return false;
    }
    Collider2DShape& shape = AppendShape(shapes, kShape2DCapsule);
    shape.description.radius = radius;
    shape.description.p1 = p1;
    shape.description.p2 = p2;
    if (SquaredDistance(p1, p2) >= 6.25e-6f)
    {
        const Vector2f rectangle[4] = {Vector2f(p1.x - e.x, p1.y - e.y), Vector2f(p1.x + e.x, p1.y + e.y),
                                       Vector2f(p2.x + e.x, p2.y + e.y), Vector2f(p2.x - e.x, p2.y - e.y)};
        if (!ValidatePolygonPiece(rectangle, 4, 6.25e-6f))
        {
            shapes.pop_back();
            SetErrorState(1);
            return false;
        }
        std::copy(rectangle, rectangle + 4, shape.description.points);
        shape.description.pointCount = 4;
    }
    return true;
}

// ---- Edge ------------------------------------------------------------------

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    if (!RendererBounds(*this, bounds))
        return;
    if (bounds.m_Extent.x < 5.025e-5f)
    {
        m_Points.clear();
        m_Points.push_back(Vector2f(-0.5f, 0.0f));
        m_Points.push_back(Vector2f(0.5f, 0.0f));
        return;
    }
    const Vector2f points[2] = {Vector2f(bounds.m_Center.x - bounds.m_Extent.x, bounds.m_Center.y),
                                Vector2f(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.y)};
    SetPoints(points, 2);
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    for (Vector2f& point : m_Points)
        if (!Finite(point))
            point = Vector2f();
}

template <class TransferFunction> void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Points, "m_Points");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    bool replaced = false;
    for (Vector2f& point : m_Points)
        if (!Finite(point))
        {
            point = Vector2f();
            replaced = true;
        }
    if (replaced)
        WarnNonFinitePoints(*this);
    Recreate(nullptr);
    return true;
}

void EdgeCollider2D::AssignPoints(const Vector2f* points, size_t count)
{
    if (!SetPoints(points, count))
        ErrorStringObject("Invalid points assigned to 2D edge collider.", this);
}

void EdgeCollider2D::SetShapeFromPolygon(const PathCollection2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    const PathCollection2D::Path& path = polygon.GetPath(0);
    std::vector<Vector2f> points(path.Size());
    for (size_t i = 0; i < path.Size(); ++i)
        points[i] = path[i];
    SetPoints(points.data(), points.size());
}

bool EdgeCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    constexpr float kWeld = 5.025e-5f;
    if (m_Points.size() < 2)
    {
        SetErrorState(1);
        return false;
    }
    std::vector<Vector2f> kept;
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const Vector2f q = TransformPoint(matrix, Vector2f(point.x + m_Offset.x, point.y + m_Offset.y));
        if (kept.empty() || SquaredDistance(q, kept.back()) > kWeld)
            kept.push_back(q);
    }
    if (kept.size() < 2)
    {
        SetErrorState(1);
        return false;
    }
    Collider2DShape& shape = AppendShape(shapes, kShape2DEdge);
    shape.chain = std::move(kept);
    return true;
}

// ---- Polygon ---------------------------------------------------------------

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Points.Clear();
    m_AutoTiling = false;
}

void PolygonCollider2D::PostReset()
{
    Super::PostReset();
    SpriteRenderer* spriteRenderer = SpriteRendererOf(*this);
    Sprite* sprite = spriteRenderer != nullptr ? spriteRenderer->GetSprite() : nullptr;
    if (sprite != nullptr)
    {
        PathCollection2D outline;
        outline.GenerateFromSprite(sprite, Vector2f(), 0.25f, 200, true);
        if (outline.GetPathCount() > 0)
        {
            m_Points = outline;
            m_Points.ReplaceNonFinitePoints();
            const SpriteTilingProperty property = spriteRenderer->GetTilingProperty();
            m_Tiling.Update(&property);
            return;
        }
    }
    AABB bounds;
    if (RendererBounds(*this, bounds))
    {
        float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
        if (!(r > 0.0f))
            r = 1.0f;
        m_Points.MakeEllipse(5, Vector2f(r, r), Vector2f(bounds.m_Center.x, bounds.m_Center.y));
    }
    else
    {
        m_Points.MakeEllipse(5, Vector2f(1.0f, 1.0f), Vector2f());
    }
    if (spriteRenderer != nullptr)
    {
        const SpriteTilingProperty property = spriteRenderer->GetTilingProperty();
        m_Tiling.Update(&property);
    }
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Points.ReplaceNonFinitePoints();
}

template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        transfer.Align();
        Polygon2DRecord record;
        for (size_t p = 0; p < m_Points.GetPathCount(); ++p)
        {
            const PathCollection2D::Path& path = m_Points.GetPath(p);
            record.m_Paths.emplace_back();
            for (size_t i = 0; i < path.Size(); ++i)
                record.m_Paths.back().push_back(path[i]);
        }
        transfer.Transfer(record, "m_Points");
        if constexpr (TransferFunction::IsReading())
        {
            m_Points.Clear();
            m_Points.SetPathCount(record.m_Paths.size());
            for (size_t p = 0; p < record.m_Paths.size(); ++p)
            {
                PathCollection2D::Path path(kMemPhysics2D);
                for (const Vector2f& point : record.m_Paths[p])
                    path.PushBack(point);
                m_Points.SetPath(static_cast<int>(p), path);
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

void PolygonCollider2D::SetPoints(const PathCollection2D& points)
{
    if (HasNonFinitePoint(points))
        WarnNonFinitePoints(*this);
    m_Points = points;
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

void PolygonCollider2D::SetPath(int index, const PathCollection2D::Path& points)
{
    if (index < 0)
    {
        ErrorStringObject(FormatString("Path %d does not exist; negative path index is invalid.", index), this);
        return;
    }
    for (size_t i = 0; i < points.Size(); ++i)
        if (!Finite(points[i]))
        {
            WarnNonFinitePoints(*this);
            break;
        }
    m_Points.SetPath(index, points);
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

void PolygonCollider2D::SetPathCount(int count)
{
    m_Points.SetPathCount(static_cast<size_t>(std::max(count, 0)));
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

void PolygonCollider2D::SetAutoTiling(bool autoTiling)
{
    if (autoTiling == m_AutoTiling)
        return;
    m_AutoTiling = autoTiling;
    Recreate(nullptr);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset)
{
    if (sides < 3)
    {
        ErrorStringObject("Cannot create a 2D polygon primitive collider with less than two sides.", this);
        return;
    }
    if (!(scale.x > 0.0f) || !(scale.y > 0.0f))
    {
        ErrorStringObject("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to "
                          "zero.",
                          this);
        return;
    }
    m_Points.MakeEllipse(sides, scale, offset);
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

bool PolygonCollider2D::CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).Size() <= 2)
    {
        SetErrorState(1);
        return false;
    }
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(m_Points, tiled);
        UniteTiled(tiled, matrix, m_Offset, paths);
        return !paths.empty();
    }
    PathsToIntPaths(m_Points, matrix, m_Offset, paths);
    return !paths.empty();
}

void PolygonCollider2D::SetShapeFromPolygon(const PathCollection2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    m_Points.SetPath(0, polygon.GetPath(0));
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

bool PolygonCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).Size() <= 2)
    {
        SetErrorState(1);
        return false;
    }
    const PathCollection2D* paths = &m_Points;
    PathCollection2D united;
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(m_Points, tiled);
        IntPaths integer;
        if (!UniteTiled(tiled, IdentityMatrix(), Vector2f(), integer))
        {
            SetErrorState(1);
            return false;
        }
        united = ToFloatPaths(integer);
        paths = &united;
    }
    int errorState = GetErrorState();
    const bool made = DecomposePolygonPaths(*paths, matrix, m_Offset, 0.0025f, errorState, shapes);
    SetErrorState(errorState);
    return made;
}

void PolygonCollider2D::OnSpriteTilingPropertyChange(const SpriteTilingProperty* property)
{
    if (m_Tiling.Update(property))
        Recreate(nullptr);
}

// ---- Rigidbody links -------------------------------------------------------

namespace
{
void CollectColliders(Transform& transform, std::vector<Collider2D*>& out)
{
    GameObject* gameObject = transform.GetGameObject();
    if (gameObject == nullptr)
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (Collider2D* collider = ObjectCast<Collider2D>(gameObject->GetComponentAtIndex(i)))
            out.push_back(collider);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectColliders(*child, out);
}

} // namespace

std::vector<Collider2D*> GetCollidersOnBody(b2Body* body)
{
    std::vector<Collider2D*> colliders;
    b2World* world = GetPhysics2DWorld() != nullptr ? GetPhysics2DWorld()->GetWorld() : nullptr;
    if (body == nullptr || world == nullptr)
        return colliders;
    for (b2Fixture* fixture = GetFirstFixture(body); fixture != nullptr; fixture = GetNextFixture(fixture))
    {
        Collider2D* collider = static_cast<Collider2D*>(GetFixtureUserData(fixture));
        if (collider != nullptr && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
    return colliders;
}

void RebindCollidersToBody(Rigidbody2D& rigidbody)
{
    Transform* transform = rigidbody.GetTransform();
    if (transform == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    CollectColliders(*transform, colliders);
    for (Collider2D* collider : colliders)
    {
        GameObject* gameObject = collider->GetGameObject();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider->GetEnabled())
            collider->Recreate(nullptr);
    }
}

void ReleaseCollidersOfBody(Rigidbody2D& rigidbody, b2Body* body)
{
    for (Collider2D* collider : GetCollidersOnBody(body))
        collider->Recreate(&rigidbody);
    // Whatever could not move (a locked world) is dropped with the body.
    for (Collider2D* collider : GetCollidersOnBody(body))
        collider->DestroyShapes(Collider2D::kDestroyRebuild, false);
}

void ApplyMaterialToColliders(b2Body* body)
{
    for (Collider2D* collider : GetCollidersOnBody(body))
        collider->ApplyMaterial();
}

void RegisterCollider2DClasses(TypeRegistry& registry)
{
    Collider2D::RegisterClass(registry);
    RegisterObjectClass<CircleCollider2D>(registry, {58, "CircleCollider2D"});
    RegisterObjectClass<CapsuleCollider2D>(registry, {70, "CapsuleCollider2D"});
    RegisterObjectClass<PolygonCollider2D>(registry, {60, "PolygonCollider2D"});
    RegisterObjectClass<BoxCollider2D>(registry, {61, "BoxCollider2D"});
    RegisterObjectClass<EdgeCollider2D>(registry, {68, "EdgeCollider2D"});
    CompositeCollider2D::RegisterClass(registry);
}

// ---- Convex decomposition --------------------------------------------------

bool DecomposePolygonPaths(const PathCollection2D& paths, const Matrix4x4f& matrix, const Vector2f& offset,
                           float weldDistance, int& errorState, Collider2DShapeList& shapes)
{
    // Points beyond this squared length (1e12 as a float) discard their path.
    constexpr float kFarthest = 999999995904.0f;
    const float weld = weldDistance * weldDistance;
    PolygonTessellator tessellator;
    tessellator.SetWindingRule(PolygonTessellator::kWindingOdd);
    bool anyContour = false;
    std::vector<Vector2f> contour;
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        const PathCollection2D::Path& path = paths.GetPath(p);
        if (path.Size() < 3)
            continue;
        contour.clear();
        bool usable = true;
        for (size_t i = 0; i < path.Size() && usable; ++i)
        {
            const Vector2f q = TransformPoint(matrix, Vector2f(path[i].x + offset.x, path[i].y + offset.y));
            if (!Finite(q) || !(q.x * q.x + q.y * q.y <= kFarthest))
                usable = false;
            else if (contour.empty() || SquaredDistance(q, contour.back()) > weld)
                contour.push_back(q);
        }
        if (!usable || contour.size() < 3)
            continue;
        tessellator.AddContour(contour.data(), sizeof(Vector2f), contour.size());
        anyContour = true;
    }
    if (!anyContour)
        return false;
    std::vector<std::vector<Vector2f>> pieces;
    if (!tessellator.TessellateConvex(pieces, 8))
        return false;
    bool made = false;
    Vector2f kept[8];
    for (const std::vector<Vector2f>& piece : pieces)
    {
        int count = 0;
        for (const Vector2f& v : piece)
            if (count == 0 || SquaredDistance(v, kept[count - 1]) > weld)
                if (count < 8)
                    kept[count++] = v;
        if (count < 3 || !ValidatePolygonPiece(kept, count, weld))
        {
            errorState = 2;
            continue;
        }
        Collider2DShape& shape = AppendShape(shapes, kShape2DPolygon);
        std::copy(kept, kept + count, shape.description.points);
        shape.description.pointCount = count;
        made = true;
    }
    return made;
}
