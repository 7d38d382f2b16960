using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    // A loaded asset bundle: its assets by name, its scenes, its unloading.
    public sealed partial class AssetBundle : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundleCreateRequest LoadFromFileAsync(string path, uint crc, ulong offset);
        public static AssetBundleCreateRequest LoadFromFileAsync(string path) { return LoadFromFileAsync(path, 0, 0); }
        public static AssetBundleCreateRequest LoadFromFileAsync(string path, uint crc) { return LoadFromFileAsync(path, crc, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle LoadFromFile(string path, uint crc, ulong offset);
        public static AssetBundle LoadFromFile(string path) { return LoadFromFile(path, 0, 0); }
        public static AssetBundle LoadFromFile(string path, uint crc) { return LoadFromFile(path, crc, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundleCreateRequest LoadFromMemoryAsync(byte[] binary, uint crc);
        public static AssetBundleCreateRequest LoadFromMemoryAsync(byte[] binary) { return LoadFromMemoryAsync(binary, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle LoadFromMemory(byte[] binary, uint crc);
        public static AssetBundle LoadFromMemory(byte[] binary) { return LoadFromMemory(binary, 0); }

        public extern bool isStreamedSceneAssetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Object mainAsset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllAssetNames();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllScenePaths();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);

        // The forms of an older interface: they always answer null.
        [Obsolete, MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);
        [Obsolete, MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);
        [Obsolete, MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetBundleRequest LoadAsync(string name, Type type);

        public Object LoadAsset(string name) { return LoadAsset(name, typeof(Object)); }
        public T LoadAsset<T>(string name) where T : Object { return (T)LoadAsset(name, typeof(T)); }
        public Object LoadAsset(string name, Type type)
        {
            CheckNameAndType(name, type);
            return LoadAsset_Internal(name, type);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Object LoadAsset_Internal(string name, Type type);

        public AssetBundleRequest LoadAssetAsync(string name) { return LoadAssetAsync(name, typeof(Object)); }
        public AssetBundleRequest LoadAssetAsync<T>(string name) { return LoadAssetAsync(name, typeof(T)); }
        public AssetBundleRequest LoadAssetAsync(string name, Type type)
        {
            CheckNameAndType(name, type);
            return LoadAssetAsync_Internal(name, type);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern AssetBundleRequest LoadAssetAsync_Internal(string name, Type type);

        public Object[] LoadAssetWithSubAssets(string name) { return LoadAssetWithSubAssets(name, typeof(Object)); }
        public Object[] LoadAssetWithSubAssets(string name, Type type)
        {
            CheckNameAndType(name, type);
            return LoadAssetWithSubAssets_Internal(name, type);
        }
        public Object[] LoadAllAssets() { return LoadAllAssets(typeof(Object)); }
        public Object[] LoadAllAssets(Type type)
        {
            if (type == null) throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetWithSubAssets_Internal("", type);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Object[] LoadAssetWithSubAssets_Internal(string name, Type type);

        public AssetBundleRequest LoadAllAssetsAsync() { return LoadAllAssetsAsync(typeof(Object)); }
        public AssetBundleRequest LoadAllAssetsAsync(Type type)
        {
            if (type == null) throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetWithSubAssetsAsync_Internal("", type);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern AssetBundleRequest LoadAssetWithSubAssetsAsync_Internal(string name, Type type);

        static void CheckNameAndType(string name, Type type)
        {
            if (name == null) throw new NullReferenceException("The input asset name cannot be null.");
            if (name.Length == 0) throw new ArgumentException("The input asset name cannot be empty.");
            if (type == null) throw new NullReferenceException("The input type cannot be null.");
        }
    }

    public partial class AssetBundleCreateRequest
    {
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableCompatibilityChecks();
    }

    public partial class AssetBundleRequest
    {
        internal Type m_Type;
        public extern Object asset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Object[] allAssets { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

namespace SorviEngine
{
    // The bundles of one build: names, hashes and dependencies.
    public sealed partial class AssetBundleManifest : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllAssetBundles();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllAssetBundlesWithVariant();
        public Hash128 GetAssetBundleHash(string assetBundleName)
        {
            Hash128 value;
            INTERNAL_CALL_GetAssetBundleHash(this, assetBundleName, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetAssetBundleHash(AssetBundleManifest self, string assetBundleName, out Hash128 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetDirectDependencies(string assetBundleName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllDependencies(string assetBundleName);
    }
}
