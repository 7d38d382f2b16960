// The random generator, preferences, ping, hashes, layers, text assets,
// colour parsing and input.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public sealed partial class Random
    {
        [StructLayout(LayoutKind.Sequential)]
        public struct State { int s0, s1, s2, s3; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InitState(int seed);
        public static extern int seed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static State state { get { State s; INTERNAL_get_state(out s); return s; } set { INTERNAL_set_state(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_state(out State value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_state(ref State value);
        public static extern float value { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float Range(float min, float max);
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int RandomRangeInt(int min, int max);
        public static Vector3 onUnitSphere { get { Vector3 v; INTERNAL_get_onUnitSphere(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_onUnitSphere(out Vector3 value);
        public static Vector3 insideUnitSphere { get { Vector3 v; INTERNAL_get_insideUnitSphere(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_insideUnitSphere(out Vector3 value);
        public static Vector2 insideUnitCircle { get { Vector2 v; GetRandomUnitCircle(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRandomUnitCircle(out Vector2 output);
        public static Quaternion rotation { get { Quaternion q; INTERNAL_get_rotation(out q); return q; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_rotation(out Quaternion value);
        public static Quaternion rotationUniform { get { Quaternion q; INTERNAL_get_rotationUniform(out q); return q; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_rotationUniform(out Quaternion value);
    }

    public class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error) {}
    }

    public sealed partial class PlayerPrefs
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool TrySetInt(string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool TrySetFloat(string key, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool TrySetSetString(string key, string value);
        public static void SetInt(string key, int value) { if (!TrySetInt(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        public static void SetFloat(string key, float value) { if (!TrySetFloat(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        public static void SetString(string key, string value) { if (!TrySetSetString(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetInt(string key, int defaultValue);
        public static int GetInt(string key) { return GetInt(key, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetFloat(string key, float defaultValue);
        public static float GetFloat(string key) { return GetFloat(key, 0.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetString(string key, string defaultValue);
        public static string GetString(string key) { return GetString(key, ""); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteAll();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Save();
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Ping
    {
        internal IntPtr m_Ptr;
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Ping(string address);
        ~Ping() { DestroyPing(); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DestroyPing();
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string ip { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Hash128
    {
        uint m_u32_0, m_u32_1, m_u32_2, m_u32_3;
        public Hash128(uint u32_0, uint u32_1, uint u32_2, uint u32_3) { m_u32_0 = u32_0; m_u32_1 = u32_1; m_u32_2 = u32_2; m_u32_3 = u32_3; }
        public override string ToString() { return Internal_Hash128ToString(m_u32_0, m_u32_1, m_u32_2, m_u32_3); }
        public static Hash128 Parse(string hashString) { Hash128 h; INTERNAL_CALL_Parse(hashString, out h); return h; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Parse(string hashString, out Hash128 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_Hash128ToString(uint d0, uint d1, uint d2, uint d3);
    }

    public partial struct LayerMask
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string LayerToName(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NameToLayer(string layerName);
        // The mask of the named layers; a name no layer has adds nothing.
        public static int GetMask(params string[] layerNames)
        {
            int mask = 0;
            if (layerNames == null)
                return mask;
            foreach (string name in layerNames)
            {
                int layer = NameToLayer(name);
                if (layer >= 0 && layer < 32)
                    mask |= 1 << layer;
            }
            return mask;
        }
    }

    public partial struct SortingLayer
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int[] GetSortingLayerIDsInternal();
        public static int[] layerIDs { get { return GetSortingLayerIDsInternal(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NameToID(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string IDToName(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetLayerValueFromName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetLayerValueFromID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsValid(int id);
    }

    public partial class TextAsset : Object
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class ColorUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool DoTryParseHtmlColor(string htmlString, out Color32 color);
        public static bool TryParseHtmlString(string htmlString, out Color color)
        {
            Color32 c;
            bool parsed = DoTryParseHtmlColor(htmlString, out c);
            color = new Color { r = c.r / 255f, g = c.g / 255f, b = c.b / 255f, a = c.a / 255f };
            return parsed;
        }
    }

    public enum TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 }
    public enum IMECompositionMode { Auto = 0, On = 1, Off = 2 }
    public enum DeviceOrientation { Unknown = 0 }
    public enum LocationServiceStatus { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 }

    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
    {
        public int m_FingerId;
        public Vector2 m_Position, m_RawPosition, m_PositionDelta;
        public float m_TimeDelta;
        public int m_TapCount;
        public TouchPhase m_Phase;
        public int m_Type;
        public float m_Pressure, m_maximumPossiblePressure, m_Radius, m_RadiusVariance, m_AltitudeAngle, m_AzimuthAngle;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct AccelerationEvent { public float x, y, z, m_TimeDelta; }

    [StructLayout(LayoutKind.Sequential)]
    public struct LocationInfo
    {
        public float m_Latitude, m_Longitude, m_Altitude, m_HorizontalAccuracy, m_VerticalAccuracy;
        public double m_Timestamp;
    }

    public static partial class Input
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyDownInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyUpInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyDownString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyUpString(string name);
        public static bool GetKey(KeyCode key) { return GetKeyInt((int)key); }
        public static bool GetKeyDown(KeyCode key) { return GetKeyDownInt((int)key); }
        public static bool GetKeyUp(KeyCode key) { return GetKeyUpInt((int)key); }
        public static bool GetKey(string name) { return GetKeyString(name); }
        public static bool GetKeyDown(string name) { return GetKeyDownString(name); }
        public static bool GetKeyUp(string name) { return GetKeyUpString(name); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButton(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonDown(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonUp(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxis(string axisName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxisRaw(string axisName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButton(string buttonName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButtonDown(string buttonName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButtonUp(string buttonName);
        public static extern bool anyKey { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool anyKeyDown { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetInputAxes();
        public static extern string inputString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string compositionString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] GetJoystickNames();
        public static Vector3 mousePosition { get { Vector3 v; INTERNAL_get_mousePosition(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_mousePosition(out Vector3 value);
        public static Vector2 mouseScrollDelta { get { Vector2 v; INTERNAL_get_mouseScrollDelta(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_mouseScrollDelta(out Vector2 value);
        public static extern bool mousePresent { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int touchCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Touch GetTouch(int index) { Touch t; INTERNAL_CALL_GetTouch(index, out t); return t; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTouch(int index, out Touch value);
        public static extern bool touchSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool multiTouchEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool simulateMouseWithTouches { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool eatKeyPressOnTextFieldFocus { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern IMECompositionMode imeCompositionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool imeIsSelected { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Vector2 compositionCursorPos
        {
            get { Vector2 v; INTERNAL_get_compositionCursorPos(out v); return v; }
            set { INTERNAL_set_compositionCursorPos(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_compositionCursorPos(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_compositionCursorPos(ref Vector2 value);
        public static Vector3 acceleration { get { Vector3 v; INTERNAL_get_acceleration(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_acceleration(out Vector3 value);
        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static AccelerationEvent GetAccelerationEvent(int index) { AccelerationEvent e; INTERNAL_CALL_GetAccelerationEvent(index, out e); return e; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetAccelerationEvent(int index, out AccelerationEvent value);
        public static extern DeviceOrientation deviceOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int mainGyroIndex_Internal();
        public static extern bool isGyroAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool backButtonLeavesApp { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool compensateSensors { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool stylusTouchSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool touchPressureSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        static Gyroscope s_MainGyro;
        public static Gyroscope gyro { get { if (s_MainGyro == null) s_MainGyro = new Gyroscope(mainGyroIndex_Internal()); return s_MainGyro; } }
        public static readonly Compass compass = new Compass();
        public static readonly LocationService location = new LocationService();
    }

    public partial class Gyroscope
    {
        int m_GyroIndex;
        internal Gyroscope(int index) { m_GyroIndex = index; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool getEnabled_Internal(int idx);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void setEnabled_Internal(int idx, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void setUpdateInterval_Internal(int idx, float interval);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float getUpdateInterval_Internal(int idx);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_rotationRate_Internal(int idx, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_rotationRateUnbiased_Internal(int idx, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_gravity_Internal(int idx, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_userAcceleration_Internal(int idx, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_attitude_Internal(int idx, out Quaternion value);
        public bool enabled { get { return getEnabled_Internal(m_GyroIndex); } set { setEnabled_Internal(m_GyroIndex, value); } }
        public float updateInterval { get { return getUpdateInterval_Internal(m_GyroIndex); } set { setUpdateInterval_Internal(m_GyroIndex, value); } }
        public Vector3 rotationRate { get { Vector3 v; INTERNAL_CALL_rotationRate_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 rotationRateUnbiased { get { Vector3 v; INTERNAL_CALL_rotationRateUnbiased_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 gravity { get { Vector3 v; INTERNAL_CALL_gravity_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 userAcceleration { get { Vector3 v; INTERNAL_CALL_userAcceleration_Internal(m_GyroIndex, out v); return v; } }
        public Quaternion attitude { get { Quaternion q; INTERNAL_CALL_attitude_Internal(m_GyroIndex, out q); return q; } }
    }

    public partial class Compass
    {
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float magneticHeading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float trueHeading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float headingAccuracy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern double timestamp { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector3 rawVector { get { Vector3 v; INTERNAL_get_rawVector(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rawVector(out Vector3 value);
    }

    public partial class LocationService
    {
        public extern bool isEnabledByUser { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern LocationServiceStatus status { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void get_lastData(out LocationInfo value);
        public LocationInfo lastData { get { LocationInfo l; get_lastData(out l); return l; } }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Start(float desiredAccuracyInMeters, float updateDistanceInMeters);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Stop();
    }
}
