// The static navigation API and the navigation data types as scripts reach
// them: queries, areas, agent types, run-time data and links, paths and the
// run-time builder.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.AI
{
    // The answer of a point or ray query on the navigation mesh.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshQueryHit
    {
        Vector3 m_Position;
        Vector3 m_Normal;
        float m_Distance;
        int m_Mask;
        int m_Hit;

        public Vector3 position { get { return m_Position; } }
        public Vector3 normal { get { return m_Normal; } }
        public float distance { get { return m_Distance; } }
        public int mask { get { return m_Mask; } }
        public bool hit { get { return m_Hit != 0; } }
    }

    // One agent type's build settings, copied whole.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshBuildSettings
    {
        public int agentTypeID;
        public float agentRadius;
        public float agentHeight;
        public float agentSlope;
        public float agentClimb;
        public float ledgeDropHeight;
        public float maxJumpAcrossDistance;
        public float minRegionArea;
        public int manualCellSize;
        public float cellSize;
        public int manualTileSize;
        public int tileSize;
        public int accuratePlacement;

        public string[] ValidationReport(Bounds buildBounds) { return INTERNAL_CALL_InternalValidationReport(ref this, ref buildBounds); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] INTERNAL_CALL_InternalValidationReport(ref NavMeshBuildSettings settings, ref Bounds buildBounds);
    }

    // A link a script adds to the running mesh.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshLinkParams
    {
        public Vector3 startPosition;
        public Vector3 endPosition;
        public float costModifier;
        public int bidirectional;
        public float width;
        public int area;
        public int agentTypeID;
    }

    // One input of a run-time build.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshBuildSource
    {
        public Matrix4x4 transform;
        public Vector3 size;
        public int shape;
        public int area;
        public int sourceObjectID;
        public int componentID;

        public Object sourceObject { get { return InternalGetObject(sourceObjectID); } }
        public Component component { get { return InternalGetComponent(componentID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Component InternalGetComponent(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object InternalGetObject(int instanceID);
    }

    // What collecting sources does under one root.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshBuildMarkup
    {
        public int overrideArea;
        public int area;
        public int ignoreFromBuild;
        public int rootInstanceID;

        public GameObject root { get { return InternalGetRootGO(rootInstanceID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObject InternalGetRootGO(int instanceID);
    }

    public sealed class NavMeshTriangulation
    {
        public Vector3[] vertices;
        public int[] indices;
        public int[] areas;
    }

    public enum NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class NavMeshPath
    {
        internal IntPtr m_Ptr;
        internal Vector3[] m_corners;

        [MethodImpl(MethodImplOptions.InternalCall)] public extern NavMeshPath();
        ~NavMeshPath() { DestroyNavMeshPath(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void DestroyNavMeshPath();

        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetCornersNonAlloc(Vector3[] results);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Vector3[] CalculateCornersInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ClearCornersInternal();
        public extern NavMeshPathStatus status { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Vector3[] corners { get { if (m_corners == null) m_corners = CalculateCornersInternal(); return m_corners; } }
        public void ClearCorners() { ClearCornersInternal(); m_corners = null; }
    }

    public sealed class NavMeshData : Object
    {
        public NavMeshData() { Internal_Create(this, 0); }
        public NavMeshData(int agentTypeID) { Internal_Create(this, agentTypeID); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(NavMeshData self, int agentTypeID);

        public Bounds sourceBounds { get { Bounds b; INTERNAL_get_sourceBounds(out b); return b; } }
        public Vector3 position { get { Vector3 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public Quaternion rotation { get { Quaternion q; INTERNAL_get_rotation(out q); return q; } set { INTERNAL_set_rotation(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_sourceBounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_position(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rotation(ref Quaternion value);
    }

    public static class NavMeshBuilder
    {
        public static List<NavMeshBuildSource> CollectSources(Bounds includedWorldBounds, int includedLayerMask, int geometry,
                                                              int defaultArea, List<NavMeshBuildMarkup> markups)
        {
            return new List<NavMeshBuildSource>(INTERNAL_CALL_CollectSourcesInternal(includedLayerMask, ref includedWorldBounds,
                null, true, geometry, defaultArea, markups.ToArray()));
        }
        public static bool UpdateNavMeshData(NavMeshData data, NavMeshBuildSettings buildSettings,
                                             List<NavMeshBuildSource> sources, Bounds localBounds)
        {
            return INTERNAL_CALL_UpdateNavMeshDataListInternal(data, ref buildSettings, sources, ref localBounds);
        }
        public static AsyncOperation UpdateNavMeshDataAsync(NavMeshData data, NavMeshBuildSettings buildSettings,
                                                            List<NavMeshBuildSource> sources, Bounds localBounds)
        {
            return INTERNAL_CALL_UpdateNavMeshDataAsyncListInternal(data, ref buildSettings, sources, ref localBounds);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NavMeshBuildSource[] INTERNAL_CALL_CollectSourcesInternal(int includedLayerMask, ref Bounds includedWorldBounds, Transform root, bool useBounds, int geometry, int defaultArea, NavMeshBuildMarkup[] markups);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_UpdateNavMeshDataListInternal(NavMeshData data, ref NavMeshBuildSettings buildSettings, object sources, ref Bounds localBounds);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AsyncOperation INTERNAL_CALL_UpdateNavMeshDataAsyncListInternal(NavMeshData data, ref NavMeshBuildSettings buildSettings, object sources, ref Bounds localBounds);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Cancel(NavMeshData data);
    }

    public static partial class NavMesh
    {
        public const int AllAreas = -1;

        public delegate void OnNavMeshPreUpdate();
        public static OnNavMeshPreUpdate onPreUpdate;

        // Called by the navigation system at the start of its frame update.
        static void Internal_CallOnNavMeshPreUpdate()
        {
            if (onPreUpdate != null)
                onPreUpdate();
        }

        public static bool SamplePosition(Vector3 sourcePosition, out NavMeshQueryHit hit, float maxDistance, int areaMask)
        {
            return INTERNAL_CALL_SamplePosition(ref sourcePosition, out hit, maxDistance, areaMask);
        }
        public static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, out NavMeshQueryHit hit, int areaMask)
        {
            return INTERNAL_CALL_Raycast(ref sourcePosition, ref targetPosition, out hit, areaMask);
        }
        public static bool FindClosestEdge(Vector3 sourcePosition, out NavMeshQueryHit hit, int areaMask)
        {
            return INTERNAL_CALL_FindClosestEdge(ref sourcePosition, out hit, areaMask);
        }
        public static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath path)
        {
            path.ClearCorners();
            return INTERNAL_CALL_CalculatePathInternal(ref sourcePosition, ref targetPosition, areaMask, path);
        }
        public static NavMeshBuildSettings CreateSettings() { NavMeshBuildSettings s; INTERNAL_CALL_CreateSettings(out s); return s; }
        public static NavMeshBuildSettings GetSettingsByID(int agentTypeID) { NavMeshBuildSettings s; INTERNAL_CALL_GetSettingsByID(agentTypeID, out s); return s; }
        public static NavMeshBuildSettings GetSettingsByIndex(int index) { NavMeshBuildSettings s; INTERNAL_CALL_GetSettingsByIndex(index, out s); return s; }
        public static int AddLink(NavMeshLinkParams link, Vector3 position, Quaternion rotation) { return INTERNAL_CALL_AddLinkInternal(ref link, ref position, ref rotation); }
        public static int AddNavMeshData(NavMeshData data) { return AddNavMeshDataInternal(data); }
        public static int AddNavMeshData(NavMeshData data, Vector3 position, Quaternion rotation) { return INTERNAL_CALL_AddNavMeshDataTransformedInternal(data, ref position, ref rotation); }
        public static NavMeshTriangulation CalculateTriangulation() { return TriangulateInternal(); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Raycast(ref Vector3 sourcePosition, ref Vector3 targetPosition, out NavMeshQueryHit hit, int areaMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_FindClosestEdge(ref Vector3 sourcePosition, out NavMeshQueryHit hit, int areaMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SamplePosition(ref Vector3 sourcePosition, out NavMeshQueryHit hit, float maxDistance, int areaMask);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_RaycastFilter(ref Vector3 sourcePosition, ref Vector3 targetPosition, out NavMeshQueryHit hit, int agentTypeID, int areaMask);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_FindClosestEdgeFilter(ref Vector3 sourcePosition, out NavMeshQueryHit hit, int agentTypeID, int areaMask);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_SamplePositionFilter(ref Vector3 sourcePosition, out NavMeshQueryHit hit, float maxDistance, int agentTypeID, int areaMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CalculatePathInternal(ref Vector3 sourcePosition, ref Vector3 targetPosition, int areaMask, NavMeshPath path);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_CalculatePathFilterInternal(ref Vector3 sourcePosition, ref Vector3 targetPosition, NavMeshPath path, int agentTypeID, int areaMask, float[] costs);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetAreaCost(int areaIndex, float cost);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAreaCost(int areaIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLayerCost(int layer, float cost);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetLayerCost(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetAreaFromName(string areaName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNavMeshLayerFromName(string layerName);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetAvoidancePredictionTime(float t);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float GetAvoidancePredictionTime();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetPathfindingIterationsPerFrame(int iter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetPathfindingIterationsPerFrame();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int AddNavMeshDataInternal(NavMeshData navMeshData);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_AddNavMeshDataTransformedInternal(NavMeshData navMeshData, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void RemoveNavMeshDataInternal(int handle);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool IsValidNavMeshDataHandle(int handle);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool InternalSetOwner(int dataID, int ownerID);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object InternalGetOwner(int dataID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_AddLinkInternal(ref NavMeshLinkParams link, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void RemoveLinkInternal(int handle);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsValidLinkHandle(int handle);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool InternalSetLinkOwner(int linkID, int ownerID);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object InternalGetLinkOwner(int linkID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CreateSettings(out NavMeshBuildSettings settings);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RemoveSettings(int agentTypeID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSettingsByID(int agentTypeID, out NavMeshBuildSettings settings);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetSettingsByIndex(int index, out NavMeshBuildSettings settings);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetSettingsCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetSettingsNameFromID(int agentTypeID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Triangulate(out Vector3[] vertices, out int[] indices);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern NavMeshTriangulation TriangulateInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddOffMeshLinks();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RestoreNavMesh();
    }
}
