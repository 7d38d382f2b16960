// The script side of avatars: the Avatar asset, the avatar builder with its
// human description, the human trait catalogue and the human pose handler.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum HumanBodyBones
    {
        Hips = 0, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot, Spine, Chest, Neck,
        Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm, LeftLowerArm, RightLowerArm, LeftHand,
        RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw, UpperChest = 54, LastBone = 55,
    }

    public sealed partial class Animator
    {
        // The id of a parameter, state or layer name.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StringToHash(string name);
    }

    // A rig's skeleton, poses and, for human rigs, its human description.
    public sealed partial class Avatar : Object
    {
        private Avatar() {}

        public extern bool isValid { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isHuman { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void SetMuscleMinMax(int muscleId, float min, float max);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void SetParameter(int parameterId, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetAxisLength(int humanId);
        internal Quaternion GetPreRotation(int humanId) { Quaternion q; INTERNAL_CALL_GetPreRotation(this, humanId, out q); return q; }
        internal Quaternion GetPostRotation(int humanId) { Quaternion q; INTERNAL_CALL_GetPostRotation(this, humanId, out q); return q; }
        internal Quaternion GetZYPostQ(int humanId, Quaternion parentQ, Quaternion q)
        {
            Quaternion r;
            INTERNAL_CALL_GetZYPostQ(this, humanId, ref parentQ, ref q, out r);
            return r;
        }
        internal Quaternion GetZYRoll(int humanId, Vector3 uvw) { Quaternion r; INTERNAL_CALL_GetZYRoll(this, humanId, ref uvw, out r); return r; }
        internal Vector3 GetLimitSign(int humanId) { Vector3 v; INTERNAL_CALL_GetLimitSign(this, humanId, out v); return v; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPreRotation(Avatar self, int humanId, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPostRotation(Avatar self, int humanId, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetZYPostQ(Avatar self, int humanId, ref Quaternion parentQ, ref Quaternion q, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetZYRoll(Avatar self, int humanId, ref Vector3 uvw, out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetLimitSign(Avatar self, int humanId, out Vector3 value);
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct HumanLimit
    {
        Vector3 m_Min;
        Vector3 m_Max;
        Vector3 m_Center;
        float m_AxisLength;
        int m_UseDefaultValues;

        public bool useDefaultValues { get { return m_UseDefaultValues != 0; } set { m_UseDefaultValues = value ? 1 : 0; } }
        public Vector3 min { get { return m_Min; } set { m_Min = value; } }
        public Vector3 max { get { return m_Max; } set { m_Max = value; } }
        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public float axisLength { get { return m_AxisLength; } set { m_AxisLength = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct HumanBone
    {
        string m_BoneName;
        string m_HumanName;
        public HumanLimit limit;

        public string boneName { get { return m_BoneName; } set { m_BoneName = value; } }
        public string humanName { get { return m_HumanName; } set { m_HumanName = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct SkeletonBone
    {
        public string name;
        internal string parentName;
        public Vector3 position;
        public Quaternion rotation;
        public Vector3 scale;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct HumanDescription
    {
        public HumanBone[] human;
        public SkeletonBone[] skeleton;
        internal float m_ArmTwist;
        internal float m_ForeArmTwist;
        internal float m_UpperLegTwist;
        internal float m_LegTwist;
        internal float m_ArmStretch;
        internal float m_LegStretch;
        internal float m_FeetSpacing;
        private bool m_HasTranslationDoF;

        public float upperArmTwist { get { return m_ArmTwist; } set { m_ArmTwist = value; } }
        public float lowerArmTwist { get { return m_ForeArmTwist; } set { m_ForeArmTwist = value; } }
        public float upperLegTwist { get { return m_UpperLegTwist; } set { m_UpperLegTwist = value; } }
        public float lowerLegTwist { get { return m_LegTwist; } set { m_LegTwist = value; } }
        public float armStretch { get { return m_ArmStretch; } set { m_ArmStretch = value; } }
        public float legStretch { get { return m_LegStretch; } set { m_LegStretch = value; } }
        public float feetSpacing { get { return m_FeetSpacing; } set { m_FeetSpacing = value; } }
        public bool hasTranslationDoF { get { return m_HasTranslationDoF; } set { m_HasTranslationDoF = value; } }
    }

    public static class AvatarBuilder
    {
        public static Avatar BuildHumanAvatar(GameObject go, HumanDescription humanDescription)
        {
            if (go == null)
                throw new NullReferenceException();
            return BuildHumanAvatarMono(go, humanDescription);
        }
        static Avatar BuildHumanAvatarMono(GameObject go, HumanDescription monoHumanDescription)
        {
            return INTERNAL_CALL_BuildHumanAvatarMono(go, ref monoHumanDescription);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern Avatar INTERNAL_CALL_BuildHumanAvatarMono(GameObject go, ref HumanDescription monoHumanDescription);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Avatar BuildGenericAvatar(GameObject go, string rootMotionTransformName);
    }

    public sealed class HumanTrait
    {
        public static extern int MuscleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string[] MuscleName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int BoneCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string[] BoneName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int RequiredBoneCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int MuscleFromBone(int i, int dofIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int BoneFromMuscle(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool RequiredBone(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetParentBone(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetMuscleDefaultMin(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetMuscleDefaultMax(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasCollider(Avatar avatar, int i);
    }

    public struct HumanPose
    {
        public Vector3 bodyPosition;
        public Quaternion bodyRotation;
        public float[] muscles;
    }

    // Reads and writes a humanoid pose on a hierarchy that matches an avatar.
    [StructLayout(LayoutKind.Sequential)]
    public class HumanPoseHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        public HumanPoseHandler(Avatar avatar, Transform root)
        {
            if (root == null)
                throw new ArgumentException("HumanPoseHandler root Transform is null");
            if (avatar == null)
                throw new ArgumentException("HumanPoseHandler avatar is null");
            if (!avatar.isValid)
                throw new ArgumentException("HumanPoseHandler avatar is invalid");
            if (!avatar.isHuman)
                throw new ArgumentException("HumanPoseHandler avatar is not human");
            Internal_HumanPoseHandler(avatar, root);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();

        public void GetHumanPose(ref HumanPose humanPose)
        {
            humanPose.muscles = new float[HumanTrait.MuscleCount];
            INTERNAL_CALL_Internal_GetHumanPose(this, out humanPose.bodyPosition, out humanPose.bodyRotation, humanPose.muscles);
        }

        public void SetHumanPose(ref HumanPose humanPose)
        {
            INTERNAL_CALL_Internal_SetHumanPose(this, ref humanPose.bodyPosition, ref humanPose.bodyRotation, humanPose.muscles);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_HumanPoseHandler(Avatar avatar, Transform root);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_GetHumanPose(HumanPoseHandler self, out Vector3 bodyPosition, out Quaternion bodyRotation, float[] muscles);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_SetHumanPose(HumanPoseHandler self, ref Vector3 bodyPosition, ref Quaternion bodyRotation, float[] muscles);
    }
}
