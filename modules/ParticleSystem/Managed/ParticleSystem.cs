// The script side of the particle system: its play state and particle
// count, emission, simulation and particle access.
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 }
    public enum ParticleSystemCustomData { Custom1 = 0, Custom2 = 1 }

    public sealed partial class ParticleSystem : Component
    {
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool playOnAwake
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int maxParticles
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int simulationSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int scalingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startLifetime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float gravityModifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float playbackSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float duration
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        public extern bool isEmitting
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        public extern bool isStopped
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        public extern bool isPaused
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Pause();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Clear();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsAlive();
        public void Pause() { Internal_Pause(); }
        public void Clear() { Internal_Clear(); }
        public bool IsAlive() { return Internal_IsAlive(); }
        public Vector3 startRotation3D
        {
            get { Vector3 r; INTERNAL_get_startRotation3D(out r); return r; }
            set { INTERNAL_set_startRotation3D(ref value); }
        }
        public Color startColor
        {
            get { Color r; INTERNAL_get_startColor(out r); return r; }
            set { INTERNAL_set_startColor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_startRotation3D(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_startRotation3D(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_startColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_startColor(ref Color value);
        public extern uint randomSeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool useAutoRandomSeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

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

        // A particle record and which of its fields an emission uses; the
        // others come from the system's start values.
        [StructLayout(LayoutKind.Sequential, Pack = 1)]
        public struct EmitParams
        {
            internal Particle m_Particle;
            internal bool m_PositionSet;
            internal bool m_VelocitySet;
            internal bool m_AxisOfRotationSet;
            internal bool m_RotationSet;
            internal bool m_AngularVelocitySet;
            internal bool m_StartSizeSet;
            internal bool m_StartColorSet;
            internal bool m_RandomSeedSet;
            internal bool m_StartLifetimeSet;
            internal bool m_ApplyShapeToPosition;

            public Vector3 position { set { m_Particle.position = value; m_PositionSet = true; } }
            public bool applyShapeToPosition { set { m_ApplyShapeToPosition = value; } }
            public Vector3 velocity { set { m_Particle.velocity = value; m_VelocitySet = true; } }
            public float startLifetime
            {
                set { m_Particle.startLifetime = value; m_Particle.remainingLifetime = value; m_StartLifetimeSet = true; }
            }
            public Color32 startColor { set { m_Particle.startColor = value; m_StartColorSet = true; } }
            public uint randomSeed { set { m_Particle.randomSeed = value; m_RandomSeedSet = true; } }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Emit(ref EmitParams emitParams, int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_EmitOld(ref Particle particle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Simulate(float t, bool restart, bool fixedTimeStep);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetParticles(Particle[] particles);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParticles(Particle[] particles, int size);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetCustomParticleDataInternal(object customData, int streamIndex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int GetCustomParticleDataInternal(object customData, int streamIndex);

        public void Emit(EmitParams emitParams, int count) { Internal_Emit(ref emitParams, count); }
        public void Emit(Particle particle) { Internal_EmitOld(ref particle); }
        public void Simulate(float t) { Internal_Simulate(t, true, true); }
        public void Simulate(float t, bool withChildren, bool restart) { Internal_Simulate(t, restart, true); }
        public void Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
        {
            Internal_Simulate(t, restart, fixedTimeStep);
        }
        public void SetParticles(Particle[] particles) { SetParticles(particles, -1); }
        public void SetCustomParticleData(List<Vector4> customData, ParticleSystemCustomData streamIndex)
        {
            SetCustomParticleDataInternal(customData, (int)streamIndex);
        }
        public int GetCustomParticleData(List<Vector4> customData, ParticleSystemCustomData streamIndex)
        {
            return GetCustomParticleDataInternal(customData, (int)streamIndex);
        }
    }
}
