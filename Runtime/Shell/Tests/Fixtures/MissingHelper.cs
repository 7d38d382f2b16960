// A helper assembly the broken game script is compiled against and that its
// data folder does not carry.
public static class MissingHelper
{
    public static int Value() { return 1; }
}
