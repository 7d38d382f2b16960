// The scripts of the audio player runs: filters that change the samples of
// the source beside them.
using SorviEngine;

// Halves every sample it is given.
public class HalfVolume : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.5f;
    }
}

// Makes a tone of its own: 0.25 on the left, -0.25 on the right.
public class SteadyLevel : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] = (i % channels) == 0 ? 0.25f : -0.25f;
    }
}

// Throws from every block.
public class ThrowingFilter : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        throw new System.InvalidOperationException("filter failed");
    }
}
