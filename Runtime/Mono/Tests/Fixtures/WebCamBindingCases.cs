// Cases of the webcam and movie texture bindings: each answers "" when every
// check holds, else the first failed check ("log:<text>" asks the test for
// that text in the log).
using SorviEngine;

namespace GameCode
{
    public static class WebCamBindingCases
    {
        // A 4 x 4 device named Cam is attached.
        public static string PixelArrays()
        {
            WebCamTexture texture = new WebCamTexture("Cam", 4, 4);
            texture.requestedFPS = 29.97f;
            texture.Play();
            if (!texture.isPlaying)
                return "not playing";
            if (texture.GetPixels(0, 0, 70000, 70000) != null)
                return "an overflowing block gave an array";
            Color32[] all = texture.GetPixels32();
            if (all == null || all.Length != 16)
                return "GetPixels32 gave " + (all == null ? "null" : all.Length.ToString());
            if (texture.GetPixels(1, 1, 2, 2).Length != 4)
                return "GetPixels block";
            if (texture.videoRotationAngle != 0 || texture.videoVerticallyMirrored)
                return "rotation or mirror";
            if (texture.deviceName != "Cam" || texture.requestedWidth != 4 || texture.requestedFPS != 29.97f)
                return "fields " + texture.deviceName + " " + texture.requestedWidth + " " + texture.requestedFPS;
            Color32[] wrong = texture.GetPixels32(new Color32[5]);
            texture.Stop();
            if (wrong != null)
                return "a wrong-length array was filled";
            return "log:Input color array length needs to match width * height, but 5 != 4 * 4";
        }

        // Hardware devices Cam and Back; custom devices Cam and Extra.
        public static string Devices()
        {
            WebCamDevice[] devices = WebCamTexture.devices;
            string names = "";
            foreach (WebCamDevice device in devices)
                names += device.name + (device.isFrontFacing ? "+" : "-") + " ";
            return names == "Cam+ Back+ Extra- " ? "" : names;
        }

        // No device is attached.
        public static string NoCamera()
        {
            WebCamTexture texture = new WebCamTexture();
            if (texture.deviceName != "no camera available.")
                return "name " + texture.deviceName;
            texture.Play();
            if (texture.isPlaying)
                return "playing";
            return "log:Cannot find webcam device no camera available..";
        }

        public static string MovieDuration(MovieTexture movie)
        {
            return movie.duration == -1.0f ? "" : "duration " + movie.duration;
        }
    }
}

namespace GameCode
{
    // The speech system's start from a script: the test binds the call to the native restart.
    public static class SpeechCases
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void RestartPhraseRecognitionSystem();

        public static string RestartRaises()
        {
            try
            {
                RestartPhraseRecognitionSystem();
                return "no exception";
            }
            catch (SorviException e)
            {
                return e.Message == "Speech recognition is not supported on this machine." ? "" : "message " + e.Message;
            }
        }
    }
}
