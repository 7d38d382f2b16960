// The script of the streamed movie run: fetches a movie from the game's
// streaming assets with WWW, shows it on its renderer's material once it can
// play and starts it.
using System.Collections;
using SorviEngine;

public class StreamedMovieProbe : MonoBehaviour
{
    void Awake()
    {
        Time.captureFramerate = 60;
    }

    IEnumerator Start()
    {
        WWW www = new WWW("file://" + Application.dataPath + "/StreamingAssets/clip.ogv");
        yield return www;
        MovieTexture movie = www.movie as MovieTexture;
        if (movie == null)
        {
            Debug.Log("StreamedMovieProbe: no movie texture, error " + www.error);
            yield break;
        }
        while (!movie.isReadyToPlay)
            yield return null;
        GetComponent<Renderer>().material.mainTexture = movie;
        movie.Play();
        Debug.Log("StreamedMovieProbe: playing " + movie.isPlaying + ", " + movie.width + " x " + movie.height +
                  ", duration " + movie.duration);
    }
}
