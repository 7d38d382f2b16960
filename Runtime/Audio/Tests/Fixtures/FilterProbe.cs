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
    protected void OnAudioFilterRead(float[] data, int channels)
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

// The steady tone for four frames, then the script destroys itself.
public class BriefSteadyLevel : SteadyLevel
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames == 4)
            Destroy(this);
    }
}

// Would halve the samples, but disables itself before the first block.
public class DisabledHalfVolume : MonoBehaviour
{
    void Start()
    {
        enabled = false;
    }

    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.5f;
    }
}

// Reports which thread ran its blocks once a few have run, then quits.
public class ThreadProbe : MonoBehaviour
{
    static volatile int s_Blocks;
    static volatile int s_FilterThread;
    int m_MainThread;
    bool m_Reported;

    void Start()
    {
        m_MainThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
    }

    void OnAudioFilterRead(float[] data, int channels)
    {
        s_FilterThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        s_Blocks = s_Blocks + 1;
    }

    void Update()
    {
        if (m_Reported || s_Blocks < 5)
            return;
        m_Reported = true;
        Debug.Log("ThreadProbe: " + (s_FilterThread != m_MainThread ? "another thread" : "the main thread"));
        Application.Quit();
    }
}

// Turns its source's mixer group down through the mixer's exposed
// "MusicVolume" and reports what the mixer answers.
public class MixerProbe : MonoBehaviour
{
    void Start()
    {
        AudioSource source = GetComponent<AudioSource>();
        SorviEngine.Audio.AudioMixer mixer = source.outputAudioMixerGroup.audioMixer;
        SorviEngine.Audio.AudioMixerSnapshot snapshot = mixer.FindSnapshot("Snapshot");
        try
        {
            mixer.TransitionToSnapshots(new SorviEngine.Audio.AudioMixerSnapshot[] {snapshot}, new float[] {1, 2}, 0);
        }
        catch (System.ArgumentException e)
        {
            Debug.Log("MixerProbe: refused " + e.Message);
        }
        snapshot.TransitionTo(0);
        Debug.Log("MixerProbe: snapshot of the mixer " + (snapshot.audioMixer == mixer));
        bool set = mixer.SetFloat("MusicVolume", -6.0f);
        float value;
        bool got = mixer.GetFloat("MusicVolume", out value);
        bool unknown = mixer.SetFloat("NoSuchName", 1.0f);
        Debug.Log("MixerProbe: set " + set + " got " + got + " " + value.ToString("F1") + " unknown " + unknown +
                  " snapshot " + (mixer.FindSnapshot("Snapshot") != null) + " groups " +
                  mixer.FindMatchingGroups("Music").Length + " playing " + source.isPlaying);
    }
}

// Restarts its source one second late through the deprecated delay of Play
// and reports what the source's settings answer.
public class SourceProbe : MonoBehaviour
{
    void Start()
    {
        AudioSource source = GetComponent<AudioSource>();
        source.Stop();
        bool stopped = !source.isPlaying;
        source.pitch = float.PositiveInfinity;
        source.pitch = float.NaN;
        source.spread = 400.0f;
        source.reverbZoneMix = 2.0f;
        float withdrawn = source.minVolume;
        source.Play(44100);
        Debug.Log("SourceProbe: stopped " + stopped + " pitch " + source.pitch.ToString("F1") + " spread " +
                  source.spread.ToString("F1") + " mix " + source.reverbZoneMix.ToString("F2") + " withdrawn " +
                  withdrawn.ToString("F1") + " playing " + source.isPlaying + " clip " + source.clip.name);
    }
}

// Sets the filters and the reverb zone beside it and reports what they keep.
public class EffectProbe : MonoBehaviour
{
    void Start()
    {
        AudioLowPassFilter lowPass = GetComponent<AudioLowPassFilter>();
        AudioEchoFilter echo = GetComponent<AudioEchoFilter>();
        AudioReverbZone zone = GetComponent<AudioReverbZone>();
        lowPass.cutoffFrequency = 5000.0f;
        echo.delay = 3.7f;
        zone.minDistance = 10.0f;
        zone.maxDistance = 5.0f;
        zone.room = 500;
        Debug.Log("EffectProbe: cutoff " + lowPass.cutoffFrequency.ToString("F0") + " keys " +
                  lowPass.customCutoffCurve.length + " delay " + echo.delay.ToString("F0") + " max " +
                  zone.maxDistance.ToString("F0") + " room " + zone.room + " recording " +
                  Microphone.IsRecording("No Such Device") + " position " + Microphone.GetPosition("No Such Device"));
    }
}

// Plays a streamed clip of its own making: a steady 0.25 / -0.25 from the
// reader callback.
public class ScriptClip : MonoBehaviour
{
    void Start()
    {
        AudioSource source = GetComponent<AudioSource>();
        AudioClip clip = AudioClip.Create("Made", 48000, 2, 48000, true, Fill);
        source.clip = clip;
        source.Play();
        Debug.Log("ScriptClip: " + clip.name + " " + clip.channels + " " + clip.frequency + " " + clip.samples);
        Debug.Log("ScriptClip refused: " + Refused(0, 2, 48000) + " " + Refused(48000, 0, 48000) + " " +
                  Refused(48000, 2, -1));
    }

    static string Refused(int lengthSamples, int channels, int frequency)
    {
        try
        {
            AudioClip.Create("Bad", lengthSamples, channels, frequency, false);
            return "made";
        }
        catch (System.ArgumentException e)
        {
            return "[" + e.Message + "]";
        }
    }

    void Fill(float[] data)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] = (i % 2) == 0 ? 0.25f : -0.25f;
    }
}

// Plays a streamed clip of its own and destroys it while it plays (at the
// fourth frame): the reader, called on the kit's stream thread, is not called
// again once the clip is gone, and the game goes on.
public class DestroyedScriptClip : MonoBehaviour
{
    AudioClip m_Clip;
    int m_Frames;
    int m_Reads;
    int m_ReadsAfterDestroy = -1;

    void Start()
    {
        m_Clip = AudioClip.Create("Doomed", 48000 * 10, 2, 48000, true, Fill);
        AudioSource source = GetComponent<AudioSource>();
        source.clip = m_Clip;
        source.Play();
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 4)
            Destroy(m_Clip);
        else if (m_Frames == 6)
            m_ReadsAfterDestroy = System.Threading.Volatile.Read(ref m_Reads);
        else if (m_Frames == 30)
            Debug.Log("DestroyedScriptClip: reads went on " +
                      (System.Threading.Volatile.Read(ref m_Reads) != m_ReadsAfterDestroy) + " clip gone " +
                      (m_Clip == null) + " frame " + m_Frames);
    }

    void Fill(float[] data)
    {
        System.Threading.Interlocked.Increment(ref m_Reads);
        for (int i = 0; i < data.Length; ++i)
            data[i] = (i % 2) == 0 ? 0.25f : -0.25f;
    }
}

// Restarts the audio system with its own configuration and reports the
// notification scripts receive.
public class ConfigProbe : MonoBehaviour
{
    void Start()
    {
        AudioSettings.OnAudioConfigurationChanged += Changed;
        AudioSettingsConfiguration config = AudioSettings.GetConfiguration();
        bool reset = AudioSettings.Reset(config);
        Debug.Log("ConfigProbe: reset " + reset + " rate " + config.sampleRate + " buffer " + config.dspBufferSize);
        // The scene's clip was read again from its file with the new system.
        AudioClip clip = GetComponent<AudioSource>().clip;
        Debug.Log("ConfigProbe: clip " + clip.loadState + " " + clip.samples + " " + clip.isReadyToPlay);
    }

    void Changed(bool deviceWasChanged)
    {
        Debug.Log("ConfigProbe: changed " + deviceWasChanged);
    }
}

// Loads the second scene of the build, in place of this one, at its fifth frame.
public class LoadSecondScene : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames == 5)
            SorviEngine.SceneManagement.SceneManager.LoadScene(1, SorviEngine.SceneManagement.LoadSceneMode.Single);
    }
}
