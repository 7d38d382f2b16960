// Where the mouse is from the start: the pointer's place in Awake and at the
// first frames, and the frame at which the collider hears it enter. With no
// pointer (batch mode) it says so and quits after 30 frames.
using SorviEngine;

public class PointerProbe : MonoBehaviour
{
    static string Place() { return Input.mousePosition.x + "," + Input.mousePosition.y; }

    void Awake() { Debug.Log("Pointer: awake " + Place()); }

    void Update()
    {
        if (Time.frameCount == 1)
            Debug.Log("Pointer: frame 1 " + Place() + " present " + Input.mousePresent);
        if (!Input.mousePresent && Time.frameCount >= 30)
        {
            Debug.Log("Pointer: none after 30 frames");
            Application.Quit();
        }
    }

    void OnMouseEnter() { Debug.Log("Pointer: enter at frame " + Time.frameCount + " " + Place()); }
}
