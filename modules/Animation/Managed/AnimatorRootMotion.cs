// The Animator's root motion, avatar root, human IK goals and target
// matching as scripts see them.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum AvatarTarget
    {
        Root = 0,
        Body = 1,
        LeftFoot = 2,
        RightFoot = 3,
        LeftHand = 4,
        RightHand = 5,
    }

    public enum AvatarIKGoal
    {
        LeftFoot = 0,
        RightFoot = 1,
        LeftHand = 2,
        RightHand = 3,
    }

    public enum AvatarIKHint
    {
        LeftKnee = 0,
        RightKnee = 1,
        LeftElbow = 2,
        RightElbow = 3,
    }

    public struct MatchTargetWeightMask
    {
        Vector3 m_PositionXYZWeight;
        float m_RotationWeight;

        public MatchTargetWeightMask(Vector3 positionXYZWeight, float rotationWeight)
        {
            m_PositionXYZWeight = positionXYZWeight;
            m_RotationWeight = rotationWeight;
        }

        public Vector3 positionXYZWeight { get { return m_PositionXYZWeight; } set { m_PositionXYZWeight = value; } }
        public float rotationWeight { get { return m_RotationWeight; } set { m_RotationWeight = value; } }
    }

    public sealed partial class Animator
    {
        public Vector3 deltaPosition { get { Vector3 v; INTERNAL_get_deltaPosition(out v); return v; } }
        public Quaternion deltaRotation { get { Quaternion q; INTERNAL_get_deltaRotation(out q); return q; } }
        public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } }
        public Vector3 angularVelocity { get { Vector3 v; INTERNAL_get_angularVelocity(out v); return v; } }
        public Vector3 rootPosition
        {
            get { Vector3 v; INTERNAL_get_rootPosition(out v); return v; }
            set { INTERNAL_set_rootPosition(ref value); }
        }
        public Quaternion rootRotation
        {
            get { Quaternion q; INTERNAL_get_rootRotation(out q); return q; }
            set { INTERNAL_set_rootRotation(ref value); }
        }
        public Vector3 bodyPosition
        {
            get { Vector3 v; INTERNAL_CALL_GetBodyPositionInternal(this, out v); return v; }
            set { INTERNAL_CALL_SetBodyPositionInternal(this, ref value); }
        }
        public Quaternion bodyRotation
        {
            get { Quaternion q; INTERNAL_CALL_GetBodyRotationInternal(this, out q); return q; }
            set { INTERNAL_CALL_SetBodyRotationInternal(this, ref value); }
        }
        public Vector3 pivotPosition { get { Vector3 v; INTERNAL_get_pivotPosition(out v); return v; } }
        public Vector3 targetPosition { get { Vector3 v; INTERNAL_get_targetPosition(out v); return v; } }
        public Quaternion targetRotation { get { Quaternion q; INTERNAL_get_targetRotation(out q); return q; } }
        public extern bool applyRootMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool linearVelocityBlending
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool allowConstantClipSamplingOptimization
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float gravityWeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float pivotWeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isInitialized { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isMatchingTarget { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float feetPivotActive
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool stabilizeFeet
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool layersAffectMassCenter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ApplyBuiltinRootMotion();

        public Vector3 GetIKPosition(AvatarIKGoal goal)
        {
            Vector3 v;
            INTERNAL_CALL_GetIKPositionInternal(this, (int)goal, out v);
            return v;
        }
        public void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_CALL_SetIKPositionInternal(this, (int)goal, ref goalPosition); }
        public Quaternion GetIKRotation(AvatarIKGoal goal)
        {
            Quaternion q;
            INTERNAL_CALL_GetIKRotationInternal(this, (int)goal, out q);
            return q;
        }
        public void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation)
        {
            INTERNAL_CALL_SetIKRotationInternal(this, (int)goal, ref goalRotation);
        }
        public float GetIKPositionWeight(AvatarIKGoal goal) { return GetIKPositionWeightInternal((int)goal); }
        public void SetIKPositionWeight(AvatarIKGoal goal, float value) { SetIKPositionWeightInternal((int)goal, value); }
        public Transform GetBoneTransform(HumanBodyBones humanBoneId) { return GetBoneTransformInternal((int)humanBoneId); }
        public void SetBoneLocalRotation(HumanBodyBones humanBoneId, Quaternion rotation)
        {
            INTERNAL_CALL_SetBoneLocalRotationInternal(this, (int)humanBoneId, ref rotation);
        }
        public float GetIKRotationWeight(AvatarIKGoal goal) { return GetIKRotationWeightInternal((int)goal); }
        public void SetIKRotationWeight(AvatarIKGoal goal, float value) { SetIKRotationWeightInternal((int)goal, value); }
        public Vector3 GetIKHintPosition(AvatarIKHint hint)
        {
            Vector3 v;
            INTERNAL_CALL_GetIKHintPositionInternal(this, (int)hint, out v);
            return v;
        }
        public void SetIKHintPosition(AvatarIKHint hint, Vector3 hintPosition)
        {
            INTERNAL_CALL_SetIKHintPositionInternal(this, (int)hint, ref hintPosition);
        }
        public float GetIKHintPositionWeight(AvatarIKHint hint) { return GetHintWeightPositionInternal((int)hint); }
        public void SetIKHintPositionWeight(AvatarIKHint hint, float value)
        {
            SetIKHintPositionWeightInternal((int)hint, value);
        }
        public void SetLookAtPosition(Vector3 lookAtPosition) { INTERNAL_CALL_SetLookAtPositionInternal(this, ref lookAtPosition); }
        public void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                                    float clampWeight = 0.5f)
        {
            SetLookAtWeightInternal(weight, bodyWeight, headWeight, eyesWeight, clampWeight);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTarget(AvatarTarget targetIndex, float targetNormalizedTime);
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart,
                                MatchTargetWeightMask weightMask, float startNormalizedTime,
                                float targetNormalizedTime = 1.0f)
        {
            INTERNAL_CALL_MatchTarget(this, ref matchPosition, ref matchRotation, (int)targetBodyPart, ref weightMask,
                                      startNormalizedTime, targetNormalizedTime);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InterruptMatchTarget(bool completeMatch = true);

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_deltaPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_deltaRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rootPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rootPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rootRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rootRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetBodyPositionInternal(Animator self, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetBodyPositionInternal(Animator self, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetBodyRotationInternal(Animator self, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetBodyRotationInternal(Animator self, ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pivotPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_targetPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_targetRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetIKPositionInternal(Animator self, int goal, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetIKPositionInternal(Animator self, int goal, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetIKRotationInternal(Animator self, int goal, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetIKRotationInternal(Animator self, int goal, ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetIKPositionWeightInternal(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIKPositionWeightInternal(int goal, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Transform GetBoneTransformInternal(int humanBoneId);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetBoneLocalRotationInternal(Animator self, int humanBoneId, ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetIKRotationWeightInternal(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIKRotationWeightInternal(int goal, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetIKHintPositionInternal(Animator self, int hint, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetIKHintPositionInternal(Animator self, int hint, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetHintWeightPositionInternal(int hint);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIKHintPositionWeightInternal(int hint, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetLookAtPositionInternal(Animator self, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetLookAtWeightInternal(float weight, float bodyWeight, float headWeight, float eyesWeight,
                                            float clampWeight);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_MatchTarget(Animator self, ref Vector3 matchPosition, ref Quaternion matchRotation,
                                                     int targetBodyPart, ref MatchTargetWeightMask weightMask,
                                                     float startNormalizedTime, float targetNormalizedTime);
    }
}
