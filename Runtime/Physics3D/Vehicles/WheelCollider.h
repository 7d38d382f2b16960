#pragma once

#include "Runtime/Physics3D/Components/Joints.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/PhysicsKitVehicles.h"
#include "Runtime/Physics3D/Vehicles/VehicleModule.h"

// What a wheel stands on.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force = 0;
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    Collider* collider = nullptr;
};

// A wheel of the vehicle of the Rigidbody it is attached to: one wheel slot
// of that body's kit vehicle (no shape of its own). Its suspension, mass and
// friction become the slot's data; motor, brake and steering pass to the kit.
// The two friction curves stay next to each other in the object: the tyre
// function reads them there while the wheel is in a vehicle.
class WheelCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    WheelCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~WheelCollider() override;

    static void InitializeClass();
    static constexpr uint32_t kMaxWheels = PX_MAX_NB_WHEELS;

    void Reset() override;
    // The defaults again, through the setters (the renderer's bounds are not used).
    void PostReset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    bool SupportsMaterial() const override { return false; }
    Rigidbody* GetAttachedRigidbody() const override { return m_Rigidbody; }
    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void CreateIfNeeded() override;
    void TransformChanged(uint32_t changeMask) override;
    // The layer of the game object reaches the wheel's ray.
    void ApplyLayer();

    // The body of the wheel's game object, else of the nearest ancestor
    // (active or not), never skip.
    Rigidbody* FindWheelRigidbody(const Rigidbody* skip) const;
    // The wheel's centre and force points relative to the body's centre of mass.
    void PlaceWheel();
    bool IsAttached() const;
    // The vehicle went with its scene: the wheel is detached without it.
    void ForgetVehicle();
    int32_t GetWheelIndex() const { return m_WheelIndex; }

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetForceAppPointDistance(float distance);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetWheelDampingRate(float rate);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    // Degrees.
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);
    bool IsGrounded() const;
    float GetSprungMass() const;
    float GetRpm() const;
    bool GetGroundHit(WheelHit& hit) const;
    void GetWorldPose(Vector3f& position, Quaternionf& rotation) const;
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);

    // The kit's slot data as the wheel sets it (for the vehicle's checks).
    const PxVehicleSuspensionData* GetKitSuspension() const;
    const PxVehicleWheelData* GetKitWheel() const;

private:
    struct Scaled
    {
        float radius, distance, forcePoint, target;
    };
    Scaled ComputeScaled() const;
    PxVehicleNoDrive* Vehicle() const;
    void SetupWheel(Rigidbody& body, PxVehicleNoDrive& vehicle, uint32_t slot);
    bool GrowVehicle(Rigidbody& body);
    void ApplySuspension();
    void ApplyForcePoints();
    void ApplyRadius();
    void Wake() const;
    const PxWheelQueryResult* QueryResult() const;

    Vector3f m_Center;
    float m_Radius = 0.5f;
    JointSpring m_SuspensionSpring{35000.0f, 4500.0f, 0.5f};
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0.0f;
    float m_Mass = 20.0f;
    float m_WheelDampingRate = 0.25f;
    // Read in place by the tyre function: forward, then sideways.
    WheelFrictionCurve m_ForwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve m_SidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    Rigidbody* m_Rigidbody = nullptr;
    int32_t m_WheelIndex = -1;
};
