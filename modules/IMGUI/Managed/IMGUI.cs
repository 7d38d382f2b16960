// The least immediate-mode GUI library the engine's GUI dispatch calls and
// simple OnGUI scripts use: events, the GUI call's begin and end, target
// displays, content, styles, a default skin, labels, buttons, toggles and
// windows.
using System;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum EventType { MouseDown = 0, MouseUp = 1, MouseMove = 2, MouseDrag = 3, KeyDown = 4, KeyUp = 5, ScrollWheel = 6, Repaint = 7, Layout = 8, Ignore = 11, Used = 12 }

    // A handle of a native input event record.
    public sealed class Event
    {
        internal IntPtr m_Ptr;
        static Event s_Current;
        static readonly Event[] s_MasterEvents = new Event[8];

        public Event() { m_Ptr = Internal_Create(0); }
        Event(int displayIndex) { m_Ptr = Internal_Create(displayIndex); }
        ~Event() { if (m_Ptr != IntPtr.Zero) Internal_Destroy(m_Ptr); }

        public static Event current { get { return s_Current; } }
        public EventType type { get { return (EventType)Internal_GetType(m_Ptr); } }
        public EventType GetTypeForControl(int controlID) { return (EventType)Internal_GetTypeForControl(m_Ptr, controlID); }
        public Vector2 mousePosition { get { Vector2 p; Internal_GetMousePosition(m_Ptr, out p); return p; } }
        public void Use() { Internal_Use(m_Ptr); }
        // The number of queued GUI events, and the oldest one taken into outEvent (false when none is queued).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetEventCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool PopEvent(Event outEvent);

        // The display's master event becomes current and the display's GUI reads it.
        static void Internal_MakeMasterEventCurrent(int displayIndex)
        {
            if (displayIndex < 0 || displayIndex >= s_MasterEvents.Length)
                return;
            if (s_MasterEvents[displayIndex] == null)
                s_MasterEvents[displayIndex] = new Event(displayIndex);
            s_Current = s_MasterEvents[displayIndex];
            Internal_SetNativeEvent(s_Current.m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr Internal_Create(int displayIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Destroy(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNativeEvent(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetType(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetTypeForControl(IntPtr ptr, int controlID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetMousePosition(IntPtr ptr, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Use(IntPtr ptr);
    }

    public enum FocusType { Native = 0, Keyboard = 1, Passive = 2 }

    public class GUIUtility
    {
        // Thrown by ExitGUI to leave the GUI code at once; the dispatch treats it as no error.
        sealed class ExitGUIException : Exception {}

        public static void ExitGUI() { throw new ExitGUIException(); }

        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
        public static int keyboardControl { get { return Internal_GetKeyboardControl(); } set { Internal_SetKeyboardControl(value); } }
        public static int GetControlID(int hint, FocusType focus) { return Internal_GetControlID(hint, (int)focus); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPermanentControlID();
        public static extern bool hasModalWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetGUIDepth();
        // The built-in skin of the index (only 0 names one), and the default skin of a skin mode (always it).
        internal static GUISkin GetBuiltinSkin(int skin) { return Internal_GetBuiltinSkin(skin) as GUISkin; }
        internal static GUISkin GetDefaultSkin() { return Internal_GetDefaultSkin(0) as GUISkin; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object Internal_GetBuiltinSkin(int skin);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object Internal_GetDefaultSkin(int skinMode);

        static void BeginGUI(int skinMode, int instanceID, int useGUILayout) { GUI.skin = null; }
        static void EndGUI(int layoutType) {}
        static bool EndGUIFromException(Exception exception)
        {
            while (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception is ExitGUIException;
        }
        static bool EndContainerGUIFromException(Exception exception) { return EndGUIFromException(exception); }
        static void ProcessEvent(int instanceID, IntPtr nativeEventPtr) {}

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHotControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHotControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetKeyboardControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetKeyboardControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetControlID(int hint, int focus);
    }

    // The displays an OnGUI method draws on and receives events of.
    [AttributeUsage(AttributeTargets.Method)]
    public class GUITargetAttribute : Attribute
    {
        internal int displayMask;
        public GUITargetAttribute() { displayMask = -1; }
        public GUITargetAttribute(int displayIndex) { displayMask = 1 << displayIndex; }
        public GUITargetAttribute(int displayIndex, int displayIndex1) { displayMask = (1 << displayIndex) | (1 << displayIndex1); }
        public GUITargetAttribute(int displayIndex, int displayIndex1, params int[] displayIndexList)
        {
            displayMask = (1 << displayIndex) | (1 << displayIndex1);
            foreach (int index in displayIndexList)
                displayMask |= 1 << index;
        }

        static int GetGUITargetAttrValue(Type klass, string methodName)
        {
            MethodInfo method = klass.GetMethod(methodName, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic);
            if (method == null)
                return -1;
            foreach (object attribute in method.GetCustomAttributes(true))
                if (attribute is GUITargetAttribute)
                    return ((GUITargetAttribute)attribute).displayMask;
            return -1;
        }
    }

    public class GUIContent
    {
        string m_Text = "";
        Texture m_Image;
        string m_Tooltip = "";
        public static GUIContent none = new GUIContent("");

        public GUIContent() {}
        public GUIContent(string text) { m_Text = text; }
        public GUIContent(string text, string tooltip) { m_Text = text; m_Tooltip = tooltip; }
        public GUIContent(Texture image) { m_Image = image; }
        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }
    }

    // A handle of a native style record.
    public sealed class GUIStyle
    {
        internal IntPtr m_Ptr;
        public GUIStyle() { m_Ptr = Init(); }
        ~GUIStyle() { if (m_Ptr != IntPtr.Zero) Cleanup(m_Ptr); }
        public int fontSize { get { return Internal_GetFontSize(m_Ptr); } set { Internal_SetFontSize(m_Ptr, value); } }
        public TextAnchor alignment { get { return (TextAnchor)Internal_GetAlignment(m_Ptr); } set { Internal_SetAlignment(m_Ptr, (int)value); } }
        public void SetTextColor(int state, Color color) { Internal_SetTextColor(m_Ptr, state, ref color); }
        public void SetBackground(int state, Texture2D background) { Internal_SetBackground(m_Ptr, state, background); }
        public void SetPadding(int left, int right, int top, int bottom) { Internal_SetOffset(m_Ptr, 2, left, right, top, bottom); }
        public void SetBorder(int left, int right, int top, int bottom) { Internal_SetOffset(m_Ptr, 0, left, right, top, bottom); }
        public Vector2 CalcSize(GUIContent content) { Vector2 size; Internal_CalcSize(m_Ptr, content == null ? null : content.text, content == null, out size); return size; }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 point;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content == null ? null : content.text, content == null, cursorStringIndex, out point);
            return point;
        }
        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content == null ? null : content.text, content == null, ref cursorPixelPosition);
        }
        internal int GetNumCharactersThatFitWithinWidth(string text, float width) { return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr ptr, ref Rect position, string text, bool isNull, int cursorStringIndex, out Vector2 point);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr ptr, ref Rect position, string text, bool isNull, ref Vector2 cursorPixelPosition);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetNumCharactersThatFitWithinWidth(IntPtr ptr, string text, float width);

        public static float cursorFlashOffset { get { return Internal_GetCursorFlashOffset(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashOffset();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr Init();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Cleanup(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetFontSize(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetFontSize(IntPtr ptr, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetAlignment(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetAlignment(IntPtr ptr, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTextColor(IntPtr ptr, int state, ref Color color);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetBackground(IntPtr ptr, int state, Texture2D background);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetOffset(IntPtr ptr, int which, int left, int right, int top, int bottom);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CalcSize(IntPtr ptr, string text, bool isNull, out Vector2 size);
    }

    public sealed class GUISettings
    {
        public float cursorFlashSpeed { get { return Internal_GetCursorFlashSpeed(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashSpeed();
    }

    // The clip rectangles of the GUI and its matrix.
    // What a slider keeps between the events of one drag: where and at what
    // value the drag began, and whether it is under way.
    internal sealed class SliderState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    internal sealed class GUIClip
    {
        internal static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Internal_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_Pop();
        internal static void Pop() { Internal_Pop(); }
        internal static Matrix4x4 GetMatrix() { Matrix4x4 m; INTERNAL_CALL_GetMatrix(out m); return m; }
        internal static void SetMatrix(Matrix4x4 m) { INTERNAL_CALL_SetMatrix(ref m); }
        public static Rect visibleRect { get { Rect r; INTERNAL_get_visibleRect(out r); return r; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrix(ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_visibleRect(out Rect value);
    }

    // The styles of the GUI's controls: a script object, so that a skin
    // asset (the built-in "GameSkin/GameSkin.guiskin" among them) loads its
    // styles as serialized GUIStyle fields.
    public sealed class GUISkin : ScriptableObject
    {
        public GUIStyle box = new GUIStyle();
        public GUIStyle button = new GUIStyle();
        public GUIStyle label = new GUIStyle();
        public GUIStyle toggle = new GUIStyle();
        public GUIStyle window = new GUIStyle();

        // The skin of the player when no script sets one: white text, centred on buttons.
        internal static GUISkin CreateDefault()
        {
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            foreach (GUIStyle style in new GUIStyle[] { skin.box, skin.button, skin.label, skin.toggle, skin.window })
                for (int state = 0; state < 8; ++state)
                    style.SetTextColor(state, new Color(1, 1, 1, 1));
            skin.button.alignment = TextAnchor.MiddleCenter;
            skin.button.SetPadding(6, 6, 3, 3);
            skin.box.alignment = TextAnchor.UpperCenter;
            skin.window.alignment = TextAnchor.UpperCenter;
            return skin;
        }
    }

    public class GUI
    {
        public delegate void WindowFunction(int id);

        static GUISkin s_Skin;
        static GUISkin s_DefaultSkin;
        public static GUISkin skin
        {
            get { if (s_Skin == null) s_Skin = DefaultSkin(); return s_Skin; }
            set { s_Skin = value; }
        }
        // The built-in skin when the built-in resources carry one, else one made in code.
        static GUISkin DefaultSkin()
        {
            if (s_DefaultSkin == null)
                s_DefaultSkin = GUIUtility.GetDefaultSkin() ?? GUISkin.CreateDefault();
            return s_DefaultSkin;
        }

        internal static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
        public static Color backgroundColor { get { Color c; INTERNAL_get_backgroundColor(out c); return c; } set { INTERNAL_set_backgroundColor(ref value); } }
        public static Color contentColor { get { Color c; INTERNAL_get_contentColor(out c); return c; } set { INTERNAL_set_contentColor(ref value); } }
        public static Matrix4x4 matrix { get { return GUIClip.GetMatrix(); } set { GUIClip.SetMatrix(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusWindow(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToFront(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToBack(int windowID);
        public static void BeginGroup(Rect position) { GUIClip.Push(position, new Vector2(), new Vector2(), false); }
        public static void EndGroup() { GUIClip.Pop(); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_backgroundColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_contentColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_contentColor(ref Color value);

        public static bool changed { get { return Internal_GetChanged(); } set { Internal_SetChanged(value); } }
        public static bool enabled { get { return Internal_GetEnabled(); } set { Internal_SetEnabled(value); } }
        public static int depth { get { return Internal_GetDepth(); } set { Internal_SetDepth(value); } }

        public static void Label(Rect position, string text) { Label(position, new GUIContent(text), skin.label); }
        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            INTERNAL_CALL_DoLabel(ref position, Text(content), Tooltip(content), content == null, style.m_Ptr);
        }
        public static bool Button(Rect position, string text) { return Button(position, new GUIContent(text), skin.button); }
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoButton(ref position, Text(content), Tooltip(content), content == null, style.m_Ptr);
        }
        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, new GUIContent(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(0x746f67, FocusType.Passive);
            return INTERNAL_CALL_DoToggle(ref position, id, value, Text(content), Tooltip(content), content == null, style.m_Ptr);
        }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            Rect result;
            INTERNAL_CALL_Internal_DoWindow(id, 0, ref clientRect, func, text, skin.window, skin, skin.window.m_Ptr, false, out result);
            return result;
        }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text)
        {
            Rect result;
            INTERNAL_CALL_Internal_DoModalWindow(id, 0, ref clientRect, func, text, skin.window, skin, skin.window.m_Ptr, out result);
            return result;
        }
        public static void DragWindow(Rect position) { INTERNAL_CALL_DragWindow(ref position); }

        static void CallWindowDelegate(WindowFunction func, int id, int ownerValue, GUISkin skin, bool forceRect, float width, float height, GUIStyle style)
        {
            GUISkin saved = s_Skin;
            s_Skin = skin;
            try { func(id); }
            finally { s_Skin = saved; }
        }

        static string Text(GUIContent content) { return content == null ? null : content.text; }
        static string Tooltip(GUIContent content) { return content == null ? null : content.tooltip; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Internal_GetChanged();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetChanged(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Internal_GetEnabled();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetEnabled(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetDepth();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetDepth(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DoLabel(ref Rect position, string text, string tooltip, bool isNull, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoButton(ref Rect position, string text, string tooltip, bool isNull, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, string text, string tooltip, bool isNull, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DoWindow(int id, int ownerValue, ref Rect clientRect, WindowFunction func, string title, GUIStyle style, GUISkin skin, IntPtr stylePtr, bool forceRect, out Rect result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DoModalWindow(int id, int ownerValue, ref Rect clientRect, WindowFunction func, string title, GUIStyle style, GUISkin skin, IntPtr stylePtr, out Rect result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DragWindow(ref Rect position);
    }
}

namespace SorviEngine
{
    public partial struct Rect
    {
        public Rect(float x, float y, float width, float height) { m_XMin = x; m_YMin = y; m_Width = width; m_Height = height; }
        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }
    }

    public partial struct Color
    {
        public Color(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
    }
}
