// The script side of the animation classes' stored settings.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    // When a legacy Animation animates.
    public enum AnimationCullingType
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1,
    }

    public sealed partial class AnimationClip : Motion
    {
        public extern bool legacy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool humanMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // How an Animator animates while its renderers are not visible.
    public enum AnimatorCullingMode
    {
        AlwaysAnimate = 0,
        CullUpdateTransforms = 1,
        CullCompletely = 2,
    }

    public sealed partial class Animator : Behaviour
    {
        public extern bool isOptimizable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isHuman { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasRootMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float humanScale { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float leftFeetBottomHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float rightFeetBottomHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Transform avatarRoot { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AnimatorCullingMode cullingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool fireEvents
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float playbackTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public void Rebind() { Rebind(true); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Rebind(bool writeDefaultValues);
    }

    // The legacy animation component.
    public sealed partial class Animation : Behaviour
    {
        public extern AnimationCullingType cullingType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool animatePhysics { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
