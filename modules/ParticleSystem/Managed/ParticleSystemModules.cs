// The module structs of the particle system: each holds the system it came
// from and reaches the module's settings through static calls taking it.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 }
    public enum ParticleSystemGradientMode { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3, RandomColor = 4 }

    public sealed partial class ParticleSystem
    {
        // A value that is a constant, a curve, or a random pick between two
        // constants or two curves.
        [StructLayout(LayoutKind.Sequential)]
        public struct MinMaxCurve
        {
            internal ParticleSystemCurveMode m_Mode;
            internal float m_CurveMultiplier;
            internal AnimationCurve m_CurveMin;
            internal AnimationCurve m_CurveMax;
            internal float m_ConstantMin;
            internal float m_ConstantMax;

            public MinMaxCurve(float constant)
            {
                m_Mode = ParticleSystemCurveMode.Constant;
                m_CurveMultiplier = 0f;
                m_CurveMin = null;
                m_CurveMax = null;
                m_ConstantMin = 0f;
                m_ConstantMax = constant;
            }
            public MinMaxCurve(float min, float max) : this(max)
            {
                m_Mode = ParticleSystemCurveMode.TwoConstants;
                m_ConstantMin = min;
            }
            public MinMaxCurve(float multiplier, AnimationCurve curve) : this(0f)
            {
                m_Mode = ParticleSystemCurveMode.Curve;
                m_CurveMultiplier = multiplier;
                m_CurveMax = curve;
            }
            public ParticleSystemCurveMode mode { get { return m_Mode; } set { m_Mode = value; } }
            public float curveMultiplier { get { return m_CurveMultiplier; } set { m_CurveMultiplier = value; } }
            public AnimationCurve curveMax { get { return m_CurveMax; } set { m_CurveMax = value; } }
            public AnimationCurve curveMin { get { return m_CurveMin; } set { m_CurveMin = value; } }
            public float constantMax { get { return m_ConstantMax; } set { m_ConstantMax = value; } }
            public float constantMin { get { return m_ConstantMin; } set { m_ConstantMin = value; } }
            public float constant { get { return m_ConstantMax; } set { m_ConstantMax = value; } }
            public static implicit operator MinMaxCurve(float constant) { return new MinMaxCurve(constant); }
        }

        // A colour that is fixed, a gradient, or a random pick between two.
        [StructLayout(LayoutKind.Sequential)]
        public struct MinMaxGradient
        {
            internal ParticleSystemGradientMode m_Mode;
            internal Gradient m_GradientMin;
            internal Gradient m_GradientMax;
            internal Color m_ColorMin;
            internal Color m_ColorMax;

            public MinMaxGradient(Color color)
            {
                m_Mode = ParticleSystemGradientMode.Color;
                m_GradientMin = null;
                m_GradientMax = null;
                m_ColorMin = new Color(0f, 0f, 0f, 1f);
                m_ColorMax = color;
            }
            public MinMaxGradient(Color min, Color max) : this(max)
            {
                m_Mode = ParticleSystemGradientMode.TwoColors;
                m_ColorMin = min;
            }
            public MinMaxGradient(Gradient gradient) : this(new Color(0f, 0f, 0f, 1f))
            {
                m_Mode = ParticleSystemGradientMode.Gradient;
                m_GradientMax = gradient;
            }
            public ParticleSystemGradientMode mode { get { return m_Mode; } set { m_Mode = value; } }
            public Color colorMax { get { return m_ColorMax; } set { m_ColorMax = value; } }
            public Color colorMin { get { return m_ColorMin; } set { m_ColorMin = value; } }
            public Gradient gradientMax { get { return m_GradientMax; } set { m_GradientMax = value; } }
            public Gradient gradientMin { get { return m_GradientMin; } set { m_GradientMin = value; } }
            public static implicit operator MinMaxGradient(Color color) { return new MinMaxGradient(color); }
        }

        [StructLayout(LayoutKind.Sequential)]
        public struct Burst
        {
            internal float m_Time;
            internal ushort m_MinCount;
            internal ushort m_MaxCount;
            public Burst(float time, short count) { m_Time = time; m_MinCount = (ushort)count; m_MaxCount = (ushort)count; }
            public Burst(float time, short minCount, short maxCount)
            {
                m_Time = time;
                m_MinCount = (ushort)minCount;
                m_MaxCount = (ushort)maxCount;
            }
            public float time { get { return m_Time; } }
            public short minCount { get { return (short)m_MinCount; } }
            public short maxCount { get { return (short)m_MaxCount; } }
        }
        public MainModule main { get { return new MainModule(this); } }
        public EmissionModule emission { get { return new EmissionModule(this); } }
        public ShapeModule shape { get { return new ShapeModule(this); } }
        public VelocityOverLifetimeModule velocityOverLifetime { get { return new VelocityOverLifetimeModule(this); } }
        public LimitVelocityOverLifetimeModule limitVelocityOverLifetime { get { return new LimitVelocityOverLifetimeModule(this); } }
        public InheritVelocityModule inheritVelocity { get { return new InheritVelocityModule(this); } }
        public ForceOverLifetimeModule forceOverLifetime { get { return new ForceOverLifetimeModule(this); } }
        public ColorOverLifetimeModule colorOverLifetime { get { return new ColorOverLifetimeModule(this); } }
        public ColorBySpeedModule colorBySpeed { get { return new ColorBySpeedModule(this); } }
        public SizeOverLifetimeModule sizeOverLifetime { get { return new SizeOverLifetimeModule(this); } }
        public SizeBySpeedModule sizeBySpeed { get { return new SizeBySpeedModule(this); } }
        public RotationOverLifetimeModule rotationOverLifetime { get { return new RotationOverLifetimeModule(this); } }
        public RotationBySpeedModule rotationBySpeed { get { return new RotationBySpeedModule(this); } }
        public ExternalForcesModule externalForces { get { return new ExternalForcesModule(this); } }
        public NoiseModule noise { get { return new NoiseModule(this); } }
        public CollisionModule collision { get { return new CollisionModule(this); } }
        public TriggerModule trigger { get { return new TriggerModule(this); } }
        public SubEmittersModule subEmitters { get { return new SubEmittersModule(this); } }
        public TextureSheetAnimationModule textureSheetAnimation { get { return new TextureSheetAnimationModule(this); } }
        public LightsModule lights { get { return new LightsModule(this); } }
        public TrailModule trail { get { return new TrailModule(this); } }
        public CustomDataModule customData { get { return new CustomDataModule(this); } }

        public struct MainModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal MainModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public float duration
            {
                get { return GetDuration(m_ParticleSystem); }
                set { SetDuration(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDuration(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetDuration(ParticleSystem system);
            public bool loop
            {
                get { return GetLoop(m_ParticleSystem); }
                set { SetLoop(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLoop(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetLoop(ParticleSystem system);
            public bool prewarm
            {
                get { return GetPrewarm(m_ParticleSystem); }
                set { SetPrewarm(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetPrewarm(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetPrewarm(ParticleSystem system);
            public MinMaxCurve startDelay
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartDelay(m_ParticleSystem, ref r); return r; }
                set { SetStartDelay(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartDelay(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartDelay(ParticleSystem system, ref MinMaxCurve value);
            public float startDelayMultiplier
            {
                get { return GetStartDelayMultiplier(m_ParticleSystem); }
                set { SetStartDelayMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartDelayMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartDelayMultiplier(ParticleSystem system);
            public MinMaxCurve startLifetime
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartLifetime(m_ParticleSystem, ref r); return r; }
                set { SetStartLifetime(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartLifetime(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartLifetime(ParticleSystem system, ref MinMaxCurve value);
            public float startLifetimeMultiplier
            {
                get { return GetStartLifetimeMultiplier(m_ParticleSystem); }
                set { SetStartLifetimeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartLifetimeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartLifetimeMultiplier(ParticleSystem system);
            public MinMaxCurve startSpeed
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartSpeed(m_ParticleSystem, ref r); return r; }
                set { SetStartSpeed(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSpeed(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartSpeed(ParticleSystem system, ref MinMaxCurve value);
            public float startSpeedMultiplier
            {
                get { return GetStartSpeedMultiplier(m_ParticleSystem); }
                set { SetStartSpeedMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSpeedMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartSpeedMultiplier(ParticleSystem system);
            public bool startSize3D
            {
                get { return GetStartSize3D(m_ParticleSystem); }
                set { SetStartSize3D(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSize3D(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetStartSize3D(ParticleSystem system);
            public MinMaxCurve startSizeX
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartSizeX(m_ParticleSystem, ref r); return r; }
                set { SetStartSizeX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSizeX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartSizeX(ParticleSystem system, ref MinMaxCurve value);
            public float startSizeXMultiplier
            {
                get { return GetStartSizeXMultiplier(m_ParticleSystem); }
                set { SetStartSizeXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSizeXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartSizeXMultiplier(ParticleSystem system);
            public MinMaxCurve startSizeY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartSizeY(m_ParticleSystem, ref r); return r; }
                set { SetStartSizeY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSizeY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartSizeY(ParticleSystem system, ref MinMaxCurve value);
            public float startSizeYMultiplier
            {
                get { return GetStartSizeYMultiplier(m_ParticleSystem); }
                set { SetStartSizeYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSizeYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartSizeYMultiplier(ParticleSystem system);
            public MinMaxCurve startSizeZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartSizeZ(m_ParticleSystem, ref r); return r; }
                set { SetStartSizeZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSizeZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartSizeZ(ParticleSystem system, ref MinMaxCurve value);
            public float startSizeZMultiplier
            {
                get { return GetStartSizeZMultiplier(m_ParticleSystem); }
                set { SetStartSizeZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartSizeZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartSizeZMultiplier(ParticleSystem system);
            public bool startRotation3D
            {
                get { return GetStartRotation3D(m_ParticleSystem); }
                set { SetStartRotation3D(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotation3D(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetStartRotation3D(ParticleSystem system);
            public MinMaxCurve startRotationX
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartRotationX(m_ParticleSystem, ref r); return r; }
                set { SetStartRotationX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotationX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartRotationX(ParticleSystem system, ref MinMaxCurve value);
            public float startRotationXMultiplier
            {
                get { return GetStartRotationXMultiplier(m_ParticleSystem); }
                set { SetStartRotationXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotationXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartRotationXMultiplier(ParticleSystem system);
            public MinMaxCurve startRotationY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartRotationY(m_ParticleSystem, ref r); return r; }
                set { SetStartRotationY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotationY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartRotationY(ParticleSystem system, ref MinMaxCurve value);
            public float startRotationYMultiplier
            {
                get { return GetStartRotationYMultiplier(m_ParticleSystem); }
                set { SetStartRotationYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotationYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartRotationYMultiplier(ParticleSystem system);
            public MinMaxCurve startRotationZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetStartRotationZ(m_ParticleSystem, ref r); return r; }
                set { SetStartRotationZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotationZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartRotationZ(ParticleSystem system, ref MinMaxCurve value);
            public float startRotationZMultiplier
            {
                get { return GetStartRotationZMultiplier(m_ParticleSystem); }
                set { SetStartRotationZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartRotationZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetStartRotationZMultiplier(ParticleSystem system);
            public float randomizeRotationDirection
            {
                get { return GetRandomizeRotationDirection(m_ParticleSystem); }
                set { SetRandomizeRotationDirection(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRandomizeRotationDirection(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRandomizeRotationDirection(ParticleSystem system);
            public MinMaxGradient startColor
            {
                get { MinMaxGradient r = new MinMaxGradient(); GetStartColor(m_ParticleSystem, ref r); return r; }
                set { SetStartColor(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetStartColor(ParticleSystem system, ref MinMaxGradient value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetStartColor(ParticleSystem system, ref MinMaxGradient value);
            public MinMaxCurve gravityModifier
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetGravityModifier(m_ParticleSystem, ref r); return r; }
                set { SetGravityModifier(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetGravityModifier(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetGravityModifier(ParticleSystem system, ref MinMaxCurve value);
            public float gravityModifierMultiplier
            {
                get { return GetGravityModifierMultiplier(m_ParticleSystem); }
                set { SetGravityModifierMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetGravityModifierMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetGravityModifierMultiplier(ParticleSystem system);
            public int simulationSpace
            {
                get { return GetSimulationSpace(m_ParticleSystem); }
                set { SetSimulationSpace(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSimulationSpace(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetSimulationSpace(ParticleSystem system);
            public Transform customSimulationSpace
            {
                get { return GetCustomSimulationSpace(m_ParticleSystem); }
                set { SetCustomSimulationSpace(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCustomSimulationSpace(ParticleSystem system, Transform value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern Transform GetCustomSimulationSpace(ParticleSystem system);
            public float simulationSpeed
            {
                get { return GetSimulationSpeed(m_ParticleSystem); }
                set { SetSimulationSpeed(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSimulationSpeed(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetSimulationSpeed(ParticleSystem system);
            public int scalingMode
            {
                get { return GetScalingMode(m_ParticleSystem); }
                set { SetScalingMode(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetScalingMode(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetScalingMode(ParticleSystem system);
            public bool playOnAwake
            {
                get { return GetPlayOnAwake(m_ParticleSystem); }
                set { SetPlayOnAwake(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetPlayOnAwake(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetPlayOnAwake(ParticleSystem system);
            public int maxParticles
            {
                get { return GetMaxParticles(m_ParticleSystem); }
                set { SetMaxParticles(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMaxParticles(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMaxParticles(ParticleSystem system);
        }

        public struct EmissionModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal EmissionModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve rateOverTime
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRateOverTime(m_ParticleSystem, ref r); return r; }
                set { SetRateOverTime(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRateOverTime(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRateOverTime(ParticleSystem system, ref MinMaxCurve value);
            public float rateOverTimeMultiplier
            {
                get { return GetRateOverTimeMultiplier(m_ParticleSystem); }
                set { SetRateOverTimeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRateOverTimeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRateOverTimeMultiplier(ParticleSystem system);
            public MinMaxCurve rateOverDistance
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetRateOverDistance(m_ParticleSystem, ref r); return r; }
                set { SetRateOverDistance(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRateOverDistance(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetRateOverDistance(ParticleSystem system, ref MinMaxCurve value);
            public float rateOverDistanceMultiplier
            {
                get { return GetRateOverDistanceMultiplier(m_ParticleSystem); }
                set { SetRateOverDistanceMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRateOverDistanceMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRateOverDistanceMultiplier(ParticleSystem system);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetBursts(ParticleSystem system, Burst[] bursts, int size);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetBursts(ParticleSystem system, Burst[] bursts);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetBurstCount(ParticleSystem system);
            public void SetBursts(Burst[] bursts) { SetBursts(m_ParticleSystem, bursts, -1); }
            public void SetBursts(Burst[] bursts, int size) { SetBursts(m_ParticleSystem, bursts, size); }
            public int GetBursts(Burst[] bursts) { return GetBursts(m_ParticleSystem, bursts); }
            public int burstCount { get { return GetBurstCount(m_ParticleSystem); } }
        }

        public struct ShapeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal ShapeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public int shapeType
            {
                get { return GetShapeType(m_ParticleSystem); }
                set { SetShapeType(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetShapeType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetShapeType(ParticleSystem system);
            public float randomDirectionAmount
            {
                get { return GetRandomDirectionAmount(m_ParticleSystem); }
                set { SetRandomDirectionAmount(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRandomDirectionAmount(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRandomDirectionAmount(ParticleSystem system);
            public float sphericalDirectionAmount
            {
                get { return GetSphericalDirectionAmount(m_ParticleSystem); }
                set { SetSphericalDirectionAmount(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSphericalDirectionAmount(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetSphericalDirectionAmount(ParticleSystem system);
            public bool alignToDirection
            {
                get { return GetAlignToDirection(m_ParticleSystem); }
                set { SetAlignToDirection(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetAlignToDirection(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetAlignToDirection(ParticleSystem system);
            public float radius
            {
                get { return GetRadius(m_ParticleSystem); }
                set { SetRadius(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRadius(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetRadius(ParticleSystem system);
            public float angle
            {
                get { return GetAngle(m_ParticleSystem); }
                set { SetAngle(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetAngle(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetAngle(ParticleSystem system);
            public float length
            {
                get { return GetLength(m_ParticleSystem); }
                set { SetLength(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLength(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetLength(ParticleSystem system);
            public Vector3 box
            {
                get { Vector3 v; INTERNAL_CALL_GetBox(m_ParticleSystem, out v); return v; }
                set { INTERNAL_CALL_SetBox(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_SetBox(ParticleSystem system, ref Vector3 value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_GetBox(ParticleSystem system, out Vector3 value);
            public int meshShapeType
            {
                get { return GetMeshShapeType(m_ParticleSystem); }
                set { SetMeshShapeType(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMeshShapeType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMeshShapeType(ParticleSystem system);
            public Mesh mesh
            {
                get { return GetMesh(m_ParticleSystem); }
                set { SetMesh(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMesh(ParticleSystem system, Mesh value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern Mesh GetMesh(ParticleSystem system);
            public MeshRenderer meshRenderer
            {
                get { return GetMeshRenderer(m_ParticleSystem); }
                set { SetMeshRenderer(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMeshRenderer(ParticleSystem system, MeshRenderer value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern MeshRenderer GetMeshRenderer(ParticleSystem system);
            public SkinnedMeshRenderer skinnedMeshRenderer
            {
                get { return GetSkinnedMeshRenderer(m_ParticleSystem); }
                set { SetSkinnedMeshRenderer(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSkinnedMeshRenderer(ParticleSystem system, SkinnedMeshRenderer value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern SkinnedMeshRenderer GetSkinnedMeshRenderer(ParticleSystem system);
            public bool useMeshMaterialIndex
            {
                get { return GetUseMeshMaterialIndex(m_ParticleSystem); }
                set { SetUseMeshMaterialIndex(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUseMeshMaterialIndex(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetUseMeshMaterialIndex(ParticleSystem system);
            public int meshMaterialIndex
            {
                get { return GetMeshMaterialIndex(m_ParticleSystem); }
                set { SetMeshMaterialIndex(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMeshMaterialIndex(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMeshMaterialIndex(ParticleSystem system);
            public bool useMeshColors
            {
                get { return GetUseMeshColors(m_ParticleSystem); }
                set { SetUseMeshColors(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetUseMeshColors(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetUseMeshColors(ParticleSystem system);
            public float normalOffset
            {
                get { return GetNormalOffset(m_ParticleSystem); }
                set { SetNormalOffset(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetNormalOffset(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetNormalOffset(ParticleSystem system);
            public float meshScale
            {
                get { return GetMeshScale(m_ParticleSystem); }
                set { SetMeshScale(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMeshScale(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetMeshScale(ParticleSystem system);
            public float arc
            {
                get { return GetArc(m_ParticleSystem); }
                set { SetArc(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetArc(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetArc(ParticleSystem system);
        }

        public struct VelocityOverLifetimeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal VelocityOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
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
            public bool worldSpace
            {
                get { return GetWorldSpace(m_ParticleSystem); }
                set { SetWorldSpace(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetWorldSpace(ParticleSystem system);
        }

        public struct LimitVelocityOverLifetimeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal LimitVelocityOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve limitX
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetLimitX(m_ParticleSystem, ref r); return r; }
                set { SetLimitX(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLimitX(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetLimitX(ParticleSystem system, ref MinMaxCurve value);
            public float limitXMultiplier
            {
                get { return GetLimitXMultiplier(m_ParticleSystem); }
                set { SetLimitXMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLimitXMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetLimitXMultiplier(ParticleSystem system);
            public MinMaxCurve limitY
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetLimitY(m_ParticleSystem, ref r); return r; }
                set { SetLimitY(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLimitY(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetLimitY(ParticleSystem system, ref MinMaxCurve value);
            public float limitYMultiplier
            {
                get { return GetLimitYMultiplier(m_ParticleSystem); }
                set { SetLimitYMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLimitYMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetLimitYMultiplier(ParticleSystem system);
            public MinMaxCurve limitZ
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetLimitZ(m_ParticleSystem, ref r); return r; }
                set { SetLimitZ(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLimitZ(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetLimitZ(ParticleSystem system, ref MinMaxCurve value);
            public float limitZMultiplier
            {
                get { return GetLimitZMultiplier(m_ParticleSystem); }
                set { SetLimitZMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetLimitZMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetLimitZMultiplier(ParticleSystem system);
            public MinMaxCurve magnitude
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetMagnitude(m_ParticleSystem, ref r); return r; }
                set { SetMagnitude(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMagnitude(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetMagnitude(ParticleSystem system, ref MinMaxCurve value);
            public float magnitudeMultiplier
            {
                get { return GetMagnitudeMultiplier(m_ParticleSystem); }
                set { SetMagnitudeMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMagnitudeMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetMagnitudeMultiplier(ParticleSystem system);
            public float dampen
            {
                get { return GetDampen(m_ParticleSystem); }
                set { SetDampen(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetDampen(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetDampen(ParticleSystem system);
            public bool separateAxes
            {
                get { return GetSeparateAxes(m_ParticleSystem); }
                set { SetSeparateAxes(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetSeparateAxes(ParticleSystem system);
            public bool worldSpace
            {
                get { return GetWorldSpace(m_ParticleSystem); }
                set { SetWorldSpace(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetWorldSpace(ParticleSystem system);
        }

        public struct InheritVelocityModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal InheritVelocityModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public int mode
            {
                get { return GetMode(m_ParticleSystem); }
                set { SetMode(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetMode(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern int GetMode(ParticleSystem system);
            public MinMaxCurve curve
            {
                get { MinMaxCurve r = new MinMaxCurve(); GetCurve(m_ParticleSystem, ref r); return r; }
                set { SetCurve(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCurve(ParticleSystem system, ref MinMaxCurve value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetCurve(ParticleSystem system, ref MinMaxCurve value);
            public float curveMultiplier
            {
                get { return GetCurveMultiplier(m_ParticleSystem); }
                set { SetCurveMultiplier(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetCurveMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern float GetCurveMultiplier(ParticleSystem system);
        }

        public struct ForceOverLifetimeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal ForceOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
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
            public bool worldSpace
            {
                get { return GetWorldSpace(m_ParticleSystem); }
                set { SetWorldSpace(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetWorldSpace(ParticleSystem system);
            public bool randomized
            {
                get { return GetRandomized(m_ParticleSystem); }
                set { SetRandomized(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetRandomized(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetRandomized(ParticleSystem system);
        }

        public struct ColorOverLifetimeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal ColorOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public MinMaxGradient color
            {
                get { MinMaxGradient r = new MinMaxGradient(); GetColor(m_ParticleSystem, ref r); return r; }
                set { SetColor(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetColor(ParticleSystem system, ref MinMaxGradient value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetColor(ParticleSystem system, ref MinMaxGradient value);
        }

        public struct ColorBySpeedModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal ColorBySpeedModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled
            {
                get { return GetEnabled(m_ParticleSystem); }
                set { SetEnabled(m_ParticleSystem, value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern bool GetEnabled(ParticleSystem system);
            public MinMaxGradient color
            {
                get { MinMaxGradient r = new MinMaxGradient(); GetColor(m_ParticleSystem, ref r); return r; }
                set { SetColor(m_ParticleSystem, ref value); }
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void SetColor(ParticleSystem system, ref MinMaxGradient value);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void GetColor(ParticleSystem system, ref MinMaxGradient value);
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

        public struct SizeOverLifetimeModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal SizeOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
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

        public struct SizeBySpeedModule
        {
            internal ParticleSystem m_ParticleSystem;
            internal SizeBySpeedModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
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
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_SetRange(ParticleSystem system, ref Vector2 range);
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern void INTERNAL_CALL_GetRange(ParticleSystem system, out Vector2 range);
            public Vector2 range
            {
                get { Vector2 r; INTERNAL_CALL_GetRange(m_ParticleSystem, out r); return r; }
                set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); }
            }
        }
    }
}
