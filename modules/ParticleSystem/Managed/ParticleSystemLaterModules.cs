// The module structs of the particle system after size by speed: rotation,
// forces, noise, collision, triggers, sub-emitters, texture sheets, lights,
// trails and custom data.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class ParticleSystem
    {
        public struct RotationOverLifetimeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal RotationOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetX(m_ParticleSystem, ref r); return r; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetX(ParticleSystem system, ref MinMaxCurve value);
            public float xMultiplier
            {
                get { return GetXMultiplier(m_ParticleSystem); }
                set { SetXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetXMultiplier(ParticleSystem system);
            public MinMaxCurve y
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetY(m_ParticleSystem, ref r); return r; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetY(ParticleSystem system, ref MinMaxCurve value);
            public float yMultiplier
            {
                get { return GetYMultiplier(m_ParticleSystem); }
                set { SetYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetYMultiplier(ParticleSystem system);
            public MinMaxCurve z
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetZ(m_ParticleSystem, ref r); return r; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetZ(ParticleSystem system, ref MinMaxCurve value);
            public float zMultiplier
            {
                get { return GetZMultiplier(m_ParticleSystem); }
                set { SetZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetZMultiplier(ParticleSystem system);
            public bool separateAxes
            {
                get { return GetSeparateAxes(m_ParticleSystem); }
                set { SetSeparateAxes(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSeparateAxes(ParticleSystem system);
        }

        public struct RotationBySpeedModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal RotationBySpeedModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetX(m_ParticleSystem, ref r); return r; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetX(ParticleSystem system, ref MinMaxCurve value);
            public float xMultiplier
            {
                get { return GetXMultiplier(m_ParticleSystem); }
                set { SetXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetXMultiplier(ParticleSystem system);
            public MinMaxCurve y
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetY(m_ParticleSystem, ref r); return r; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetY(ParticleSystem system, ref MinMaxCurve value);
            public float yMultiplier
            {
                get { return GetYMultiplier(m_ParticleSystem); }
                set { SetYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetYMultiplier(ParticleSystem system);
            public MinMaxCurve z
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetZ(m_ParticleSystem, ref r); return r; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetZ(ParticleSystem system, ref MinMaxCurve value);
            public float zMultiplier
            {
                get { return GetZMultiplier(m_ParticleSystem); }
                set { SetZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetZMultiplier(ParticleSystem system);
            public bool separateAxes
            {
                get { return GetSeparateAxes(m_ParticleSystem); }
                set { SetSeparateAxes(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSeparateAxes(ParticleSystem system);
            public Vector2 range
            {
                get { Vector2 r; INTERNAL_CALL_GetRange(m_ParticleSystem, out r); return r; }
                set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_SetRange(ParticleSystem system, ref Vector2 range);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_GetRange(ParticleSystem system, out Vector2 range);
        }

        public struct ExternalForcesModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal ExternalForcesModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public float multiplier
            {
                get { return GetMultiplier(m_ParticleSystem); }
                set { SetMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetMultiplier(ParticleSystem system);
        }

        public struct NoiseModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal NoiseModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public bool separateAxes
            {
                get { return GetSeparateAxes(m_ParticleSystem); }
                set { SetSeparateAxes(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSeparateAxes(ParticleSystem system);
            public MinMaxCurve strengthX
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStrengthX(m_ParticleSystem, ref r); return r; }
                set { SetStrengthX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStrengthX(ParticleSystem system, ref MinMaxCurve value);
            public float strengthXMultiplier
            {
                get { return GetStrengthXMultiplier(m_ParticleSystem); }
                set { SetStrengthXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStrengthXMultiplier(ParticleSystem system);
            public MinMaxCurve strengthY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStrengthY(m_ParticleSystem, ref r); return r; }
                set { SetStrengthY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStrengthY(ParticleSystem system, ref MinMaxCurve value);
            public float strengthYMultiplier
            {
                get { return GetStrengthYMultiplier(m_ParticleSystem); }
                set { SetStrengthYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStrengthYMultiplier(ParticleSystem system);
            public MinMaxCurve strengthZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStrengthZ(m_ParticleSystem, ref r); return r; }
                set { SetStrengthZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStrengthZ(ParticleSystem system, ref MinMaxCurve value);
            public float strengthZMultiplier
            {
                get { return GetStrengthZMultiplier(m_ParticleSystem); }
                set { SetStrengthZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStrengthZMultiplier(ParticleSystem system);
            public float frequency
            {
                get { return GetFrequency(m_ParticleSystem); }
                set { SetFrequency(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFrequency(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetFrequency(ParticleSystem system);
            public bool damping
            {
                get { return GetDamping(m_ParticleSystem); }
                set { SetDamping(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDamping(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetDamping(ParticleSystem system);
            public int octaveCount
            {
                get { return GetOctaveCount(m_ParticleSystem); }
                set { SetOctaveCount(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetOctaveCount(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetOctaveCount(ParticleSystem system);
            public float octaveMultiplier
            {
                get { return GetOctaveMultiplier(m_ParticleSystem); }
                set { SetOctaveMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetOctaveMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetOctaveMultiplier(ParticleSystem system);
            public float octaveScale
            {
                get { return GetOctaveScale(m_ParticleSystem); }
                set { SetOctaveScale(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetOctaveScale(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetOctaveScale(ParticleSystem system);
            public int quality
            {
                get { return GetQuality(m_ParticleSystem); }
                set { SetQuality(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetQuality(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetQuality(ParticleSystem system);
            public MinMaxCurve scrollSpeed
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetScrollSpeed(m_ParticleSystem, ref r); return r; }
                set { SetScrollSpeed(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetScrollSpeed(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetScrollSpeed(ParticleSystem system, ref MinMaxCurve value);
            public float scrollSpeedMultiplier
            {
                get { return GetScrollSpeedMultiplier(m_ParticleSystem); }
                set { SetScrollSpeedMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetScrollSpeedMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetScrollSpeedMultiplier(ParticleSystem system);
            public bool remapEnabled
            {
                get { return GetRemapEnabled(m_ParticleSystem); }
                set { SetRemapEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetRemapEnabled(ParticleSystem system);
            public MinMaxCurve remapX
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRemapX(m_ParticleSystem, ref r); return r; }
                set { SetRemapX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRemapX(ParticleSystem system, ref MinMaxCurve value);
            public float remapXMultiplier
            {
                get { return GetRemapXMultiplier(m_ParticleSystem); }
                set { SetRemapXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRemapXMultiplier(ParticleSystem system);
            public MinMaxCurve remapY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRemapY(m_ParticleSystem, ref r); return r; }
                set { SetRemapY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRemapY(ParticleSystem system, ref MinMaxCurve value);
            public float remapYMultiplier
            {
                get { return GetRemapYMultiplier(m_ParticleSystem); }
                set { SetRemapYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRemapYMultiplier(ParticleSystem system);
            public MinMaxCurve remapZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRemapZ(m_ParticleSystem, ref r); return r; }
                set { SetRemapZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRemapZ(ParticleSystem system, ref MinMaxCurve value);
            public float remapZMultiplier
            {
                get { return GetRemapZMultiplier(m_ParticleSystem); }
                set { SetRemapZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRemapZMultiplier(ParticleSystem system);
        }

        public struct CollisionModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal CollisionModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public int type
            {
                get { return GetType(m_ParticleSystem); }
                set { SetType(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetType(ParticleSystem system);
            public int mode
            {
                get { return GetMode(m_ParticleSystem); }
                set { SetMode(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMode(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMode(ParticleSystem system);
            public MinMaxCurve dampen
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetDampen(m_ParticleSystem, ref r); return r; }
                set { SetDampen(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDampen(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetDampen(ParticleSystem system, ref MinMaxCurve value);
            public float dampenMultiplier
            {
                get { return GetDampenMultiplier(m_ParticleSystem); }
                set { SetDampenMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDampenMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetDampenMultiplier(ParticleSystem system);
            public MinMaxCurve bounce
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetBounce(m_ParticleSystem, ref r); return r; }
                set { SetBounce(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetBounce(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetBounce(ParticleSystem system, ref MinMaxCurve value);
            public float bounceMultiplier
            {
                get { return GetBounceMultiplier(m_ParticleSystem); }
                set { SetBounceMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetBounceMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetBounceMultiplier(ParticleSystem system);
            public MinMaxCurve lifetimeLoss
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetLifetimeLoss(m_ParticleSystem, ref r); return r; }
                set { SetLifetimeLoss(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLifetimeLoss(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetLifetimeLoss(ParticleSystem system, ref MinMaxCurve value);
            public float lifetimeLossMultiplier
            {
                get { return GetLifetimeLossMultiplier(m_ParticleSystem); }
                set { SetLifetimeLossMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLifetimeLossMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetLifetimeLossMultiplier(ParticleSystem system);
            public float minKillSpeed
            {
                get { return GetMinKillSpeed(m_ParticleSystem); }
                set { SetMinKillSpeed(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMinKillSpeed(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetMinKillSpeed(ParticleSystem system);
            public float maxKillSpeed
            {
                get { return GetMaxKillSpeed(m_ParticleSystem); }
                set { SetMaxKillSpeed(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMaxKillSpeed(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetMaxKillSpeed(ParticleSystem system);
            public int collidesWith
            {
                get { return GetCollidesWith(m_ParticleSystem); }
                set { SetCollidesWith(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCollidesWith(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetCollidesWith(ParticleSystem system);
            public bool enableDynamicColliders
            {
                get { return GetEnableDynamicColliders(m_ParticleSystem); }
                set { SetEnableDynamicColliders(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnableDynamicColliders(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnableDynamicColliders(ParticleSystem system);
            public bool enableInteriorCollisions
            {
                get { return GetEnableInteriorCollisions(m_ParticleSystem); }
                set { SetEnableInteriorCollisions(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnableInteriorCollisions(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnableInteriorCollisions(ParticleSystem system);
            public int maxCollisionShapes
            {
                get { return GetMaxCollisionShapes(m_ParticleSystem); }
                set { SetMaxCollisionShapes(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMaxCollisionShapes(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMaxCollisionShapes(ParticleSystem system);
            public int quality
            {
                get { return GetQuality(m_ParticleSystem); }
                set { SetQuality(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetQuality(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetQuality(ParticleSystem system);
            public float voxelSize
            {
                get { return GetVoxelSize(m_ParticleSystem); }
                set { SetVoxelSize(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetVoxelSize(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetVoxelSize(ParticleSystem system);
            public float radiusScale
            {
                get { return GetRadiusScale(m_ParticleSystem); }
                set { SetRadiusScale(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRadiusScale(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRadiusScale(ParticleSystem system);
            public bool usesCollisionMessages
            {
                get { return GetUsesCollisionMessages(m_ParticleSystem); }
                set { SetUsesCollisionMessages(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUsesCollisionMessages(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetUsesCollisionMessages(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetPlane(ParticleSystem system, int index, Transform transform);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern Transform GetPlane(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMaxPlaneCount(ParticleSystem system);
            public void SetPlane(int index, Transform transform) { SetPlane(m_ParticleSystem, index, transform); }
            public Transform GetPlane(int index) { return GetPlane(m_ParticleSystem, index); }
            public int maxPlaneCount { get { return GetMaxPlaneCount(m_ParticleSystem); } }
        }

        public struct TriggerModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal TriggerModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public int inside
            {
                get { return GetInside(m_ParticleSystem); }
                set { SetInside(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetInside(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetInside(ParticleSystem system);
            public int outside
            {
                get { return GetOutside(m_ParticleSystem); }
                set { SetOutside(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetOutside(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetOutside(ParticleSystem system);
            public int enter
            {
                get { return GetEnter(m_ParticleSystem); }
                set { SetEnter(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnter(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetEnter(ParticleSystem system);
            public int exit
            {
                get { return GetExit(m_ParticleSystem); }
                set { SetExit(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetExit(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetExit(ParticleSystem system);
            public float radiusScale
            {
                get { return GetRadiusScale(m_ParticleSystem); }
                set { SetRadiusScale(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRadiusScale(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRadiusScale(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCollider(ParticleSystem system, int index, Component collider);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern Component GetCollider(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMaxColliderCount(ParticleSystem system);
            public void SetCollider(int index, Component collider) { SetCollider(m_ParticleSystem, index, collider); }
            public Component GetCollider(int index) { return GetCollider(m_ParticleSystem, index); }
            public int maxColliderCount { get { return GetMaxColliderCount(m_ParticleSystem); } }
        }

        public struct SubEmittersModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal SubEmittersModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetSubEmittersCount(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void AddSubEmitter(ParticleSystem system, ParticleSystem subEmitter, int type, int properties);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void RemoveSubEmitter(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetSubEmitterType(ParticleSystem system, int index);
            public int subEmittersCount { get { return GetSubEmittersCount(m_ParticleSystem); } }
            public void AddSubEmitter(ParticleSystem subEmitter, int type, int properties)
            {
                AddSubEmitter(m_ParticleSystem, subEmitter, type, properties);
            }
            public void RemoveSubEmitter(int index) { RemoveSubEmitter(m_ParticleSystem, index); }
            public int GetSubEmitterType(int index) { return GetSubEmitterType(m_ParticleSystem, index); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSubEmitterSystem(ParticleSystem system, int index, ParticleSystem subEmitter);
            public void SetSubEmitterSystem(int index, ParticleSystem subEmitter) { SetSubEmitterSystem(m_ParticleSystem, index, subEmitter); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSubEmitterType(ParticleSystem system, int index, int type);
            public void SetSubEmitterType(int index, int type) { SetSubEmitterType(m_ParticleSystem, index, type); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSubEmitterProperties(ParticleSystem system, int index, int properties);
            public void SetSubEmitterProperties(int index, int properties) { SetSubEmitterProperties(m_ParticleSystem, index, properties); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetSubEmitterProperties(ParticleSystem system, int index);
            public int GetSubEmitterProperties(int index) { return GetSubEmitterProperties(m_ParticleSystem, index); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern ParticleSystem GetSubEmitterSystem(ParticleSystem system, int index);
            public ParticleSystem GetSubEmitterSystem(int index) { return GetSubEmitterSystem(m_ParticleSystem, index); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetBirth(ParticleSystem system, int index, ParticleSystem subEmitter);
            public void SetBirth(int index, ParticleSystem subEmitter) { SetBirth(m_ParticleSystem, index, subEmitter); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern ParticleSystem GetBirth(ParticleSystem system, int index);
            public ParticleSystem GetBirth(int index) { return GetBirth(m_ParticleSystem, index); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCollision(ParticleSystem system, int index, ParticleSystem subEmitter);
            public void SetCollision(int index, ParticleSystem subEmitter) { SetCollision(m_ParticleSystem, index, subEmitter); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern ParticleSystem GetCollision(ParticleSystem system, int index);
            public ParticleSystem GetCollision(int index) { return GetCollision(m_ParticleSystem, index); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDeath(ParticleSystem system, int index, ParticleSystem subEmitter);
            public void SetDeath(int index, ParticleSystem subEmitter) { SetDeath(m_ParticleSystem, index, subEmitter); }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern ParticleSystem GetDeath(ParticleSystem system, int index);
            public ParticleSystem GetDeath(int index) { return GetDeath(m_ParticleSystem, index); }
        }

        public struct TextureSheetAnimationModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal TextureSheetAnimationModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public int numTilesX
            {
                get { return GetNumTilesX(m_ParticleSystem); }
                set { SetNumTilesX(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetNumTilesX(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetNumTilesX(ParticleSystem system);
            public int numTilesY
            {
                get { return GetNumTilesY(m_ParticleSystem); }
                set { SetNumTilesY(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetNumTilesY(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetNumTilesY(ParticleSystem system);
            public int animationType
            {
                get { return GetAnimationType(m_ParticleSystem); }
                set { SetAnimationType(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetAnimationType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetAnimationType(ParticleSystem system);
            public bool useRandomRow
            {
                get { return GetUseRandomRow(m_ParticleSystem); }
                set { SetUseRandomRow(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUseRandomRow(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetUseRandomRow(ParticleSystem system);
            public MinMaxCurve frameOverTime
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetFrameOverTime(m_ParticleSystem, ref r); return r; }
                set { SetFrameOverTime(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFrameOverTime(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetFrameOverTime(ParticleSystem system, ref MinMaxCurve value);
            public float frameOverTimeMultiplier
            {
                get { return GetFrameOverTimeMultiplier(m_ParticleSystem); }
                set { SetFrameOverTimeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFrameOverTimeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetFrameOverTimeMultiplier(ParticleSystem system);
            public MinMaxCurve startFrame
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartFrame(m_ParticleSystem, ref r); return r; }
                set { SetStartFrame(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartFrame(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartFrame(ParticleSystem system, ref MinMaxCurve value);
            public float startFrameMultiplier
            {
                get { return GetStartFrameMultiplier(m_ParticleSystem); }
                set { SetStartFrameMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartFrameMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartFrameMultiplier(ParticleSystem system);
            public int rowIndex
            {
                get { return GetRowIndex(m_ParticleSystem); }
                set { SetRowIndex(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRowIndex(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetRowIndex(ParticleSystem system);
            public int uVChannelMask
            {
                get { return GetUVChannelMask(m_ParticleSystem); }
                set { SetUVChannelMask(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUVChannelMask(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetUVChannelMask(ParticleSystem system);
            public float flipU
            {
                get { return GetFlipU(m_ParticleSystem); }
                set { SetFlipU(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFlipU(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetFlipU(ParticleSystem system);
            public float flipV
            {
                get { return GetFlipV(m_ParticleSystem); }
                set { SetFlipV(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFlipV(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetFlipV(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCycleCount(ParticleSystem system, int cycles);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetCycleCount(ParticleSystem system);
            public int cycleCount { get { return GetCycleCount(m_ParticleSystem); } set { SetCycleCount(m_ParticleSystem, value); } }
        }

        public struct LightsModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal LightsModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public float ratio
            {
                get { return GetRatio(m_ParticleSystem); }
                set { SetRatio(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRatio(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRatio(ParticleSystem system);
            public bool useRandomDistribution
            {
                get { return GetUseRandomDistribution(m_ParticleSystem); }
                set { SetUseRandomDistribution(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUseRandomDistribution(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetUseRandomDistribution(ParticleSystem system);
            public Light light
            {
                get { return GetLightPrefab(m_ParticleSystem); }
                set { SetLightPrefab(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLightPrefab(ParticleSystem system, Light value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern Light GetLightPrefab(ParticleSystem system);
            public bool useParticleColor
            {
                get { return GetUseParticleColor(m_ParticleSystem); }
                set { SetUseParticleColor(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUseParticleColor(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetUseParticleColor(ParticleSystem system);
            public bool sizeAffectsRange
            {
                get { return GetSizeAffectsRange(m_ParticleSystem); }
                set { SetSizeAffectsRange(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSizeAffectsRange(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSizeAffectsRange(ParticleSystem system);
            public bool alphaAffectsIntensity
            {
                get { return GetAlphaAffectsIntensity(m_ParticleSystem); }
                set { SetAlphaAffectsIntensity(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetAlphaAffectsIntensity(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetAlphaAffectsIntensity(ParticleSystem system);
            public MinMaxCurve range
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRange(m_ParticleSystem, ref r); return r; }
                set { SetRange(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRange(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRange(ParticleSystem system, ref MinMaxCurve value);
            public float rangeMultiplier
            {
                get { return GetRangeMultiplier(m_ParticleSystem); }
                set { SetRangeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRangeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRangeMultiplier(ParticleSystem system);
            public MinMaxCurve intensity
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetIntensity(m_ParticleSystem, ref r); return r; }
                set { SetIntensity(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetIntensity(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetIntensity(ParticleSystem system, ref MinMaxCurve value);
            public float intensityMultiplier
            {
                get { return GetIntensityMultiplier(m_ParticleSystem); }
                set { SetIntensityMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetIntensityMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetIntensityMultiplier(ParticleSystem system);
            public int maxLights
            {
                get { return GetMaxLights(m_ParticleSystem); }
                set { SetMaxLights(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMaxLights(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMaxLights(ParticleSystem system);
        }

        public struct TrailModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal TrailModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public float ratio
            {
                get { return GetRatio(m_ParticleSystem); }
                set { SetRatio(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRatio(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRatio(ParticleSystem system);
            public MinMaxCurve lifetime
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetLifetime(m_ParticleSystem, ref r); return r; }
                set { SetLifetime(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLifetime(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetLifetime(ParticleSystem system, ref MinMaxCurve value);
            public float lifetimeMultiplier
            {
                get { return GetLifetimeMultiplier(m_ParticleSystem); }
                set { SetLifetimeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLifetimeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetLifetimeMultiplier(ParticleSystem system);
            public float minVertexDistance
            {
                get { return GetMinVertexDistance(m_ParticleSystem); }
                set { SetMinVertexDistance(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMinVertexDistance(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetMinVertexDistance(ParticleSystem system);
            public int textureMode
            {
                get { return GetTextureMode(m_ParticleSystem); }
                set { SetTextureMode(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetTextureMode(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetTextureMode(ParticleSystem system);
            public bool worldSpace
            {
                get { return GetWorldSpace(m_ParticleSystem); }
                set { SetWorldSpace(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetWorldSpace(ParticleSystem system);
            public bool dieWithParticles
            {
                get { return GetDieWithParticles(m_ParticleSystem); }
                set { SetDieWithParticles(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDieWithParticles(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetDieWithParticles(ParticleSystem system);
            public bool sizeAffectsWidth
            {
                get { return GetSizeAffectsWidth(m_ParticleSystem); }
                set { SetSizeAffectsWidth(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSizeAffectsWidth(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSizeAffectsWidth(ParticleSystem system);
            public bool sizeAffectsLifetime
            {
                get { return GetSizeAffectsLifetime(m_ParticleSystem); }
                set { SetSizeAffectsLifetime(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSizeAffectsLifetime(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSizeAffectsLifetime(ParticleSystem system);
            public bool inheritParticleColor
            {
                get { return GetInheritParticleColor(m_ParticleSystem); }
                set { SetInheritParticleColor(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetInheritParticleColor(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetInheritParticleColor(ParticleSystem system);
            public MinMaxGradient colorOverLifetime
            {
                get { MinMaxGradient r = new MinMaxGradient(); GetColorOverLifetime(m_ParticleSystem, ref r); return r; }
                set { SetColorOverLifetime(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetColorOverLifetime(ParticleSystem system, ref MinMaxGradient value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetColorOverLifetime(ParticleSystem system, ref MinMaxGradient value);
            public MinMaxGradient colorOverTrail
            {
                get { MinMaxGradient r = new MinMaxGradient(); GetColorOverTrail(m_ParticleSystem, ref r); return r; }
                set { SetColorOverTrail(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetColorOverTrail(ParticleSystem system, ref MinMaxGradient value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetColorOverTrail(ParticleSystem system, ref MinMaxGradient value);
            public MinMaxCurve widthOverTrail
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetWidthOverTrail(m_ParticleSystem, ref r); return r; }
                set { SetWidthOverTrail(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetWidthOverTrail(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetWidthOverTrail(ParticleSystem system, ref MinMaxCurve value);
            public float widthOverTrailMultiplier
            {
                get { return GetWidthOverTrailMultiplier(m_ParticleSystem); }
                set { SetWidthOverTrailMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetWidthOverTrailMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetWidthOverTrailMultiplier(ParticleSystem system);
        }

        public struct CustomDataModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal CustomDataModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMode(ParticleSystem system, int stream, int mode);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMode(ParticleSystem system, int stream);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetVectorComponentCount(ParticleSystem system, int stream, int count);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetVectorComponentCount(ParticleSystem system, int stream);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetColor(ParticleSystem system, int stream, ref MinMaxGradient gradient);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetColor(ParticleSystem system, int stream, ref MinMaxGradient gradient);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetVector(ParticleSystem system, int stream, int component, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetVector(ParticleSystem system, int stream, int component, ref MinMaxCurve curve);
            public void SetMode(ParticleSystemCustomData stream, int mode) { SetMode(m_ParticleSystem, (int)stream, mode); }
            public int GetMode(ParticleSystemCustomData stream) { return GetMode(m_ParticleSystem, (int)stream); }
            public void SetVectorComponentCount(ParticleSystemCustomData stream, int count)
            {
                SetVectorComponentCount(m_ParticleSystem, (int)stream, count);
            }
            public int GetVectorComponentCount(ParticleSystemCustomData stream)
            {
                return GetVectorComponentCount(m_ParticleSystem, (int)stream);
            }
            public void SetColor(ParticleSystemCustomData stream, MinMaxGradient gradient)
            {
                SetColor(m_ParticleSystem, (int)stream, ref gradient);
            }
            public MinMaxGradient GetColor(ParticleSystemCustomData stream)
            {
                MinMaxGradient r = new MinMaxGradient();
                GetColor(m_ParticleSystem, (int)stream, ref r);
                return r;
            }
            public void SetVector(ParticleSystemCustomData stream, int component, MinMaxCurve curve)
            {
                SetVector(m_ParticleSystem, (int)stream, component, ref curve);
            }
            public MinMaxCurve GetVector(ParticleSystemCustomData stream, int component)
            {
                MinMaxCurve r = new MinMaxCurve();
                GetVector(m_ParticleSystem, (int)stream, component, ref r);
                return r;
            }
        }
    }
}
