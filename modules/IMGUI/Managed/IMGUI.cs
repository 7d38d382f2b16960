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

        public Event() { Init(0); }
        public Event(int displayIndex) { Init(displayIndex); }
        public Event(Event other) { InitCopy(other); }
        ~Event() { Cleanup(); }

        public static Event current { get { return s_Current; } }
        public extern EventType rawType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern EventType type { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern EventType GetTypeForControl(int controlID);
        public Vector2 mousePosition
        {
            get { Vector2 p; Internal_GetMousePosition(out p); return p; }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }
        public Vector2 delta
        {
            get { Vector2 p; Internal_GetMouseDelta(out p); return p; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }
        public extern int button { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int modifiers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pressure { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int clickCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int displayIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern char character { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern KeyCode keyCode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string commandName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void Use() { Internal_Use(); }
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

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init(int displayIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(Event other);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitPtr(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void CopyFromPtr(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMousePosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMousePosition(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMouseDelta(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMouseDelta(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Use();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNativeEvent(IntPtr ptr);
    }

    public enum FocusType { Native = 0, Keyboard = 1, Passive = 2 }

    public class GUIUtility
    {
        // Thrown by ExitGUI to leave the GUI code at once; the dispatch treats it as no error.
        sealed class ExitGUIException : Exception {}

        public static void ExitGUI() { throw new ExitGUIException(); }

        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
        public static int keyboardControl { get { return Internal_GetKeyboardControl(); } set { Internal_SetKeyboardControl(value); } }
        public static int GetControlID(int hint, FocusType focus) { return GetControlID(hint, (int)focus); }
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

        public static float pixelsPerPoint { get { return Internal_GetPixelsPerPoint(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetPixelsPerPoint();
        public static int GetControlID(int hint, FocusType focus, Rect position) { return INTERNAL_CALL_Internal_GetNextControlID2(hint, (int)focus, ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focusType, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool GetChanged();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetChanged(bool changed);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
        public static extern string systemCopyBuffer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern bool mouseUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern bool textFieldInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_BeginContainer(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_EndContainer();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ExitGUI();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void UpdateUndoName();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHotControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHotControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetKeyboardControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetKeyboardControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetControlID(int hint, int focus);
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

    // A handle of a native style state record; a state inside a style is
    // borrowed from it and not freed here.
    public sealed class GUIStyleState
    {
        internal IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;
        public GUIStyleState() { Init(); }
        internal GUIStyleState(GUIStyle style, IntPtr ptr) { m_SourceStyle = style; m_Ptr = ptr; }
        ~GUIStyleState() { if (m_SourceStyle == null) Cleanup(); }
        public Texture2D background { get { return GetBackgroundInternal(); } set { SetBackgroundInternal(value); } }
        public Color textColor { get { Color c; INTERNAL_get_textColor(out c); return c; } set { INTERNAL_set_textColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBackgroundInternal(Texture2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetBackgroundInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetBackgroundInternalFromDeserialization();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_textColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_textColor(ref Color value);
    }

    // A handle of a native style record.
    public sealed class GUIStyle
    {
        internal IntPtr m_Ptr;
        public GUIStyle() { Init(); }
        public GUIStyle(GUIStyle other) { InitCopy(other); }
        ~GUIStyle() { Cleanup(); }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int imagePosition { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAnchor alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool wordWrap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int clipping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float fixedWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float fixedHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stretchWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stretchHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern FontStyle fontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool richText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Font font { get { return GetFontInternal(); } set { SetFontInternal(value); } }
        public Vector2 contentOffset { get { Vector2 v; INTERNAL_get_contentOffset(out v); return v; } set { INTERNAL_set_contentOffset(ref value); } }
        public float lineHeight { get { return Internal_GetLineHeight(m_Ptr); } }

        // State 0..7: normal, hover, active, focused, then the on-states.
        internal GUIStyleState GetState(int index) { IntPtr p; INTERNAL_CALL_GetStyleStatePtr(this, index, out p); return new GUIStyleState(this, p); }
        public GUIStyleState normal { get { return GetState(0); } set { AssignStyleState(0, value.m_Ptr); } }
        public GUIStyleState hover { get { return GetState(1); } set { AssignStyleState(1, value.m_Ptr); } }
        public GUIStyleState onNormal { get { return GetState(4); } set { AssignStyleState(4, value.m_Ptr); } }
        public void SetTextColor(int state, Color color) { GetState(state).textColor = color; }
        public void SetBackground(int state, Texture2D background) { GetState(state).background = background; }
        // Offset 0..3: border, margin, padding, overflow.
        void SetOffset(int index, int left, int right, int top, int bottom)
        {
            IntPtr p = System.Runtime.InteropServices.Marshal.AllocHGlobal(16);
            System.Runtime.InteropServices.Marshal.WriteInt32(p, 0, left);
            System.Runtime.InteropServices.Marshal.WriteInt32(p, 4, right);
            System.Runtime.InteropServices.Marshal.WriteInt32(p, 8, top);
            System.Runtime.InteropServices.Marshal.WriteInt32(p, 12, bottom);
            AssignRectOffset(index, p);
            System.Runtime.InteropServices.Marshal.FreeHGlobal(p);
        }
        public void SetPadding(int left, int right, int top, int bottom) { SetOffset(2, left, right, top, bottom); }
        public void SetBorder(int left, int right, int top, int bottom) { SetOffset(0, left, right, top, bottom); }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments args = new Internal_DrawArguments();
            args.target = m_Ptr; args.position = position;
            args.isHover = isHover ? 1 : 0; args.isActive = isActive ? 1 : 0; args.on = on ? 1 : 0; args.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref args);
        }
        public void Draw(Rect position, GUIContent content, int controlID, bool on) { INTERNAL_CALL_Internal_Draw2(m_Ptr, ref position, content, controlID, on); }
        public Vector2 CalcSize(GUIContent content) { Vector2 size; Internal_CalcSize(m_Ptr, content, out size); return size; }
        public float CalcHeight(GUIContent content, float width) { return Internal_CalcHeight(m_Ptr, content, width); }
        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth) { Internal_CalcMinMaxWidth(m_Ptr, content, out minWidth, out maxWidth); }
        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 point;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content, cursorStringIndex, out point);
            return point;
        }
        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content, ref cursorPixelPosition);
        }
        internal int GetNumCharactersThatFitWithinWidth(string text, float width) { return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width); }
        internal void SetMouseTooltip(string tooltip, Rect screenRect) { INTERNAL_CALL_SetMouseTooltip(this, tooltip, ref screenRect); }
        public static float cursorFlashOffset { get { return Internal_GetCursorFlashOffset(); } }

        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
        internal struct Internal_DrawArguments { public IntPtr target; public Rect position; public int isHover, isActive, on, hasKeyboardFocus; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(GUIStyle other);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetStyleStatePtr(GUIStyle self, int idx, out IntPtr value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void AssignStyleState(int idx, IntPtr srcStyleState);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetRectOffsetPtr(GUIStyle self, int idx, out IntPtr value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void AssignRectOffset(int idx, IntPtr srcRectOffset);
        internal IntPtr GetStyleStatePtr(int idx) { IntPtr p; INTERNAL_CALL_GetStyleStatePtr(this, idx, out p); return p; }
        internal IntPtr GetRectOffsetPtr(int idx) { IntPtr p; INTERNAL_CALL_GetRectOffsetPtr(this, idx, out p); return p; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_contentOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_contentOffset(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_Internal_clipOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_Internal_clipOffset(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFontInternal(Font value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Font GetFontInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern Font GetFontInternalDuringLoadingThread();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDefaultFont(Font dFont);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetLineHeight(IntPtr target);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Draw(GUIContent content, ref Internal_DrawArguments arguments);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Draw2(IntPtr style, ref Rect position, GUIContent content, int controlID, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawPrefixLabel(IntPtr style, ref Rect position, GUIContent content, int controlID, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, GUIContent content, int pos, ref Color cursorColor);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashOffset();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, GUIContent content, int cursorStringIndex, out Vector2 ret);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, GUIContent content, ref Vector2 cursorPixelPosition);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetNumCharactersThatFitWithinWidth(IntPtr target, string text, float width);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CalcSize(IntPtr target, GUIContent content, out Vector2 ret);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_CalcSizeWithConstraints(IntPtr target, GUIContent content, ref Vector2 maxSize, out Vector2 ret);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_CalcHeight(IntPtr target, GUIContent content, float width);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CalcMinMaxWidth(IntPtr target, GUIContent content, out float minWidth, out float maxWidth);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMouseTooltip(GUIStyle self, string tooltip, ref Rect screenRect);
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
        public static Rect topmostRect { get { Rect r; INTERNAL_get_topmostRect(out r); return r; } }
        internal static Rect GetTopRect() { Rect r; INTERNAL_CALL_GetTopRect(out r); return r; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Vector2 Unclip(Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); return pos; }
        public static Vector2 Clip(Vector2 absolutePos) { INTERNAL_CALL_Clip_Vector2(ref absolutePos); return absolutePos; }
        public static Rect Unclip(Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); return rect; }
        public static Rect Clip(Rect absoluteRect) { INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect); return absoluteRect; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Reapply();
        internal static void SetTransform(Matrix4x4 objectTransform, Matrix4x4 clipTransform, Rect clipRect) { INTERNAL_CALL_SetTransform(ref objectTransform, ref clipTransform, ref clipRect); }
        internal static Vector2 GetAbsoluteMousePosition() { Vector2 p; Internal_GetAbsoluteMousePosition(out p); return p; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_topmostRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTopRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Clip_Rect(ref Rect absoluteRect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTransform(ref Matrix4x4 objectTransform, ref Matrix4x4 clipTransform, ref Rect clipRect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetAbsoluteMousePosition(out Vector2 output);
    }

    public sealed class GUILayoutUtility
    {
        internal static Rect GetWindowRect(int windowID) { Rect r; INTERNAL_CALL_Internal_GetWindowRect(windowID, out r); return r; }
        internal static void MoveWindow(int windowID, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowID, ref r); }
        internal static Rect GetWindowsBounds() { Rect r; INTERNAL_CALL_GetWindowsBounds(out r); return r; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetWindowRect(int windowID, out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetWindowsBounds(out Rect value);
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

    public partial class GUI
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

        public static extern bool changed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static string tooltip { get { return Internal_GetTooltip() ?? ""; } set { Internal_SetTooltip(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_SetTooltip(string value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_GetTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_GetMouseTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetNextControlName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetNameOfFocusedControl();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusControl(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnfocusWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_BeginWindows();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_EndWindows();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InitializeGUIClipTexture();
        internal static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InternalRepaintEditorWindow();

        public static void Label(Rect position, string text) { Label(position, new GUIContent(text), skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, new GUIContent(text), style); }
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
        // Dragged by any point of the window.
        public static void DragWindow() { DragWindow(new Rect(0f, 0f, 10000f, 10000f)); }

        static void CallWindowDelegate(WindowFunction func, int id, int ownerValue, GUISkin skin, bool forceRect, float width, float height, GUIStyle style)
        {
            GUISkin saved = s_Skin;
            s_Skin = skin;
            try { func(id); }
            finally { s_Skin = saved; }
        }

        static string Text(GUIContent content) { return content == null ? null : content.text; }
        static string Tooltip(GUIContent content) { return content == null ? null : content.tooltip; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DoLabel(ref Rect position, string text, string tooltip, bool isNull, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoButton(ref Rect position, string text, string tooltip, bool isNull, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, string text, string tooltip, bool isNull, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DoWindow(int id, int ownerValue, ref Rect clientRect, WindowFunction func, string title, GUIStyle style, GUISkin skin, IntPtr stylePtr, bool forceRect, out Rect result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DoModalWindow(int id, int ownerValue, ref Rect clientRect, WindowFunction func, string title, GUIStyle style, GUISkin skin, IntPtr stylePtr, out Rect result);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DragWindow(ref Rect position);
    }
}
