// The script side of web requests: the request, the buffer and script
// download handlers, and the redirect resolution the engine calls.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.Networking
{
    [StructLayout(LayoutKind.Sequential)]
    public class SorviWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;
        DownloadHandler m_DownloadHandler;

        public SorviWebRequest(string url, string method)
        {
            InternalCreate();
            this.url = url;
            this.method = method;
        }

        public static SorviWebRequest Get(string uri)
        {
            SorviWebRequest request = new SorviWebRequest(uri, "GET");
            request.downloadHandler = new DownloadHandlerBuffer();
            return request;
        }

        ~SorviWebRequest() { InternalDestroy(); }
        public void Dispose()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        public DownloadHandler downloadHandler
        {
            get { return m_DownloadHandler; }
            set
            {
                InternalSetDownloadHandler(value);
                m_DownloadHandler = value;
            }
        }

        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string method { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isError { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern long responseCode { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern AsyncOperation Send();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Abort();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetRequestHeader(string name, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetResponseHeader(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalCreate();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalSetDownloadHandler(DownloadHandler handler);
    }

    [StructLayout(LayoutKind.Sequential)]
    public class DownloadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal DownloadHandler() {}
        ~DownloadHandler() { InternalDestroy(); }
        public void Dispose()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public byte[] data { get { return InternalGetData(); } }
        public string text { get { return InternalGetText(); } }

        protected virtual bool ReceiveData(byte[] data, int dataLength) { return true; }
        protected virtual void ReceiveContentLength(int contentLength) {}
        protected virtual void CompleteContent() {}
        protected virtual float GetProgress() { return 0.0f; }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateBuffer();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateScript(byte[] preallocatedBuffer);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        [MethodImpl(MethodImplOptions.InternalCall)] extern byte[] InternalGetData();
        [MethodImpl(MethodImplOptions.InternalCall)] extern string InternalGetText();
    }

    public sealed class DownloadHandlerBuffer : DownloadHandler
    {
        public DownloadHandlerBuffer() { InternalCreateBuffer(); }
    }

    public class DownloadHandlerScript : DownloadHandler
    {
        public DownloadHandlerScript() { InternalCreateScript(null); }
        public DownloadHandlerScript(byte[] preallocatedBuffer)
        {
            if (preallocatedBuffer == null || preallocatedBuffer.Length < 1)
                throw new ArgumentException("Cannot create a preallocated-buffer DownloadHandlerScript backed by a null or zero-length array");
            InternalCreateScript(preallocatedBuffer);
        }
    }
}

namespace SorviEngineInternal
{
    // Where a redirect goes: its "Location" resolved against the URL that
    // answered it.
    public static class WebRequestUtils
    {
        public static string RedirectTo(string baseUri, string redirectUri)
        {
            Uri target = new Uri(redirectUri, UriKind.RelativeOrAbsolute);
            if (target.IsAbsoluteUri)
                return target.AbsoluteUri;
            return new Uri(new Uri(baseUri, UriKind.Absolute), target).AbsoluteUri;
        }
    }
}
