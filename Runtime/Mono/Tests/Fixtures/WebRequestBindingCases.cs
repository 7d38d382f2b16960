// Cases of the web request bindings: each answers what it read, one line per
// check, for the test to compare.
using System;
using SorviEngine;
using SorviEngine.Networking;

namespace GameCode
{
    public static class WebRequestBindingCases
    {
        static string Message(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        // Finalizes the operations a case dropped, so their references go.
        public static void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        public static string BeforeSending()
        {
            SorviWebRequest request = new SorviWebRequest("http://127.0.0.1:9/", "GET");
            string o = "progress " + request.uploadProgress + " " + request.downloadProgress + " error "
                + (request.error == null) + " " + request.errorCode + " keys " + (request.GetResponseHeaderKeys() == null) + "\n";
            request.redirectLimit = 128;
            o += "limit " + request.redirectLimit + "\n";
            o += Message(() => request.redirectLimit = 129) + "\n";
            request.redirectLimit = -5;
            o += "negative " + request.redirectLimit + "\n";
            request.method = "PATCH";
            o += "method " + request.method + " " + request.InternalGetMethod() + "\n";
            request.Dispose();
            o += Message(() => { string u = request.url; }) + "\n";
            return o;
        }

        // Every change after the request is sent is refused with its own text.
        public static string AfterSending(string url)
        {
            SorviWebRequest request = new SorviWebRequest(url, "GET");
            request.redirectLimit = 7;
            request.downloadHandler = new DownloadHandlerBuffer();
            request.Send();
            string o = "";
            o += Message(() => request.Send()) + "\n";
            o += Message(() => request.method = "POST") + "\n";
            o += Message(() => request.method = "PATCH") + "\n";
            o += Message(() => request.useHttpContinue = false) + "\n";
            o += Message(() => request.url = "http://example.invalid/") + "\n";
            o += Message(() => request.redirectLimit = 3) + "\n";
            o += Message(() => request.chunkedTransfer = false) + "\n";
            o += Message(() => request.SetRequestHeader("X-Test", "1")) + "\n";
            o += Message(() => request.uploadHandler = null) + "\n";
            o += Message(() => request.downloadHandler = null) + "\n";
            o += "kept " + request.method + " " + request.useHttpContinue + " " + (request.url == url) + " "
                + request.redirectLimit + " " + request.chunkedTransfer + " " + (request.GetRequestHeader("X-Test") == null)
                + " " + (request.downloadHandler != null) + " modifiable " + request.isModifiable + "\n";
            request.Abort();
            request.Dispose();
            return o;
        }

        public static string ErrorOf(SorviWebRequest request)
        {
            return request.isError + " " + request.errorCode + " " + request.error + "\n";
        }

        public static SorviWebRequest NewRequest() { return new SorviWebRequest("http://127.0.0.1:9/", "GET"); }

        public static string Uploads()
        {
            string o = Message(() => new UploadHandlerRaw(new byte[0])) + "\n";
            UploadHandlerRaw none = new UploadHandlerRaw(null);
            o += "none " + none.data.Length + " " + none.progress + "\n";
            UploadHandlerRaw raw = new UploadHandlerRaw(new byte[] { 1, 2, 3, 4 });
            raw.contentType = "application/octet-stream";
            o += "raw " + raw.data.Length + " " + raw.contentType + "\n";
            SorviWebRequest request = NewRequest();
            request.uploadHandler = raw;
            o += "attached " + (request.uploadHandler == raw) + "\n";
            request.Dispose();
            none.Dispose();
            raw.Dispose();
            return o;
        }

        public static UploadHandlerRaw NewUpload() { return new UploadHandlerRaw(new byte[] { 1, 2, 3, 4, 5, 6 }); }
        public static string UploadData(UploadHandlerRaw raw) { return raw.data.Length + " " + raw.data[0] + " " + raw.progress; }
        // The tests' own objects are given back before the runtime stops (no
        // finalizer runs at its shutdown).
        public static void DisposeRequest(SorviWebRequest request) { request.Dispose(); }
        public static void DisposeUpload(UploadHandlerRaw upload) { upload.Dispose(); }
        public static DownloadHandlerBuffer NewBuffer() { return new DownloadHandlerBuffer(); }
        public static string IsDisposed(DownloadHandler handler) { return Message(() => { bool d = handler.isDone; }); }

        // Handlers no variable keeps live as long as the request they are
        // attached to, through a collection; a destroyed one attaches none.
        public static string HandlersAfterCollection()
        {
            SorviWebRequest request = new SorviWebRequest("http://127.0.0.1:9/", "POST");
            AttachHandlers(request);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            UploadHandlerRaw upload = (UploadHandlerRaw)request.uploadHandler;
            DownloadHandler download = request.downloadHandler;
            string o = "upload " + upload.data.Length + " download " + download.isDone + "\n";
            upload.Dispose();
            download.Dispose();
            DownloadHandlerBuffer destroyed = new DownloadHandlerBuffer();
            destroyed.Dispose();
            request.downloadHandler = destroyed;
            o += "destroyed " + (request.downloadHandler == null) + "\n";
            request.Dispose();
            return o;
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        static void AttachHandlers(SorviWebRequest request)
        {
            request.uploadHandler = new UploadHandlerRaw(new byte[] { 1, 2, 3 });
            request.downloadHandler = new DownloadHandlerBuffer();
        }

        public static string Texture()
        {
            DownloadHandlerTexture handler = new DownloadHandlerTexture(true);
            string o = Message(() => { Texture2D t = handler.texture; }) + "\n";
            o += "data " + handler.data.Length + " done " + handler.isDone + "\n";
            handler.Dispose();
            o += Message(() => { bool d = handler.isDone; }) + "\n";
            return o;
        }
    }
}
