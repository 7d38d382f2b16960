// The module structs of the particle system after size by speed: rotation,
// external forces, noise, collision, sub-emitters, texture sheets and custom data.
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
            public float xMultiplier
            {
                get { return GetXMultiplier(m_ParticleSystem); }
                set { SetXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetXMultiplier(ParticleSystem system);
            public MinMaxCurve y
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetY(m_ParticleSystem, ref r); return r; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public float yMultiplier
            {
                get { return GetYMultiplier(m_ParticleSystem); }
                set { SetYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetYMultiplier(ParticleSystem system);
            public MinMaxCurve z
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetZ(m_ParticleSystem, ref r); return r; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public float zMultiplier
            {
                get { return GetZMultiplier(m_ParticleSystem); }
                set { SetZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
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
            public float xMultiplier
            {
                get { return GetXMultiplier(m_ParticleSystem); }
                set { SetXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetXMultiplier(ParticleSystem system);
            public MinMaxCurve y
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetY(m_ParticleSystem, ref r); return r; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public float yMultiplier
            {
                get { return GetYMultiplier(m_ParticleSystem); }
                set { SetYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetYMultiplier(ParticleSystem system);
            public MinMaxCurve z
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetZ(m_ParticleSystem, ref r); return r; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public float zMultiplier
            {
                get { return GetZMultiplier(m_ParticleSystem); }
                set { SetZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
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
            public float strengthXMultiplier
            {
                get { return GetStrengthXMultiplier(m_ParticleSystem); }
                set { SetStrengthXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStrengthX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStrengthXMultiplier(ParticleSystem system);
            public MinMaxCurve strengthY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStrengthY(m_ParticleSystem, ref r); return r; }
                set { SetStrengthY(m_ParticleSystem, ref value); }
            }
            public float strengthYMultiplier
            {
                get { return GetStrengthYMultiplier(m_ParticleSystem); }
                set { SetStrengthYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStrengthY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStrengthYMultiplier(ParticleSystem system);
            public MinMaxCurve strengthZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStrengthZ(m_ParticleSystem, ref r); return r; }
                set { SetStrengthZ(m_ParticleSystem, ref value); }
            }
            public float strengthZMultiplier
            {
                get { return GetStrengthZMultiplier(m_ParticleSystem); }
                set { SetStrengthZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStrengthZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStrengthZ(ParticleSystem system, ref MinMaxCurve curve);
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
            public float scrollSpeedMultiplier
            {
                get { return GetScrollSpeedMultiplier(m_ParticleSystem); }
                set { SetScrollSpeedMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetScrollSpeed(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetScrollSpeed(ParticleSystem system, ref MinMaxCurve curve);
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
            public float remapXMultiplier
            {
                get { return GetRemapXMultiplier(m_ParticleSystem); }
                set { SetRemapXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRemapX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRemapXMultiplier(ParticleSystem system);
            public MinMaxCurve remapY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRemapY(m_ParticleSystem, ref r); return r; }
                set { SetRemapY(m_ParticleSystem, ref value); }
            }
            public float remapYMultiplier
            {
                get { return GetRemapYMultiplier(m_ParticleSystem); }
                set { SetRemapYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRemapY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRemapYMultiplier(ParticleSystem system);
            public MinMaxCurve remapZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRemapZ(m_ParticleSystem, ref r); return r; }
                set { SetRemapZ(m_ParticleSystem, ref value); }
            }
            public float remapZMultiplier
            {
                get { return GetRemapZMultiplier(m_ParticleSystem); }
                set { SetRemapZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRemapZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRemapZ(ParticleSystem system, ref MinMaxCurve curve);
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
            public float frameOverTimeMultiplier
            {
                get { return GetFrameOverTimeMultiplier(m_ParticleSystem); }
                set { SetFrameOverTimeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFrameOverTime(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetFrameOverTime(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetFrameOverTimeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetFrameOverTimeMultiplier(ParticleSystem system);
            public MinMaxCurve startFrame
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartFrame(m_ParticleSystem, ref r); return r; }
                set { SetStartFrame(m_ParticleSystem, ref value); }
            }
            public float startFrameMultiplier
            {
                get { return GetStartFrameMultiplier(m_ParticleSystem); }
                set { SetStartFrameMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartFrame(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartFrame(ParticleSystem system, ref MinMaxCurve curve);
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
        }
    }
}
