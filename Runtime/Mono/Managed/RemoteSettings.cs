// The remote settings as scripts hear of them: the engine calls CallOnUpdate
// on the main thread after each configuration with settings was taken in.
namespace SorviEngine
{
    public static partial class RemoteSettings
    {
        public delegate void UpdatedEventHandler();
        public static event UpdatedEventHandler Updated;

        public static void CallOnUpdate()
        {
            UpdatedEventHandler handler = Updated;
            if (handler != null)
                handler();
        }
    }
}
