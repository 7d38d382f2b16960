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

    // The legacy animation component.
    public sealed partial class Animation : Behaviour
    {
        public extern AnimationCullingType cullingType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool animatePhysics { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
