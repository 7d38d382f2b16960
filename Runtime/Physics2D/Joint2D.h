#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DList.h"

class Rigidbody2D;
class TypeRegistry;

// The component that ties its game object's body to a connected body (or to
// the world's ground body) with at most one live Box2D joint, created,
// recreated, destroyed and broken here; the concrete classes fill the Box2D
// definition. Main thread only.
class Joint2D : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Joint2D(MemoryLabel label, ObjectCreationMode mode);
    ~Joint2D() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void BeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Operations the joint classes add, in slot order.
    virtual void CreateJoint() = 0;
    virtual void DestroyJoint(bool resetReferenceAngle);
    virtual bool OwnBodyIsBodyB() const { return false; }
    virtual bool CanConnectBody() const { return true; }

    void RecreateJoint();
    b2Joint* GetBox2DJoint() const { return m_Joint; }
    // Box2D destroyed the joint with a body.
    void ForgetBox2DJoint() { m_Joint = nullptr; }

    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool enable);
    Rigidbody2D* GetConnectedBody() const;
    void SetConnectedBody(Rigidbody2D* body);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    // +infinity never breaks; NaN keeps the value and warns.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

    // The breaking pass of the fixed step.
    void TestBreak(float timeStep);
    Physics2DListNode<Joint2D>& BreakableListNode() { return m_BreakableNode; }

    static void RegisterClass(TypeRegistry& registry);

protected:
    // The preamble of every creation: the own game object active with a
    // Rigidbody2D, and a connected rigidbody on an active game object.
    bool CanCreateJoint() const;
    // The header, the joint and the wake-up of both bodies.
    void FinishCreateJoint(Physics2DBox2D::JointDefinition& definition);
    b2Body* GetOwnBody() const;
    b2Body* GetConnectedBodyOrGround() const;
    bool IsActiveAndEnabled() const;
    void UpdateBreakRegistration();
    // Warns when a setter's value is not finite; true when it may be stored.
    bool AcceptFinite(float value, const char* property) const;

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision = false;
    float m_BreakForce;
    float m_BreakTorque;
    int32_t m_PreviousConnectedBody = 0;
    b2Joint* m_Joint = nullptr;

private:
    Physics2DListNode<Joint2D> m_BreakableNode{this};
};

// A joint with an anchor on each body; the second can be placed under the
// first when the joint is created.
class AnchoredJoint2D : public Joint2D
{
    SORVI_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}

    void CheckConsistency() override;
    void Reset() override;

    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool value);

protected:
    // Both local anchors, scaled by the lossy scales; the automatic
    // connected anchor is measured and stored.
    void ConfigureAnchors(Physics2DBox2D::JointDefinition& definition);
    float GetAnchorDistance(const Vector2f& localAnchorA, const Vector2f& localAnchorB) const;
    Vector3f GetConnectedScale() const;

    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
    bool m_AutoConfigureConnectedAnchor = true;
};
