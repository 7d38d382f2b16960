// The navigation agent and the whole-mesh queries as scripts reach them.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine.AI
{
    // The answer of a point query on the navigation mesh.
    [StructLayout(LayoutKind.Sequential)]
    public struct NavMeshHit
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

    public sealed class NavMeshAgent : Behaviour
    {
        public bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(this, ref target); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SetDestination(NavMeshAgent self, ref Vector3 target);

        public extern float remainingDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool pathPending { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float speed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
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

        public static bool SamplePosition(Vector3 sourcePosition, out NavMeshHit hit, float maxDistance, int areaMask)
        {
            return INTERNAL_CALL_SamplePosition(ref sourcePosition, out hit, maxDistance, areaMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SamplePosition(ref Vector3 sourcePosition, out NavMeshHit hit, float maxDistance, int areaMask);
    }
}
