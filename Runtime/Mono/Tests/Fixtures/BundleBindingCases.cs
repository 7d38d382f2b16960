// Case tables of the asset bundle, manifest and download cache bindings. The
// native side composes the files under the folder named by the environment
// variable SORVI_CASE_FOLDER and hands a case taking one argument its object.
using System;
using System.IO;
using SorviEngine;
using Object = SorviEngine.Object;

namespace GameCode
{
    static class CaseFolder
    {
        public static string Path(string name)
        {
            return System.IO.Path.Combine(Environment.GetEnvironmentVariable("SORVI_CASE_FOLDER"), name);
        }
    }

    public static class AssetBundleBindingCases
    {
        public static string NullBytesLoadNothingAndLogNothing()
        {
            return Check.All(Check.Equal(true, AssetBundle.LoadFromMemory(null) == null, "memory"),
                             Check.Equal(true, AssetBundle.LoadFromMemoryAsync(null) == null, "memory async"));
        }
        public static string ASceneBundleListsItsScenesAndNoAssets()
        {
            AssetBundle bundle = AssetBundle.LoadFromFile(CaseFolder.Path("scenes.sorvi3d"));
            if (bundle == null)
                return "no scene bundle";
            string result = Check.All(
                Check.Equal(true, bundle.isStreamedSceneAssetBundle, "streamed"),
                Check.Equal(0, bundle.GetAllAssetNames().Length, "asset names"),
                Check.Equal("Assets/Scenes/hall.sorvi Assets/Scenes/yard.sorvi",
                            string.Join(" ", bundle.GetAllScenePaths()), "scenes"),
                Check.Raises(() => bundle.LoadAsset("hall"), "InvalidOperationException",
                             "This method cannot be used on a streamed scene AssetBundle."));
            bundle.Unload(true);
            return result;
        }
        public static string ContainsIgnoresTheCaseOfLetters()
        {
            AssetBundle bundle = AssetBundle.LoadFromFile(CaseFolder.Path("props.sorvi3d"));
            if (bundle == null)
                return "no bundle";
            string result = Check.All(Check.Equal(true, bundle.Contains("ROCK"), "ROCK"),
                                      Check.Equal(true, bundle.Contains("assets/text/Tree.txt"), "full path"),
                                      Check.Equal(false, bundle.Contains("stone"), "stone"),
                                      Check.Equal("assets/text/rock.txt assets/text/tree.txt",
                                                  string.Join(" ", bundle.GetAllAssetNames()), "names"),
                                      Check.Equal(0, bundle.GetAllScenePaths().Length, "scenes"));
            bundle.Unload(true);
            return result;
        }
        public static string ReadingTheBundleOfAFreshRequestCompletesTheLoad()
        {
            AssetBundleCreateRequest request = AssetBundle.LoadFromFileAsync(CaseFolder.Path("props.sorvi3d"));
            AssetBundle bundle = request.assetBundle;
            if (bundle == null)
                return "no bundle";
            string result = Check.All(Check.Equal(true, request.isDone, "done"),
                                      Check.Equal(true, bundle.Contains("rock"), "rock"));
            bundle.Unload(true);
            return result;
        }
        public static string ObsoleteLoadsAnswerNull()
        {
            AssetBundle bundle = AssetBundle.LoadFromFile(CaseFolder.Path("props.sorvi3d"));
            if (bundle == null)
                return "no bundle";
#pragma warning disable 612
            string result = Check.All(Check.Equal(true, bundle.Load("rock", typeof(Object)) == null, "Load"),
                                      Check.Equal(true, bundle.LoadAll(typeof(Object)) == null, "LoadAll"),
                                      Check.Equal(true, bundle.LoadAsync("rock", typeof(Object)) == null, "LoadAsync"));
#pragma warning restore 612
            bundle.Unload(true);
            return result;
        }
        // The argument is a bundle whose resource file is gone.
        public static string UnloadingAfterTheFileWentLogs(AssetBundle bundle)
        {
            bundle.Unload(false);
            return "log:Resource file has already been unloaded.";
        }
    }

    public static class AssetBundleManifestBindingCases
    {
        // The argument: "a" needs "c" and "b", which both need "d"; "b" has a variant.
        public static string AllDependenciesListASharedOneOnceSorted(AssetBundleManifest manifest)
        {
            return Check.All(Check.Equal("b c d", string.Join(" ", manifest.GetAllDependencies("a")), "all"),
                             Check.Equal("b c", string.Join(" ", manifest.GetDirectDependencies("a")), "direct"),
                             Check.Equal("a b c d", string.Join(" ", manifest.GetAllAssetBundles()), "bundles"),
                             Check.Equal("b", string.Join(" ", manifest.GetAllAssetBundlesWithVariant()), "variants"),
                             Check.Equal(0, manifest.GetAllDependencies("nope").Length, "unknown all"),
                             Check.Equal(0, manifest.GetDirectDependencies("nope").Length, "unknown direct"));
        }
        public static string AnUnknownBundleHasAZeroHash(AssetBundleManifest manifest)
        {
            Hash128 hash = manifest.GetAssetBundleHash("nope");
            if (!hash.Equals(new Hash128(0, 0, 0, 0)))
                return "hash " + hash;
            return "log:AssetBundle with name \"nope\" doesn't exist in the AssetBundleManifest.";
        }
    }

    public static class CachingBindingCases
    {
        public static string ExpirationAboveTheLimitIsLoggedAndClamped()
        {
            Caching.expirationDelay = 20000000;
            if (Caching.expirationDelay != 12960000)
                return "delay " + Caching.expirationDelay;
            return "log:Cache expiration may not be higher then 12960000";
        }
        public static string NoSpaceIsFreeOnceTheOccupiedBytesPassTheMaximum()
        {
            long saved = Caching.maximumAvailableDiskSpace;
            Caching.maximumAvailableDiskSpace = 10;
            string result = Check.All(Check.Equal(true, Caching.ready, "ready"),
                                      Check.Equal(true, Caching.spaceOccupied > 10, "occupied " + Caching.spaceOccupied),
                                      Check.Equal(Caching.spaceOccupied, Caching.spaceUsed, "used"),
                                      Check.Equal(0L, Caching.spaceFree, "free"),
                                      Check.Equal(0L, Caching.spaceAvailable, "available"),
                                      Check.Equal(10L, Caching.maximumAvailableDiskSpace, "maximum"));
            Caching.maximumAvailableDiskSpace = saved;
            return result;
        }
        public static string UnsafeNamesAreRefusedAndDeleteNothing()
        {
            string sibling = CaseFolder.Path("Sorvi/WebPlayer/x/keep");
            string result = Check.All(Check.Equal(false, Caching.CleanNamedCache("../x"), "../x"),
                                      Check.Equal(false, Caching.CleanNamedCache(""), "empty"),
                                      Check.Equal(false, Caching.CleanNamedCache(null), "null"),
                                      Check.Equal(false, Caching.CleanNamedCache("Game/.."), "Game/.."),
                                      Check.Equal(false, Caching.CleanNamedCache("a\\b"), "backslash"),
                                      Check.Equal(false, Caching.CleanNamedCache(CaseFolder.Path("Other")), "absolute"),
                                      Check.Equal(false, Caching.CleanNamedCache("Outside"), "link out"),
                                      Check.Equal(true, File.Exists(sibling), "sibling"),
                                      Check.Equal(true, File.Exists(CaseFolder.Path("outside/keep")), "link target"));
            return result;
        }
        public static string ANamedCacheIsDeletedAndListedBefore()
        {
            string folder = CaseFolder.Path("Sorvi/WebPlayer/Cache/Other");
            string names = "";
            foreach (CacheIndex entry in Caching.index)
                names += entry.name + " ";
            return Check.All(Check.Equal("Game Other ", names, "index"),
                             Check.Equal(true, Caching.CleanNamedCache("Other"), "cleaned"),
                             Check.Equal(false, Directory.Exists(folder), "gone"));
        }
        public static string VersionsAreFoundByAddressAndHash()
        {
            Hash128 version = new Hash128(1, 2, 3, 4);
            return Check.All(Check.Equal(false, Caching.IsVersionCached("http://host/none.sorvi3d", version), "absent"),
                             Check.Equal(false, Caching.MarkAsUsed("http://host/none.sorvi3d", version), "mark absent"),
                             Check.Equal(-1, Caching.GetVersionFromCache("x"), "version"),
                             Check.Equal(false, Caching.DeleteFromCache("x"), "delete"));
        }
    }

    public static class CachingInUseBindingCases
    {
        public static string CleaningACacheInUseFails()
        {
            return Check.All(Check.Equal(false, Caching.CleanCache(), "clean"),
                             Check.Equal(true, Caching.spaceOccupied > 0, "occupied kept"));
        }
    }
}
