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
    }
}
