// The avatar mask and a controller's clip list as scripts see them.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum AvatarMaskBodyPart
    {
        Root = 0, Body = 1, Head = 2, LeftLeg = 3, RightLeg = 4, LeftArm = 5, RightArm = 6,
        LeftFingers = 7, RightFingers = 8, LeftFootIK = 9, RightFootIK = 10, LeftHandIK = 11, RightHandIK = 12,
        LastBodyPart = 13,
    }

    public sealed class AvatarMask : Object
    {
        public AvatarMask() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(AvatarMask mono);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool GetHumanoidBodyPartActive(AvatarMaskBodyPart index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetHumanoidBodyPartActive(AvatarMaskBodyPart index, bool value);
        public extern int transformCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void AddTransformPath(Transform transform, bool recursive = true) { Internal_AddTransformPath(transform, recursive); }
        public void RemoveTransformPath(Transform transform, bool recursive = true) { Internal_RemoveTransformPath(transform, recursive); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_AddTransformPath(Transform transform, bool recursive);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_RemoveTransformPath(Transform transform, bool recursive);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetTransformPath(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTransformPath(int index, string path);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool GetTransformActive(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTransformActive(int index, bool value);
        internal extern bool hasFeetIK { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class RuntimeAnimatorController
    {
        public extern AnimationClip[] animationClips { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
