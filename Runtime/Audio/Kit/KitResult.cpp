/*
 * Turns the kit's numeric codes into facts about them: a message for a result, a byte size for a
 * sample format and a channel count for a speaker mode. The functions are stateless switches that
 * can be called from any thread and in any order. They take plain int, so a value outside the
 * enumerations is legal input and lands in the default case.
 */
#include "Runtime/Audio/Kit/Kit.h"

namespace FMOD
{
// Returns a string literal for any input, never null, so the text can be kept indefinitely and
// must not be freed. A new result code needs its own case here, or it reads as unknown.
const char* ErrorString(int result)
{
    switch (result)
    {
    case OK:
        return "No errors.";
    case ERR_ALREADY_LOCKED:
        return "The sound is already locked.";
    case ERR_BAD_COMMAND:
        return "The operation cannot be done on this object.";
    case ERR_CHANNEL_ALLOC:
        return "No channel could be allocated: every virtual channel is in use.";
    case ERR_CHANNEL_STOLEN:
        return "The channel was taken by a voice of higher priority.";
    case ERR_DSP_CONNECTION:
        return "The DSP connection would form a loop or is not allowed.";
    case ERR_DSP_FORMAT:
        return "The DSP unit's channel format is not usable here.";
    case ERR_DSP_NOT_FOUND:
        return "The DSP unit was not found among the connections.";
    case ERR_DSP_RUNNING:
        return "The DSP unit is in use and cannot be changed now.";
    case ERR_DSP_TOO_MANY_CONNECTIONS:
        return "The DSP unit has too many connections.";
    case ERR_FILE_BAD:
        return "The file is corrupt or truncated.";
    case ERR_FILE_COULD_NOT_SEEK:
        return "The file could not be positioned.";
    case ERR_FILE_DISK_EJECTED:
        return "The media holding the file was removed.";
    case ERR_FILE_EOF:
        return "The end of the file was reached before the data asked for.";
    case ERR_FILE_NOT_FOUND:
        return "The file was not found.";
    case ERR_FILE_UNWANTED:
        return "The file read was not wanted.";
    case ERR_FORMAT:
        return "The sound data is in a format that is not supported.";
    case ERR_INITIALIZATION:
        return "The system was not set up correctly for this operation.";
    case ERR_INITIALIZED:
        return "The operation cannot be done after the system is initialized.";
    case ERR_INTERNAL:
        return "An internal error occurred in the audio kit.";
    case ERR_INVALID_ADDRESS:
        return "A pointer passed in does not address valid memory.";
    case ERR_INVALID_FLOAT:
        return "Value passed in was a NaN, Inf or denormalized float.";
    case ERR_INVALID_HANDLE:
        return "The handle is invalid: the object was released or the voice has ended.";
    case ERR_INVALID_PARAM:
        return "A parameter passed in is invalid.";
    case ERR_INVALID_POSITION:
        return "The position is outside the sound.";
    case ERR_INVALID_SPEAKER:
        return "The speaker is not part of the current speaker mode.";
    case ERR_MEMORY:
        return "Not enough memory.";
    case ERR_NEEDS_3D:
        return "The operation needs a 3D sound or channel.";
    case ERR_NOT_READY:
        return "The data is not ready yet; try again later.";
    case ERR_OUTPUT_ALLOCATED:
        return "The output device is in use by another program.";
    case ERR_OUTPUT_CREATE_BUFFER:
        return "The output buffer could not be created.";
    case ERR_OUTPUT_DRIVER_CALL:
        return "A call to the output driver failed.";
    case ERR_OUTPUT_ENUMERATION:
        return "The output devices could not be listed.";
    case ERR_OUTPUT_FORMAT:
        return "The output device does not support the mixer's format.";
    case ERR_OUTPUT_INIT:
        return "The output device could not be opened.";
    case ERR_RECORD:
        return "Recording failed.";
    case ERR_REVERB_INSTANCE:
        return "The reverb instance is not valid.";
    case ERR_SUBSOUNDS:
        return "The sub-sound index is out of range.";
    case ERR_TOO_MANY_CHANNELS:
        return "The sound has more channels than the mixer supports.";
    case ERR_UNIMPLEMENTED:
        return "The operation is not implemented.";
    case ERR_UNINITIALIZED:
        return "The system is not initialized.";
    case ERR_UNSUPPORTED:
        return "The operation is not supported.";
    default:
        return "Unknown error.";
    }
}

// Size in bytes of one value of one channel, not of a whole frame. RecordLoop multiplies it into
// its write offsets: channel 1 of frame 10 in 16-bit stereo lies at (10 * 2 + 1) * 2 = 42.
unsigned BytesPerValue(int format)
{
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        return 1;
    case SOUND_FORMAT_PCM16:
        return 2;
    // Packed, with no padding byte, which matches the three bytes StoreValue writes. A stereo
    // frame is therefore 6 bytes, and values are not aligned for access as int32_t.
    case SOUND_FORMAT_PCM24:
        return 3;
    case SOUND_FORMAT_PCM32:
        return 4;
    case SOUND_FORMAT_PCMFLOAT:
        return 4;
    // Zero marks a format without a fixed size per value. Check for it before dividing by the
    // result; used as a stride it would place every value at the same offset.
    default:
        return 0;
    }
}

// Number of interleaved channels in one frame for a speaker mode, or 0 for a mode not listed,
// which callers must tell apart from a real count.
int SpeakerModeChannels(int mode)
{
    switch (mode)
    {
    case SPEAKERMODE_MONO:
        return 1;
    case SPEAKERMODE_STEREO:
        return 2;
    case SPEAKERMODE_QUAD:
        return 4;
    case SPEAKERMODE_SURROUND:
        return 5;
    // Five main speakers and the low-frequency channel, which counts as a full channel in the
    // frame; 7.1 likewise makes 8.
    case SPEAKERMODE_5POINT1:
        return 6;
    case SPEAKERMODE_7POINT1:
        return 8;
    // The surround signal is matrixed into an ordinary stereo pair, so buffers are sized as for
    // stereo.
    case SPEAKERMODE_PROLOGIC:
        return 2;
    default:
        return 0;
    }
}
} // namespace FMOD
