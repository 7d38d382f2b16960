// The script of the webcam picture run: plays the first capture device into
// its renderer's material and reports the device and the texture's size.
using SorviEngine;

public class WebCamProbe : MonoBehaviour
{
    WebCamTexture texture;
    bool reported;
    int startFrame;

    void Start()
    {
        WebCamDevice[] devices = WebCamTexture.devices;
        Debug.Log("WebCamProbe: " + devices.Length + " device " + (devices.Length > 0 ? devices[0].name : "none"));
        texture = new WebCamTexture();
        GetComponent<Renderer>().material.mainTexture = texture;
        texture.Play();
        startFrame = Time.frameCount;
        Debug.Log("WebCamProbe: playing " + texture.isPlaying + " on " + texture.deviceName);
    }

    void Update()
    {
        // The frame of Play made the (black) texture; the device's frames come after it.
        if (!reported && texture != null && texture.didUpdateThisFrame && Time.frameCount > startFrame)
        {
            reported = true;
            Color32 pixel = texture.GetPixels32()[0];
            Debug.Log("WebCamProbe: frame " + texture.width + " x " + texture.height + " colour " + pixel.r + " " +
                      pixel.g + " " + pixel.b);
        }
    }
}
