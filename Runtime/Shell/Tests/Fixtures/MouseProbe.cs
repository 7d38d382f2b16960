// The mouse messages of a collider, each logged as it arrives (OnMouseOver
// and OnMouseDrag only on their first frame in a row).
using SorviEngine;

public class MouseProbe : MonoBehaviour
{
    bool m_Over;
    bool m_Dragging;

    void Say(string message) { Debug.Log("Mouse: " + message + " " + name); }

    void OnMouseEnter() { Say("enter"); }
    void OnMouseOver()
    {
        if (!m_Over)
            Say("over");
        m_Over = true;
    }
    void OnMouseExit()
    {
        m_Over = false;
        Say("exit");
    }
    void OnMouseDown() { Say("down"); }
    void OnMouseDrag()
    {
        if (!m_Dragging)
            Say("drag");
        m_Dragging = true;
    }
    void OnMouseUp()
    {
        m_Dragging = false;
        Say("up");
    }
    void OnMouseUpAsButton() { Say("click"); }
}
