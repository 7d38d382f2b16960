// The skin picture's script: with the built-in skin, an off toggle at
// (20, 20, 120, 20) and an on one at (20, 50, 120, 20), a window titled
// "Title" at (160, 20, 140, 100) with nothing in it, and the box style drawn
// at (20, 120, 100, 60).
using SorviEngine;

public class GUISkinProbe : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Toggle(new Rect(20, 20, 120, 20), false, "");
        GUI.Toggle(new Rect(20, 50, 120, 20), true, "");
        GUI.Window(1, new Rect(160, 20, 140, 100), DrawWindow, "Title");
        if (Event.current.type == EventType.Repaint)
            GUI.skin.box.Draw(new Rect(20, 120, 100, 60), new GUIContent(""), false, false, false, false);
    }

    void DrawWindow(int id)
    {
    }
}
