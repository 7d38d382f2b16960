// Cases of the video player and clip bindings: each answers "" when every
// check holds, else the first failed check.
using System;
using SorviEngine;
using SorviEngine.Video;

namespace GameCode
{
    public static class VideoBindingCases
    {
        static VideoPlayer NewPlayer(out GameObject gameObject)
        {
            gameObject = new GameObject("video");
            VideoPlayer player = gameObject.AddComponent<VideoPlayer>();
            player.playOnAwake = false;
            return player;
        }

        public static string ControlledTrackCount()
        {
            GameObject gameObject;
            VideoPlayer player = NewPlayer(out gameObject);
            try
            {
                if (VideoPlayer.controlledAudioTrackMaxCount != 64)
                    return "max count " + VideoPlayer.controlledAudioTrackMaxCount;
                player.url = "movie.webm";
                try
                {
                    player.controlledAudioTrackCount = 65;
                    return "65 tracks accepted";
                }
                catch (ArgumentException e)
                {
                    if (e.Message != "Cannot control more than 64 tracks.")
                        return "message " + e.Message;
                }
                player.controlledAudioTrackCount = 64;
                if (player.controlledAudioTrackCount != 64)
                    return "count " + player.controlledAudioTrackCount;
                return "";
            }
            finally
            {
                SorviEngine.Object.DestroyImmediate(gameObject);
            }
        }

        public static string AnswersBeforePreparing()
        {
            GameObject gameObject;
            VideoPlayer player = NewPlayer(out gameObject);
            if (!player.canSetPlaybackSpeed || player.canSetTimeSource)
                return "speed or time source";
            if (player.time != 0 || player.frameRate != 0)
                return "time " + player.time + " rate " + player.frameRate;
            player.SetDirectAudioMute(0, true);
            if (player.GetDirectAudioMute(0))
                return "mute read from the array";
            SorviEngine.Object.DestroyImmediate(gameObject);
            try
            {
                bool unused = player.canSetPlaybackSpeed;
                return "a destroyed player answered " + unused;
            }
            catch (NullReferenceException)
            {
            }
            return "";
        }
    }
}
