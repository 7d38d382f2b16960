// Case tables of the speech bindings: one over the default speech layer (no
// speech service on this machine), one over the scripted fake service.
using System;
using System.Reflection;
using SorviEngine;
using SorviEngine.Windows.Speech;

namespace GameCode
{
    static class SpeechHandles
    {
        // Calls an internal static of a recogniser class with a handle.
        public static object Call(Type type, string method, params object[] arguments)
        {
            return type.GetMethod(method, BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
        }
        public static long Of(object recognizer)
        {
            return (long)recognizer.GetType().GetProperty("Handle", BindingFlags.Instance | BindingFlags.NonPublic)
                .GetValue(recognizer, null);
        }
        // A zero, a made-up and a destroyed handle do nothing and answer false and 0.
        public static string AreInert(long handle)
        {
            foreach (long h in new long[] {0, handle, 0x0000000700000003L})
            {
                Call(typeof(PhraseRecognizer), "Start_Internal", h);
                Call(typeof(PhraseRecognizer), "Stop_Internal", h);
                Call(typeof(PhraseRecognizer), "Destroy", h);
                Call(typeof(DictationRecognizer), "Stop", h);
                Call(typeof(DictationRecognizer), "Destroy", h);
                if ((bool)Call(typeof(PhraseRecognizer), "IsRunning_Internal", h))
                    return "running " + h;
                if ((int)Call(typeof(DictationRecognizer), "GetStatus", h) != 0)
                    return "status " + h;
            }
            return "";
        }
    }

    public static class SpeechDefaultBindingCases
    {
        const string kNotSupported = "Speech recognition is not supported on this machine.";

        public static string WithoutASpeechServiceNothingStarts()
        {
            // Called in place rather than through a delegate: an exception an
            // engine call leaves pending escapes a handler behind a delegate.
            string dictation = "raised nothing", keywords = "raised nothing", restart = "raised nothing";
            try { new DictationRecognizer(); }
            catch (SorviException e) { dictation = e.Message; }
            try { new KeywordRecognizer(new[] {"go"}); }
            catch (SorviException e) { keywords = e.Message; }
            try { PhraseRecognitionSystem.Restart(); }
            catch (SorviException e) { restart = e.Message; }
            return Check.All(Check.Equal(false, PhraseRecognitionSystem.isSupported, "supported"),
                             Check.Equal(kNotSupported, dictation, "dictation"),
                             Check.Equal(kNotSupported, restart, "restart"),
                             Check.Equal(kNotSupported, keywords, "keywords"),
                             Check.Equal(SpeechSystemStatus.Stopped, PhraseRecognitionSystem.Status, "status"));
        }
        public static string HandlesThatFindNothingAreInert()
        {
            return SpeechHandles.AreInert(0x0000000100000001L);
        }
    }

    public static class SpeechFakeBindingCases
    {
        public static string ASecondStartOfAPhraseRecognizerIsOnlyLogged()
        {
            KeywordRecognizer keywords = new KeywordRecognizer(new[] {"go", "stop"});
            keywords.Start();
            keywords.Start();
            bool running = keywords.IsRunning;
            keywords.Dispose();
            return running ? "log:Warning: PhraseRecognizer.Start() was called when PhraseRecognizer was already running."
                           : "not running";
        }
        // (Dictation over the fake waits for its compilation, which only the
        // native side completes: its cases are native.)
        public static string ASecondDestroyDoesNothing()
        {
            KeywordRecognizer keywords = new KeywordRecognizer(new[] {"go"});
            long handle = SpeechHandles.Of(keywords);
            if (handle == 0)
                return "no handle";
            keywords.Dispose();
            return SpeechHandles.AreInert(handle);
        }
    }

    // Speech events as a script sees them: handlers on a dictation recogniser,
    // a keyword recogniser and the system write one line each.
    public static class SpeechEventProbe
    {
        static System.Text.StringBuilder s_Lines = new System.Text.StringBuilder();
        static DictationRecognizer s_Dictation;
        static KeywordRecognizer s_Keywords;

        static void Line(string text) { s_Lines.Append(text).Append(';'); }

        public static DictationRecognizer MakeDictation()
        {
            s_Lines.Length = 0;
            s_Dictation = new DictationRecognizer();
            s_Dictation.DictationHypothesis += text => Line("hypothesis " + text);
            s_Dictation.DictationResult += (text, confidence) => Line("result " + text + " " + confidence);
            s_Dictation.DictationComplete += cause => Line("complete " + cause);
            s_Dictation.DictationError += (error, hresult) => Line("error " + error + " " + hresult);
            PhraseRecognitionSystem.OnStatusChanged += OnStatus;
            PhraseRecognitionSystem.OnError += OnError;
            return s_Dictation;
        }
        public static KeywordRecognizer MakeKeywords()
        {
            s_Keywords = new KeywordRecognizer(new[] {"go"});
            s_Keywords.OnPhraseRecognized += args =>
            {
                string meanings = args.semanticMeanings == null ? "none" : "";
                if (args.semanticMeanings != null)
                    foreach (SemanticMeaning meaning in args.semanticMeanings)
                        meanings += meaning.key + "=" + string.Join(",", meaning.values) + " ";
                Line("phrase " + args.text + " " + args.confidence + " " + meanings.Trim() + " " +
                     args.phraseStartTime.ToFileTimeUtc() + " " + args.phraseDuration.Ticks);
            };
            return s_Keywords;
        }
        static void OnStatus(SpeechSystemStatus status) { Line("status " + status); }
        static void OnError(SpeechError error) { Line("system error " + error); }
        public static string Lines()
        {
            PhraseRecognitionSystem.OnStatusChanged -= OnStatus;
            PhraseRecognitionSystem.OnError -= OnError;
            if (s_Dictation != null)
                s_Dictation.Dispose();
            if (s_Keywords != null)
                s_Keywords.Dispose();
            s_Dictation = null;
            s_Keywords = null;
            return s_Lines.ToString();
        }
    }
}
