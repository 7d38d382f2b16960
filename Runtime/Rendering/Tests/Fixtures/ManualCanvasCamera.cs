// The manual camera picture's script, on the main camera: it switches the
// camera named "Manual Camera" off as the scene wakes, so that the frame never
// renders it, and renders it itself after the main camera has drawn, so that
// only that render can draw the canvas tied to it.
using SorviEngine;

public class ManualCanvasCamera : MonoBehaviour
{
    Camera m_Manual;
    bool m_Logged;

    void Awake()
    {
        m_Manual = GameObject.Find("Manual Camera").GetComponent<Camera>();
        m_Manual.enabled = false;
        m_Manual.clearFlags = CameraClearFlags.Nothing;
    }

    void OnPostRender()
    {
        m_Manual.Render();
        if (!m_Logged)
            Debug.Log("Manual camera rendered");
        m_Logged = true;
    }
}
