// The script of the clip events player run: the functions a plain state's
// clip calls, one for each argument kind, each logging what it got.
using SorviEngine;

public class EventProbe : MonoBehaviour
{
    void Count(int value)
    {
        Debug.Log("EventProbe: Count " + value);
    }

    void Scale(float value)
    {
        Debug.Log("EventProbe: Scale " + value.ToString("R"));
    }

    void Say(string text)
    {
        Debug.Log("EventProbe: Say " + text + ".");
    }
}
