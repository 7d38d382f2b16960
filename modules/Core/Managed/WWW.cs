using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;

namespace SorviEngine
{
    // The legacy one-shot download: the whole response fetched on a thread of
    // its own while scripts poll it; a coroutine may yield it to wait until
    // it is done. Bundles asked for through the cache come from
    // LoadFromCacheOrDownload.
    public sealed partial class WWW : IDisposable
    {
        // The native download record; the first field, read by the engine.
        internal IntPtr m_Ptr;

        public WWW(string url) { InitWWW(url, null, null); }
        public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }
        public WWW(string url, byte[] postData, Dictionary<string, string> headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }
        WWW(string url, Hash128 hash, uint crc) { INTERNAL_CALL_WWW(this, url, ref hash, crc); }

        public static WWW LoadFromCacheOrDownload(string url, Hash128 hash) { return new WWW(url, hash, 0); }
        public static WWW LoadFromCacheOrDownload(string url, Hash128 hash, uint crc) { return new WWW(url, hash, crc); }
        public static WWW LoadFromCacheOrDownload(string url, int version) { return LoadFromCacheOrDownload(url, version, 0); }
        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            Hash128 hash = new Hash128(0, 0, 0, (uint)version);
            return new WWW(url, hash, crc);
        }

        ~WWW() { DestroyWWW(false); }
        public void Dispose() { DestroyWWW(true); }

        static string[] FlattenHeaders(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            foreach (KeyValuePair<string, string> header in headers)
            {
                flat[i++] = header.Key;
                flat[i++] = header.Value;
            }
            return flat;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] iHeaders);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_WWW(WWW self, string url, ref Hash128 hash, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string GetURL(string url);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool enforceWebSecurityRestrictions();

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int bytesDownloaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int size { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ThreadPriority threadPriority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The body as UTF-8 text; empty while it may not be read.
        public string text
        {
            get
            {
                byte[] body = bytes;
                return body == null ? "" : Encoding.UTF8.GetString(body, 0, body.Length);
            }
        }

        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Texture2D GetTexture(bool markNonReadable);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);

        public AudioClip audioClip { get { return GetAudioClip(true); } }
        public AudioClip GetAudioClip(bool threeD) { return GetAudioClip(threeD, false); }
        public AudioClip GetAudioClip(bool threeD, bool stream) { return GetAudioClip(threeD, stream, 0); }
        public AudioClip GetAudioClip(bool threeD, bool stream, int audioType)
        {
            return GetAudioClipInternal(threeD, stream, false, audioType);
        }
        public AudioClip GetAudioClipCompressed(bool threeD, int audioType)
        {
            return GetAudioClipInternal(threeD, false, true, audioType);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern AudioClip GetAudioClipInternal(bool threeD, bool stream, bool compressed, int audioType);

        public Texture movie { get { return GetMovieTextureInternal(); } }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Texture GetMovieTextureInternal();
    }
}
