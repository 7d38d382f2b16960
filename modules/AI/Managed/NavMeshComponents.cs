// The navigation components scripts drive: the agent, the obstacle and the
// off-mesh link, and the record of the link an agent is on or heads for.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.AI
{
    public enum OffMeshLinkType { LinkTypeManual = 0, LinkTypeDropDown = 1, LinkTypeJumpAcross = 2 }
    public enum ObstacleAvoidanceType { NoObstacleAvoidance = 0, LowQualityObstacleAvoidance = 1, MedQualityObstacleAvoidance = 2, GoodQualityObstacleAvoidance = 3, HighQualityObstacleAvoidance = 4 }
    public enum NavMeshObstacleShape { Capsule = 0, Box = 1 }

    [StructLayout(LayoutKind.Sequential)]
    public struct OffMeshLinkData
    {
        int m_Valid;
        int m_Activated;
        int m_InstanceID;
        OffMeshLinkType m_LinkType;
        Vector3 m_StartPos;
        Vector3 m_EndPos;

        public bool valid { get { return m_Valid != 0; } }
        public bool activated { get { return m_Activated != 0; } }
        public OffMeshLinkType linkType { get { return m_LinkType; } }
        public Vector3 startPos { get { return m_StartPos; } }
        public Vector3 endPos { get { return m_EndPos; } }
        public OffMeshLink offMeshLink { get { return GetOffMeshLinkInternal(m_InstanceID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern OffMeshLink GetOffMeshLinkInternal(int instanceID);
    }

    public sealed class NavMeshAgent : Behaviour
    {
        public bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(this, ref target); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SetDestination(NavMeshAgent self, ref Vector3 target);
        public Vector3 destination { get { Vector3 v; INTERNAL_get_destination(out v); return v; } set { INTERNAL_set_destination(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_destination(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_destination(ref Vector3 value);
        public extern float stoppingDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_velocity(ref Vector3 value);
        public Vector3 nextPosition { get { Vector3 v; INTERNAL_get_nextPosition(out v); return v; } set { INTERNAL_set_nextPosition(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_nextPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_nextPosition(ref Vector3 value);
        public Vector3 steeringTarget { get { Vector3 v; INTERNAL_get_steeringTarget(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_steeringTarget(out Vector3 value);
        public Vector3 desiredVelocity { get { Vector3 v; INTERNAL_get_desiredVelocity(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_desiredVelocity(out Vector3 value);
        public extern float remainingDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float baseOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isOnOffMeshLink { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ActivateCurrentOffMeshLink(bool activated);
        public OffMeshLinkData currentOffMeshLinkData { get { return GetCurrentOffMeshLinkDataInternal(); } }
        public OffMeshLinkData nextOffMeshLinkData { get { return GetNextOffMeshLinkDataInternal(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern OffMeshLinkData GetCurrentOffMeshLinkDataInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern OffMeshLinkData GetNextOffMeshLinkDataInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CompleteOffMeshLink();
        public extern bool autoTraverseOffMeshLink { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autoBraking { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autoRepath { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool hasPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool pathPending { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPathStale { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern NavMeshPathStatus pathStatus { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector3 pathEndPosition { get { Vector3 v; INTERNAL_get_pathEndPosition(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pathEndPosition(out Vector3 value);
        public bool Warp(Vector3 newPosition) { return INTERNAL_CALL_Warp(this, ref newPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Warp(NavMeshAgent self, ref Vector3 newPosition);
        public void Move(Vector3 offset) { INTERNAL_CALL_Move(this, ref offset); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Move(NavMeshAgent self, ref Vector3 offset);
        public void Stop() { StopInternal(); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void StopInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Resume();
        public extern bool isStopped { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ResetPath();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SetPath(NavMeshPath path);
        public NavMeshPath path { get { NavMeshPath p = new NavMeshPath(); CopyPathTo(p); return p; } set { SetPath(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void CopyPathTo(NavMeshPath path);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool FindClosestEdge(out NavMeshQueryHit hit);
        public bool Raycast(Vector3 targetPosition, out NavMeshQueryHit hit) { return INTERNAL_CALL_Raycast(this, ref targetPosition, out hit); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Raycast(NavMeshAgent self, ref Vector3 targetPosition, out NavMeshQueryHit hit);
        public bool CalculatePath(Vector3 targetPosition, NavMeshPath path) { path.ClearCorners(); return INTERNAL_CALL_CalculatePathInternal(this, ref targetPosition, path); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CalculatePathInternal(NavMeshAgent self, ref Vector3 targetPosition, NavMeshPath path);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SamplePathPosition(int areaMask, float maxDistance, out NavMeshQueryHit hit);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetAreaCost(int areaIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetLayerCost(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAreaCost(int areaIndex, float areaCost);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLayerCost(int layer, float cost);
        public Object navMeshOwner { get { return GetOwnerInternal(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Object GetOwnerInternal();
        public extern int areaMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int walkableMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float speed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float acceleration { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool updatePosition { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool updateRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool updateUpAxis { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ObstacleAvoidanceType obstacleAvoidanceType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int avoidancePriority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isOnNavMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed class NavMeshObstacle : Behaviour
    {
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_velocity(ref Vector3 value);
        public extern bool carving { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool carveOnlyStationary { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float carvingMoveThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float carvingTimeToStationary { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern NavMeshObstacleShape shape { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void FitExtents();
    }

    public sealed class OffMeshLink : Behaviour
    {
        public extern bool activated { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool occupied { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float costOverride { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool biDirectional { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int area { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int navMeshLayer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autoUpdatePositions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Transform startTransform { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Transform endTransform { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void UpdatePositions();
    }
}
