// A box: the skin's box style (or the given one) drawn behind other controls.
namespace SorviEngine
{
    public partial class GUI
    {
        const int kBoxHint = 0x626f78;

        public static void Box(Rect position, string text) { Box(position, new GUIContent(text), skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, new GUIContent(text), style); }
        // Takes a control id like every control, and draws only when repainting.
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(kBoxHint, FocusType.Passive);
            Event current = Event.current;
            if (current != null && current.type == EventType.Repaint && style != null)
                style.Draw(position, content, id, false);
        }
    }
}
