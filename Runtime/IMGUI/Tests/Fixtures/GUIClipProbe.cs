// The GUI clip picture's script: the same long label twice, once inside a
// group at (20, 20, 40, 60) (its own rect runs 300 wide past the group's
// right edge) and once free at (100, 120), to show how far the text reaches;
// and an empty button at (200, 180, 80, 30) in the skin's button background.
// The first call logs which skin the GUI has.
using SorviEngine;

public class GUIClipProbe : MonoBehaviour
{
    const string kText = "MMMMMMMMMMMM";
    bool m_Logged;

    void OnGUI()
    {
        GUI.BeginGroup(new Rect(20, 20, 40, 60));
        GUI.Label(new Rect(0, 10, 300, 30), kText);
        GUI.EndGroup();
        GUI.Label(new Rect(100, 120, 300, 30), kText);
        GUI.Button(new Rect(200, 180, 80, 30), "");
        if (!m_Logged)
            Debug.Log("GUIClipProbe skin: " + GUI.skin.name);
        m_Logged = true;
    }
}
