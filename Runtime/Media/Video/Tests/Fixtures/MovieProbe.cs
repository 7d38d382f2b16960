// The script of the movie picture run: fixes the frame rate the clock
// follows, then starts the movie its renderer's material shows and reports
// what the movie tells; plays the movie's sound on the object's audio source.
using SorviEngine;

public class MovieProbe : MonoBehaviour
{
    void Awake()
    {
        Time.captureFramerate = 60;
    }

    void Start()
    {
        MovieTexture movie = GetComponent<Renderer>().sharedMaterial.mainTexture as MovieTexture;
        if (movie == null)
        {
            Debug.Log("MovieProbe: no movie texture");
            return;
        }
        Debug.Log("MovieProbe: before playing " + movie.isPlaying + ", ready " + movie.isReadyToPlay);
        movie.loop = false;
        movie.Play();
        Debug.Log("MovieProbe: playing " + movie.isPlaying + ", loop " + movie.loop + ", duration " + movie.duration +
                  ", sound " + (movie.audioClip != null));
        // The movie's sound, through the object's audio source when it has one.
        AudioSource speaker = GetComponent<AudioSource>();
        if (speaker != null && movie.audioClip != null)
        {
            speaker.clip = movie.audioClip;
            speaker.Play();
            Debug.Log("MovieProbe: sound playing " + speaker.isPlaying);
        }
    }
}
