// Cases of the legacy download's bindings (see BindingCases.cs for the form):
// files through "file://" URLs, and a loopback server of the cases' own that
// answers with a partial body and holds the connection until told.
using System;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using SorviEngine;

namespace GameCode
{
    static class Downloads
    {
        public static string FileUrl(byte[] contents)
        {
            string path = Path.GetTempFileName();
            File.WriteAllBytes(path, contents);
            return "file://" + path;
        }
        public static bool WaitUntilDone(WWW www)
        {
            for (int i = 0; i < 5000 && !www.isDone; ++i)
                Thread.Sleep(1);
            return www.isDone;
        }
        // A red and a blue pixel.
        public static readonly byte[] kPng = {
            137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 0, 244,
            34, 127, 138, 0, 0, 0, 14, 73, 68, 65, 84, 120, 156, 99, 248, 207, 192, 0, 66, 255, 1, 15, 249, 3, 253, 133,
            17, 153, 118, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130 };
    }

    // Accepts one connection, records its request, sends the headers of a
    // 100-byte body and its first 5 bytes, and holds the connection until
    // released.
    sealed class HeldServer : IDisposable
    {
        readonly TcpListener m_Listener = new TcpListener(IPAddress.Loopback, 0);
        readonly Thread m_Thread;
        readonly ManualResetEvent m_Release = new ManualResetEvent(false);
        public string Request = "";

        public HeldServer()
        {
            m_Listener.Start();
            m_Thread = new Thread(Serve);
            m_Thread.Start();
        }
        public string Url { get { return "http://127.0.0.1:" + ((IPEndPoint)m_Listener.LocalEndpoint).Port + "/held"; } }
        void Serve()
        {
            using (Socket socket = m_Listener.AcceptSocket())
            {
                byte[] buffer = new byte[8192];
                int n = socket.Receive(buffer);
                Request = Encoding.ASCII.GetString(buffer, 0, n);
                socket.Send(Encoding.ASCII.GetBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst"));
                m_Release.WaitOne(10000);
            }
        }
        public void Dispose()
        {
            m_Release.Set();
            m_Thread.Join();
            m_Listener.Stop();
        }
    }

    public static class WWWBindingCases
    {
        public static string AFinishedFileDownloadHasNoErrorAndItsBytes()
        {
            WWW www = new WWW(Downloads.FileUrl(Encoding.ASCII.GetBytes("hello")));
            string result = Check.All(Check.Equal(true, Downloads.WaitUntilDone(www), "done"),
                                      Check.Equal(null, www.error, "error"), Check.Equal(5, www.size, "size"),
                                      Check.Equal("hello", www.text, "text"), Check.Equal(1.0f, www.progress, "progress"));
            www.Dispose();
            return result;
        }

        public static string DisposingTwiceIsQuietAndLaterCallsRaise()
        {
            WWW www = new WWW(Downloads.FileUrl(new byte[] { 1 }));
            www.Dispose();
            www.Dispose();
            return Check.All(Check.Raises(() => { bool done = www.isDone; }, "NullReferenceException",
                                          "WWW class has already been disposed."),
                             Check.Raises(() => { byte[] bytes = www.bytes; }, "NullReferenceException",
                                          "WWW class has already been disposed."));
        }

        public static string EmptyPostDataIsRefusedAtCreation()
        {
            WWW www = new WWW("http://127.0.0.1:9/", new byte[0]);
            string result = Check.All(Check.Equal(true, www.isDone, "done"),
                                      Check.Equal("Error when creating request. POST request with a zero-sized post buffer is not supported.",
                                                  www.error, "error"));
            www.Dispose();
            return result;
        }

        // Header pairs: the last element of an odd list is left out.
        public static string HeadersGoInPairsAndTheSizeWaitsForTheEnd()
        {
            string result;
            using (HeldServer server = new HeldServer())
            {
                // As the constructors do, with a list of pairs that ends in a name alone.
                WWW www = (WWW)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(WWW));
                typeof(WWW).GetMethod("InitWWW", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic)
                    .Invoke(www, new object[] { server.Url, null, new string[] { "X-A", "1", "X-A", "2", "X-B" } });
                for (int i = 0; i < 5000 && www.bytesDownloaded < 5; ++i)
                    Thread.Sleep(1);
                result = Check.All(Check.Equal(5, www.bytesDownloaded, "bytes so far"), Check.Equal(false, www.isDone, "done"),
                                   Check.Equal(true, server.Request.Contains("\r\nX-A: 2\r\n"), "later value"),
                                   Check.Equal(false, server.Request.Contains("X-A: 1"), "earlier value"),
                                   Check.Equal(false, server.Request.Contains("X-B"), "name alone"),
                                   Check.Equal(0, www.size, "size"));
                www.Dispose();
            }
            return result == "" ? "log:You are trying to load data from a www stream which has not completed the download yet.\nYou need to yield the download or wait until isDone returns true." : result;
        }

        static string Rgba(Color32 c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }

        public static string APngBodyBecomesATexture()
        {
            WWW www = new WWW(Downloads.FileUrl(Downloads.kPng));
            Downloads.WaitUntilDone(www);
            Texture2D texture = www.texture;
            Color32[] pixels = texture.GetPixels32();
            string result = Check.All(Check.Equal(2, texture.width, "width"), Check.Equal(1, texture.height, "height"),
                                      Check.Equal("255 0 0 255", Rgba(pixels[0]), "left"),
                                      Check.Equal("0 0 255 255", Rgba(pixels[1]), "right"));
            SorviEngine.Object.DestroyImmediate(texture);
            www.Dispose();
            return result;
        }

        // Without the audio module there is no clip, whatever the download's state.
        public static string WithoutAudioThereIsNoClipEvenWhenDisposed()
        {
            WWW www = new WWW(Downloads.FileUrl(new byte[] { 1 }));
            www.Dispose();
            return Check.Equal(null, www.GetAudioClip(false), "clip");
        }
    }
}
