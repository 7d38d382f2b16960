// The scripts of the animated enabled state player run: the Animator's clip
// switches Switched off and on again; EnabledProbe watches it and, with a
// fixed frame time, reports after a second what it saw, then quits.
using SorviEngine;

public class Switched : MonoBehaviour
{
    public int updates;

    void Update()
    {
        updates = updates + 1;
    }
}

public class EnabledProbe : MonoBehaviour
{
    bool seenOff;

    void Awake()
    {
        Time.captureFramerate = 20;
    }

    void LateUpdate()
    {
        Switched switched = GetComponent<Switched>();
        if (!switched.enabled)
            seenOff = true;
        float time = Time.time;
        if (time >= 1.0f - 0.001f)
        {
            Debug.Log("EnabledProbe: at " + time.ToString("R") + " enabled " + switched.enabled + " seenOff " +
                      seenOff + " updates " + switched.updates + " end");
            Application.Quit();
            enabled = false;
        }
    }
}
