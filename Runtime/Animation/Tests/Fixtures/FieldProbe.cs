// The script of the animated script fields player run: its Animator's clip
// drives its float and bool fields (its int field is not animatable); with a
// fixed frame time it reports them after a second, then quits.
using SorviEngine;

public class FieldProbe : MonoBehaviour
{
    public float speed;
    public bool lit;
    public int count;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void LateUpdate()
    {
        float time = Time.time;
        if (time >= 1.0f - 0.001f)
        {
            Debug.Log("FieldProbe: at " + time.ToString("R") + " speed " + speed.ToString("R") + " lit " + lit +
                      " count " + count + " end");
            Application.Quit();
            enabled = false;
        }
    }
}
