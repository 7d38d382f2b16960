// Cases of the immediate-mode GUI bindings: each answers "" when every check
// holds, else the first failed check.
using System;
using System.Reflection;
using SorviEngine;

namespace GameCode
{
    public static class IMGUIBindingCases
    {
        static object CallHidden(Type type, string name, object target, params object[] arguments)
        {
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance;
            return type.GetMethod(name, flags).Invoke(target, arguments);
        }

        // The test queues one key press of display 0 (outside OnGUI a mouse press reads as Ignore) first.
        public static string EventQueue()
        {
            if (Event.GetEventCount() != 1)
                return "count " + Event.GetEventCount();
            Event taken = new Event();
            if (!Event.PopEvent(taken) || taken.type != EventType.KeyDown)
                return "first pop gave " + taken.type;
            if (Event.GetEventCount() != 0)
                return "count after the pop " + Event.GetEventCount();
            if (Event.PopEvent(taken) || taken.type != EventType.KeyDown)
                return "a pop of the empty queue changed the event";
            return "";
        }

        // Without a font nothing is laid out: the cursor is at the origin, its
        // index 0 and no character fits; a null content warns.
        public static string StyleCursors()
        {
            GUIStyle style = new GUIStyle();
            Vector2 cursor = style.GetCursorPixelPosition(new Rect(10, 10, 100, 20), null, 3);
            if (cursor.x != 0 || cursor.y != 0)
                return "cursor " + cursor.x + "," + cursor.y;
            int index = style.GetCursorStringIndex(new Rect(10, 10, 100, 20), new GUIContent("abc"), new Vector2 { x = 50, y = 15 });
            if (index != 0)
                return "index " + index;
            int fit = (int)CallHidden(typeof(GUIStyle), "GetNumCharactersThatFitWithinWidth", style, "abc", 100.0f);
            return fit == 0 ? "" : "fit " + fit;
        }

        // Only index 0 names the built-in skin, which these tests' resources
        // lack; the GUI's skin is then one made in code, a script object.
        public static string Skins()
        {
            if (CallHidden(typeof(GUIUtility), "Internal_GetBuiltinSkin", null, 1) != null)
                return "skin 1";
            if (CallHidden(typeof(GUIUtility), "Internal_GetBuiltinSkin", null, 0) != null)
                return "skin 0 without built-in resources";
            if (CallHidden(typeof(GUIUtility), "Internal_GetDefaultSkin", null, 2) != null)
                return "default skin without built-in resources";
            GUISkin skin = GUI.skin;
            if (skin == null || !(skin is ScriptableObject) || skin.label == null || skin.button.alignment != TextAnchor.MiddleCenter)
                return "the skin made in code";
            return "";
        }
    
        // Filtered types with the GUI disabled, a used event, 16-bit key codes,
        // the hot control's events, command names and displays outside 0..7.
        public static string EventFields()
        {
            Event e = new Event(0);
            e.type = EventType.KeyDown;
            GUI.enabled = false;
            EventType filtered = e.type, raw = e.rawType;
            e.Use();
            EventType usedFiltered = e.type, usedRaw = e.rawType;
            GUI.enabled = true;
            if ((int)filtered != 11 || raw != EventType.KeyDown)
                return "disabled " + (int)filtered + "," + (int)raw;
            if ((int)usedFiltered != 12 || (int)usedRaw != 12)
                return "used " + (int)usedFiltered + "," + (int)usedRaw;
            e.keyCode = (KeyCode)70000;
            if ((int)e.keyCode != 4464)
                return "key code " + (int)e.keyCode;
            e.type = EventType.MouseDown;
            GUIUtility.hotControl = 5;
            EventType forHot = e.GetTypeForControl(5);
            GUIUtility.hotControl = 0;
            if (forHot != EventType.MouseDown)
                return "hot control " + (int)forHot;
            if (e.commandName != "")
                return "fresh command name";
            e.commandName = "Copy";
            Event copy = new Event(e);
            e.commandName = null;
            if (e.commandName != "" || copy.commandName != "Copy")
                return "command names " + e.commandName + "," + copy.commandName;
            e.displayIndex = 42;
            e.type = EventType.KeyDown;
            if (e.type != EventType.KeyDown)
                return "display 42 " + (int)e.type;
            // Outside a GUI pass the controls draw nothing; a null content is still reported.
            GUI.Label(new Rect(0, 0, 10, 10), (GUIContent)null, new GUIStyle());
            if (GUI.Button(new Rect(0, 0, 10, 10), null, new GUIStyle()))
                return "a button outside a GUI pass was pressed";
            if (Math.Abs(new GUISettings().cursorFlashSpeed - 1000f / 530f) > 1e-5)
                return "cursor flash speed " + new GUISettings().cursorFlashSpeed;
            return "";
        }

        static bool RaisesIndexOutOfRange(Type type, string name, object target, params object[] arguments)
        {
            try { CallHidden(type, name, target, arguments); }
            catch (TargetInvocationException e) { return e.InnerException is IndexOutOfRangeException; }
            return false;
        }

        // Tooltips, a style's state and offset records and a new style's flags.
        public static string StylesAndTooltips()
        {
            CallHidden(typeof(GUI), "Internal_SetTooltip", null, "A");
            if ((string)CallHidden(typeof(GUI), "Internal_GetTooltip", null) != "A")
                return "tooltip";
            GUIStyle style = new GUIStyle();
            CallHidden(typeof(GUIStyle), "SetMouseTooltip", style, "B", new Rect(0, 0, 1, 1));
            if ((string)CallHidden(typeof(GUI), "Internal_GetTooltip", null) != "B" ||
                (string)CallHidden(typeof(GUI), "Internal_GetMouseTooltip", null) != "B")
                return "mouse tooltip";
            if (!style.richText || !style.stretchWidth || style.stretchHeight)
                return "new style flags";
            GUIStyleState red = new GUIStyleState();
            red.textColor = new Color(1, 0, 0, 1);
            IntPtr redPtr = (IntPtr)typeof(GUIStyleState).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(red);
            CallHidden(typeof(GUIStyle), "AssignStyleState", style, 4, redPtr);
            for (int i = 0; i < 8; ++i)
            {
                GUIStyleState state = (GUIStyleState)CallHidden(typeof(GUIStyle), "GetState", style, i);
                if ((state.textColor.r == 1) != (i == 4))
                    return "state " + i;
            }
            foreach (int index in new int[] { -1, 8 })
                if (!RaisesIndexOutOfRange(typeof(GUIStyle), "GetStyleStatePtr", style, index) ||
                    !RaisesIndexOutOfRange(typeof(GUIStyle), "AssignStyleState", style, index, redPtr))
                    return "state index " + index;
            foreach (int index in new int[] { -1, 4 })
                if (!RaisesIndexOutOfRange(typeof(GUIStyle), "GetRectOffsetPtr", style, index) ||
                    !RaisesIndexOutOfRange(typeof(GUIStyle), "AssignRectOffset", style, index, redPtr))
                    return "offset index " + index;
            return "";
        }
    }
}
