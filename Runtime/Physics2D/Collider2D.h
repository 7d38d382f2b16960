#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DClipper.h"
#include "Runtime/Rendering/Sprites/SpriteTiling.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class b2Body;
class b2Fixture;
class Rigidbody2D;
class CompositeCollider2D;
class Effector2D;
class TypeRegistry;
struct QueryFilter2D;
struct QueryHit2D;

// One shape a collider builds, in body space, with the points of its edge
// chain when it has one.
struct Collider2DShape
{
    Physics2DBox2D::ShapeDescription2D description;
    std::vector<Vector2f> chain;
};
using Collider2DShapeList = std::vector<Collider2DShape>;

// The serialized form of a path collection: "m_Paths", a vector of paths.
struct Polygon2DRecord
{
    TransferVector<TransferVector<Vector2f>> m_Paths;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }
    static const char* GetTypeString() { return "Polygon2D"; }
};

// The component that gives its game object a shape in the 2D world. It owns
// the fixtures of that shape, hangs them on its own Rigidbody2D, the nearest
// active one up the hierarchy or the world's ground body, and rebuilds them
// whenever something they depend on changes. Main thread only.
class Collider2D : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    enum DestroyMode
    {
        kDestroyRebuild = 0,
        kDestroyRemoval = 1,
        kDestroyDisabled = 2
    };

    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void SetEnabled(bool enabled) override;
    void BeforeDestroy() override;

    // The shape operations of the classes.
    virtual void DestroyShapes(int mode, bool report);
    virtual void Recreate(const Rigidbody2D* ignore = nullptr);
    virtual void SetOffset(const Vector2f& offset);
    // 0: cannot be composited, 1: through its Box2D shapes, 2: through paths.
    virtual int GetCompositeCapability() const { return 0; }
    // Appends the shapes in body space for the collider-to-body matrix.
    virtual bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
    {
        (void)shapes;
        (void)matrix;
        return false;
    }
    // Body-space integer paths for a composite.
    virtual bool CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix)
    {
        (void)paths;
        (void)matrix;
        return false;
    }
    virtual void SetShapeFromPolygon(const PathCollection2D& polygon) { (void)polygon; }

    bool CreateFixtures(const Rigidbody2D* ignore);
    // The composite this collider would give its shape to now, or null.
    CompositeCollider2D* FindComposite(const Rigidbody2D* attached) const;
    // Destroys the fixtures, links to the composite again and rebuilds.
    void RelinkComposite();
    // The composite let go of this collider.
    void UnlinkComposite() { SetComposite(nullptr); }
    bool IsLinkedTo(const Collider2D& composite) const { return m_CompositeID == composite.GetInstanceID(); }
    // The body the fixtures hang on and the collider-to-body matrix.
    b2Body* FindAttachBody(const Rigidbody2D* ignore, Matrix4x4f& matrix, Rigidbody2D*& attached) const;
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    void GetMaterialValues(float& friction, float& bounciness) const;
    // The friction and bounciness of every fixture from the resolved material.
    void ApplyMaterial();
    void RefilterAndWake();
    // The game object's layer moved: the fixtures' query layer bit follows,
    // and Box2D filters their contacts again.
    void OnLayersChanged();
    // The layer bit of the game object (0 without one).
    uint32_t LayerBit() const;
    bool IsActiveAndEnabled();
    // The Effector2D of the game object, kept current as components come and
    // go; null when there is none.
    Effector2D* GetEffector() const;
    void FindEffector();

    // Script-facing properties.
    float GetDensity() const { return m_Density; }
    void SetDensity(float density);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    void SetUsedByComposite(bool used);
    // The linked composite; a destroyed one reads null.
    CompositeCollider2D* GetComposite() const;
    const Vector2f& GetOffset() const { return m_Offset; }
    bool IsCompositeCapable() const { return GetCompositeCapability() != 0; }
    // The number of logical shapes (a capsule or an edge chain counts once).
    int GetShapeCount() const;
    int GetErrorState() const { return m_ErrorState; }
    const PPtr<PhysicsMaterial2D>& GetSharedMaterial() const { return m_Material; }
    void SetSharedMaterial(PhysicsMaterial2D* material);
    float GetFriction() const;
    float GetBounciness() const;
    bool OverlapPoint(const Vector2f& point) const;
    // Touching pairs of this collider (false for a null collider or this one).
    bool IsTouching(const Collider2D* other) const;
    bool IsTouching(const Collider2D* other, const QueryFilter2D& filter) const;
    bool IsTouching(const QueryFilter2D& filter) const;
    bool IsTouchingLayers(int32_t layerMask) const;
    AABB GetBounds() const;
    // A ray from the world point of the offset, and a cast of the collider's
    // own shapes; both pass over the collider itself. Write at most capacity
    // hits in order and return how many.
    size_t Raycast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                   size_t capacity) const;
    size_t Cast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                size_t capacity) const;

    // The fixtures, all on one body.
    const DynamicArray<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    b2Body* GetFixtureBody() const;

    // "OnTransformChanged" (mask bits: 1 position, 2 rotation, 8 scale,
    // 0x40 parent changed).
    void OnTransformChanged(uint32_t changeMask);

    static void RegisterClass(TypeRegistry& registry);

protected:
    void SetErrorState(int state) { m_ErrorState = state; }
    // Logs the warning of a setter given a value that is not finite.
    void WarnNonFinite(const char* property) const;
    // A setter's new size of the shapes (a box's, a capsule's): a value that
    // is not finite is warned about and dropped, a changed one clamped and
    // the shapes made again.
    void SetShapeSize(Vector2f& field, const Vector2f& size);
    // A setter's other shape setting: a changed one makes the shapes again.
    template <class T> void SetShapeSetting(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        Recreate(nullptr);
    }

    float m_Density = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    bool m_UsedByComposite = false;
    Vector2f m_Offset;

private:
    static void InitializeClass();
    float FixtureDensity(const Rigidbody2D* attached) const;

    DynamicArray<b2Fixture*> m_Fixtures{kMemPhysics2D};
    int m_ErrorState = 0;
    Matrix4x4f m_ShapeMatrix;
    Vector3f m_BodyScale;
    void SetComposite(CompositeCollider2D* composite);
    int32_t m_CompositeID = 0;
    int32_t m_EffectorID = 0;
};

// The sprite tiling a box or polygon collider follows: a copy of the record
// its game object's SpriteRenderer announced.
struct Collider2DTiling
{
    SpriteTilingProperty property;
    bool present = false;
    // Tiling applies while the collider asks for it and the sprite is sliced
    // or tiled.
    bool Applies(bool autoTiling) const { return autoTiling && present && property.drawMode != 0; }
    // True when the record changed.
    bool Update(const SpriteTilingProperty* property);
    // The paths laid out as the sprite's tiling does (the job waited for).
    void Tile(const PathCollection2D& source, PathCollection2D& output) const;
};

class CircleCollider2D : public Collider2D
{
    SORVI_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void Reset() override;
    // Smart reset: fits the new collider to what its game object shows.
    void PostReset() override;
    void CheckConsistency() override;
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

private:
    float m_Radius = 0.5f;
};

class BoxCollider2D : public Collider2D
{
    SORVI_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void Reset() override;
    // Smart reset: fits the new collider to what its game object shows.
    void PostReset() override;
    void CheckConsistency() override;
    int GetCompositeCapability() const override { return 2; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix) override;
    bool CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix) override;
    void SetShapeFromPolygon(const PathCollection2D& polygon) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    bool GetAutoTiling() const { return m_AutoTiling; }
    void SetAutoTiling(bool autoTiling);
    // "OnSpriteTilingPropertyChange": a changed record rebuilds the collider.
    void OnSpriteTilingPropertyChange(const SpriteTilingProperty* property);

private:
    Collider2DTiling m_Tiling;
    bool m_AutoTiling = false;
    Vector2f m_Size{1.0f, 1.0f};
};

class CapsuleCollider2D : public Collider2D
{
    SORVI_DECLARE_OBJECT_CLASS(CapsuleCollider2D, Collider2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    enum Direction
    {
        kVertical = 0,
        kHorizontal = 1
    };

    CapsuleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void Reset() override;
    // Smart reset: fits the new collider to what its game object shows.
    void PostReset() override;
    void CheckConsistency() override;
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);

private:
    Vector2f m_Size{0.5f, 1.0f};
    int32_t m_Direction = kVertical;
};

class EdgeCollider2D : public Collider2D
{
    SORVI_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void Reset() override;
    // Smart reset: fits the new collider to what its game object shows.
    void PostReset() override;
    void CheckConsistency() override;
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix) override;
    void SetShapeFromPolygon(const PathCollection2D& polygon) override;

    // Fewer than 2 points change nothing and return false.
    bool SetPoints(const Vector2f* points, size_t count);
    // The script setter: a refused assignment logs its error.
    void AssignPoints(const Vector2f* points, size_t count);
    const std::vector<Vector2f>& GetPoints() const { return m_Points; }
    int GetPointCount() const { return static_cast<int>(m_Points.size()); }
    int GetEdgeCount() const { return static_cast<int>(m_Points.size()) - 1; }

private:
    TransferVector<Vector2f> m_Points;
};

class PolygonCollider2D : public Collider2D
{
    SORVI_DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void Reset() override;
    // Smart reset: fits the new collider to what its game object shows.
    void PostReset() override;
    void CheckConsistency() override;
    int GetCompositeCapability() const override { return 2; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix) override;
    bool CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix) override;
    void SetShapeFromPolygon(const PathCollection2D& polygon) override;

    const PathCollection2D& GetPoints() const { return m_Points; }
    void SetPoints(const PathCollection2D& points);
    // Negative indices are refused by the script binding before this.
    void SetPath(int index, const PathCollection2D::Path& points);
    void SetPathCount(int count);
    bool GetAutoTiling() const { return m_AutoTiling; }
    void SetAutoTiling(bool autoTiling);
    // "OnSpriteTilingPropertyChange": a changed record rebuilds the collider.
    void OnSpriteTilingPropertyChange(const SpriteTilingProperty* property);
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset);

private:
    Collider2DTiling m_Tiling;
    bool m_AutoTiling = false;
    PathCollection2D m_Points;
};

// One collider's contribution to a composite: its paths in body space.
struct SubCollider
{
    PPtr<Collider2D> m_Collider;
    TransferVector<TransferVector<IntPoint>> m_ColliderPaths;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_ColliderPaths, "m_ColliderPaths");
    }
    static const char* GetTypeString() { return "SubCollider"; }
};

// The collider that unites the box and polygon colliders of its body that
// are marked as used by a composite into one outline: edge loops (geometry
// 0) or convex pieces (geometry 1). In manual generation (2) only
// GenerateGeometry rebuilds it.
class CompositeCollider2D : public Collider2D
{
    SORVI_DECLARE_OBJECT_CLASS(CompositeCollider2D, Collider2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    enum GeometryType
    {
        kOutlines = 0,
        kPolygons = 1
    };
    enum GenerationType
    {
        kSynchronous = 0,
        kAsynchronous = 1,
        kManual = 2
    };

    CompositeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    ~CompositeCollider2D() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void SetEnabled(bool enabled) override;
    void BeforeDestroy() override;
    void Recreate(const Rigidbody2D* ignore = nullptr) override;
    void SetOffset(const Vector2f& offset) override;
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix) override;

    // What the contributing colliders call.
    void AddColliderPaths(const Collider2D& collider, const IntPaths& paths);
    void RemoveCollider(const Collider2D& collider);
    bool ContainsCollider(const Collider2D& collider) const;
    // Whether colliders may link to this composite now.
    bool IsTakingContributors();

    int GetGeometryType() const { return m_GeometryType; }
    void SetGeometryType(int type);
    int GetGenerationType() const { return m_GenerationType; }
    void SetGenerationType(int type) { m_GenerationType = type; }
    float GetVertexDistance() const { return m_VertexDistance; }
    void SetVertexDistance(float distance);
    void GenerateGeometry();
    int GetPathCount() const { return static_cast<int>(m_CompositePaths.GetPathCount()); }
    int GetPointCount() const { return static_cast<int>(m_CompositePaths.GetTotalPointCount()); }
    int GetPathPointCount(int index) const;
    // The points of the path; false for an index outside the paths.
    bool GetPath(int index, std::vector<Vector2f>& out) const;

    static void RegisterClass(TypeRegistry& registry);

private:
    void GatherContributors();
    void RelinkContributors();
    void ReleaseContributors();
    SubCollider* FindRecord(const Collider2D& collider);

    int32_t m_GeometryType = kOutlines;
    int32_t m_GenerationType = kSynchronous;
    TransferVector<SubCollider> m_ColliderPaths;
    PathCollection2D m_CompositePaths;
    float m_VertexDistance = 0.0005f;
    bool m_Dirty = true;
    bool m_Rebinding = false;
    bool m_Releasing = false;
};

// The convex decomposition of polygon outlines: every path of at least 3
// points, moved by the offset and transformed, is tessellated with the odd
// winding rule into convex pieces of at most 8 vertices. Pieces that fail
// the validity check set the error state to 2. True when a piece was made.
bool DecomposePolygonPaths(const PathCollection2D& paths, const Matrix4x4f& matrix, const Vector2f& offset,
                           float weldDistance, int& errorState, Collider2DShapeList& shapes);

// What a rigidbody tells its colliders: a new body takes over the colliders
// of its game object and children; a body that goes away hands its
// colliders to the next body or the ground.
void RebindCollidersToBody(Rigidbody2D& rigidbody);
void ReleaseCollidersOfBody(Rigidbody2D& rigidbody, b2Body* body);
// The colliders with fixtures on the body, each once.
std::vector<Collider2D*> GetCollidersOnBody(b2Body* body);
// A rigidbody's material changed: its colliders take the resolved values.
void ApplyMaterialToColliders(b2Body* body);

void RegisterCollider2DClasses(TypeRegistry& registry);
