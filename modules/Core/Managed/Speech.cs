// Speech recognition as scripts see it: the phrase recognition system,
// keyword and grammar recognisers, and dictation. Each recogniser keeps the
// engine's handle of its native recogniser.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.Windows.Speech
{
    public enum ConfidenceLevel { High = 0, Medium = 1, Low = 2, Rejected = 3 }
    public enum SpeechSystemStatus { Stopped = 0, Running = 1, Failed = 2 }
    public enum DictationTopicConstraint { WebSearch = 0, Form = 1, Dictation = 2 }
    public enum SpeechError
    {
        NoError = 0,
        TopicLanguageNotSupported = 1,
        GrammarLanguageMismatch = 2,
        GrammarCompilationFailure = 3,
        AudioQualityFailure = 4,
        PauseLimitExceeded = 5,
        TimeoutExceeded = 6,
        NetworkFailure = 7,
        MicrophoneUnavailable = 8,
        UnknownError = 9
    }
    public enum DictationCompletionCause
    {
        Complete = 0,
        AudioQualityFailure = 1,
        Canceled = 2,
        TimeoutExceeded = 3,
        PauseLimitExceeded = 4,
        NetworkFailure = 5,
        MicrophoneUnavailable = 6,
        UnknownError = 7
    }

    // One key of a recognised phrase's semantic interpretation and its values.
    public struct SemanticMeaning
    {
        public string key;
        public string[] values;
    }

    public struct PhraseRecognizedEventArgs
    {
        public readonly ConfidenceLevel confidence;
        public readonly SemanticMeaning[] semanticMeanings;
        public readonly string text;
        public readonly DateTime phraseStartTime;
        public readonly TimeSpan phraseDuration;

        internal PhraseRecognizedEventArgs(string text, ConfidenceLevel confidence, SemanticMeaning[] semanticMeanings,
                                           DateTime phraseStartTime, TimeSpan phraseDuration)
        {
            this.text = text;
            this.confidence = confidence;
            this.semanticMeanings = semanticMeanings;
            this.phraseStartTime = phraseStartTime;
            this.phraseDuration = phraseDuration;
        }
    }

    public sealed partial class PhraseRecognitionSystem
    {
        PhraseRecognitionSystem() {}

        public delegate void ErrorDelegate(SpeechError errorCode);
        public delegate void StatusDelegate(SpeechSystemStatus status);
        public static event ErrorDelegate OnError;
        public static event StatusDelegate OnStatusChanged;

        // Raised by the engine on the main thread.
        static void PhraseRecognitionSystem_InvokeErrorEvent(SpeechError errorCode)
        {
            ErrorDelegate handler = OnError;
            if (handler != null)
                handler(errorCode);
        }
        static void PhraseRecognitionSystem_InvokeStatusChangedEvent(SpeechSystemStatus status)
        {
            StatusDelegate handler = OnStatusChanged;
            if (handler != null)
                handler(status);
        }
        public static extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern SpeechSystemStatus Status { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Restart();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Shutdown();
    }

    public abstract partial class PhraseRecognizer : IDisposable
    {
        protected long m_Recognizer;

        internal PhraseRecognizer() {}

        public delegate void PhraseRecognizedDelegate(PhraseRecognizedEventArgs args);
        public event PhraseRecognizedDelegate OnPhraseRecognized;

        // The engine's call for a recognised phrase: start time and duration are
        // counts of 100 ns (a file time and a span).
        void InvokePhraseRecognizedEvent(string text, ConfidenceLevel confidence, SemanticMeaning[] semanticMeanings,
                                         long phraseStartFileTime, long phraseDuration)
        {
            PhraseRecognizedDelegate handler = OnPhraseRecognized;
            if (handler != null)
                handler(new PhraseRecognizedEventArgs(text, confidence, semanticMeanings,
                                                      DateTime.FromFileTimeUtc(phraseStartFileTime),
                                                      TimeSpan.FromTicks(phraseDuration)));
        }

        // The keys, the values of all keys one after another and each key's value
        // count, as the engine lays them out for the length of the call.
        static SemanticMeaning[] MarshalSemanticMeaning(IntPtr keys, IntPtr values, IntPtr valueSizes, int valueCount)
        {
            SemanticMeaning[] meanings = new SemanticMeaning[valueCount];
            int valueIndex = 0;
            for (int i = 0; i < valueCount; i++)
            {
                int size = Marshal.ReadInt32(valueSizes, i * 4);
                SemanticMeaning meaning = new SemanticMeaning();
                meaning.key = Marshal.PtrToStringUni(Marshal.ReadIntPtr(keys, i * IntPtr.Size));
                meaning.values = new string[size];
                for (int j = 0; j < size; j++, valueIndex++)
                    meaning.values[j] = Marshal.PtrToStringUni(Marshal.ReadIntPtr(values, valueIndex * IntPtr.Size));
                meanings[i] = meaning;
            }
            return meanings;
        }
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

        public delegate void DictationHypothesisDelegate(string text);
        public delegate void DictationResultDelegate(string text, ConfidenceLevel confidence);
        public delegate void DictationCompletedDelegate(DictationCompletionCause cause);
        public delegate void DictationErrorHandler(string error, int hresult);
        public event DictationHypothesisDelegate DictationHypothesis;
        public event DictationResultDelegate DictationResult;
        public event DictationCompletedDelegate DictationComplete;
        public event DictationErrorHandler DictationError;

        // Raised by the engine on the main thread.
        void DictationRecognizer_InvokeHypothesisGeneratedEvent(string keyword)
        {
            DictationHypothesisDelegate handler = DictationHypothesis;
            if (handler != null)
                handler(keyword);
        }
        void DictationRecognizer_InvokeResultGeneratedEvent(string keyword, ConfidenceLevel minimumConfidence)
        {
            DictationResultDelegate handler = DictationResult;
            if (handler != null)
                handler(keyword, minimumConfidence);
        }
        void DictationRecognizer_InvokeCompletedEvent(DictationCompletionCause cause)
        {
            DictationCompletedDelegate handler = DictationComplete;
            if (handler != null)
                handler(cause);
        }
        void DictationRecognizer_InvokeErrorEvent(string error, int hresult)
        {
            DictationErrorHandler handler = DictationError;
            if (handler != null)
                handler(error, hresult);
        }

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
