// Switching a character between a transform per bone and a pose kept by its Animator.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class AnimatorUtility
    {
        // The bone transforms go, except those named (only the last name of a
        // path counts) and those that carry other components.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OptimizeTransformHierarchy(GameObject go, string[] exposedTransforms);
        // A transform per bone again, in the avatar's default pose.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeoptimizeTransformHierarchy(GameObject go);
    }
}
