// The script side of the particle collision events and trigger particles of
// a system's last update.
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum ParticleSystemTriggerEventType { Inside = 0, Outside = 1, Enter = 2, Exit = 3 }

    [StructLayout(LayoutKind.Sequential)]
    public struct ParticleCollisionEvent
    {
        Vector3 m_Intersection;
        Vector3 m_Normal;
        Vector3 m_Velocity;
        int m_ColliderInstanceID;

        public Vector3 intersection { get { return m_Intersection; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 velocity { get { return m_Velocity; } }
        public Component colliderComponent { get { return InstanceIDToColliderComponent(m_ColliderInstanceID); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Component InstanceIDToColliderComponent(int instanceID);
    }

    public sealed partial class ParticleSystem
    {
        // The engine's particle record, as the trigger queries read and write it.
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_InitialVelocity;
            Vector3 m_AxisOfRotation;
            Vector3 m_Rotation;
            Vector3 m_AngularVelocity;
            Vector3 m_StartSize;
            Color32 m_StartColor;
            uint m_RandomSeed;
            float m_Lifetime;
            float m_StartLifetime;
            float m_EmitAccumulator0;
            float m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public Color32 startColor { get { return m_StartColor; } set { m_StartColor = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
            public float remainingLifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public Vector3 startSize3D { get { return m_StartSize; } set { m_StartSize = value; } }
            public float startSize { get { return m_StartSize.x; } set { m_StartSize = new Vector3(value, value, value); } }

            public float GetCurrentSize(ParticleSystem system) { return GetCurrentSize(system, ref this); }
            public Vector3 GetCurrentSize3D(ParticleSystem system)
            {
                Vector3 size;
                INTERNAL_CALL_GetCurrentSize3D(system, ref this, out size);
                return size;
            }
            public Color32 GetCurrentColor(ParticleSystem system)
            {
                Color32 color;
                INTERNAL_CALL_GetCurrentColor(system, ref this, out color);
                return color;
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetCurrentSize(ParticleSystem system, ref Particle particle);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_GetCurrentSize3D(ParticleSystem system, ref Particle particle, out Vector3 size);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_GetCurrentColor(ParticleSystem system, ref Particle particle, out Color32 color);
        }
    }

    internal static class ParticleSystemExtensionsImpl
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetSafeCollisionEventSize(ParticleSystem ps);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetCollisionEventsDeprecated(ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetSafeTriggerParticlesSize(ParticleSystem ps, int type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetCollisionEvents(ParticleSystem ps, GameObject go, List<ParticleCollisionEvent> collisionEvents);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetTriggerParticles(ParticleSystem ps, int type, List<ParticleSystem.Particle> particles);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetTriggerParticles(ParticleSystem ps, int type, List<ParticleSystem.Particle> particles, int offset, int count);
    }

    public static class ParticlePhysicsExtensions
    {
        public static int GetSafeCollisionEventSize(this ParticleSystem ps)
        {
            return ParticleSystemExtensionsImpl.GetSafeCollisionEventSize(ps);
        }
        public static int GetCollisionEvents(this ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents)
        {
            return ParticleSystemExtensionsImpl.GetCollisionEventsDeprecated(ps, go, collisionEvents);
        }
        public static int GetCollisionEvents(this ParticleSystem ps, GameObject go, List<ParticleCollisionEvent> collisionEvents)
        {
            return ParticleSystemExtensionsImpl.GetCollisionEvents(ps, go, collisionEvents);
        }
        public static int GetSafeTriggerParticlesSize(this ParticleSystem ps, ParticleSystemTriggerEventType type)
        {
            return ParticleSystemExtensionsImpl.GetSafeTriggerParticlesSize(ps, (int)type);
        }
        public static int GetTriggerParticles(this ParticleSystem ps, ParticleSystemTriggerEventType type, List<ParticleSystem.Particle> particles)
        {
            return ParticleSystemExtensionsImpl.GetTriggerParticles(ps, (int)type, particles);
        }
        public static void SetTriggerParticles(this ParticleSystem ps, ParticleSystemTriggerEventType type, List<ParticleSystem.Particle> particles, int offset, int count)
        {
            ParticleSystemExtensionsImpl.SetTriggerParticles(ps, (int)type, particles, offset, count);
        }
        public static void SetTriggerParticles(this ParticleSystem ps, ParticleSystemTriggerEventType type, List<ParticleSystem.Particle> particles)
        {
            ParticleSystemExtensionsImpl.SetTriggerParticles(ps, (int)type, particles, 0, particles.Count);
        }
    }
}
