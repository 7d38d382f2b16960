/*
 * Keeps a collider's Box2D fixtures in step with its settings, its transform and the rigidbody
 * above it. A change that affects the shape or its body goes through Recreate, which drops the
 * fixtures with DestroyShapes and builds them again with CreateFixtures. That call picks the body,
 * then either makes fixtures on it or hands the outline to a composite collider. The matrix and
 * body scale used for the build are remembered, so later transform messages can be ignored when
 * nothing relevant moved. The free functions towards the end move colliders between bodies as
 * rigidbodies come and go, and register the classes.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Physics2D/Collider2DInternal.h"

using namespace Physics2DBox2D;
using namespace Collider2DShared;

// ---- Sprite tiling ---------------------------------------------------------

bool Collider2DTiling::Update(const SpriteTilingProperty* next)
{
    // The result tells the caller whether the tiling changed. Null means there is no tiling any
    // more, which counts as a change only if there was one before, so repeated nulls return false.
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

// The job is waited for here, because it works on the caller's source and output by reference and
// the paths have to be complete on return.
void Collider2DTiling::Tile(const PathCollection2D& source, PathCollection2D& output) const
{
    output.SetPathCount(0);
    JobGroupHandle fence;
    GenerateSpriteTiledColliderPaths(fence, property, 0.0025f, 3, source, output);
    WaitForJobGroup(fence);
}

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

// Repairs values that were loaded or edited from outside. A density of -3 becomes 0 and NaN
// becomes 1; a collider that cannot be composited loses its composite flag, so later code may rely
// on the two agreeing.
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
    // A remap pass deals with object references alone, and the material is the one reference among
    // these fields.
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
        // The three flags before this leave the stream at an odd position; aligning keeps the
        // offset on its boundary. Reading and writing share this order, so fields must not be
        // moved.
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
    // Looked up before the active check, so an inactive collider knows its effector too.
    FindEffector();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    SetComposite(FindComposite(nullptr));
    // Bits 4 and 8 go straight to the rebuild at the end. With none of 1, 2, 4 and 8 set, Recreate
    // runs for mode 0 or bit 0x10, and other modes, such as 0x20, do nothing more.
    if ((awakeMode & (4 | 8)) == 0)
    {
        if ((awakeMode & (1 | 2)) == 0)
        {
            if (awakeMode == 0 || (awakeMode & 0x10) != 0)
                Recreate(nullptr);
            return;
        }
        // With bit 1 or 2, a collider whose outline is already in its composite is not built
        // again; refreshing the body scale is enough for OnTransformChanged to compare against.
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
    // CreateFixtures appends to m_Fixtures, so old fixtures must go first or the shape would exist
    // twice.
    if (!m_Fixtures.Empty())
        DestroyShapes(kDestroyRebuild, true);
    CreateFixtures(nullptr);
}

void Collider2D::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    // The flag is set before the shapes change, because CreateFixtures gives up unless
    // IsActiveAndEnabled is already true.
    Super::SetEnabled(enabled);
    if (!enabled)
        DestroyShapes(kDestroyDisabled, true);
    else if (GetGameObject() != nullptr && GetGameObject()->IsActiveInHierarchy())
        CreateFixtures(nullptr);
}

// The fixtures, the composite link and the ignored pairs go before the base class deactivates. In
// mode 2 the contacts are passed on with report set to false.
void Collider2D::Deactivate(DeactivateMode mode)
{
    DestroyShapes(kDestroyRemoval, mode != 2);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairsOf(*this);
    Super::Deactivate(mode);
}

// Repeats the cleanup of Deactivate, which is harmless when that ran first, since the fixture list
// is then empty. The shapes are touched only while a Box2D world exists.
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

// The effector is held by instance ID and looked up on each call, so no pointer is kept that could
// outlive it.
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

// CreateFixtures puts the fixtures on a single body, so the first one speaks for the rest. The
// result is null for a collider that feeds a composite, as it has no fixtures.
b2Body* Collider2D::GetFixtureBody() const
{
    return m_Fixtures.Empty() ? nullptr : Physics2DBox2D::GetFixtureBody(m_Fixtures[0]);
}

// Counts shapes, not fixtures: a capsule made of a rectangle and two discs counts as 1, and so
// does an edge of four segments.
int Collider2D::GetShapeCount() const
{
    int count = 0;
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        count += IsFirstFixtureOfShape(m_Fixtures[i]) ? 1 : 0;
    return count;
}

// Picks the body to build on and the matrix from the collider's local space to that body's space.
// The collider's own rigidbody comes first, then the nearest usable one among its parents, then
// the ground body. Passing a rigidbody as ignore skips it, which is how colliders leave a body
// that is going away.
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
        // A composite on its own rigidbody keeps the identity, because its contributors' outlines
        // arrive already in body space.
        if (!Is<CompositeCollider2D>())
        {
            // Position and z rotation belong to the body, so both are taken out and the scale
            // stays. An object at (5,3), turned 90 degrees and scaled by 2, leaves just the
            // scaling by 2.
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
        // The inverse uses the parent's position and z rotation but not its scale, so that scale
        // stays in the shape. Under an unrotated parent scaled by 2, a child at local (1,0) lands
        // at (2,0) in body space.
        inverse.SetTRInverse(parent->GetPosition(), ZRotation(ZAngleOfRotation(parent->GetRotation())));
        MultiplyMatrices4x4(inverse, full, matrix);
        return rigidbody->GetBody();
    }
    // On the ground body the fixtures are laid out in world coordinates, so moving the object
    // means building them again.
    matrix = full;
    return GetPhysics2DGroundBody();
}

// The fixtures' actual body answers first. Without search that is the whole answer, and null then
// means the ground body or no fixtures. With search, the nearest rigidbody up the hierarchy is
// returned without the usability check that FindAttachBody makes.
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

// The first material found supplies both values, in the order collider, attached rigidbody,
// project default. The built-in constants apply when there is none.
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

// The collider's own density matters only for a dynamic body with auto mass; otherwise the
// fixtures are built at 1. SetDensity refuses under the same conditions.
float Collider2D::FixtureDensity(const Rigidbody2D* attached) const
{
    return attached != nullptr && attached->GetUseAutoMass() && attached->GetBodyType() == Rigidbody2D::kDynamic
               ? m_Density
               : 1.0f;
}

// Builds the fixtures for the current settings and expects m_Fixtures to be empty. It returns
// false when the collider is inactive, has no body or yields no shapes. A true result can still
// come with fewer shapes, as those out of range are skipped.
bool Collider2D::CreateFixtures(const Rigidbody2D* ignore)
{
    if (!IsActiveAndEnabled())
        return false;
    Matrix4x4f matrix;
    Rigidbody2D* attached = nullptr;
    b2Body* body = FindAttachBody(ignore, matrix, attached);
    if (body == nullptr)
        return false;
    // The composite is sought on the rigidbody just chosen, so outline and matrix refer to the
    // same body.
    CompositeCollider2D* composite = FindComposite(attached);
    SetComposite(composite);
    if (composite != nullptr && m_UsedByComposite && GetCompositeCapability() == 2)
    {
        // The shape goes to the composite as paths; no fixture of its own.
        IntPaths paths;
        // If the outline cannot be made, the composite receives an empty list instead of no call,
        // and the function still returns false.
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
    // Fixtures point back to their collider, which is how GetCollidersOnBody finds it. They must
    // therefore be destroyed before the collider is.
    definition.userData = this;
    definition.layerBit = LayerBit();
    std::vector<b2Fixture*> made;
    for (Collider2DShape& shape : shapes)
    {
        // The description only borrows the chain's storage. It is linked here, once the list is
        // finished, because filling the list may move or copy its entries.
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
        // A chain with too few points needs 0 fixtures; the minimum of 1 keeps the buffer from
        // being empty, and CreateShapeFixtures then makes nothing.
        made.resize(static_cast<size_t>(std::max(FixturesOfShape(shape.description), 1)));
        const int count =
            CreateShapeFixtures(body, shape.description, definition, made.data(), static_cast<int>(made.size()));
        for (int i = 0; i < count; ++i)
            if (made[static_cast<size_t>(i)] != nullptr)
                m_Fixtures.PushBack(made[static_cast<size_t>(i)]);
    }
    // Set after the loop, when the final number is known. New records start with the flag off, so
    // a rebuild into several fixtures needs no clearing.
    if (m_Fixtures.Size() == 1)
        SetFixtureSole(m_Fixtures[0], true);
    // Box2D sees density zero for these fixtures and does not update the mass by itself, so the
    // rigidbody is told to.
    if (attached != nullptr && attached->GetBody() == body)
        attached->ResetMassData();
    m_ShapeMatrix = matrix;
    m_BodyScale = attached != nullptr && attached->GetTransform() != nullptr ? attached->GetTransform()->GetLocalScale()
                                                                             : Vector3f(1.0f, 1.0f, 1.0f);
    return true;
}

// Undoes CreateFixtures to a degree set by mode. A rebuild keeps the collider in its composite,
// disabling takes it out but keeps the link, and removal also reports the contacts and drops the
// link. The report argument has an effect only with removal.
void Collider2D::DestroyShapes(int mode, bool report)
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    Physics2DContactListener* listener = holder != nullptr ? &holder->GetContactListener() : nullptr;
    if (!m_Fixtures.Empty())
    {
        // Has to run before the loop, because DestroyFixture ends the contacts these pairs come
        // from.
        if (mode == kDestroyRebuild && listener != nullptr)
            listener->MarkColliderPairsPending(*this);
        // Fetched now, since GetFixtureBody reads the first fixture, which is gone after the loop.
        // The body's mass is reset last, once the fixtures no longer count.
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

// Finds the composite on the rigidbody's own game object. A composite never feeds another one, and
// one that is not taking contributors is treated as absent.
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

// Rebuilds the shapes in place, optionally as if one rigidbody did not exist. An inactive or
// disabled collider ends up without fixtures.
void Collider2D::Recreate(const Rigidbody2D* ignore)
{
    // Bodies resting on the old shape would sleep on after it moved. They are woken first, because
    // the contacts that lead to them vanish with the fixtures.
    if (b2Body* body = GetFixtureBody())
        WakeContactBodies(body);
    DestroyShapes(kDestroyRebuild, true);
    CompositeCollider2D* composite = GetComposite();
    // A rebuild leaves composite membership alone, so a collider that has just opted out through
    // SetUsedByComposite is removed here.
    if (!m_UsedByComposite && composite != nullptr && composite->ContainsCollider(*this))
        composite->RemoveCollider(*this);
    if (IsActiveAndEnabled())
        CreateFixtures(ignore);
    // The body is asked for again, as the new fixtures may sit on a different one.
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
    // The limit is on the squared distance, so changes up to 0.00001 units do not cause a rebuild:
    // 0.000005 squared is 2.5e-11.
    if (SquaredDistance(offset, m_Offset) <= 1e-10f)
        return;
    m_Offset = offset;
    Recreate(nullptr);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    // The trigger state is copied into both the Box2D fixture and its record on creation; a
    // rebuild updates the two together.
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
    // Without fixtures there is no body to weigh, so the call ends in the same warning as a body
    // without auto mass.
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
    // Density is changed on the existing fixtures, which keeps their contacts. The records have to
    // be updated before ResetMassData reads them.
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

// The value on the live fixture is preferred, as that is what the simulation uses; the material
// chain answers while there are no fixtures.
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

// A collider that feeds a composite has no fixtures of its own and so contains no point here.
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
    // The ray starts at the collider's offset point in world space. Unlike Cast, this works
    // without fixtures.
    const Vector3f origin = transform->TransformPoint(Vector3f(m_Offset.x, m_Offset.y, 0.0f));
    QueryHits2D hits;
    Physics2DQueries::Raycast(Vector2f(origin.x, origin.y), direction, distance, filter, hits, this);
    return Physics2DQueries::CopyLimited(hits, results, capacity);
}

size_t Collider2D::Cast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                        size_t capacity) const
{
    if (m_Fixtures.Empty() || results == nullptr || capacity == 0)
        return 0;
    QueryHits2D hits;
    Physics2DQueries::CastCollider(*this, direction, distance, filter, hits);
    return Physics2DQueries::CopyLimited(hits, results, capacity);
}

// Joins the world bounds of the fixtures into a centre and half sizes, with z taken from the
// transform and no depth. Corners (1,2) and (5,4) give centre (3,3) and half sizes (2,1). Without
// fixtures the box has no size and sits at the object's position.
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

// Answers from the pairs the contact listener has recorded, not from a fresh geometric test. A
// collider does not touch itself, and without a world the answer is false.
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

// The mask keeps the shift within 32 bits: layer 5 gives 32. Without a game object no bit is set.
uint32_t Collider2D::LayerBit() const
{
    const GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? 1u << (gameObject->GetLayer() & 31u) : 0u;
}

void Collider2D::OnLayersChanged()
{
    // The new bit must be in the records before refiltering, or the pairs would be judged by the
    // old layer.
    const uint32_t layerBit = LayerBit();
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        SetFixtureLayerBit(m_Fixtures[i], layerBit);
    RefilterAndWake();
}

void Collider2D::RefilterAndWake()
{
    for (size_t i = 0; i < m_Fixtures.Size(); ++i)
        RefilterFixture(m_Fixtures[i]);
    // Box2D updates a contact only while one of its bodies is awake, so a newly allowed pair
    // between sleeping bodies would otherwise not begin.
    if (b2Body* body = GetFixtureBody())
        WakeBody(body);
}

// Decides whether a transform message calls for a rebuild. A rigidbody that carries its colliders
// along changes neither the collider-to-body matrix nor the body scale, so ordinary movement stops
// at the comparison below.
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
        // Bit 0x40 asks whether the collider still sits on the right rigidbody. No rigidbody and
        // no fixtures means nothing was built, so that case is rebuilt too; a collider on the
        // ground body that stays there is not.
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
    // Both the scale and the matrix are needed: a composite on its own rigidbody has an identity
    // matrix whatever its size, so only the scale reveals a resize.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f && CompareApproximately(matrix, m_ShapeMatrix, 1e-5f))
        return;
    if ((changeMask & (1 | 2 | 8)) != 0)
        Recreate(nullptr);
}

void Collider2D::InitializeClass()
{
    // Handlers receive the base Object and cast it to the type they are registered for, so that
    // type and the cast must agree. The last argument names the payload type the handler reads.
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
            // Searches the game object again instead of taking the added component, so the link
            // follows the same rule as on loading.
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
        [](Object* receiver, int, MessagePayload&) { static_cast<Collider2D*>(receiver)->OnLayersChanged(); }, nullptr);
}

// Registers the base class and its class-wide facts, including the conflict with the 3D physics
// families and the required Transform. The message handlers are attached through initCallback.
void Collider2D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{53, "Collider2D", "", true};
    info.facts.families = kFamilyPhysics2D;
    info.facts.conflictsWith = kFamilyBodies3D | kFamilyJoints3D | kFamilyForces3D;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.awakeBucket = kAwakeBucketColliders2D;
    info.initCallback = &Collider2D::InitializeClass;
    RegisterObjectClass<Collider2D>(registry, info);
}

// ---- Rigidbody links -------------------------------------------------------

namespace
{
// Walks the whole subtree, including inactive objects and children below another rigidbody; the
// caller does the sorting out.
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

// Lists the owners of the body's fixtures, each once, since one collider may hold several. The
// result is a snapshot, which lets callers rebuild or destroy fixtures while going through it.
// Colliders that feed a composite have no fixtures and do not appear.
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

// Called for a rigidbody whose body should take over the colliders below it. Each active one
// searches for its body anew, so a collider that is nearer to another usable rigidbody goes there
// instead.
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
    // Passing the rigidbody as ignored makes each collider settle on a parent's body or the ground
    // body. The old body must still exist here, as the fixtures are removed from it.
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

namespace
{
// A game object may hold any number of colliders of these shapes.
template <class T> void RegisterShapeClass(TypeRegistry& registry, int32_t persistentId, const char* className)
{
    ObjectClassInfo info{persistentId, className};
    info.facts.allowMultiple = true;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<T>(registry, info);
}
} // namespace

void RegisterCollider2DClasses(TypeRegistry& registry)
{
    Collider2D::RegisterClass(registry);
    RegisterShapeClass<CircleCollider2D>(registry, 58, "CircleCollider2D");
    RegisterShapeClass<CapsuleCollider2D>(registry, 70, "CapsuleCollider2D");
    RegisterShapeClass<PolygonCollider2D>(registry, 60, "PolygonCollider2D");
    RegisterShapeClass<BoxCollider2D>(registry, 61, "BoxCollider2D");
    RegisterShapeClass<EdgeCollider2D>(registry, 68, "EdgeCollider2D");
    // The composite registers itself and so does not receive the allowMultiple setting that the
    // shapes above get.
    CompositeCollider2D::RegisterClass(registry);
}
