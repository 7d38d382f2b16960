// A small game script for the assembly image checks: its IL carries marker
// constants the tests find to corrupt its code, its user string, a call and
// an exception clause; intact, it logs and quits after a few frames.
using SorviEngine;

public class ImageProbe : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames == 3)
        {
            Debug.Log(Marked(0x5EC0DE51, "Probe: image intact") + Guarded(m_Frames));
            Application.Quit();
        }
    }

    static string Marked(int marker, string text)
    {
        return marker == 0x5EC0DE51 ? text : "";
    }

    static int Guarded(int value)
    {
        try
        {
            return 0x5EC0DE52 / value;
        }
        catch (System.DivideByZeroException)
        {
            return -1;
        }
    }
}
