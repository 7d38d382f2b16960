// The script side of web requests: the request, its download handlers
// (buffer, script, texture, asset bundle), the raw upload handler, and the
// redirect resolution the engine calls.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.Networking
{
    [StructLayout(LayoutKind.Sequential)]
    public class SorviWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;
        // The handlers attached, held by the setters' bindings: a handler
        // lives as long as its request, whether or not the script keeps it.
        DownloadHandler m_DownloadHandler;
        UploadHandler m_UploadHandler;

        static readonly string[] s_Methods = { "GET", "POST", "PUT", "HEAD" };
        public const int kNoRedirectLimit = -1;

        public SorviWebRequest() { InternalCreate(); }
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

        public AsyncOperation Send() { return InternalBegin(); }
        public void Abort() { InternalAbort(); }

        public string url { get { return InternalGetUrl(); } set { InternalSetUrl(value); } }
        public string method
        {
            get
            {
                int code = InternalGetMethod();
                return code >= 0 && code < s_Methods.Length ? s_Methods[code] : InternalGetCustomMethod();
            }
            set
            {
                if (string.IsNullOrEmpty(value))
                    throw new ArgumentException("Cannot set a SorviWebRequest's method to an empty or null string");
                int code = Array.IndexOf(s_Methods, value.ToUpper());
                if (code >= 0)
                    InternalSetMethod(code);
                else
                    InternalSetCustomMethod(value.ToUpper());
            }
        }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool useHttpContinue { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern long responseCode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float downloadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isModifiable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isError { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ulong uploadedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ulong downloadedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int redirectLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool chunkedTransfer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern UploadHandler uploadHandler { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern DownloadHandler downloadHandler { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public int errorCode { get { return InternalGetError(); } }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetRequestHeader(string name);
        public void SetRequestHeader(string name, string value) { InternalSetRequestHeader(name, value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetResponseHeader(string name);
        public string[] GetResponseHeaderKeys() { return InternalGetResponseHeaderKeys(); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalCreate();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern AsyncOperation InternalBegin();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalAbort();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalSetMethod(int methodType);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalSetCustomMethod(string customMethodName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int InternalGetMethod();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern string InternalGetCustomMethod();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int InternalGetError();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern string InternalGetUrl();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalSetUrl(string url);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalSetRequestHeader(string name, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern string[] InternalGetResponseHeaderKeys();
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
        public byte[] data { get { return GetData(); } }
        public string text { get { return GetText(); } }

        protected virtual byte[] GetData() { return null; }
        protected virtual string GetText() { return null; }
        protected virtual bool ReceiveData(byte[] data, int dataLength) { return true; }
        protected virtual void ReceiveContentLength(int contentLength) {}
        protected virtual void CompleteContent() {}
        protected virtual float GetProgress() { return 0.0f; }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateBuffer();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateScript();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateTexture(bool readable);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateAssetBundle(string url, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_CALL_InternalCreateAssetBundle(string url, ref Hash128 hash, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
    }

    public sealed class DownloadHandlerBuffer : DownloadHandler
    {
        public DownloadHandlerBuffer() { InternalCreateBuffer(); }
        protected override byte[] GetData() { return InternalGetData(); }
        protected override string GetText() { return InternalGetText(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern byte[] InternalGetData();
        [MethodImpl(MethodImplOptions.InternalCall)] extern string InternalGetText();
    }

    public class DownloadHandlerScript : DownloadHandler
    {
        public DownloadHandlerScript() { InternalCreateScript(); }
        public DownloadHandlerScript(byte[] preallocatedBuffer)
        {
            if (preallocatedBuffer == null || preallocatedBuffer.Length < 1)
                throw new ArgumentException("Cannot create a preallocated-buffer DownloadHandlerScript backed by a null or zero-length array");
            InternalCreateScript();
            InternalSetPreallocatedBuffer(preallocatedBuffer);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalSetPreallocatedBuffer(byte[] buffer);
    }

    public sealed class DownloadHandlerTexture : DownloadHandler
    {
        public DownloadHandlerTexture() { InternalCreateTexture(true); }
        public DownloadHandlerTexture(bool readable) { InternalCreateTexture(readable); }
        public Texture2D texture { get { return InternalGetTexture(); } }
        protected override byte[] GetData() { return InternalGetData(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D InternalGetTexture();
        [MethodImpl(MethodImplOptions.InternalCall)] extern byte[] InternalGetData();
    }

    public sealed class DownloadHandlerAssetBundle : DownloadHandler
    {
        public DownloadHandlerAssetBundle(string url, uint crc) { InternalCreateAssetBundle(url, crc); }
        public DownloadHandlerAssetBundle(string url, Hash128 hash, uint crc) { INTERNAL_CALL_InternalCreateAssetBundle(url, ref hash, crc); }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class UploadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal UploadHandler() {}
        ~UploadHandler() { InternalDestroy(); }
        public void Dispose()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InternalCreateRaw(byte[] data);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
    }

    public sealed class UploadHandlerRaw : UploadHandler
    {
        public UploadHandlerRaw(byte[] data) { InternalCreateRaw(data); }
        public byte[] data { get { return InternalGetData(); } }
        public string contentType { get { return InternalGetContentType(); } set { InternalSetContentType(value); } }
        public float progress { get { return InternalGetProgress(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern string InternalGetContentType();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalSetContentType(string newContentType);
        [MethodImpl(MethodImplOptions.InternalCall)] extern byte[] InternalGetData();
        [MethodImpl(MethodImplOptions.InternalCall)] extern float InternalGetProgress();
    }
}

namespace SorviEngineInternal
{
    // Where a redirect goes: its "Location" resolved against the URL that
    // answered it, by the engine's own resolver (System.Uri takes "/x" for
    // an absolute file path on some platforms).
    public static class WebRequestUtils
    {
        public static string RedirectTo(string baseUri, string redirectUri)
        {
            return InternalResolve(baseUri ?? "", redirectUri ?? "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string InternalResolve(string baseUri, string reference);
    }
}
