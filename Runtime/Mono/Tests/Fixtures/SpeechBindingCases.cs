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
}
