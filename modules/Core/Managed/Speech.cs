// Speech recognition as scripts see it: the phrase recognition system,
// keyword and grammar recognisers, and dictation. Each recogniser keeps the
// engine's handle of its native recogniser.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine.Windows.Speech
{
    public enum ConfidenceLevel { High = 0, Medium = 1, Low = 2, Rejected = 3 }
    public enum SpeechSystemStatus { Stopped = 0, Running = 1, Failed = 2 }
    public enum DictationTopicConstraint { WebSearch = 0, Form = 1, Dictation = 2 }

    public sealed partial class PhraseRecognitionSystem
    {
        PhraseRecognitionSystem() {}
        public static extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern SpeechSystemStatus Status { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Restart();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Shutdown();
    }

    public abstract partial class PhraseRecognizer : IDisposable
    {
        protected long m_Recognizer;

        internal PhraseRecognizer() {}
        ~PhraseRecognizer()
        {
            if (m_Recognizer != 0)
                DestroyThreaded(m_Recognizer);
        }

        public void Start() { Start_Internal(m_Recognizer); }
        public void Stop() { Stop_Internal(m_Recognizer); }
        public bool IsRunning { get { return IsRunning_Internal(m_Recognizer); } }
        public void Dispose()
        {
            Destroy(m_Recognizer);
            m_Recognizer = 0;
            GC.SuppressFinalize(this);
        }

        internal long Handle { get { return m_Recognizer; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        protected static extern void INTERNAL_CALL_CreateFromKeywords(PhraseRecognizer self, string[] keywords,
                                                                      ConfidenceLevel minimumConfidence, out long value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        protected static extern void INTERNAL_CALL_CreateFromGrammarFile(PhraseRecognizer self, string grammarFilePath,
                                                                         ConfidenceLevel minimumConfidence, out long value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Start_Internal(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Stop_Internal(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool IsRunning_Internal(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Destroy(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void DestroyThreaded(long recognizer);
    }

    public sealed class KeywordRecognizer : PhraseRecognizer
    {
        public KeywordRecognizer(string[] keywords) : this(keywords, ConfidenceLevel.Medium) {}
        public KeywordRecognizer(string[] keywords, ConfidenceLevel minimumConfidence)
        {
            if (keywords == null)
                throw new ArgumentNullException("keywords");
            INTERNAL_CALL_CreateFromKeywords(this, keywords, minimumConfidence, out m_Recognizer);
        }
    }

    public sealed class GrammarRecognizer : PhraseRecognizer
    {
        public GrammarRecognizer(string grammarFilePath) : this(grammarFilePath, ConfidenceLevel.Medium) {}
        public GrammarRecognizer(string grammarFilePath, ConfidenceLevel minimumConfidence)
        {
            INTERNAL_CALL_CreateFromGrammarFile(this, grammarFilePath, minimumConfidence, out m_Recognizer);
        }
    }

    public sealed partial class DictationRecognizer : IDisposable
    {
        long m_Recognizer;

        public DictationRecognizer() : this(ConfidenceLevel.Medium, DictationTopicConstraint.Dictation) {}
        public DictationRecognizer(ConfidenceLevel minimumConfidence, DictationTopicConstraint topic)
        {
            INTERNAL_CALL_Create(this, minimumConfidence, topic, out m_Recognizer);
        }
        ~DictationRecognizer()
        {
            if (m_Recognizer != 0)
                DestroyThreaded(m_Recognizer);
        }

        public SpeechSystemStatus Status { get { return (SpeechSystemStatus)GetStatus(m_Recognizer); } }
        public float AutoSilenceTimeoutSeconds
        {
            get { return GetAutoSilenceTimeoutSeconds(m_Recognizer); }
            set { SetAutoSilenceTimeoutSeconds(m_Recognizer, value); }
        }
        public float InitialSilenceTimeoutSeconds
        {
            get { return GetInitialSilenceTimeoutSeconds(m_Recognizer); }
            set { SetInitialSilenceTimeoutSeconds(m_Recognizer, value); }
        }
        public void Start() { Start(m_Recognizer); }
        public void Stop() { Stop(m_Recognizer); }
        public void Dispose()
        {
            Destroy(m_Recognizer);
            m_Recognizer = 0;
            GC.SuppressFinalize(this);
        }

        internal long Handle { get { return m_Recognizer; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Create(DictationRecognizer self, ConfidenceLevel minimumConfidence,
                                                DictationTopicConstraint topic, out long value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Start(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Stop(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetStatus(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetAutoSilenceTimeoutSeconds(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAutoSilenceTimeoutSeconds(long recognizer, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetInitialSilenceTimeoutSeconds(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInitialSilenceTimeoutSeconds(long recognizer, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Destroy(long recognizer);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void DestroyThreaded(long recognizer);
    }
}
