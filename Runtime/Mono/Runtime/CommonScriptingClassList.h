#pragma once

// The common class cache's entries in record order: kind, field name,
// namespace, class, method (null for a class entry), silent when missing.
#define SORVI_COMMON_SCRIPTING_CLASSES(X)                                                                              \
    X(CLASS, _AndroidJNIHelper, "SorviEngine", "_AndroidJNIHelper", nullptr, true)                                     \
    X(CLASS, AndroidJNIHelper, "SorviEngine", "AndroidJNIHelper", nullptr, true)                                       \
    X(CLASS, AnimationCurve, "SorviEngine", "AnimationCurve", nullptr, false)                                          \
    X(METHOD, Application_CallLogCallback, "SorviEngine", "Application", "CallLogCallback", false)                     \
    X(CLASS, AssemblyIsEditorAssembly, "SorviEngine", "AssemblyIsEditorAssembly", nullptr, false)                      \
    X(CLASS, AssetBundleCreateRequest, "SorviEngine", "AssetBundleCreateRequest", nullptr, false)                      \
    X(CLASS, AssetBundleRequest, "SorviEngine", "AssetBundleRequest", nullptr, false)                                  \
    X(CLASS, AsyncOperation, "SorviEngine", "AsyncOperation", nullptr, false)                                          \
    X(METHOD, AttributeHelperEngine_CheckIsEditorScript, "SorviEngine", "AttributeHelperEngine",                       \
      "CheckIsEditorScript", false)                                                                                    \
    X(METHOD, AttributeHelperEngine_GetDefaultExecutionOrderFor, "SorviEngine", "AttributeHelperEngine",               \
      "GetDefaultExecutionOrderFor", false)                                                                            \
    X(METHOD, AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "SorviEngine", "AttributeHelperEngine", \
      "GetParentTypeDisallowingMultipleInclusion", false)                                                              \
    X(METHOD, AttributeHelperEngine_GetRequiredComponents, "SorviEngine", "AttributeHelperEngine",                     \
      "GetRequiredComponents", false)                                                                                  \
    X(CLASS, Behaviour, "SorviEngine", "Behaviour", nullptr, true)                                                     \
    X(CLASS, BitStream, "SorviEngine", "BitStream", nullptr, false)                                                    \
    X(CLASS, BoneWeight, "SorviEngine", "BoneWeight", nullptr, true)                                                   \
    X(CLASS, Bounds, "SorviEngine", "Bounds", nullptr, true)                                                           \
    X(CLASS, CacheIndex, "SorviEngine", "CacheIndex", nullptr, true)                                                   \
    X(CLASS, Camera, "SorviEngine", "Camera", nullptr, true)                                                           \
    X(METHOD, Camera_FireOnPostRender, "SorviEngine", "Camera", "FireOnPostRender", false)                             \
    X(METHOD, Camera_FireOnPreCull, "SorviEngine", "Camera", "FireOnPreCull", false)                                   \
    X(METHOD, Camera_FireOnPreRender, "SorviEngine", "Camera", "FireOnPreRender", false)                               \
    X(CLASS, Color, "SorviEngine", "Color", nullptr, true)                                                             \
    X(CLASS, Color32, "SorviEngine", "Color32", nullptr, true)                                                         \
    X(CLASS, Component, "SorviEngine", "Component", nullptr, false)                                                    \
    X(CLASS, ContextMenu, "SorviEngine", "ContextMenu", nullptr, false)                                                \
    X(CLASS, Coroutine, "SorviEngine", "Coroutine", nullptr, false)                                                    \
    X(METHOD, CullingGroup_SendEvents, "SorviEngine", "CullingGroup", "SendEvents", false)                             \
    X(CLASS, CustomRenderTexture, "SorviEngine", "CustomRenderTexture", nullptr, true)                                 \
    X(CLASS, CustomRenderTextureUpdateZone, "SorviEngine", "CustomRenderTextureUpdateZone", nullptr, true)             \
    X(CLASS, DefaultExecutionOrder, "SorviEngine", "DefaultExecutionOrder", nullptr, true)                             \
    X(CLASS, DiagnosticSwitch, "SorviEngine", "DiagnosticSwitch", nullptr, true)                                       \
    X(METHOD, DiagnosticSwitch_AppendDiagnosticSwitchToList, "SorviEngine", "DiagnosticSwitch",                        \
      "AppendDiagnosticSwitchToList", true)                                                                            \
    X(CLASS, Display, "SorviEngine", "Display", nullptr, true)                                                         \
    X(METHOD, Display_FireDisplaysUpdated, "SorviEngine", "Display", "FireDisplaysUpdated", false)                     \
    X(METHOD, Display_RecreateDisplayList, "SorviEngine", "Display", "RecreateDisplayList", false)                     \
    X(METHOD, EnumInfo_CreateEnumInfoFromNativeEnum, "SorviEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", true)  \
    X(CLASS, SorviEventBase, "SorviEngine.Events", "SorviEventBase", nullptr, true)                                    \
    X(CLASS, Playable, "SorviEngine.Experimental.Director", "Playable", nullptr, false)                                \
    X(CLASS, PlayableGraph, "SorviEngine.Experimental.Director", "PlayableGraph", nullptr, true)                       \
    X(CLASS, PlayableHandle, "SorviEngine.Experimental.Director", "PlayableHandle", nullptr, true)                     \
    X(CLASS, PlayableOutput, "SorviEngine.Experimental.Director", "PlayableOutput", nullptr, true)                     \
    X(CLASS, ScriptPlayable, "SorviEngine.Experimental.Director", "ScriptPlayable", nullptr, false)                    \
    X(CLASS, ScriptPlayableOutput, "SorviEngine.Experimental.Director", "ScriptPlayableOutput", nullptr, true)         \
    X(CLASS, CullingParameters, "SorviEngine.Experimental.Rendering", "CullingParameters", nullptr, true)              \
    X(CLASS, CullResults, "SorviEngine.Experimental.Rendering", "CullResults", nullptr, true)                          \
    X(CLASS, DrawShadowsSettings, "SorviEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr, true)          \
    X(METHOD, RenderLoop_PrepareRenderLoop_Internal, "SorviEngine.Experimental.Rendering", "RenderLoop",               \
      "PrepareRenderLoop_Internal", false)                                                                             \
    X(CLASS, ShadowSplitData, "SorviEngine.Experimental.Rendering", "ShadowSplitData", nullptr, true)                  \
    X(CLASS, VisibleLight, "SorviEngine.Experimental.Rendering", "VisibleLight", nullptr, true)                        \
    X(CLASS, VisibleReflectionProbe, "SorviEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr, true)    \
    X(CLASS, ExposedReference_1, "SorviEngine", "ExposedReference`1", nullptr, true)                                   \
    X(CLASS, Gradient, "SorviEngine", "Gradient", nullptr, false)                                                      \
    X(CLASS, GradientAlphaKey, "SorviEngine", "GradientAlphaKey", nullptr, true)                                       \
    X(CLASS, GradientColorKey, "SorviEngine", "GradientColorKey", nullptr, true)                                       \
    X(CLASS, HelpURLAttribute, "SorviEngine", "HelpURLAttribute", nullptr, true)                                       \
    X(CLASS, HideInInspector, "SorviEngine", "HideInInspector", nullptr, true)                                         \
    X(CLASS, HostData, "SorviEngine", "HostData", nullptr, false)                                                      \
    X(CLASS, ImageEffectOpaque, "SorviEngine", "ImageEffectOpaque", nullptr, true)                                     \
    X(CLASS, ImageEffectTransformsToLDR, "SorviEngine", "ImageEffectTransformsToLDR", nullptr, true)                   \
    X(CLASS, ISerializationCallbackReceiver, "SorviEngine", "ISerializationCallbackReceiver", nullptr, false)          \
    X(METHOD, ISerializationCallbackReceiver_OnAfterDeserialize, "SorviEngine", "ISerializationCallbackReceiver",      \
      "OnAfterDeserialize", true)                                                                                      \
    X(METHOD, ISerializationCallbackReceiver_OnBeforeSerialize, "SorviEngine", "ISerializationCallbackReceiver",       \
      "OnBeforeSerialize", true)                                                                                       \
    X(CLASS, Keyframe, "SorviEngine", "Keyframe", nullptr, false)                                                      \
    X(CLASS, LayerMask, "SorviEngine", "LayerMask", nullptr, true)                                                     \
    X(CLASS, LightmapData, "SorviEngine", "LightmapData", nullptr, true)                                               \
    X(CLASS, LOD, "SorviEngine", "LOD", nullptr, true)                                                                 \
    X(CLASS, Matrix4x4, "SorviEngine", "Matrix4x4", nullptr, true)                                                     \
    X(CLASS, MonoBehaviour, "SorviEngine", "MonoBehaviour", nullptr, false)                                            \
    X(CLASS, NetworkMessageInfo, "SorviEngine", "NetworkMessageInfo", nullptr, false)                                  \
    X(CLASS, NetworkPlayer, "SorviEngine", "NetworkPlayer", nullptr, false)                                            \
    X(CLASS, NetworkViewID, "SorviEngine", "NetworkViewID", nullptr, false)                                            \
    X(CLASS, Object, "SorviEngine", "Object", nullptr, false)                                                          \
    X(CLASS, Plane, "SorviEngine", "Plane", nullptr, true)                                                             \
    X(CLASS, PreferBinarySerialization, "SorviEngine", "PreferBinarySerialization", nullptr, false)                    \
    X(CLASS, ProceduralPropertyDescription, "SorviEngine", "ProceduralPropertyDescription", nullptr, true)             \
    X(CLASS, CustomSampler, "SorviEngine.Profiling", "CustomSampler", nullptr, true)                                   \
    X(CLASS, Recorder, "SorviEngine.Profiling", "Recorder", nullptr, true)                                             \
    X(CLASS, Sampler, "SorviEngine.Profiling", "Sampler", nullptr, true)                                               \
    X(CLASS, PropertyName, "SorviEngine", "PropertyName", nullptr, true)                                               \
    X(CLASS, Quaternion, "SorviEngine", "Quaternion", nullptr, true)                                                   \
    X(CLASS, Rect, "SorviEngine", "Rect", nullptr, true)                                                               \
    X(CLASS, RectOffset, "SorviEngine", "RectOffset", nullptr, true)                                                   \
    X(METHOD, RectTransform_SendReapplyDrivenProperties, "SorviEngine", "RectTransform",                               \
      "SendReapplyDrivenProperties", false)                                                                            \
    X(CLASS, CommandBuffer, "SorviEngine.Rendering", "CommandBuffer", nullptr, true)                                   \
    X(CLASS, GraphicsDeviceType, "SorviEngine.Rendering", "GraphicsDeviceType", nullptr, true)                         \
    X(CLASS, ReflectionProbeBlendInfo, "SorviEngine.Rendering", "ReflectionProbeBlendInfo", nullptr, true)             \
    X(CLASS, SphericalHarmonicsL2, "SorviEngine.Rendering", "SphericalHarmonicsL2", nullptr, true)                     \
    X(CLASS, RenderTexture, "SorviEngine", "RenderTexture", nullptr, true)                                             \
    X(CLASS, Resolution, "SorviEngine", "Resolution", nullptr, true)                                                   \
    X(CLASS, ResourceRequest, "SorviEngine", "ResourceRequest", nullptr, false)                                        \
    X(CLASS, RPC, "SorviEngine", "RPC", nullptr, false)                                                                \
    X(METHOD, PlayerConnection_ConnectedCallbackInternal, "SorviEngine.Runtime.Networking.PlayerConnection",           \
      "PlayerConnection", "ConnectedCallbackInternal", false)                                                          \
    X(METHOD, PlayerConnection_DisconnectedCallback, "SorviEngine.Runtime.Networking.PlayerConnection",                \
      "PlayerConnection", "DisconnectedCallback", false)                                                               \
    X(METHOD, PlayerConnection_MessageCallbackInternal, "SorviEngine.Runtime.Networking.PlayerConnection",             \
      "PlayerConnection", "MessageCallbackInternal", false)                                                            \
    X(CLASS, SceneManager, "SorviEngine.SceneManagement", "SceneManager", nullptr, false)                              \
    X(METHOD, SceneManager_Internal_ActiveSceneChanged, "SorviEngine.SceneManagement", "SceneManager",                 \
      "Internal_ActiveSceneChanged", false)                                                                            \
    X(METHOD, SceneManager_Internal_SceneLoaded, "SorviEngine.SceneManagement", "SceneManager",                        \
      "Internal_SceneLoaded", false)                                                                                   \
    X(METHOD, SceneManager_Internal_SceneUnloaded, "SorviEngine.SceneManagement", "SceneManager",                      \
      "Internal_SceneUnloaded", false)                                                                                 \
    X(CLASS, ScriptableObject, "SorviEngine", "ScriptableObject", nullptr, false)                                      \
    X(METHOD, SendMouseEvents_DoSendMouseEvents, "SorviEngine", "SendMouseEvents", "DoSendMouseEvents", false)         \
    X(METHOD, SendMouseEvents_SetMouseMoved, "SorviEngine", "SendMouseEvents", "SetMouseMoved", false)                 \
    X(CLASS, FormerlySerializedAsAttribute, "SorviEngine.Serialization", "FormerlySerializedAsAttribute", nullptr,     \
      false)                                                                                                           \
    X(CLASS, SerializeField, "SorviEngine", "SerializeField", nullptr, false)                                          \
    X(CLASS, SerializePrivateVariables, "SorviEngine", "SerializePrivateVariables", nullptr, false)                    \
    X(CLASS, SetupCoroutine, "SorviEngine", "SetupCoroutine", nullptr, false)                                          \
    X(METHOD, SetupCoroutine_InvokeMember, "SorviEngine", "SetupCoroutine", "InvokeMember", false)                     \
    X(METHOD, SetupCoroutine_InvokeMoveNext, "SorviEngine", "SetupCoroutine", "InvokeMoveNext", false)                 \
    X(METHOD, StackTraceUtility_ExtractStackTrace, "SorviEngine", "StackTraceUtility", "ExtractStackTrace", false)     \
    X(METHOD, StackTraceUtility_PostprocessStacktrace, "SorviEngine", "StackTraceUtility", "PostprocessStacktrace",    \
      false)                                                                                                           \
    X(METHOD, StackTraceUtility_ExtractStringFromExceptionInternal, "SorviEngine", "StackTraceUtility",                \
      "ExtractStringFromExceptionInternal", false)                                                                     \
    X(METHOD, StackTraceUtility_SetProjectFolder, "SorviEngine", "StackTraceUtility", "SetProjectFolder", false)       \
    X(CLASS, Texture, "SorviEngine", "Texture", nullptr, true)                                                         \
    X(CLASS, TrackedReference, "SorviEngine", "TrackedReference", nullptr, true)                                       \
    X(CLASS, SorviException, "SorviEngine", "SorviException", nullptr, false)                                          \
    X(CLASS, Vector2, "SorviEngine", "Vector2", nullptr, true)                                                         \
    X(CLASS, Vector3, "SorviEngine", "Vector3", nullptr, true)                                                         \
    X(CLASS, Vector4, "SorviEngine", "Vector4", nullptr, true)                                                         \
    X(CLASS, WaitForEndOfFrame, "SorviEngine", "WaitForEndOfFrame", nullptr, false)                                    \
    X(CLASS, WaitForFixedUpdate, "SorviEngine", "WaitForFixedUpdate", nullptr, false)                                  \
    X(CLASS, WaitForSeconds, "SorviEngine", "WaitForSeconds", nullptr, false)                                          \
    X(METHOD, DictationRecognizer_DictationRecognizer_InvokeCompletedEvent, "SorviEngine.Windows.Speech",              \
      "DictationRecognizer", "DictationRecognizer_InvokeCompletedEvent", false)                                        \
    X(METHOD, DictationRecognizer_DictationRecognizer_InvokeErrorEvent, "SorviEngine.Windows.Speech",                  \
      "DictationRecognizer", "DictationRecognizer_InvokeErrorEvent", false)                                            \
    X(METHOD, DictationRecognizer_DictationRecognizer_InvokeHypothesisGeneratedEvent, "SorviEngine.Windows.Speech",    \
      "DictationRecognizer", "DictationRecognizer_InvokeHypothesisGeneratedEvent", false)                              \
    X(METHOD, DictationRecognizer_DictationRecognizer_InvokeResultGeneratedEvent, "SorviEngine.Windows.Speech",        \
      "DictationRecognizer", "DictationRecognizer_InvokeResultGeneratedEvent", false)                                  \
    X(METHOD, PhraseRecognitionSystem_PhraseRecognitionSystem_InvokeErrorEvent, "SorviEngine.Windows.Speech",          \
      "PhraseRecognitionSystem", "PhraseRecognitionSystem_InvokeErrorEvent", false)                                    \
    X(METHOD, PhraseRecognitionSystem_PhraseRecognitionSystem_InvokeStatusChangedEvent, "SorviEngine.Windows.Speech",  \
      "PhraseRecognitionSystem", "PhraseRecognitionSystem_InvokeStatusChangedEvent", false)                            \
    X(METHOD, PhraseRecognizer_InvokePhraseRecognizedEvent, "SorviEngine.Windows.Speech", "PhraseRecognizer",          \
      "InvokePhraseRecognizedEvent", false)                                                                            \
    X(METHOD, PhraseRecognizer_MarshalSemanticMeaning, "SorviEngine.Windows.Speech", "PhraseRecognizer",               \
      "MarshalSemanticMeaning", false)                                                                                 \
    X(CLASS, WWW, "SorviEngine", "WWW", nullptr, true)                                                                 \
    X(CLASS, YieldInstruction, "SorviEngine", "YieldInstruction", nullptr, true)
