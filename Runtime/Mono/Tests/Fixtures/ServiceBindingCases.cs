// Case tables of the application, system, time, screen, debug, utility,
// input, curve and math bindings (see BindingCases.cs for the form).
using System;
using System.Reflection;
using SorviEngine;
using Object = SorviEngine.Object;
using Random = SorviEngine.Random;

namespace GameCode
{
    static class Hidden
    {
        const BindingFlags kStatic = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
        // A non-public static method of the type by name and parameter count.
        public static object Call(Type type, string method, params object[] arguments)
        {
            foreach (MethodInfo info in type.GetMethods(kStatic))
            {
                if (info.Name != method || info.GetParameters().Length != arguments.Length)
                    continue;
                try
                {
                    return info.Invoke(null, arguments);
                }
                catch (TargetInvocationException e)
                {
                    throw e.InnerException;
                }
            }
            throw new MissingMethodException(type.Name, method);
        }
        public static uint[] StateWords()
        {
            object state = Random.state;
            uint[] words = new uint[4];
            string[] names = { "s0", "s1", "s2", "s3" };
            for (int i = 0; i < 4; ++i)
                words[i] = unchecked((uint)(int)typeof(Random.State).GetField(names[i], BindingFlags.Instance | BindingFlags.NonPublic).GetValue(state));
            return words;
        }
    }

    public static class RandomBindingCases
    {
        public static string SeedZeroGivesTheDocumentedStateAndFirstValue()
        {
            Random.InitState(0);
            uint[] state = Hidden.StateWords();
            string result = Check.All(Check.Equal(0u, state[0], "x"), Check.Equal(1u, state[1], "y"),
                                      Check.Equal(1812433254u, state[2], "z"), Check.Equal(1900727103u, state[3], "w"),
                                      Check.Equal(0, Random.seed, "seed"));
            float value = Random.value;
            return Check.All(result, Check.Equal(0.58413965f, value, "value"));
        }
        public static string RangeIntFirstDrawsFollowTheSeed()
        {
            Random.InitState(0);
            int afterZero = Random.Range(0, 10);
            Random.InitState(42);
            int afterFortyTwo = Random.Range(0, 10);
            Random.InitState(7);
            uint[] before = Hidden.StateWords();
            int same = Random.Range(5, 5);
            uint[] after = Hidden.StateWords();
            int reversed = Random.Range(10, 0);
            return Check.All(Check.Equal(6, afterZero, "after 0"), Check.Equal(3, afterFortyTwo, "after 42"),
                             Check.Equal(5, same, "equal bounds"), Check.Equal(before[3], after[3], "no draw"),
                             reversed >= 1 && reversed <= 10 ? "" : "reversed bounds gave " + reversed);
        }
        public static string StateRoundTripsAndReplays()
        {
            Random.InitState(123);
            Random.State saved = Random.state;
            float first = Random.value;
            Vector3 point = Random.onUnitSphere;
            Random.state = saved;
            return Check.All(Check.Equal(first, Random.value, "replayed value"),
                             Check.Equal(point.x, Random.onUnitSphere.x, "replayed sphere"));
        }
        public static string RotationsKeepWNonNegativeAndUnitLength()
        {
            Random.InitState(5);
            for (int i = 0; i < 200; ++i)
            {
                Quaternion q = i % 2 == 0 ? Random.rotation : Random.rotationUniform;
                double length = Math.Sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                if (q.w < 0 || Math.Abs(length - 1) > 1e-4)
                    return "draw " + i + ": " + q.x + ", " + q.y + ", " + q.z + ", " + q.w;
                Vector3 inside = Random.insideUnitSphere;
                Vector2 circle = Random.insideUnitCircle;
                if (inside.x * inside.x + inside.y * inside.y + inside.z * inside.z > 1.0001f || circle.x * circle.x + circle.y * circle.y > 1.0001f)
                    return "outside the unit ball at draw " + i;
            }
            return "";
        }
    }

    public static class UtilityBindingCases
    {
        static string Colour(string text, bool expected, int r, int g, int b, int a)
        {
            object[] arguments = { text, null };
            bool parsed = (bool)typeof(ColorUtility).GetMethod("DoTryParseHtmlColor", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
            Color32 c = (Color32)arguments[1];
            return Check.All(Check.Equal(expected, parsed, text + " parsed"),
                             Check.Equal(r + "," + g + "," + b + "," + a, c.r + "," + c.g + "," + c.b + "," + c.a, text));
        }
        public static string HtmlColours()
        {
            return Check.All(Colour("#F00", true, 255, 0, 0, 255), Colour("#FF000080", true, 255, 0, 0, 128),
                             Colour("RED", true, 255, 0, 0, 255), Colour("grey", true, 128, 128, 128, 255),
                             Colour("#12345", false, 255, 255, 255, 255), Colour("#F008", true, 255, 0, 0, 136),
                             Colour("#GG0000", false, 255, 255, 255, 255), Colour("nope", false, 255, 255, 255, 255));
        }
        public static string Hash128TextBothWays()
        {
            Hash128 counting = new Hash128(0x03020100u, 0x07060504u, 0x0b0a0908u, 0x0f0e0d0cu);
            Hash128 parsed = Hash128.Parse("0a1b2");
            Hash128 expected = new Hash128(0x1b0au, 0, 0, 0);
            Hash128 long40 = Hash128.Parse("000102030405060708090a0b0c0d0e0fffffffff");
            return Check.All(Check.Equal("000102030405060708090a0b0c0d0e0f", counting.ToString(), "text"),
                             Check.Equal(expected.ToString(), parsed.ToString(), "short text"),
                             Check.Equal(counting.ToString(), long40.ToString(), "40 digits"));
        }
        public static string PropertyNameIsTheCrcOfTheName()
        {
            int id, none, accented, ascii;
            PropertyNameUtils.PropertyNameFromString_Injected("Speed", out id);
            PropertyNameUtils.PropertyNameFromString_Injected(null, out none);
            PropertyNameUtils.PropertyNameFromString_Injected("caf\u00e9", out accented);
            PropertyNameUtils.PropertyNameFromString_Injected("cafe", out ascii);
            return Check.All(Check.Equal(unchecked((int)0xCEE7D1F2u), id, "id"), Check.Equal(0, none, "null"),
                             Check.Equal(unchecked((int)0x98AD42B5u), accented, "UTF-8 text"), ascii != accented ? "" : "same ids");
        }
        static string ParameterOf(Action action)
        {
            try
            {
                action();
            }
            catch (ArgumentNullException e)
            {
                return e.ParamName;
            }
            return "raised nothing";
        }
        [Serializable]
        public class Sample { public int a = 1; }
        public static string JsonChecksItsArguments()
        {
            GameObject box = new GameObject("JsonBox");
            string result = Check.All(Check.Equal("", JsonUtility.ToJson(null), "null object"),
                                      Check.Equal(null, JsonUtility.FromJson("", typeof(Sample)), "empty text"),
                                      Check.Equal(null, JsonUtility.FromJson(null, null), "null text before the type"),
                                      Check.Equal("type", ParameterOf(() => JsonUtility.FromJson("{}", null)), "null type"),
                                      Check.Equal("objectToOverwrite", ParameterOf(() => JsonUtility.FromJsonOverwrite("{}", null)), "null object"),
                                      Check.Raises(() => JsonUtility.ToJson(box), "ArgumentException", "JsonUtility.ToJson does not support engine types."),
                                      Check.Raises(() => JsonUtility.FromJson("{}", typeof(GameObject)), "ArgumentException",
                                                   "Cannot deserialize JSON to new instances of type 'GameObject.'"),
                                      Check.Raises(() => JsonUtility.FromJsonOverwrite("{}", box), "ArgumentException",
                                                   "Engine types cannot be overwritten from JSON outside of the Editor."),
                                      Check.Equal("{\"a\":1}", JsonUtility.ToJson(new Sample()), "plain object"));
            JsonUtility.FromJsonOverwrite("", null);
            Object.DestroyImmediate(box);
            return result;
        }
        [Serializable] public class Chain { public int v = 1; public Chain next; }
        [Serializable] public class Tree { public int v = 1; public System.Collections.Generic.List<Tree> kids = new System.Collections.Generic.List<Tree>(); }
        // What serialization leaves out of a deep object is said, not cut in silence.
        public static string JsonSaysWhatItLeavesOut()
        {
            Chain chain = new Chain();
            for (int i = 0; i < 5000; ++i)
                chain = new Chain { next = chain };
            Tree shallow = new Tree();
            shallow.kids.Add(new Tree());
            string result = Check.All(Check.Equal("{\"v\":1}", JsonUtility.ToJson(chain), "chain"),
                                      Check.Equal("{\"v\":1,\"kids\":[{\"v\":1,\"kids\":[]}]}", JsonUtility.ToJson(shallow), "shallow"),
                                      Check.Raises(() => JsonUtility.FromJson("{\"a\":\"x\0y\"}", typeof(Sample)), "ArgumentException",
                                                   "JSON parse error: A raw NUL character at offset 7; write it as \\u0000."));
            return result != "" ? result : "log:JsonUtility.ToJson: the object nests deeper than serialization goes (depth limit 7, or a field of its own class, first at 'next'); the text leaves that part out.";
        }
        public static string JsonSaysWhereADeepListIsCut()
        {
            Tree tree = new Tree();
            for (int i = 0; i < 5000; ++i) { Tree up = new Tree(); up.kids.Add(tree); tree = up; }
            string text = JsonUtility.ToJson(tree);
            string result = Check.Equal(143, text.Length, "eight levels");
            return result != "" ? result : "log:JsonUtility.ToJson: the object nests deeper than serialization goes (depth limit 7, or a field of its own class, first at 'kids'); the text leaves that part out.";
        }
        public static string PingWithoutRecord()
        {
            Ping ping = new Ping("not an address");
            ping.DestroyPing();
            return Check.All(Check.Equal(false, ping.isDone, "isDone"),
                             Check.Raises(() => { int t = ping.time; }, "NullReferenceException", "GetRef"),
                             Check.Raises(() => { string ip = ping.ip; }, "NullReferenceException", "GetRef"));
        }
        // A ping that gets no answer never becomes done; its time stays -1.
        public static string PingOfABadAddressNeverFinishes()
        {
            Ping ping = new Ping("300.1.2.3");
            for (int i = 0; i < 20 && !ping.isDone; ++i)
                System.Threading.Thread.Sleep(10);
            string result = Check.All(Check.Equal(false, ping.isDone, "isDone"), Check.Equal(-1, ping.time, "time"),
                                      Check.Equal("300.1.2.3", ping.ip, "ip"));
            ping.DestroyPing();
            return result;
        }
    }

    public static class SystemBindingCases
    {
        public static string FixedAnswers()
        {
            return Check.All(Check.Equal("5.6.0b4", Application.sorviVersion, "version"),
                             Check.Equal(2, (int)Application.platform, "platform"),
                             Check.Equal(2, (int)SystemInfo.operatingSystemFamily, "family"),
                             Check.Equal(3, (int)SystemInfo.deviceType, "device type"),
                             Check.Equal(1, SystemInfo.supportsStencil, "stencil"),
                             Check.Equal(false, Application.isEditor, "editor"),
                             Check.Equal(false, Application.isWebPlayer, "web player"),
                             Check.Equal("", Application.installerName, "installer"),
                             Check.Equal(true, Application.HasUserAuthorization(UserAuthorization.WebCam), "authorised"),
                             Check.Equal(1.0f, Application.GetStreamProgressForLevel("anything"), "progress by name"));
        }
        public static string FormatQueriesCheckTheirRange()
        {
            return Check.All(Check.Raises(() => SystemInfo.SupportsTextureFormat((TextureFormat)62), "ArgumentException",
                                          "Failed SupportsTextureFormat; format is not a valid TextureFormat"),
                             Check.Raises(() => SystemInfo.SupportsTextureFormat((TextureFormat)0), "ArgumentException",
                                          "Failed SupportsTextureFormat; format is not a valid TextureFormat"),
                             Check.Raises(() => SystemInfo.SupportsRenderTextureFormat(24), "ArgumentException",
                                          "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat"),
                             Check.Raises(() => SystemInfo.SupportsRenderTextureFormat(-1), "ArgumentException",
                                          "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat"),
                             // The ends of the tables answer without raising.
                             Check.Equal(SystemInfo.SupportsTextureFormat((TextureFormat)61), SystemInfo.SupportsTextureFormat((TextureFormat)61), "61"),
                             Check.Equal(SystemInfo.SupportsRenderTextureFormat(23), SystemInfo.SupportsRenderTextureFormat(23), "23"));
        }
        public static string UserAuthorizationIsDoneAtOnce()
        {
            AsyncOperation operation = Application.RequestUserAuthorization(UserAuthorization.Microphone);
            operation.priority = 3;
            operation.allowSceneActivation = false;
            return Check.All(Check.Equal(true, operation.isDone, "done"), Check.Near(0, operation.progress, "progress"),
                             Check.Equal(0, operation.priority, "priority"),
                             Check.Equal(true, operation.allowSceneActivation, "activation"));
        }
        public static string ExternalCallIsLogged()
        {
            Application.ExternalEval("alert(1)");
            return "log:External Call: alert(1)";
        }
        public static string UnloadOnlyWarns()
        {
            Application.Unload();
            return "log:Application.Unload is only supported on iOS, Android and Windows Store apps.";
        }
        public static string StackTracePolicyOfEachType()
        {
            StackTraceLogType old = Application.GetStackTraceLogType(LogType.Warning);
            Application.SetStackTraceLogType(LogType.Warning, StackTraceLogType.Full);
            StackTraceLogType set = Application.GetStackTraceLogType(LogType.Warning);
            Application.SetStackTraceLogType(LogType.Warning, old);
            return Check.All(Check.Equal(StackTraceLogType.Full, set, "warning policy"),
                             Check.Equal(Application.GetStackTraceLogType(LogType.Log), Application.stackTraceLogType, "log policy"));
        }
        public static string DisplaysCompareTheIndexUnsigned()
        {
            int w = 7, h = 9;
            Hidden.Call(typeof(Display), "GetSystemExtImpl", -1, w, h);
            return Check.All(Check.Equal(true, Hidden.Call(typeof(Display), "GetActiveImp", 0), "display 0"),
                             Check.Equal(false, Hidden.Call(typeof(Display), "GetActiveImp", -1), "display -1"),
                             Check.Equal(false, Hidden.Call(typeof(Display), "GetActiveImp", 8), "display 8"),
                             Check.Equal(false, Hidden.Call(typeof(Display), "ActivateDisplayImpl", -1, 10, 10, 60), "activate -1"));
        }
        public static string ScreenWithoutAScreenManager()
        {
            Resolution current = Screen.currentResolution;
            Screen.fullScreen = true;
            Screen.autorotateToLandscapeLeft = true;
            return Check.All(Check.Equal(0, Screen.width, "width"), Check.Equal(0, current.m_Width, "current width"),
                             Check.Equal(0, Screen.resolutions.Length, "resolutions"), Check.Equal(false, Screen.fullScreen, "full screen"),
                             Check.Equal(false, Screen.autorotateToLandscapeLeft, "autorotation"),
                             Check.Equal(true, Cursor.visible, "cursor"), Check.Equal(CursorLockMode.None, Cursor.lockState, "lock"));
        }
        public static string TargetFrameRateIsStoredAsGiven()
        {
            int old = Application.targetFrameRate;
            Application.targetFrameRate = -7;
            int stored = Application.targetFrameRate;
            Application.targetFrameRate = old;
            return Check.Equal(-7, stored, "rate");
        }
        public static string WindZoneStoresChangedValues()
        {
            GameObject box = new GameObject("Wind");
            WindZone zone = box.AddComponent<WindZone>();
            string result = zone == null ? "no wind zone" : "";
            if (zone != null)
            {
                float defaultRadius = zone.radius;
                zone.radius = 5;
                zone.windMain = float.NaN;
                zone.mode = WindZoneMode.Spherical;
                result = Check.All(Check.Equal(20f, defaultRadius, "default radius"), Check.Equal(5f, zone.radius, "radius"),
                                   Check.Equal(true, float.IsNaN(zone.windMain), "NaN stored"),
                                   Check.Equal(WindZoneMode.Spherical, zone.mode, "mode"), Check.Near(0.5f, zone.windPulseMagnitude, "pulse"));
            }
            Object.DestroyImmediate(box);
            return Check.All(result, Check.RaisesDestroyed(() => { float r = zone.radius; }, "WindZone"));
        }
        public static string AtlasesKeepTheListOnFailure()
        {
            var results = new System.Collections.Generic.List<Rect>();
            results.Add(new Rect());
            bool empty = Texture2D.GenerateAtlas(new Vector2[0], 0, 64, results);
            int keptCount = results.Count;
            Vector2 a = new Vector2(), b = new Vector2();
            a.x = 40; a.y = 20; b.x = 16; b.y = 16;
            bool packed = Texture2D.GenerateAtlas(new Vector2[] { a, b }, 2, 64, results);
            return Check.All(Check.Equal(false, empty, "empty"), Check.Equal(1, keptCount, "kept"),
                             Check.Equal(true, packed, "packed"), Check.Equal(2, results.Count, "count"),
                             Check.Equal(40f, results[0].m_Width, "width"), Check.Equal(16f, results[1].m_Height, "height"),
                             Check.Raises(() => Texture2D.GenerateAtlas(null, 0, 64, results), "ArgumentException",
                                          "sizes array can not be null"));
        }
        public static string RenderTargetCallsCheckTheirBuffers()
        {
            // Default buffers have no surfaces: the checks raise before anything is bound.
            RenderBuffer none = new RenderBuffer();
            return Check.All(
                Check.Raises(() => Graphics.SetRenderTarget(none, none), "ArgumentException",
                             "Graphics.SetRenderTarget called with bad depth RenderBuffer."),
                Check.Raises(() => Graphics.SetRenderTarget(new RenderBuffer[0], none), "ArgumentException",
                             "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."),
                Check.Raises(() => Graphics.SetRenderTarget((RenderBuffer[])null, none), "ArgumentException",
                             "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."),
                Check.Raises(() => Graphics.SetRenderTarget(new RenderBuffer[9], none, 0, CubemapFace.Unknown, 0, null, null, 0, 0),
                             "ArgumentException", "Graphics.SetRenderTarget called with bad depth RenderBuffer."));
        }
        public static string LoadingQueueState()
        {
            ThreadPriority old = Application.backgroundLoadingPriority;
            Application.backgroundLoadingPriority = ThreadPriority.High;
            ThreadPriority set = Application.backgroundLoadingPriority;
            Application.backgroundLoadingPriority = old;
            return Check.All(Check.Equal(ThreadPriority.High, set, "priority"), Check.Equal(false, Application.isLoadingLevel, "loading"));
        }
    }

    // The splash sequence is one per process: its test puts it back to "not
    // begun" before and after the case.
    public static class SplashBindingCases
    {
        public static string SplashScreenRunsFromBeginToFinished()
        {
            // Not begun, the splash counts as showing; without the engine's
            // logo a begun splash goes straight to its half-second fade-out.
            string before = Check.Equal(true, Application.isShowingSplashScreen, "showing before Begin");
            SorviEngine.Rendering.SplashScreen.Begin();
            bool showing = Application.isShowingSplashScreen;
            SorviEngine.Rendering.SplashScreen.Draw();
            return Check.All(before, Check.Equal(true, showing, "showing after Begin"),
                             Check.Equal(false, SorviEngine.Rendering.SplashScreen.isFinished, "fading out after a step"),
                             Check.Equal(false, Application.isShowingSplashScreen, "showing during the fade-out"));
        }
    }

    public static class DebugBindingCases
    {
        public static string ScriptLogTypesReachTheLogCallback()
        {
            string seen = "";
            Application.LogCallback callback = (message, trace, type) => { if (message.StartsWith("case:")) seen += message + "=" + type + ";"; };
            Application.logMessageReceived += callback;
            Application.logMessageReceived += callback;
            Hidden.Call(typeof(DebugLogHandler), "Internal_Log", (LogType)7, "case:seven", null);
            Hidden.Call(typeof(DebugLogHandler), "Internal_Log", LogType.Assert, "case:one", null);
            Hidden.Call(typeof(DebugLogHandler), "Internal_Log", LogType.Warning, "case:two", null);
            Hidden.Call(typeof(DebugLogHandler), "Internal_Log", LogType.Error, null, null);
            Application.logMessageReceived -= callback;
            Application.logMessageReceived -= callback;
            Hidden.Call(typeof(DebugLogHandler), "Internal_Log", LogType.Log, "case:unheard", null);
            // Two subscriptions, one forwarder: each entry is heard twice, not four times.
            return Check.Equal("case:seven=Assert;case:seven=Assert;case:one=Assert;case:one=Assert;case:two=Warning;case:two=Warning;", seen, "entries");
        }
        // An exception identical to one of the last second is held back:
        // each run throws one of its own.
        static int s_Booms;
        public static string ExceptionsAreExceptionEntries()
        {
            string seen = "";
            string boom = "case boom " + (++s_Booms);
            Application.LogCallback callback = (message, trace, type) => { if (message.Contains("case boom")) seen += type + ":" + message; };
            Application.logMessageReceived += callback;
            Debug.LogException(new InvalidOperationException(boom));
            Application.logMessageReceived -= callback;
            return Check.Equal("Exception:InvalidOperationException: " + boom, seen, "entry");
        }
        public static string WorkerThreadsLogWithoutTheirContext()
        {
            string seen = "";
            GameObject box = new GameObject("LogContext");
            Application.LogCallback callback = (message, trace, type) => { if (message == "case:worker") seen += type; };
            Application.logMessageReceived += callback;
            System.Threading.Thread worker = new System.Threading.Thread(() => Hidden.Call(typeof(DebugLogHandler), "Internal_Log", LogType.Warning, "case:worker", box));
            worker.Start();
            worker.Join();
            Application.logMessageReceived -= callback;
            Object.DestroyImmediate(box);
            return Check.Equal("Warning", seen, "worker entry");
        }
        public static string ProfilerIsNotSupported()
        {
            SorviEngine.Profiling.Profiler.enabled = true;
            string result = Check.All(Check.Equal(false, SorviEngine.Profiling.Profiler.enabled, "enabled"),
                                      Check.Equal(true, SorviEngine.Profiling.Profiler.supported, "supported"),
                                      Check.Equal(0L, SorviEngine.Profiling.Profiler.GetMonoHeapSize(), "heap"),
                                      Check.Equal(false, SorviEngine.Profiling.Profiler.SetTempAllocatorRequestedSize(1048575), "small temp size"));
            return result != "" ? result : "log:Profiler is not supported in this build";
        }
        public static string CrashReportsAreEmpty()
        {
            double time = 5;
            object[] arguments = { "id", time };
            object data = typeof(CrashReport).GetMethod("GetReportData", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
            string[] reports = (string[])Hidden.Call(typeof(CrashReport), "GetReports");
            return Check.All(Check.Equal(0, reports.Length, "reports"), Check.Equal(null, data, "data"),
                             Check.Equal(0.0, arguments[1], "time"));
        }
    }

    public static class MathBindingCases
    {
        public static string PowersOfTwo()
        {
            return Check.All(Check.Equal(4, Mathf.ClosestPowerOfTwo(3), "3"), Check.Equal(4, Mathf.ClosestPowerOfTwo(5), "5"),
                             Check.Equal(8, Mathf.ClosestPowerOfTwo(6), "6"), Check.Equal(0, Mathf.ClosestPowerOfTwo(0), "0"),
                             Check.Equal(8, Mathf.NextPowerOfTwo(5), "next 5"), Check.Equal(0, Mathf.NextPowerOfTwo(0), "next 0"),
                             Check.Equal(true, Mathf.IsPowerOfTwo(0), "0 is a power"), Check.Equal(false, Mathf.IsPowerOfTwo(6), "6"));
        }
        public static string GammaCurves()
        {
            return Check.All(Check.Equal(0.21404114f, Mathf.GammaToLinearSpace(0.5f), "0.5"),
                             Check.Equal(1.0f, Mathf.GammaToLinearSpace(1.0f), "1"),
                             Check.Equal((float)Math.Pow(2.0f, 0.45454547f), Mathf.LinearToGammaSpace(2.0f), "2"),
                             Check.Equal(0.0f, Mathf.LinearToGammaSpace(-1.0f), "negative"));
        }
        public static string PerlinNoiseIsMirrored()
        {
            float a = Mathf.PerlinNoise(1.5f, 2.5f);
            return Check.All(Check.Equal(a, Mathf.PerlinNoise(-1.5f, -2.5f), "mirror"),
                             a > 0 && a < 1 ? "" : "out of range " + a,
                             Check.Near(0.69f / 1.483f, Mathf.PerlinNoise(3, 4), "lattice point"));
        }
        public static string HalfConversions()
        {
            return Check.All(Check.Equal(1.0f, Mathf.HalfToFloat(0x3C00), "one"), Check.Equal((ushort)0xC000, Mathf.FloatToHalf(-2.0f), "minus two"),
                             Check.Equal(float.PositiveInfinity, Mathf.HalfToFloat(0x7C00), "infinity"));
        }
        public static string QuaternionInverseIsTheConjugate()
        {
            Quaternion q = Quaternion.Inverse(new Quaternion(0, 0, 0, 2));
            Quaternion r = Quaternion.Inverse(new Quaternion(1, 2, 3, 4));
            return Check.All(Check.Equal("0,0,0,2", q.x + "," + q.y + "," + q.z + "," + q.w, "inverse"),
                             Check.Equal("-1,-2,-3,4", r.x + "," + r.y + "," + r.z + "," + r.w, "conjugate"));
        }
        public static string ZeroLookRotationLogsAndGivesTheIdentity()
        {
            Quaternion q = Quaternion.LookRotation(new Vector3(0, 0, 0), new Vector3(0, 1, 0));
            Quaternion up = Quaternion.LookRotation(new Vector3(0, 1, 0), new Vector3(0, 1, 0));
            Quaternion fromTo = Quaternion.FromToRotation(new Vector3(0, 0, 1), new Vector3(0, 1, 0));
            string result = Check.All(Check.Equal("0,0,0,1", q.x + "," + q.y + "," + q.z + "," + q.w, "identity"),
                                      Check.Near(fromTo.x, up.x, "forward along up x"), Check.Near(fromTo.w, up.w, "forward along up w"));
            return result != "" ? result : "log:Look rotation viewing vector is zero";
        }
        public static string AngleAxisAndBack()
        {
            Quaternion q = Quaternion.AngleAxis(90, new Vector3(0, 2, 0));
            Vector3 axis;
            float angle;
            q.ToAngleAxis(out angle, out axis);
            Quaternion none = Quaternion.AngleAxis(90, new Vector3(0, 0, 0));
            return Check.All(Check.Near(0.70710677f, q.y, "y"), Check.Near(0.70710677f, q.w, "w"),
                             Check.Near(1, axis.y, "axis"), Check.Near(90, angle, "angle"),
                             Check.Equal(1f, none.w, "zero axis"));
        }
        public static string LerpTakesTheShortWayAndClamps()
        {
            Quaternion a = new Quaternion(0, 0, 0, 1);
            Quaternion b = new Quaternion(0, 0, 0, -1);
            Quaternion l = Quaternion.Lerp(a, b, 0.5f);
            Quaternion c = Quaternion.Lerp(a, Quaternion.AngleAxis(90, new Vector3(0, 1, 0)), 2);
            Quaternion target = Quaternion.AngleAxis(90, new Vector3(0, 1, 0));
            return Check.All(Check.Near(1, l.w, "same rotation"), Check.Near(target.y, c.y, "clamped"));
        }
        public static string MatrixQueries()
        {
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1), new Vector3(2, 2, 2));
            Matrix4x4 inverse = Matrix4x4.Inverse(m);
            Matrix4x4 near = Matrix4x4.TRS(new Vector3(0, 0, 0), new Quaternion(0, 0, 0, 1), new Vector3(1, 1, 1));
            near.m03 = 1e-5f;
            Matrix4x4 off = near;
            off.m03 = 2e-5f;
            Matrix4x4 singular = new Matrix4x4();
            Matrix4x4 ignored;
            return Check.All(Check.Near(8, Matrix4x4.Determinant(m), "determinant"), Check.Near(-0.5f, inverse.m03, "inverse"),
                             Check.Equal(true, near.isIdentity, "within 1e-5"), Check.Equal(false, off.isIdentity, "2e-5"),
                             Check.Equal(false, Matrix4x4.Invert(singular, out ignored), "singular"),
                             Check.Equal(1f, Matrix4x4.Transpose(m).m30, "transpose"));
        }
        public static string VectorSlerpClampsAndExtrapolates()
        {
            Vector3 a = new Vector3(1, 0, 0), b = new Vector3(0, 1, 0);
            Vector3 clamped = Vector3.Slerp(a, b, 1.5f);
            Vector3 beyond = Vector3.SlerpUnclamped(a, b, 1.5f);
            Vector3 n = new Vector3(0, 0, 5), t = new Vector3(1, 0, 5);
            Vector3.OrthoNormalize(ref n, ref t);
            return Check.All(Check.Near(1, clamped.y, "clamped"), Check.Near(-0.70710677f, beyond.x, "beyond"),
                             Check.Near(1, n.z, "normal"), Check.Near(1, t.x, "tangent"));
        }
        public static string BoundsQueries()
        {
            Bounds box = new Bounds(new Vector3(0, 0, 0), new Vector3(2, 2, 2));
            Ray ray = new Ray { m_Origin = new Vector3(-5, 0, 0), m_Direction = new Vector3(1, 0, 0) };
            float distance;
            bool hit = box.IntersectRay(ray, out distance);
            Vector3 closest = box.ClosestPoint(new Vector3(3, 0.5f, 0));
            return Check.All(Check.Equal(true, box.Contains(new Vector3(1, 1, 1)), "corner inside"),
                             Check.Equal(false, box.Contains(new Vector3(1.01f, 0, 0)), "outside"),
                             Check.Near(4, box.SqrDistance(new Vector3(3, 0, 0)), "squared distance"),
                             Check.Equal(true, hit, "hit"), Check.Near(4, distance, "entry"),
                             Check.Near(1, closest.x, "closest x"), Check.Near(0.5f, closest.y, "closest y"));
        }
        public static string PlaneTestsEveryPlaneAndChecksTheExtractArray()
        {
            Plane[] planes = new Plane[7];
            for (int i = 0; i < 6; ++i)
                planes[i] = new Plane { m_Normal = new Vector3(0, 1, 0), m_Distance = 10 };
            planes[6] = new Plane { m_Normal = new Vector3(0, 1, 0), m_Distance = -10 };
            Bounds box = new Bounds(new Vector3(0, 0, 0), new Vector3(2, 2, 2));
            Plane[] six = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.Perspective(60, 1, 0.5f, 100));
            Bounds ahead = new Bounds(new Vector3(0, 0, -10), new Vector3(1, 1, 1));
            Bounds behind = new Bounds(new Vector3(0, 0, 10), new Vector3(1, 1, 1));
            return Check.All(Check.Equal(false, GeometryUtility.TestPlanesAABB(planes, box), "seventh plane rejects"),
                             Check.Equal(true, GeometryUtility.TestPlanesAABB(new Plane[0], box), "no planes"),
                             Check.Equal(true, GeometryUtility.TestPlanesAABB(six, ahead), "in the frustum"),
                             Check.Equal(false, GeometryUtility.TestPlanesAABB(six, behind), "behind the camera"),
                             Check.Raises(() => Hidden.Call(typeof(GeometryUtility), "Internal_ExtractPlanes", new Plane[5], Matrix4x4.Perspective(60, 1, 1, 10)),
                                          "ArgumentException", "Planes array must have at least 6 elements"));
        }
        public static string CalculateBoundsTransformsThePoints()
        {
            Bounds b = GeometryUtility.CalculateBounds(new[] { new Vector3(0, 0, 0), new Vector3(2, 4, 6) },
                                                       Matrix4x4.TRS(new Vector3(1, 1, 1), new Quaternion(0, 0, 0, 1), new Vector3(1, 1, 1)));
            return Check.All(Check.Near(2, b.m_Center.x, "centre"), Check.Near(3, b.m_Extents.z, "extent"));
        }
    }

    public static class CurveBindingCases
    {
        static GradientColorKey Key(float r, float time) { return new GradientColorKey(new Color { r = r, g = 0, b = 0, a = 1 }, time); }

        public static string TooManyColorKeysAreLoggedAndKept()
        {
            Gradient gradient = new Gradient();
            gradient.colorKeys = new[] { Key(1, 0.8f), Key(0.5f, 0.2f) };
            gradient.colorKeys = new GradientColorKey[9];
            GradientColorKey[] keys = gradient.colorKeys;
            string result = Check.All(Check.Equal(2, keys.Length, "count"), Check.Near(0.2f, keys[0].time, "sorted"),
                                      Check.Near(0.5f, keys[0].color.r, "first colour"), Check.Equal(1f, keys[0].color.a, "alpha"));
            return result != "" ? result : "log:Max number of color keys is 8 (given 9)";
        }
        public static string KeyTimesAreSixteenBitFractions()
        {
            Gradient gradient = new Gradient();
            gradient.SetKeys(new[] { Key(1, 0.5f) }, new[] { new GradientAlphaKey(0.25f, -1), new GradientAlphaKey(1, 2) });
            GradientColorKey[] colors = gradient.colorKeys;
            GradientAlphaKey[] alphas = gradient.alphaKeys;
            return Check.All(Check.Equal(2, colors.Length, "single key repaired"), Check.Equal(0f, colors[0].time, "repaired start"),
                             Check.Equal(1f, colors[1].time, "repaired end"), Check.Equal(1f, colors[1].color.r, "repaired colour"),
                             Check.Equal(0f, alphas[0].time, "clamped low"), Check.Equal(1f, alphas[1].time, "clamped high"));
        }
        public static string HalfTimeReadsBackAsWordFraction()
        {
            Gradient gradient = new Gradient();
            gradient.colorKeys = new[] { Key(1, 0.5f), Key(0, 1) };
            return Check.Equal(32768f / 65535f, gradient.colorKeys[0].time, "time");
        }
        public static string EvaluateGivesByteFractions()
        {
            Gradient gradient = new Gradient();
            gradient.colorKeys = new[] { Key(0, 0), Key(1, 1) };
            Color c = gradient.Evaluate(0.3f);
            Color late = gradient.Evaluate(7);
            float scaled = c.r * 255;
            return Check.All(Math.Abs(scaled - Math.Round(scaled)) < 1e-3 ? "" : "not a byte fraction: " + c.r,
                             Check.Equal(1f, late.r, "clamped time"), Check.Equal(1f, c.a, "alpha"));
        }
        public static string NullKeyArraysAreLogged()
        {
            Gradient gradient = new Gradient();
            gradient.alphaKeys = null;
            return "log:SetKeys: Invalid input AlphaKey array";
        }
        public static string CurveKeyIndicesAreChecked()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe { m_Time = 0, m_Value = 1 }, new Keyframe { m_Time = 1, m_Value = 2 });
            return Check.All(Check.Raises(() => curve.RemoveKey(-1), "IndexOutOfRangeException", "RemoveKey"),
                             Check.Raises(() => curve.RemoveKey(2), "IndexOutOfRangeException", "RemoveKey"),
                             Check.Raises(() => curve.MoveKey(-1, new Keyframe()), "IndexOutOfRangeException", "MoveKey"),
                             Check.Raises(() => curve.SmoothTangents(5, 0), "IndexOutOfRangeException", "SmoothTangents"));
        }
        public static string NegativeIndexRaisesBeforeTheNullRule()
        {
            AnimationCurve curve = new AnimationCurve();
            typeof(AnimationCurve).GetMethod("Cleanup", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(curve, null);
            return Check.All(Check.Raises(() => curve.RemoveKey(-1), "IndexOutOfRangeException", "RemoveKey"),
                             Check.Raises(() => curve.RemoveKey(0), "NullReferenceException", "GetRef"));
        }
        public static string SetKeysSortsAndDropsInvalidKeys()
        {
            AnimationCurve curve = new AnimationCurve();
            curve.keys = new[] { new Keyframe { m_Time = 2, m_Value = 5 }, new Keyframe { m_Time = 1, m_Value = float.NaN },
                                 new Keyframe { m_Time = 0, m_Value = 3 } };
            Keyframe[] keys = curve.keys;
            return Check.All(Check.Equal(2, keys.Length, "count"), Check.Equal(0f, keys[0].m_Time, "first"),
                             Check.Equal(2f, keys[1].m_Time, "second"), Check.Near(4, curve.Evaluate(1), "evaluate"),
                             Check.Equal(0, new AnimationCurve().keys.Length, "empty"));
        }
        public static string AddKeyAtAnExistingTimeFails()
        {
            AnimationCurve curve = new AnimationCurve();
            int first = curve.AddKey(new Keyframe { m_Time = 1, m_Value = 1 });
            int again = curve.AddKey(new Keyframe { m_Time = 1, m_Value = 9 });
            int auto = curve.AddKey(1, 4);
            int later = curve.AddKey(3, 3);
            curve.RemoveKey(0);
            return Check.All(Check.Equal(0, first, "first"), Check.Equal(-1, again, "same time"), Check.Equal(-1, auto, "auto same time"),
                             Check.Equal(1, later, "later"), Check.Equal(1, curve.length, "removed"));
        }
        public static string WrapModesTranslate()
        {
            AnimationCurve curve = new AnimationCurve();
            curve.preWrapMode = (WrapMode)1;
            WrapMode once = curve.preWrapMode;
            curve.postWrapMode = WrapMode.PingPong;
            return Check.All(Check.Equal((WrapMode)8, once, "once reads as clamp forever"),
                             Check.Equal(WrapMode.PingPong, curve.postWrapMode, "ping-pong"),
                             Check.Equal((WrapMode)8, new AnimationCurve().preWrapMode, "new curve"));
        }
    }

    // Cases run with a time, input and tag manager and player preferences
    // under a test company and product.
    public static class TimeBindingCases
    {
        public static string TimeScaleRangeIsChecked()
        {
            Time.timeScale = 2;
            Time.timeScale = 100.5f;
            float kept = Time.timeScale;
            Time.timeScale = 100;
            float top = Time.timeScale;
            Time.timeScale = 1;
            string result = Check.All(Check.Equal(2f, kept, "kept"), Check.Equal(100f, top, "100 accepted"));
            return result != "" ? result : "log:Time.timeScale is out of range. Needs to be between 0 and 100.";
        }
        public static string FixedDeltaTimeIsClampedAndRaisesTheMaximum()
        {
            float old = Time.fixedDeltaTime;
            Time.fixedDeltaTime = 0;
            float low = Time.fixedDeltaTime;
            Time.fixedDeltaTime = 20;
            float high = Time.fixedDeltaTime;
            float maximum = Time.maximumDeltaTime;
            Time.maximumDeltaTime = 1;
            float raised = Time.maximumDeltaTime;
            Time.fixedDeltaTime = old;
            Time.maximumDeltaTime = 0.3333333f;
            Time.captureFramerate = -4;
            int capture = Time.captureFramerate;
            Time.captureFramerate = 0;
            return Check.All(Check.Equal(0.0001f, low, "0"), Check.Equal(10f, high, "20"), Check.Equal(true, maximum >= 10f, "maximum raised"),
                             Check.Equal(10f, raised, "maximum below the step"), Check.Equal(-4, capture, "capture rate as given"));
        }
        public static string QuitThenCancelQuitLeavesNoRequest()
        {
            Application.Quit();
            Application.CancelQuit();
            return "";
        }
    }

    public static class InputBindingCases
    {
        public static string KeyCodesAreChecked()
        {
            return Check.All(Check.Equal(false, Hidden.Call(typeof(Input), "GetKeyInt", 0), "key 0"),
                             Check.Raises(() => Hidden.Call(typeof(Input), "GetKeyInt", 570), "ArgumentException", "Invalid KeyCode enum."),
                             Check.Raises(() => Hidden.Call(typeof(Input), "GetKeyDownInt", -1), "ArgumentException", "Invalid KeyCode enum."),
                             Check.Raises(() => Hidden.Call(typeof(Input), "GetKeyUpInt", 600), "ArgumentException", "Invalid KeyCode enum."),
                             Check.Equal(false, Hidden.Call(typeof(Input), "GetKeyInt", 569), "key 569"));
        }
        public static string MouseButtonsAndKeyNamesAreChecked()
        {
            return Check.All(Check.Raises(() => Input.GetMouseButton(7), "ArgumentException", "Invalid mouse button index."),
                             Check.Raises(() => Input.GetMouseButtonDown(-1), "ArgumentException", "Invalid mouse button index."),
                             Check.Equal(false, Input.GetMouseButtonUp(6), "button 6"),
                             Check.Raises(() => Input.GetKey(""), "ArgumentException", "Input Key named:  is unknown"),
                             Check.Raises(() => Input.GetKeyDown("no such key"), "ArgumentException", "Input Key named: no such key is unknown"),
                             Check.Equal(false, Input.GetKeyUp("space"), "space"));
        }
        public static string UnknownAxesAndButtonsAreQuiet()
        {
            return Check.All(Check.Equal(0f, Input.GetAxis("No Axis"), "axis"), Check.Equal(false, Input.GetButton("No Button"), "button"),
                             Check.Raises(() => Input.GetTouch(0), "ArgumentException", "Index out of bounds."),
                             Check.Raises(() => Input.GetAccelerationEvent(0), "ArgumentException", "Index out of bounds."));
        }
        public static string SensorsAreNeutral()
        {
            Quaternion attitude = Input.gyro.attitude;
            Vector3 gravity = Input.gyro.gravity;
            LocationInfo location = Input.location.lastData;
            return Check.All(Check.Equal("0,0,0,1", attitude.x + "," + attitude.y + "," + attitude.z + "," + attitude.w, "attitude"),
                             Check.Equal(0f, gravity.y, "gravity"), Check.Equal(false, Input.gyro.enabled, "gyro"),
                             Check.Equal(0.0, Input.compass.timestamp, "compass"), Check.Equal(0f, location.m_Latitude, "location"),
                             Check.Equal(true, Input.location.isEnabledByUser, "enabled by user"),
                             Check.Equal(LocationServiceStatus.Stopped, Input.location.status, "status"));
        }
        public static string FlagsAndCompositionPosition()
        {
            Input.imeCompositionMode = IMECompositionMode.On;
            Input.compositionCursorPos = new Vector2 { x = 3, y = 4 };
            Input.eatKeyPressOnTextFieldFocus = false;
            string result = Check.All(Check.Equal(IMECompositionMode.On, Input.imeCompositionMode, "mode"),
                                      Check.Equal(4f, Input.compositionCursorPos.y, "position"),
                                      Check.Equal(false, Input.eatKeyPressOnTextFieldFocus, "eat"));
            Input.imeCompositionMode = IMECompositionMode.Auto;
            Input.eatKeyPressOnTextFieldFocus = true;
            return result;
        }
    }

    public static class TextAssetProbe
    {
        // The asset's text and the number of its bytes.
        public static string Read(TextAsset asset)
        {
            return asset.text + ":" + asset.bytes.Length;
        }
    }

    // Run once, with the input manager's state set by the test.
    public static class InputStateCases
    {
        public static string StateThenReset()
        {
            Vector3 mouse = Input.mousePosition;
            string result = Check.All(Check.Equal(true, Input.GetKey(KeyCode.Space), "held"),
                                      Check.Equal(true, Input.GetKeyDown(KeyCode.Space), "down"),
                                      Check.Equal(true, Input.GetKeyUp(KeyCode.Space), "up"),
                                      Check.Equal(true, Input.GetMouseButton(0), "mouse button 0"),
                                      Check.Equal(true, Input.anyKeyDown, "any key down"),
                                      Check.Equal(-0.8f, Input.GetAxis("Twin"), "largest magnitude"),
                                      Check.Equal(-1f, Input.GetAxisRaw("Twin"), "raw"),
                                      Check.Equal(12f, mouse.x, "mouse x"), Check.Equal(0f, mouse.z, "mouse z"));
            Input.ResetInputAxes();
            return Check.All(result, Check.Equal(false, Input.anyKey, "reset keys"), Check.Equal(0f, Input.GetAxis("Twin"), "reset axes"));
        }
    }

    public static class PreferenceBindingCases
    {
        public static string StringsReadAsIntegersOnlyAtFourBytes()
        {
            PlayerPrefs.SetString("three", "abc");
            PlayerPrefs.SetString("five", "abcde");
            string result = Check.All(Check.Equal(0x00636261, PlayerPrefs.GetInt("three", -1), "three characters"),
                                      Check.Equal(-1, PlayerPrefs.GetInt("five", -1), "five characters"),
                                      Check.Equal("abcde", PlayerPrefs.GetString("five", "none"), "text"));
            PlayerPrefs.DeleteAll();
            return result;
        }
        public static string ValuesRoundTripAndGo()
        {
            PlayerPrefs.SetInt("count", 12);
            PlayerPrefs.SetFloat("speed", 2.5f);
            string result = Check.All(Check.Equal(12, PlayerPrefs.GetInt("count"), "int"), Check.Equal(2.5f, PlayerPrefs.GetFloat("speed"), "float"),
                                      Check.Equal(true, PlayerPrefs.HasKey("count"), "has"), Check.Equal("fallback", PlayerPrefs.GetString("missing", "fallback"), "missing"));
            PlayerPrefs.DeleteKey("count");
            result = Check.All(result, Check.Equal(false, PlayerPrefs.HasKey("count"), "deleted"));
            PlayerPrefs.DeleteAll();
            return Check.All(result, Check.Equal(false, PlayerPrefs.HasKey("speed"), "all deleted"));
        }
        static string Thrown(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name; }
        }
        // A lone surrogate has no exact stored form: it is refused, never
        // folded onto the key that holds U+FFFD; values keep their mapping.
        public static string SurrogateKeysAreRefusedAndNullKeysThrow()
        {
            PlayerPrefs.SetString("\uFFFD", "replacement");
            string result = Check.All(Check.Equal("ArgumentException", Thrown(() => PlayerPrefs.SetString("\uD800", "high")), "high"),
                                      Check.Equal("ArgumentException", Thrown(() => PlayerPrefs.SetString("\uDFFF", "low")), "low"),
                                      Check.Equal("ArgumentException", Thrown(() => PlayerPrefs.GetString("\uD800")), "read"),
                                      Check.Equal("replacement", PlayerPrefs.GetString("\uFFFD"), "kept"),
                                      Check.Equal("none", Thrown(() => PlayerPrefs.SetString("pair\uD83D\uDE00", "\uD800")), "pair"),
                                      Check.Equal("\uFFFD", PlayerPrefs.GetString("pair\uD83D\uDE00"), "value mapped"),
                                      Check.Equal("ArgumentNullException", Thrown(() => PlayerPrefs.SetString(null, "x")), "null set"),
                                      Check.Equal("ArgumentNullException", Thrown(() => PlayerPrefs.HasKey(null)), "null has"));
            PlayerPrefs.SetString("", "empty");
            result = Check.All(result, Check.Equal("ArgumentNullException", Thrown(() => PlayerPrefs.GetString(null)), "null get"),
                               Check.Equal("empty", PlayerPrefs.GetString(""), "empty key"));
            PlayerPrefs.DeleteAll();
            return result != "" ? result : "log:PlayerPrefs key refused: it holds an unpaired surrogate character";
        }
        public static string LayerNamesCompareUnsigned()
        {
            string result = Check.All(Check.Equal("", LayerMask.LayerToName(-1), "layer -1"),
                                      Check.Equal("Default", LayerMask.LayerToName(0), "layer 0"),
                                      Check.Equal(0, LayerMask.NameToLayer("Default"), "Default"),
                                      Check.Equal(-1, LayerMask.NameToLayer("Nope"), "missing"),
                                      Check.Equal("Default", SortingLayer.IDToName(0), "sorting 0"),
                                      Check.Equal("<unknown layer>", SortingLayer.IDToName(12345), "unknown id"),
                                      Check.Equal(0, SortingLayer.GetLayerValueFromName(""), "empty name"),
                                      Check.Equal(1, SortingLayer.layerIDs.Length, "sorting layers"));
            return result != "" ? result : "log:Layer index out of bounds";
        }
    }
}
