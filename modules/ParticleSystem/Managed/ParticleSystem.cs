// The script side of the particle system: its play state and particle count.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 }

    public sealed partial class ParticleSystem : Component
    {
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Play();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Stop(ParticleSystemStopBehavior stopBehavior);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_Emit(int count);

        public void Play() { Internal_Play(); }
        public void Stop() { Internal_Stop(ParticleSystemStopBehavior.StopEmittingAndClear); }
        public void Stop(ParticleSystemStopBehavior stopBehavior) { Internal_Stop(stopBehavior); }
        public void Emit(int count) { INTERNAL_CALL_Emit(count); }
    }
}
