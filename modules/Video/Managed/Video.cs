// The video player component and the video clip asset.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine.Video
{
    public enum VideoRenderMode { CameraFarPlane = 0, CameraNearPlane = 1, RenderTexture = 2, MaterialOverride = 3, APIOnly = 4 }
    public enum VideoAspectRatio { NoScaling = 0, FitVertically = 1, FitHorizontally = 2, FitInside = 3, FitOutside = 4, Stretch = 5 }
    public enum VideoAudioOutputMode { None = 0, AudioSource = 1, Direct = 2 }
    public enum VideoSource { VideoClip = 0, Url = 1 }
    public enum VideoTimeSource { AudioDSPTimeSource = 0, GameTimeSource = 1 }

    public sealed class VideoClip : SorviEngine.Object
    {
        public extern string originalPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ulong frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern double frameRate { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern double length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern uint width { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern uint height { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ushort audioTrackCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public ushort GetAudioChannelCount(ushort audioTrackIdx) { return INTERNAL_CALL_GetAudioChannelCount(this, audioTrackIdx); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern ushort INTERNAL_CALL_GetAudioChannelCount(VideoClip self, ushort audioTrackIdx);
        public uint GetAudioSampleRate(ushort audioTrackIdx) { return INTERNAL_CALL_GetAudioSampleRate(this, audioTrackIdx); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern uint INTERNAL_CALL_GetAudioSampleRate(VideoClip self, ushort audioTrackIdx);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetAudioLanguage(ushort audioTrackIdx);
    }

    public sealed class VideoPlayer : Behaviour
    {
        public delegate void EventHandler(VideoPlayer source);
        public delegate void ErrorEventHandler(VideoPlayer source, string message);
        public delegate void FrameReadyEventHandler(VideoPlayer source, long frameIdx);

        public extern VideoSource source { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern VideoClip clip { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern VideoRenderMode renderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Camera targetCamera { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTexture targetTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Renderer targetMaterialRenderer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string targetMaterialName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string targetMaterialProperty { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern VideoAspectRatio aspectRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float targetCameraAlpha { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Texture texture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void Prepare() { INTERNAL_CALL_Prepare(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Prepare(VideoPlayer self);
        public extern bool isPrepared { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool waitForFirstFrame { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool playOnAwake { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void Play() { INTERNAL_CALL_Play(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Play(VideoPlayer self);
        public void Pause() { INTERNAL_CALL_Pause(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Pause(VideoPlayer self);
        public void Stop() { INTERNAL_CALL_Stop(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Stop(VideoPlayer self);
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool canSetTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern double time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern long frame { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool canStep { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StepForward();
        public extern bool canSetPlaybackSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float playbackSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isLooping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool canSetTimeSource { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern VideoTimeSource timeSource { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool canSetSkipOnDrop { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool skipOnDrop { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ulong frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float frameRate { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ushort audioTrackCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetAudioLanguageCode(ushort trackIndex);
        public ushort GetAudioChannelCount(ushort trackIndex) { return INTERNAL_CALL_GetAudioChannelCount(this, trackIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern ushort INTERNAL_CALL_GetAudioChannelCount(VideoPlayer self, ushort trackIndex);
        public static extern ushort controlledAudioTrackMaxCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ushort controlledAudioTrackCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void EnableAudioTrack(ushort trackIndex, bool enabled) { INTERNAL_CALL_EnableAudioTrack(this, trackIndex, enabled); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_EnableAudioTrack(VideoPlayer self, ushort trackIndex, bool enabled);
        public bool IsAudioTrackEnabled(ushort trackIndex) { return INTERNAL_CALL_IsAudioTrackEnabled(this, trackIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_IsAudioTrackEnabled(VideoPlayer self, ushort trackIndex);
        public extern VideoAudioOutputMode audioOutputMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool canSetDirectAudioVolume { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public float GetDirectAudioVolume(ushort trackIndex) { return INTERNAL_CALL_GetDirectAudioVolume(this, trackIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern float INTERNAL_CALL_GetDirectAudioVolume(VideoPlayer self, ushort trackIndex);
        public void SetDirectAudioVolume(ushort trackIndex, float volume) { INTERNAL_CALL_SetDirectAudioVolume(this, trackIndex, volume); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetDirectAudioVolume(VideoPlayer self, ushort trackIndex, float volume);
        public bool GetDirectAudioMute(ushort trackIndex) { return INTERNAL_CALL_GetDirectAudioMute(this, trackIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_GetDirectAudioMute(VideoPlayer self, ushort trackIndex);
        public void SetDirectAudioMute(ushort trackIndex, bool mute) { INTERNAL_CALL_SetDirectAudioMute(this, trackIndex, mute); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetDirectAudioMute(VideoPlayer self, ushort trackIndex, bool mute);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AudioSource GetTargetAudioSource(ushort trackIndex);
        public void SetTargetAudioSource(ushort trackIndex, AudioSource source) { INTERNAL_CALL_SetTargetAudioSource(this, trackIndex, source); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetTargetAudioSource(VideoPlayer self, ushort trackIndex, AudioSource source);
        public extern bool sendFrameReadyEvents { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public event EventHandler prepareCompleted;
        public event EventHandler loopPointReached;
        public event EventHandler started;
        public event EventHandler frameDropped;
        public event ErrorEventHandler errorReceived;
        public event EventHandler seekCompleted;
        public event FrameReadyEventHandler frameReady;

        private static void InvokeErrorReceivedCallback_Internal(VideoPlayer source, string errorStr) { if (source.errorReceived != null) source.errorReceived(source, errorStr); }
        private static void InvokeFrameDroppedCallback_Internal(VideoPlayer source) { if (source.frameDropped != null) source.frameDropped(source); }
        private static void InvokeFrameReadyCallback_Internal(VideoPlayer source, long frameIdx) { if (source.frameReady != null) source.frameReady(source, frameIdx); }
        private static void InvokeLoopPointReachedCallback_Internal(VideoPlayer source) { if (source.loopPointReached != null) source.loopPointReached(source); }
        private static void InvokePrepareCompletedCallback_Internal(VideoPlayer source) { if (source.prepareCompleted != null) source.prepareCompleted(source); }
        private static void InvokeSeekCompletedCallback_Internal(VideoPlayer source) { if (source.seekCompleted != null) source.seekCompleted(source); }
        private static void InvokeStartedCallback_Internal(VideoPlayer source) { if (source.started != null) source.started(source); }
    }
}
