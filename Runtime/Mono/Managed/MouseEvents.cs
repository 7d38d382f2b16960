// The mouse messages of colliders: once a frame the engine asks which 3D and
// which 2D collider lies under the mouse and tells their game objects
// OnMouseEnter, OnMouseOver, OnMouseExit, OnMouseDown, OnMouseDrag, OnMouseUp
// and OnMouseUpAsButton.
namespace SorviEngine
{
    public class SendMouseEvents
    {
        // What one kind of raycast found: the game object and the camera it
        // was seen through.
        struct HitInfo
        {
            public GameObject target;
            public Camera camera;

            public bool Exists { get { return target != null && camera != null; } }

            public void SendMessage(string name)
            {
                target.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
            }

            public static bool Same(HitInfo a, HitInfo b)
            {
                return a.target == b.target && a.camera == b.camera;
            }
        }

        const int kHit3D = 0;
        const int kHit2D = 1;

        static bool s_MouseUsed;
        static readonly HitInfo[] s_LastHit = new HitInfo[2];
        static readonly HitInfo[] s_MouseDownHit = new HitInfo[2];
        static readonly HitInfo[] s_CurrentHit = new HitInfo[2];
        static Camera[] s_Cameras;

        // The GUI used this frame's mouse event: no collider gets it.
        internal static void SetMouseMoved()
        {
            s_MouseUsed = true;
        }

        // skipRTCameras: cameras rendering into a texture are not looked through.
        internal static void DoSendMouseEvents(int skipRTCameras)
        {
            for (int i = 0; i < s_CurrentHit.Length; ++i)
                s_CurrentHit[i] = new HitInfo();
            // Without a pointer (a batch-mode player has none) nothing lies under it.
            if (!s_MouseUsed && Input.mousePresent)
                FindHits(Input.mousePosition, skipRTCameras != 0);
            for (int i = 0; i < s_CurrentHit.Length; ++i)
                SendEvents(i, s_CurrentHit[i]);
            s_MouseUsed = false;
        }

        // From the camera drawn last (the highest depth) down: the first
        // camera whose raycast hits gives the hit of that kind; a camera that
        // clears the screen hides the cameras below it.
        static void FindHits(Vector3 mouse, bool skipTextureCameras)
        {
            int count = Camera.allCamerasCount;
            if (s_Cameras == null || s_Cameras.Length != count)
                s_Cameras = new Camera[count];
            Camera.GetAllCameras(s_Cameras);
            // Highest depth first; of equal depths the one drawn later.
            for (int i = 1; i < count; ++i)
                for (int j = i; j > 0 && Depth(s_Cameras[j]) >= Depth(s_Cameras[j - 1]); --j)
                {
                    Camera swap = s_Cameras[j];
                    s_Cameras[j] = s_Cameras[j - 1];
                    s_Cameras[j - 1] = swap;
                }
            bool found3D = false, found2D = false;
            foreach (Camera camera in s_Cameras)
            {
                if (found3D && found2D)
                    break;
                if (camera == null || (skipTextureCameras && camera.targetTexture != null))
                    continue;
                Rect rect = camera.pixelRect;
                if (mouse.x < rect.x || mouse.x >= rect.x + rect.width || mouse.y < rect.y || mouse.y >= rect.y + rect.height)
                    continue;
                if (camera.eventMask == 0)
                    continue;
                Ray ray = camera.ScreenPointToRay(mouse);
                float dz = ray.m_Direction.z;
                float distance = System.Math.Abs(dz) < 1e-6f ? float.PositiveInfinity
                    : System.Math.Abs((camera.farClipPlane - camera.nearClipPlane) / dz);
                bool covers = camera.clearFlags == CameraClearFlags.Skybox || camera.clearFlags == CameraClearFlags.SolidColor;
                if (!found3D)
                {
                    GameObject hit = camera.RaycastTry(ray, distance);
                    if (hit != null)
                    {
                        s_CurrentHit[kHit3D].target = hit;
                        s_CurrentHit[kHit3D].camera = camera;
                    }
                    found3D = hit != null || covers;
                }
                if (!found2D)
                {
                    GameObject hit = camera.RaycastTry2D(ray, distance);
                    if (hit != null)
                    {
                        s_CurrentHit[kHit2D].target = hit;
                        s_CurrentHit[kHit2D].camera = camera;
                    }
                    found2D = hit != null || covers;
                }
            }
        }

        static float Depth(Camera camera)
        {
            return camera == null ? float.NegativeInfinity : camera.depth;
        }

        static void SendEvents(int i, HitInfo hit)
        {
            if (Input.GetMouseButtonDown(0))
            {
                if (hit.Exists)
                {
                    s_MouseDownHit[i] = hit;
                    s_MouseDownHit[i].SendMessage("OnMouseDown");
                }
            }
            else if (!Input.GetMouseButton(0))
            {
                if (s_MouseDownHit[i].Exists)
                {
                    // Released over the object it went down on: a click.
                    if (HitInfo.Same(hit, s_MouseDownHit[i]))
                        s_MouseDownHit[i].SendMessage("OnMouseUpAsButton");
                    s_MouseDownHit[i].SendMessage("OnMouseUp");
                }
                s_MouseDownHit[i] = new HitInfo();
            }
            else if (s_MouseDownHit[i].Exists)
                s_MouseDownHit[i].SendMessage("OnMouseDrag");

            if (HitInfo.Same(hit, s_LastHit[i]))
            {
                if (hit.Exists)
                    hit.SendMessage("OnMouseOver");
            }
            else
            {
                if (s_LastHit[i].Exists)
                    s_LastHit[i].SendMessage("OnMouseExit");
                if (hit.Exists)
                {
                    hit.SendMessage("OnMouseEnter");
                    hit.SendMessage("OnMouseOver");
                }
            }
            s_LastHit[i] = hit;
        }
    }
}
