// Scenes for scripts: a scene by its handle, the scene list, build settings
// lookups, and the handle of a loading operation.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine.SceneManagement
{
    public partial struct Scene
    {
        public bool IsValid() { return IsValidInternal(m_Handle); }
        public bool isLoaded { get { return GetIsLoadedInternal(m_Handle); } }
        public string path { get { return GetPathInternal(m_Handle); } }
        public string name { get { return GetNameInternal(m_Handle); } set { SetNameInternal(m_Handle, value); } }
        public int buildIndex { get { return GetBuildIndexInternal(m_Handle); } }
        public int rootCount { get { return GetRootCountInternal(m_Handle); } }
        public bool isDirty { get { return GetIsDirtyInternal(m_Handle); } }
        public GameObject[] GetRootGameObjects()
        {
            var roots = new List<GameObject>(rootCount);
            GetRootGameObjects(roots);
            return roots.ToArray();
        }
        public void GetRootGameObjects(List<GameObject> rootGameObjects)
        {
            if (!IsValid())
                throw new ArgumentException("The scene is invalid.");
            GetRootGameObjectsInternal(m_Handle, rootGameObjects);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsValidInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsLoadedInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLoadingStateInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetBuildIndexInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetRootCountInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetPathInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetNameInternal(int sceneHandle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNameInternal(int sceneHandle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRootGameObjectsInternal(int sceneHandle, object resultRootList);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsDirtyInternal(int sceneHandle);
    }

    public partial class SceneManager
    {
        public static extern int sceneCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int sceneCountInBuildSettings { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Scene GetActiveScene() { Scene s; INTERNAL_CALL_GetActiveScene(out s); return s; }
        public static bool SetActiveScene(Scene scene) { return INTERNAL_CALL_SetActiveScene(ref scene); }
        public static Scene GetSceneAt(int index) { Scene s; INTERNAL_CALL_GetSceneAt(index, out s); return s; }
        public static Scene GetSceneByBuildIndex(int buildIndex) { Scene s; INTERNAL_CALL_GetSceneByBuildIndex(buildIndex, out s); return s; }
        public static Scene GetSceneByPath(string scenePath) { Scene s; INTERNAL_CALL_GetSceneByPath(scenePath, out s); return s; }
        public static Scene GetSceneByName(string name) { Scene s; INTERNAL_CALL_GetSceneByName(name, out s); return s; }
        public static Scene CreateScene(string sceneName) { Scene s; INTERNAL_CALL_CreateScene(sceneName, out s); return s; }
        public static void MergeScenes(Scene sourceScene, Scene destinationScene) { INTERNAL_CALL_MergeScenes(ref sourceScene, ref destinationScene); }
        public static void MoveGameObjectToScene(GameObject go, Scene scene) { INTERNAL_CALL_MoveGameObjectToScene(go, ref scene); }

        public static AsyncOperation LoadSceneAsync(string sceneName, LoadSceneMode mode) { return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, false); }
        public static AsyncOperation LoadSceneAsync(string sceneName) { return LoadSceneAsync(sceneName, LoadSceneMode.Single); }
        public static AsyncOperation LoadSceneAsync(int sceneBuildIndex, LoadSceneMode mode) { return LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, false); }
        // Without a mode the scene replaces the loaded ones.
        public static void LoadScene(string sceneName) { LoadScene(sceneName, LoadSceneMode.Single); }
        public static void LoadScene(int sceneBuildIndex) { LoadScene(sceneBuildIndex, LoadSceneMode.Single); }
        public static void LoadScene(string sceneName, LoadSceneMode mode) { LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, true); }
        public static void LoadScene(int sceneBuildIndex, LoadSceneMode mode) { LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, true); }
        public static AsyncOperation UnloadSceneAsync(string sceneName) { bool done; return UnloadSceneNameIndexInternal(sceneName, -1, false, out done); }
        public static AsyncOperation UnloadSceneAsync(int sceneBuildIndex) { bool done; return UnloadSceneNameIndexInternal("", sceneBuildIndex, false, out done); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern AsyncOperation LoadSceneAsyncNameIndexInternal(string sceneName, int sceneBuildIndex, bool isAdditive, bool mustCompleteNextFrame);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AsyncOperation UnloadSceneNameIndexInternal(string sceneName, int sceneBuildIndex, bool immediately, out bool outSuccess);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetActiveScene(out Scene value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SetActiveScene(ref Scene scene);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneAt(int index, out Scene value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneByBuildIndex(int buildIndex, out Scene value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneByPath(string scenePath, out Scene value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSceneByName(string name, out Scene value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CreateScene(string sceneName, out Scene value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MergeScenes(ref Scene sourceScene, ref Scene destinationScene);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MoveGameObjectToScene(GameObject go, ref Scene scene);
    }

    public static partial class SceneUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetScenePathByBuildIndex(int buildIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetBuildIndexByScenePath(string scenePath);
    }
}

namespace SorviEngine
{
    public partial class AsyncOperation
    {
        ~AsyncOperation() { if (m_Ptr != IntPtr.Zero) InternalDestroy(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int priority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool allowSceneActivation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
