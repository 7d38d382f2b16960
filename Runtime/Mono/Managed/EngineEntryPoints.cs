// Classes and entry points the engine looks up by name; most have no work
// to do yet and grow with the bindings that use them.
using System;

namespace SorviEngine
{
    public class _AndroidJNIHelper
    {
    }
    public class AndroidJNIHelper
    {
    }
    public partial class AnimationCurve
    {
    }
    public class AssemblyIsEditorAssembly
    {
    }
    // One named cache of Caching.index: its name, the bytes it uses and when it expires.
    public class CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }
    public class ContextMenu
    {
    }
    public class DiagnosticSwitch
    {
        internal static void AppendDiagnosticSwitchToList() {}
    }
    public class EnumInfo
    {
        internal static void CreateEnumInfoFromNativeEnum() {}
    }
    public partial class Gradient
    {
    }
    public class HelpURLAttribute
    {
    }
    // One host of a master server's list, filled by MasterServer.PollHostList.
    public sealed class HostData
    {
        int m_Nat;
        string m_GameType;
        string m_GameName;
        int m_ConnectedPlayers;
        int m_PlayerLimit;
        string[] m_IP;
        int m_Port;
        bool m_PasswordProtected;
        string m_Comment;
        string m_GUID;

        public bool useNat { get { return m_Nat != 0; } set { m_Nat = value ? 1 : 0; } }
        public string gameType { get { return m_GameType; } set { m_GameType = value; } }
        public string gameName { get { return m_GameName; } set { m_GameName = value; } }
        public int connectedPlayers { get { return m_ConnectedPlayers; } set { m_ConnectedPlayers = value; } }
        public int playerLimit { get { return m_PlayerLimit; } set { m_PlayerLimit = value; } }
        public string[] ip { get { return m_IP; } set { m_IP = value; } }
        public int port { get { return m_Port; } set { m_Port = value; } }
        public bool passwordProtected { get { return m_PasswordProtected; } set { m_PasswordProtected = value; } }
        public string comment { get { return m_Comment; } set { m_Comment = value; } }
        public string guid { get { return m_GUID; } set { m_GUID = value; } }
    }
    // On OnRenderImage: the effect runs right after the opaque objects and the skybox.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }
    // On OnRenderImage: the effects after this one work in LDR.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
    public partial class LightmapData
    {
    }
    public partial struct NetworkMessageInfo
    {
    }
    public partial struct NetworkPlayer
    {
    }
    public partial struct NetworkViewID
    {
    }
    // One input of a procedural material, as GetProceduralPropertyDescriptions lists it.
    public sealed class ProceduralPropertyDescription
    {
        public string name;
        public string label;
        public string group;
        public ProceduralPropertyType type;
        public bool hasRange;
        public float minimum;
        public float maximum;
        public float step;
        public string[] enumOptions;
        public string[] componentLabels;
    }
    public enum ProceduralPropertyType
    {
        Boolean = 0, Float = 1, Vector2 = 2, Vector3 = 3, Vector4 = 4, Color3 = 5, Color4 = 6, Enum = 7, Texture = 8
    }
    public class PropertyName
    {
    }
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public sealed class RPC : Attribute
    {
    }
    public class TrackedReference
    {
    }
    public partial class WWW
    {
    }
}

namespace SorviEngine.Events
{
    public class SorviEventBase
    {
    }
}

namespace SorviEngine.Profiling
{
    public partial class CustomSampler
    {
    }
    public partial class Recorder
    {
    }
    public partial class Sampler
    {
    }
}

namespace SorviEngine.Rendering
{
    public partial class CommandBuffer
    {
    }
    public class GraphicsDeviceType
    {
    }
    public struct ReflectionProbeBlendInfo
    {
        public ReflectionProbe probe;
        public float weight;
    }
    public partial struct SphericalHarmonicsL2
    {
    }
}

namespace SorviEngine.Runtime.Networking.PlayerConnection
{
    public class PlayerConnection
    {
        internal static void ConnectedCallbackInternal() {}
        internal static void DisconnectedCallback() {}
        internal static void MessageCallbackInternal() {}
    }
}

namespace SorviEngine.SceneManagement
{
    // A scene as scripts see it: the scene manager's handle.
    public partial struct Scene
    {
        int m_Handle;
        internal Scene(int handle) { m_Handle = handle; }
        public int handle { get { return m_Handle; } }
    }

    // How a scene was loaded.
    public enum LoadSceneMode
    {
        Single = 0,
        Additive = 1,
    }

    public partial class SceneManager
    {
        public static event System.Action<Scene, LoadSceneMode> sceneLoaded;
        public static event System.Action<Scene> sceneUnloaded;
        public static event System.Action<Scene, Scene> activeSceneChanged;

        internal static void Internal_ActiveSceneChanged(int previousHandle, int newHandle)
        {
            var handler = activeSceneChanged;
            if (handler != null)
                handler(new Scene(previousHandle), new Scene(newHandle));
        }
        // The engine's first-scene mode (2) is a single load to scripts.
        internal static void Internal_SceneLoaded(int handle, int mode)
        {
            var handler = sceneLoaded;
            if (handler != null)
                handler(new Scene(handle), mode == (int)LoadSceneMode.Additive ? LoadSceneMode.Additive : LoadSceneMode.Single);
        }
        internal static void Internal_SceneUnloaded(int handle)
        {
            var handler = sceneUnloaded;
            if (handler != null)
                handler(new Scene(handle));
        }
    }
}


namespace SorviEngine.Windows.Speech
{
    public partial class DictationRecognizer
    {
        internal static void DictationRecognizer_InvokeCompletedEvent() {}
        internal static void DictationRecognizer_InvokeErrorEvent() {}
        internal static void DictationRecognizer_InvokeHypothesisGeneratedEvent() {}
        internal static void DictationRecognizer_InvokeResultGeneratedEvent() {}
    }
    public partial class PhraseRecognitionSystem
    {
        internal static void PhraseRecognitionSystem_InvokeErrorEvent() {}
        internal static void PhraseRecognitionSystem_InvokeStatusChangedEvent() {}
    }
    public partial class PhraseRecognizer
    {
        internal static void InvokePhraseRecognizedEvent() {}
        internal static void MarshalSemanticMeaning() {}
    }
}
