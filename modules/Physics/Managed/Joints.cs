// The 3D joints and their value records, as scripts meet them.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct JointMotor
    {
        float m_TargetVelocity, m_Force;
        int m_FreeSpin;
        public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
        public float force { get { return m_Force; } set { m_Force = value; } }
        public bool freeSpin { get { return m_FreeSpin != 0; } set { m_FreeSpin = value ? 1 : 0; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointLimits
    {
        float m_Min, m_Max, m_Bounciness, m_BounceMinVelocity, m_ContactDistance;
        public float min { get { return m_Min; } set { m_Min = value; } }
        public float max { get { return m_Max; } set { m_Max = value; } }
        public float bounciness { get { return m_Bounciness; } set { m_Bounciness = value; } }
        public float bounceMinVelocity { get { return m_BounceMinVelocity; } set { m_BounceMinVelocity = value; } }
        public float contactDistance { get { return m_ContactDistance; } set { m_ContactDistance = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointSpring { public float spring, damper, targetPosition; }

    [StructLayout(LayoutKind.Sequential)]
    public struct SoftJointLimit
    {
        float m_Limit, m_Bounciness, m_ContactDistance;
        public float limit { get { return m_Limit; } set { m_Limit = value; } }
        public float bounciness { get { return m_Bounciness; } set { m_Bounciness = value; } }
        public float contactDistance { get { return m_ContactDistance; } set { m_ContactDistance = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct SoftJointLimitSpring
    {
        float m_Spring, m_Damper;
        public float spring { get { return m_Spring; } set { m_Spring = value; } }
        public float damper { get { return m_Damper; } set { m_Damper = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointDrive
    {
        float m_PositionSpring, m_PositionDamper, m_MaximumForce;
        public float positionSpring { get { return m_PositionSpring; } set { m_PositionSpring = value; } }
        public float positionDamper { get { return m_PositionDamper; } set { m_PositionDamper = value; } }
        public float maximumForce { get { return m_MaximumForce; } set { m_MaximumForce = value; } }
    }

    public enum ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 }
    public enum RotationDriveMode { XYAndZ = 0, Slerp = 1 }
    public enum JointProjectionMode { None = 0, PositionAndRotation = 1 }

    public class Joint : Component
    {
        public extern Rigidbody connectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 axis { get { Vector3 v; INTERNAL_get_axis(out v); return v; } set { INTERNAL_set_axis(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_axis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_axis(ref Vector3 value);
        public Vector3 anchor { get { Vector3 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_anchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_anchor(ref Vector3 value);
        public Vector3 connectedAnchor { get { Vector3 v; INTERNAL_get_connectedAnchor(out v); return v; } set { INTERNAL_set_connectedAnchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_connectedAnchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_connectedAnchor(ref Vector3 value);
        public extern bool autoConfigureConnectedAnchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enableCollision { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enablePreprocessing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 currentForce { get { Vector3 v; INTERNAL_get_currentForce(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_currentForce(out Vector3 value);
        public Vector3 currentTorque { get { Vector3 v; INTERNAL_get_currentTorque(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_currentTorque(out Vector3 value);
    }

    public class HingeJoint : Joint
    {
        public JointMotor motor { get { JointMotor v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_motor(out JointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_motor(ref JointMotor value);
        public JointLimits limits { get { JointLimits v; INTERNAL_get_limits(out v); return v; } set { INTERNAL_set_limits(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_limits(out JointLimits value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_limits(ref JointLimits value);
        public JointSpring spring { get { JointSpring v; INTERNAL_get_spring(out v); return v; } set { INTERNAL_set_spring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_spring(out JointSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_spring(ref JointSpring value);
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useSpring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocity { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float angle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public class SpringJoint : Joint
    {
        public extern float spring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float damper { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float tolerance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public class FixedJoint : Joint
    {
    }

    public class CharacterJoint : Joint
    {
        public Vector3 swingAxis { get { Vector3 v; INTERNAL_get_swingAxis(out v); return v; } set { INTERNAL_set_swingAxis(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_swingAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_swingAxis(ref Vector3 value);
        public SoftJointLimitSpring twistLimitSpring { get { SoftJointLimitSpring v; INTERNAL_get_twistLimitSpring(out v); return v; } set { INTERNAL_set_twistLimitSpring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_twistLimitSpring(out SoftJointLimitSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_twistLimitSpring(ref SoftJointLimitSpring value);
        public SoftJointLimitSpring swingLimitSpring { get { SoftJointLimitSpring v; INTERNAL_get_swingLimitSpring(out v); return v; } set { INTERNAL_set_swingLimitSpring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_swingLimitSpring(out SoftJointLimitSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_swingLimitSpring(ref SoftJointLimitSpring value);
        public SoftJointLimit lowTwistLimit { get { SoftJointLimit v; INTERNAL_get_lowTwistLimit(out v); return v; } set { INTERNAL_set_lowTwistLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_lowTwistLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_lowTwistLimit(ref SoftJointLimit value);
        public SoftJointLimit highTwistLimit { get { SoftJointLimit v; INTERNAL_get_highTwistLimit(out v); return v; } set { INTERNAL_set_highTwistLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_highTwistLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_highTwistLimit(ref SoftJointLimit value);
        public SoftJointLimit swing1Limit { get { SoftJointLimit v; INTERNAL_get_swing1Limit(out v); return v; } set { INTERNAL_set_swing1Limit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_swing1Limit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_swing1Limit(ref SoftJointLimit value);
        public SoftJointLimit swing2Limit { get { SoftJointLimit v; INTERNAL_get_swing2Limit(out v); return v; } set { INTERNAL_set_swing2Limit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_swing2Limit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_swing2Limit(ref SoftJointLimit value);
        public extern bool enableProjection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float projectionDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float projectionAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public class ConfigurableJoint : Joint
    {
        public Vector3 secondaryAxis { get { Vector3 v; INTERNAL_get_secondaryAxis(out v); return v; } set { INTERNAL_set_secondaryAxis(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_secondaryAxis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_secondaryAxis(ref Vector3 value);
        public extern ConfigurableJointMotion xMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ConfigurableJointMotion yMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ConfigurableJointMotion zMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ConfigurableJointMotion angularXMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ConfigurableJointMotion angularYMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ConfigurableJointMotion angularZMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public SoftJointLimitSpring linearLimitSpring { get { SoftJointLimitSpring v; INTERNAL_get_linearLimitSpring(out v); return v; } set { INTERNAL_set_linearLimitSpring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_linearLimitSpring(out SoftJointLimitSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_linearLimitSpring(ref SoftJointLimitSpring value);
        public SoftJointLimitSpring angularXLimitSpring { get { SoftJointLimitSpring v; INTERNAL_get_angularXLimitSpring(out v); return v; } set { INTERNAL_set_angularXLimitSpring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularXLimitSpring(out SoftJointLimitSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularXLimitSpring(ref SoftJointLimitSpring value);
        public SoftJointLimitSpring angularYZLimitSpring { get { SoftJointLimitSpring v; INTERNAL_get_angularYZLimitSpring(out v); return v; } set { INTERNAL_set_angularYZLimitSpring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularYZLimitSpring(out SoftJointLimitSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularYZLimitSpring(ref SoftJointLimitSpring value);
        public SoftJointLimit linearLimit { get { SoftJointLimit v; INTERNAL_get_linearLimit(out v); return v; } set { INTERNAL_set_linearLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_linearLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_linearLimit(ref SoftJointLimit value);
        public SoftJointLimit lowAngularXLimit { get { SoftJointLimit v; INTERNAL_get_lowAngularXLimit(out v); return v; } set { INTERNAL_set_lowAngularXLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_lowAngularXLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_lowAngularXLimit(ref SoftJointLimit value);
        public SoftJointLimit highAngularXLimit { get { SoftJointLimit v; INTERNAL_get_highAngularXLimit(out v); return v; } set { INTERNAL_set_highAngularXLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_highAngularXLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_highAngularXLimit(ref SoftJointLimit value);
        public SoftJointLimit angularYLimit { get { SoftJointLimit v; INTERNAL_get_angularYLimit(out v); return v; } set { INTERNAL_set_angularYLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularYLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularYLimit(ref SoftJointLimit value);
        public SoftJointLimit angularZLimit { get { SoftJointLimit v; INTERNAL_get_angularZLimit(out v); return v; } set { INTERNAL_set_angularZLimit(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularZLimit(out SoftJointLimit value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularZLimit(ref SoftJointLimit value);
        public Vector3 targetPosition { get { Vector3 v; INTERNAL_get_targetPosition(out v); return v; } set { INTERNAL_set_targetPosition(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_targetPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_targetPosition(ref Vector3 value);
        public Vector3 targetVelocity { get { Vector3 v; INTERNAL_get_targetVelocity(out v); return v; } set { INTERNAL_set_targetVelocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_targetVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_targetVelocity(ref Vector3 value);
        public JointDrive xDrive { get { JointDrive v; INTERNAL_get_xDrive(out v); return v; } set { INTERNAL_set_xDrive(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_xDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_xDrive(ref JointDrive value);
        public JointDrive yDrive { get { JointDrive v; INTERNAL_get_yDrive(out v); return v; } set { INTERNAL_set_yDrive(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_yDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_yDrive(ref JointDrive value);
        public JointDrive zDrive { get { JointDrive v; INTERNAL_get_zDrive(out v); return v; } set { INTERNAL_set_zDrive(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_zDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_zDrive(ref JointDrive value);
        public Quaternion targetRotation { get { Quaternion v; INTERNAL_get_targetRotation(out v); return v; } set { INTERNAL_set_targetRotation(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_targetRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_targetRotation(ref Quaternion value);
        public Vector3 targetAngularVelocity { get { Vector3 v; INTERNAL_get_targetAngularVelocity(out v); return v; } set { INTERNAL_set_targetAngularVelocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_targetAngularVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_targetAngularVelocity(ref Vector3 value);
        public extern RotationDriveMode rotationDriveMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointDrive angularXDrive { get { JointDrive v; INTERNAL_get_angularXDrive(out v); return v; } set { INTERNAL_set_angularXDrive(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularXDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularXDrive(ref JointDrive value);
        public JointDrive angularYZDrive { get { JointDrive v; INTERNAL_get_angularYZDrive(out v); return v; } set { INTERNAL_set_angularYZDrive(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularYZDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularYZDrive(ref JointDrive value);
        public JointDrive slerpDrive { get { JointDrive v; INTERNAL_get_slerpDrive(out v); return v; } set { INTERNAL_set_slerpDrive(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_slerpDrive(out JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_slerpDrive(ref JointDrive value);
        public extern JointProjectionMode projectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float projectionDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float projectionAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool configuredInWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool swapBodies { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

}
