// The object side of the legacy networking: view ids, players, message
// infos, the RPC attribute, the state stream and the calls of a view.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum RPCMode { Server = 0, Others = 1, All = 2, OthersBuffered = 5, AllBuffered = 6 }

    // The engine's three words: level prefix, id, type.
    public partial struct NetworkViewID
    {
        internal uint a;
        internal uint b;
        internal uint c;

        public static NetworkViewID unassigned
        {
            get { NetworkViewID id; INTERNAL_get_unassigned(out id); return id; }
        }
        public bool isMine { get { return INTERNAL_CALL_Internal_IsMine(ref this); } }
        public NetworkPlayer owner
        {
            get { NetworkPlayer player; player.index = INTERNAL_CALL_Internal_GetOwner(ref this); return player; }
        }
        public override string ToString() { return INTERNAL_CALL_Internal_GetString(ref this); }
        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            NetworkViewID id = (NetworkViewID)other;
            return INTERNAL_CALL_Internal_Compare(ref this, ref id);
        }
        public override int GetHashCode() { return (int)(a ^ b ^ c); }
        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs)
        {
            return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs);
        }
        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !(lhs == rhs); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_unassigned(out NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_IsMine(ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_CALL_Internal_GetOwner(ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_Compare(ref NetworkViewID lhs, ref NetworkViewID rhs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string INTERNAL_CALL_Internal_GetString(ref NetworkViewID value);
    }

    public partial struct NetworkPlayer
    {
        public int index;
        public override string ToString() { return index.ToString(); }
        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index == rhs.index; }
        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index != rhs.index; }
        public override bool Equals(object other) { return other is NetworkPlayer && ((NetworkPlayer)other).index == index; }
        public override int GetHashCode() { return index; }
    }

    public partial struct NetworkMessageInfo
    {
        double m_TimeStamp;
        int m_Sender;
        uint m_ViewA;
        uint m_ViewB;
        uint m_ViewC;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { NetworkPlayer player; player.index = m_Sender; return player; } }
        public NetworkViewID networkView
        {
            get { NetworkViewID id; id.a = m_ViewA; id.b = m_ViewB; id.c = m_ViewC; return id; }
        }
    }

    public sealed partial class BitStream
    {
        internal IntPtr m_Ptr;

        public extern bool isReading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isWriting { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void Serialize(ref bool value)
        {
            int flag = value ? 1 : 0;
            Serializeb(ref flag);
            value = flag != 0;
        }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { INTERNAL_CALL_Serializeq(this, ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(this, ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { INTERNAL_CALL_Serializev(this, ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(this, ref value, maxDelta); }
        public void Serialize(ref NetworkViewID value) { INTERNAL_CALL_Serializen(this, ref value); }
        public void Serialize(ref string value) { Serialize_(ref value); }
        void Serialize_(ref string value) { Serialize(this, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeb(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializec(ref char value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializes(ref short value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializei(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializef(ref float value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Serializeq(BitStream self, ref Quaternion value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Serializev(BitStream self, ref Vector3 value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Serializen(BitStream self, ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Serialize(BitStream self, ref string value);
    }

    public partial class NetworkView
    {
        public void RPC(string name, RPCMode mode, params object[] args) { Internal_RPC(this, name, mode, args); }
        public void RPC(string name, NetworkPlayer target, params object[] args)
        {
            INTERNAL_CALL_Internal_RPC_Target(this, name, ref target, args);
        }
        public extern Component observed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern NetworkStateSynchronization stateSynchronization
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int group
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public NetworkViewID viewID
        {
            get { NetworkViewID id; Internal_GetViewID(out id); return id; }
            set { INTERNAL_CALL_Internal_SetViewID(this, ref value); }
        }
        public bool SetScope(NetworkPlayer player, bool relevancy) { return INTERNAL_CALL_SetScope(this, ref player, relevancy); }
        public static NetworkView Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(ref viewID); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_RPC(NetworkView view, string name, RPCMode mode, object[] args);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_RPC_Target(NetworkView view, string name, ref NetworkPlayer target,
                                                             object[] args);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_GetViewID(out NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_SetViewID(NetworkView self, ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_SetScope(NetworkView self, ref NetworkPlayer player, bool relevancy);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern NetworkView INTERNAL_CALL_Find(ref NetworkViewID viewID);
    }

    public partial class Network
    {
        public static NetworkViewID AllocateViewID() { NetworkViewID id; Internal_AllocateViewID(out id); return id; }
        public static void Destroy(NetworkViewID viewID) { INTERNAL_CALL_Destroy(ref viewID); }
        public static void Destroy(Object target)
        {
            GameObject gameObject = target as GameObject;
            Component component = target as Component;
            if (component != null)
                gameObject = component.gameObject;
            NetworkView view = gameObject != null ? gameObject.GetComponent(typeof(NetworkView)) as NetworkView : null;
            if (view != null)
                Destroy(view.viewID);
        }
        public static void DestroyPlayerObjects(NetworkPlayer player) { INTERNAL_CALL_DestroyPlayerObjects(ref player); }
        public static void RemoveRPCs(NetworkPlayer player)
        {
            NetworkViewID all = NetworkViewID.unassigned;
            INTERNAL_CALL_Internal_RemoveRPCs(ref player, ref all, 0xFFFFFFFFu);
        }
        public static void RemoveRPCs(NetworkPlayer player, int group)
        {
            NetworkViewID all = NetworkViewID.unassigned;
            INTERNAL_CALL_Internal_RemoveRPCs(ref player, ref all, 1u << group);
        }
        public static void RemoveRPCs(NetworkViewID viewID)
        {
            NetworkPlayer everyone; everyone.index = -1;
            INTERNAL_CALL_Internal_RemoveRPCs(ref everyone, ref viewID, 0xFFFFFFFFu);
        }
        public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
        {
            return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_AllocateViewID(out NetworkViewID id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Destroy(ref NetworkViewID viewID);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DestroyPlayerObjects(ref NetworkPlayer player);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_RemoveRPCs(ref NetworkPlayer player, ref NetworkViewID viewID,
                                                             uint channelMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Instantiate(Object prefab, ref Vector3 position, ref Quaternion rotation,
                                                       int group);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLevelPrefix(int prefix);
    }

    public enum NetworkStateSynchronization { Off = 0, ReliableDeltaCompressed = 1, Unreliable = 2 }
}
