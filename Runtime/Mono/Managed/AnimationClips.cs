// The script side of the animation clip asset: its time range, rate, wrap
// mode and bounds, curve editing and its events.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class AnimationClip : Motion
    {
        public AnimationClip() { Internal_CreateAnimationClip(this); }

        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern float startTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern float stopTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float frameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool empty { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }
        public AnimationEvent[] events
        {
            get { return (AnimationEvent[])GetEventsInternal(); }
            set { SetEventsInternal(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetCurve(string relativePath, Type type, string propertyName, AnimationCurve curve);
        public void EnsureQuaternionContinuity() { INTERNAL_CALL_EnsureQuaternionContinuity(this); }
        public void ClearCurves() { INTERNAL_CALL_ClearCurves(this); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateAnimationClip(AnimationClip self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_EnsureQuaternionContinuity(AnimationClip self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ClearCurves(AnimationClip self);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localBounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localBounds(ref Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Array GetEventsInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetEventsInternal(Array value);
    }
}
