// The script of the trail picture: leaves its object still for the first
// frames (its trail records the starting point), then moves it along x by
// 0.15 units a frame for twelve frames and stops, so that the trail holds a
// straight ribbon from the start to the end.
using SorviEngine;

public class TrailMover : MonoBehaviour
{
    const int kStillFrames = 4;
    const int kMovingFrames = 12;
    const float kStep = 0.15f;
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames <= kStillFrames || m_Frames > kStillFrames + kMovingFrames)
            return;
        Vector3 p = transform.position;
        transform.position = new Vector3(p.x + kStep, p.y, p.z);
    }
}
