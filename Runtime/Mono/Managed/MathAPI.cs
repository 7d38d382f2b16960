// Gradients, animation curves, wind zones and the math of vectors,
// quaternions, matrices, bounds and planes.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct GradientColorKey
    {
        public Color color;
        public float time;
        public GradientColorKey(Color col, float time) { color = col; this.time = time; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;
        public GradientAlphaKey(float alpha, float time) { this.alpha = alpha; this.time = time; }
    }

    public enum WrapMode { Once = 1, Loop = 2, PingPong = 4, Default = 0, ClampForever = 8, Clamp = 1 }

    [StructLayout(LayoutKind.Sequential)]
    public partial class Gradient
    {
        internal IntPtr m_Ptr;
        public Gradient() { Init(); }
        ~Gradient() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        public extern int mode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern GradientColorKey[] colorKeys { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern GradientAlphaKey[] alphaKeys { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);
        public Color Evaluate(float time) { Color c; INTERNAL_CALL_Evaluate(this, time, out c); return c; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Evaluate(Gradient self, float time, out Color value);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class AnimationCurve
    {
        internal IntPtr m_Ptr;
        public AnimationCurve(params Keyframe[] keys) { Init(keys); }
        public AnimationCurve() { Init(null); }
        ~AnimationCurve() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init(Keyframe[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetKeys(Keyframe[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Keyframe[] GetKeys();
        public Keyframe[] keys { get { return GetKeys(); } set { SetKeys(value); } }
        public extern int length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float Evaluate(float time);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int AddKey(float time, float value);
        public int AddKey(Keyframe key) { return INTERNAL_CALL_AddKey_Internal(this, ref key); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);
        public int MoveKey(int index, Keyframe key) { return INTERNAL_CALL_MoveKey(this, index, ref key); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveKey(int index);
        public Keyframe this[int index] { get { Keyframe key; INTERNAL_CALL_GetKey_Internal(this, index, out key); return key; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetKey_Internal(AnimationCurve self, int index, out Keyframe key);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SmoothTangents(int index, float weight);
        public extern WrapMode preWrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern WrapMode postWrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public enum WindZoneMode { Directional = 0, Spherical = 1 }

    public partial class WindZone
    {
        public extern WindZoneMode mode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windMain { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windTurbulence { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windPulseMagnitude { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float windPulseFrequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Ray { public Vector3 m_Origin, m_Direction; }

    public partial struct Vector3
    {
        public static Vector3 Slerp(Vector3 a, Vector3 b, float t) { Vector3 r; INTERNAL_CALL_Slerp(ref a, ref b, t, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Slerp(ref Vector3 a, ref Vector3 b, float t, out Vector3 value);
        public static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t) { Vector3 r; INTERNAL_CALL_SlerpUnclamped(ref a, ref b, t, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SlerpUnclamped(ref Vector3 a, ref Vector3 b, float t, out Vector3 value);
        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent) { INTERNAL_CALL_Internal_OrthoNormalize2(ref normal, ref tangent); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b);
        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal) { INTERNAL_CALL_Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c);
        public static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
        {
            Vector3 r;
            INTERNAL_CALL_RotateTowards(ref current, ref target, maxRadiansDelta, maxMagnitudeDelta, out r);
            return r;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_RotateTowards(ref Vector3 current, ref Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta, out Vector3 value);
    }

    public partial struct Quaternion
    {
        public static Quaternion FromToRotation(Vector3 from, Vector3 to) { Quaternion r; INTERNAL_CALL_FromToRotation(ref from, ref to, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_FromToRotation(ref Vector3 from, ref Vector3 to, out Quaternion value);
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t) { Quaternion r; INTERNAL_CALL_Slerp(ref a, ref b, t, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Slerp(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);
        public static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) { Quaternion r; INTERNAL_CALL_SlerpUnclamped(ref a, ref b, t, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SlerpUnclamped(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);
        public static Quaternion Lerp(Quaternion a, Quaternion b, float t) { Quaternion r; INTERNAL_CALL_Lerp(ref a, ref b, t, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Lerp(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);
        public static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t) { Quaternion r; INTERNAL_CALL_LerpUnclamped(ref a, ref b, t, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LerpUnclamped(ref Quaternion a, ref Quaternion b, float t, out Quaternion value);
        public static Quaternion Inverse(Quaternion rotation) { Quaternion r; INTERNAL_CALL_Inverse(ref rotation, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Inverse(ref Quaternion rotation, out Quaternion value);
        public static Quaternion AngleAxis(float angle, Vector3 axis) { Quaternion r; INTERNAL_CALL_AngleAxis(angle, ref axis, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis, out Quaternion value);
        public static Quaternion AxisAngle(Vector3 axis, float angle) { Quaternion r; INTERNAL_CALL_AxisAngle(ref axis, angle, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle, out Quaternion value);
        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards) { Quaternion r; INTERNAL_CALL_LookRotation(ref forward, ref upwards, out r); return r; }
        public static Quaternion LookRotation(Vector3 forward) { return LookRotation(forward, new Vector3(0, 1, 0)); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards, out Quaternion value);
        internal static Quaternion Internal_FromEulerRad(Vector3 euler) { Quaternion r; INTERNAL_CALL_Internal_FromEulerRad(ref euler, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler, out Quaternion value);
        internal static Vector3 Internal_ToEulerRad(Quaternion rotation) { Vector3 r; INTERNAL_CALL_Internal_ToEulerRad(ref rotation, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation, out Vector3 value);
        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
            angle *= (float)(180.0 / Math.PI);
        }
        internal static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle) { INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle);
    }

    public partial struct Matrix4x4
    {
        public static Matrix4x4 Inverse(Matrix4x4 m) { Matrix4x4 r; INTERNAL_CALL_Inverse(ref m, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Inverse(ref Matrix4x4 m, out Matrix4x4 value);
        public static bool Invert(Matrix4x4 m, out Matrix4x4 result) { return INTERNAL_CALL_Invert(ref m, out result); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 m, out Matrix4x4 value);
        public static Matrix4x4 Transpose(Matrix4x4 m) { Matrix4x4 r; INTERNAL_CALL_Transpose(ref m, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Transpose(ref Matrix4x4 m, out Matrix4x4 value);
        public extern bool isIdentity { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static float Determinant(Matrix4x4 m) { return INTERNAL_CALL_Determinant(ref m); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_Determinant(ref Matrix4x4 m);
        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s) { Matrix4x4 r; INTERNAL_CALL_TRS(ref pos, ref q, ref s, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s, out Matrix4x4 value);
        public static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
        {
            Matrix4x4 r;
            INTERNAL_CALL_Ortho(left, right, bottom, top, zNear, zFar, out r);
            return r;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Ortho(float left, float right, float bottom, float top, float zNear, float zFar, out Matrix4x4 value);
        public static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar) { Matrix4x4 r; INTERNAL_CALL_Perspective(fov, aspect, zNear, zFar, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Perspective(float fov, float aspect, float zNear, float zFar, out Matrix4x4 value);
    }

    public partial struct Bounds
    {
        public Bounds(Vector3 center, Vector3 size) { m_Center = center; m_Extents = size * 0.5f; }
        public bool Contains(Vector3 point) { return INTERNAL_CALL_Internal_Contains(ref this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds m, ref Vector3 point);
        public float SqrDistance(Vector3 point) { return INTERNAL_CALL_Internal_SqrDistance(ref this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds m, ref Vector3 point);
        public bool IntersectRay(Ray ray, out float distance) { return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref this, out distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance);
        public Vector3 ClosestPoint(Vector3 point) { Vector3 r; INTERNAL_CALL_Internal_GetClosestPoint(ref this, ref point, out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetClosestPoint(ref Bounds bounds, ref Vector3 point, out Vector3 value);
    }

    public partial struct Mathf
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ClosestPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NextPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GammaToLinearSpace(float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float LinearToGammaSpace(float value);
        public static Color CorrelatedColorTemperatureToRGB(float kelvin) { Color c; INTERNAL_CALL_CorrelatedColorTemperatureToRGB(kelvin, out c); return c; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CorrelatedColorTemperatureToRGB(float kelvin, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float PerlinNoise(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float HalfToFloat(ushort val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ushort FloatToHalf(float val);
    }

    public sealed partial class GeometryUtility
    {
        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }
        internal static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix) { INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes, ref Matrix4x4 worldToProjectionMatrix);
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds) { return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds);
        public static Bounds CalculateBounds(Vector3[] positions, Matrix4x4 transform) { Bounds b; INTERNAL_CALL_Internal_CalculateBounds(positions, ref transform, out b); return b; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_CalculateBounds(Vector3[] positions, ref Matrix4x4 transform, out Bounds value);
    }
}
