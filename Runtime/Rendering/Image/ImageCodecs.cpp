/*
 * Decodes PNG and JPEG streams into pixel rows supplied by the caller, and encodes images as PNG,
 * JPEG or EXR bytes. SetSource stores the source and parses the header at once, which fixes the
 * size; the caller can then size a buffer and call Decode, which goes on pulling from the same
 * source, so its context must live until then. Between those calls the open library state rests in
 * two untyped pointers. Encoders bring the image to a format their library step accepts, then
 * append to the output array. PNG and JPEG errors jump to the most recently armed setjmp, which
 * cleans up and reports failure.
 */
#include "Runtime/Rendering/Image/ImageCodecs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileStream.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// Library errors leave the readers and encoders through setjmp/longjmp: only
// plain data lives on the frames between the jump point and the library.

size_t MemoryReadSource::Read(void* context, void* destination, size_t count)
{
    MemoryReadSource& source = *static_cast<MemoryReadSource*>(context);
    const size_t n = std::min(source.remaining, count);
    // A default source has null data, and memcpy needs valid pointers even for zero bytes. With 10
    // bytes left, a request for 16 delivers 10 and the next one delivers 0.
    if (n != 0)
        memcpy(destination, source.data, n);
    source.data += n;
    source.remaining -= n;
    return n;
}

void ImageReader::SetSource(void* context, ImageReadFunction read)
{
    m_Context = context;
    m_Read = read;
    // The virtual call runs the format's own parser, which pulls bytes before it returns, so
    // context and function must be stored first.
    ReadHeader();
}

// Leaves library state alone; the readers release that themselves next to this call.
void ImageReader::Fail()
{
    m_Failed = true;
    m_Width = m_Height = 0;
}

namespace
{
// Adds bytes behind what the array already holds. Capacity grows by at least half, so many small
// library writes don't reallocate each time: with size 4000 and capacity 4096, appending 200 needs
// 4200 and reserves 6144.
void AppendBytes(DynamicArray<uint8_t>& output, const void* bytes, size_t count)
{
    const size_t needed = output.Size() + count;
    if (needed > output.Capacity())
        output.Reserve(std::max(needed, output.Capacity() + output.Capacity() / 2));
    const size_t at = output.Size();
    // A refused resize returns before the copy, which would otherwise run past the end of the
    // array.
    if (!output.Resize(needed))
        return;
    memcpy(output.Data() + at, bytes, count);
}

// ---- PNG ----

void PngIgnoreWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep destination, png_size_t count)
{
    ImageReader* reader = static_cast<ImageReader*>(png_get_io_ptr(png));
    // libpng has no short-read result, so a cut stream must become an error here. png_error does
    // not return; it jumps to the setjmp armed by ReadHeader or Decode.
    if (reader->Pull(destination, count) < count)
        png_error(png, "Read Error");
}

void PngWrite(png_structp png, png_bytep data, png_size_t count)
{
    AppendBytes(*static_cast<DynamicArray<uint8_t>*>(png_get_io_ptr(png)), data, count);
}

// Memory output has nothing to flush, but the callback must exist: passing null would select
// libpng's stdio flush, which takes the io pointer for a FILE.
void PngFlush(png_structp) {}

// ---- JPEG ----

struct JpegErrorManager
{
    // Must stay the first member: libjpeg hands back a pointer to this part, and JpegErrorExit
    // casts it to the whole structure to reach the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    JpegErrorManager* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->output_message)(info);
    // libjpeg does not expect error_exit to return, so control leaves through the jump buffer. The
    // function that armed it must still be running.
    longjmp(errors->jump, 1);
}

// Replaces libjpeg's default output to stderr, sending the formatted text to the log instead.
void JpegQuietMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    WarningString(text);
}

constexpr size_t kJpegInputBlock = 65536;
constexpr size_t kJpegOutputBlock = 65535;

// The manager comes first so that info->src can be cast back to this type. The structure and its
// buffer are allocated from libjpeg's permanent pool, so destroying the decompressor frees both.
struct JpegSource
{
    jpeg_source_mgr manager;
    ImageReader* reader;
    JOCTET* buffer;
};

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Refills the whole buffer from the reader. It returns TRUE even at the end of the stream, so
// libjpeg never suspends to wait for more input.
boolean JpegFillInput(j_decompress_ptr info)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    size_t count = source->reader->Pull(source->buffer, kJpegInputBlock);
    if (count < kJpegInputBlock)
    {
        // A cut stream ends as if its end-of-image marker followed.
        source->buffer[count] = 0xFF;
        // These two bytes are why the buffer is allocated 2 larger than the block: the longest
        // short read, 65535 bytes, ends at 65537 of 65538.
        source->buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    if (count <= 0)
        return;
    // Drops whole buffers until the target lies inside the current one. With 100 bytes buffered
    // and 300 to skip, 200 remain after the refill and the pointer moves on by 200. Each refill
    // yields at least the two marker bytes, so the loop ends even when the source is dry.
    while (count > long(source->manager.bytes_in_buffer))
    {
        count -= long(source->manager.bytes_in_buffer);
        JpegFillInput(info);
    }
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= size_t(count);
}

struct JpegDestination
{
    jpeg_destination_mgr manager;
    DynamicArray<uint8_t>* output;
    JOCTET* buffer;
    // Bytes left in the buffer at the end of compression, set by JpegTermDestination and appended
    // by WriteJpeg.
    size_t used;
};

void JpegInitDestination(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kJpegOutputBlock;
}

// libjpeg calls this when the buffer is full and expects the entire block to be taken, whatever
// free_in_buffer says at that moment. Both fields are then reset so that writing restarts at the
// front.
boolean JpegEmptyOutput(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    if (destination->output != nullptr)
        AppendBytes(*destination->output, destination->buffer, kJpegOutputBlock);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kJpegOutputBlock;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    // Records the partial last block without appending it: with 65000 bytes still free, 535 are in
    // use.
    destination->used = kJpegOutputBlock - destination->manager.free_in_buffer;
}

// The library's output colour space for a texture format.
bool JpegOutputSpace(TextureFormat format, J_COLOR_SPACE& space, int& components)
{
    switch (format)
    {
    case kTexFormatRGB24:
        space = JCS_RGB;
        components = 3;
        return true;
    case kTexFormatRGBA32:
        space = JCS_EXT_RGBA;
        components = 4;
        return true;
    case kTexFormatARGB32:
        space = JCS_EXT_ARGB;
        components = 4;
        return true;
    case kTexFormatBGR24:
        space = JCS_EXT_BGR;
        components = 3;
        return true;
    case kTexFormatBGRA32:
        space = JCS_EXT_BGRA;
        components = 4;
        return true;
    default:
        return false;
    }
}

// The image in the wanted format: the view itself or a converted copy.
const ImageView& ConvertedImage(const ImageView& image, TextureFormat format, Image& storage)
{
    // The result refers either to the argument or to storage, so both must outlive its use.
    // Callers test its data pointer afterwards to catch a conversion that got no memory.
    if (image.GetFormat() == format)
        return image;
    storage.Reformat(image.GetWidth(), image.GetHeight(), format);
    storage.BlitImage(image, kImageBlitConvert);
    return storage;
}

// Expects RGB24 or RGBA32, since anything other than RGB24 is declared to libpng as four channels.
// EncodeImageToPNG sees to that.
bool WritePng(const ImageView& image, DynamicArray<uint8_t>& output)
{
    // libpng compares this string with its own version and refuses to create the structure when
    // the two are incompatible.
    png_structp png = png_create_write_struct("1.6.10", nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Errors from the calls below land here. Both pointers are set before this point and not
    // changed until the final destroy, so their values are still defined after the jump.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &PngWrite, &PngFlush);
    // Level 1 is zlib's fastest setting, trading a larger file for speed.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 image.GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first while the image's top row is its last, hence the walk
    // downwards.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Expects RGB24 rows. Full blocks reach the output through JpegEmptyOutput during compression; the
// remainder is appended after the finish call.
bool WriteJpeg(const ImageView& image, DynamicArray<uint8_t>& output, int quality)
{
    jpeg_compress_struct info;
    JpegErrorManager errors;
    // If creation itself fails, the handler below still destroys this structure; zeroed memory
    // pointers make that harmless.
    memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegErrorExit;
    errors.manager.output_message = &JpegQuietMessage;
    JOCTET* buffer = static_cast<JOCTET*>(malloc(kJpegOutputBlock));
    if (buffer == nullptr)
        return false;
    // Must be armed before jpeg_create_compress, which can already raise an error. The buffer is
    // allocated earlier so that its pointer is unchanged across the jump and can be freed.
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&info);
        free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    JpegDestination destination;
    destination.manager.init_destination = &JpegInitDestination;
    destination.manager.empty_output_buffer = &JpegEmptyOutput;
    destination.manager.term_destination = &JpegTermDestination;
    destination.output = &output;
    destination.buffer = buffer;
    destination.used = 0;
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(image.GetWidth());
    info.image_height = JDIMENSION(image.GetHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so the input description has to be set first; the quality
    // call then replaces the default quantisation tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = image.GetRowPtr(y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // jpeg_finish_compress has run JpegTermDestination by now, so used is valid.
    AppendBytes(output, buffer, destination.used);
    jpeg_destroy_compress(&info);
    free(buffer);
    return true;
}
} // namespace

PngImageReader::~PngImageReader()
{
    Destroy();
}

void PngImageReader::Destroy()
{
    png_structp png = static_cast<png_structp>(m_StateA);
    png_infop info = static_cast<png_infop>(m_StateB);
    if (png != nullptr)
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    // Cleared pointers let the destructor run after an earlier release without freeing twice, and
    // make Decode return at once.
    m_StateA = m_StateB = nullptr;
}

void PngImageReader::ReadHeader()
{
    png_structp png = png_create_read_struct("1.6.10", nullptr, nullptr, &PngIgnoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Stored before any call that can jump, so that the error branch can release them through
    // Destroy.
    m_StateA = png;
    m_StateB = info;
    if (png == nullptr || info == nullptr)
    {
        Destroy();
        Fail();
        return;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        Destroy();
        Fail();
        return;
    }
    png_set_read_fn(png, this, &PngRead);
    // Reads the chunks up to the first image data and stops; Decode continues from there.
    png_read_info(png, info);
    m_Width = int(png_get_image_width(png, info));
    m_Height = int(png_get_image_height(png, info));
    if (m_Width <= 0 || m_Height <= 0)
    {
        Destroy();
        Fail();
    }
}

void PngImageReader::Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Failed || m_StateA == nullptr)
        return;
    png_structp png = static_cast<png_structp>(m_StateA);
    png_infop info = static_cast<png_infop>(m_StateB);
    // Assigned after setjmp and read after a possible jump. Without volatile its value would be
    // indeterminate there and the free could get a stale pointer.
    png_bytep* volatile rows = nullptr;
    // The jump target armed in ReadHeader died when that function returned, so it has to be armed
    // again before the next libpng call.
    if (setjmp(png_jmpbuf(png)))
    {
        free(rows);
        Destroy();
        Fail();
        return;
    }
    const int colorType = png_get_color_type(png, info);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // The destination must be one of three 32-bit layouts; others fail. Files without alpha get an
    // opaque 0xFF as their fourth byte, in front for ARGB and behind for the other two.
    if (format == kTexFormatRGBA32)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else
    {
        Destroy();
        Fail();
        return;
    }
    // From here on, differing file layouts are brought to 8 bits per channel: 16-bit samples are
    // reduced, packed pixels are spread to one per byte, and palette and grey images become RGB.
    png_set_strip_16(png);
    png_set_packing(png);
    // Unless strict, chunks whose checksum does not match are used without a warning. The chunks
    // before the image data were already read under libpng's default handling.
    if (!m_StrictChecksums)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    // Must come before the update call. It returns 1 for plain files and 7 for interlaced ones.
    const int passes = png_set_interlace_handling(png);
    // Applies the transformations requested above; only after this does png_get_rowbytes give the
    // size of an output row.
    png_read_update_info(png, info);
    // A tRNS chunk on a file without alpha adds a channel after the filler
    // choice; the row must still fit what the caller gave.
    if (png_get_rowbytes(png, info) > size_t(rowBytes) || uint64_t(m_Height) * sizeof(png_bytep) > 0xFFFFFFFFull)
    {
        Destroy();
        Fail();
        return;
    }
    // Pointers to the destination rows in file order. When flipping an image of height 4, file row
    // 0 goes to destination row 3.
    rows = static_cast<png_bytep*>(malloc(size_t(m_Height) * sizeof(png_bytep)));
    if (rows == nullptr)
    {
        Destroy();
        Fail();
        return;
    }
    for (int i = 0; i < m_Height; ++i)
        rows[i] = destination + size_t(flipVertically ? m_Height - 1 - i : i) * size_t(rowBytes);
    // Each pass visits all rows and fills in more pixels of the same memory, so rows must keep
    // their contents between passes.
    for (int pass = 0; pass < passes; ++pass)
        for (int i = 0; i < m_Height; ++i)
            png_read_row(png, rows[i], nullptr);
    png_read_end(png, nullptr);
    free(rows);
}

JpegImageReader::~JpegImageReader()
{
    Destroy();
}

void JpegImageReader::Destroy()
{
    // The order matters: destroying the decompressor uses both its own structure and the error
    // manager it points to, so the two blocks are freed afterwards.
    jpeg_decompress_struct* info = static_cast<jpeg_decompress_struct*>(m_StateA);
    if (info != nullptr)
        jpeg_destroy_decompress(info);
    free(m_StateA);
    free(m_StateB);
    m_StateA = m_StateB = nullptr;
}

void JpegImageReader::ReadHeader()
{
    // Allocated on the heap because the state must survive until Decode. Zeroed memory also lets
    // Destroy run if creation fails halfway.
    jpeg_decompress_struct* info = static_cast<jpeg_decompress_struct*>(calloc(1, sizeof(jpeg_decompress_struct)));
    JpegErrorManager* errors = static_cast<JpegErrorManager*>(calloc(1, sizeof(JpegErrorManager)));
    m_StateA = info;
    m_StateB = errors;
    if (info == nullptr || errors == nullptr)
    {
        free(info);
        free(errors);
        m_StateA = m_StateB = nullptr;
        Fail();
        return;
    }
    info->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = &JpegErrorExit;
    errors->manager.output_message = &JpegQuietMessage;
    if (setjmp(errors->jump))
    {
        Destroy();
        Fail();
        return;
    }
    // The library checks the version and structure size passed here and raises an error on a
    // mismatch. The pool allocations below need the memory manager this call sets up.
    jpeg_CreateDecompress(info, 62, sizeof(jpeg_decompress_struct));
    JpegSource* source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    source->reader = this;
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kJpegInputBlock + 2));
    source->manager.init_source = &JpegInitSource;
    source->manager.fill_input_buffer = &JpegFillInput;
    source->manager.skip_input_data = &JpegSkipInput;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegTermSource;
    // An empty buffer makes libjpeg call JpegFillInput on its first read.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info->src = &source->manager;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || info->image_height == 0 || info->image_width == 0)
    {
        Destroy();
        Fail();
        return;
    }
    m_Width = int(info->image_width);
    m_Height = int(info->image_height);
}

namespace
{
// The scanline loop behind the jump point; false after a library error.
bool DecodeJpegRows(jpeg_decompress_struct* info, JpegErrorManager* errors, uint8_t* destination, size_t rowBytes,
                    bool flipVertically, J_COLOR_SPACE space, size_t components, size_t height)
{
    // Re-arms the jump buffer, since the frame that armed it in ReadHeader is gone. Parameters are
    // not modified after this point, and the caller does the cleanup.
    if (setjmp(errors->jump))
        return false;
    info->out_color_space = space;
    // A row must hold all converted pixels: 100 pixels of 4 components need 400 bytes. A larger
    // rowBytes leaves the rest of each row untouched.
    if (rowBytes < size_t(info->image_width) * components || !jpeg_start_decompress(info))
        return false;
    while (info->output_scanline < info->output_height)
    {
        const size_t line = info->output_scanline;
        JSAMPROW target = destination + (flipVertically ? height - 1 - line : line) * rowBytes;
        if (jpeg_read_scanlines(info, &target, 1) != 1)
            break;
    }
    // Raises an error when rows are missing, so leaving the loop early ends as false through the
    // jump.
    jpeg_finish_decompress(info);
    return true;
}
} // namespace

// Works once per header: the state is released on success and failure alike, and a later call
// returns at the null check.
void JpegImageReader::Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    jpeg_decompress_struct* info = static_cast<jpeg_decompress_struct*>(m_StateA);
    JpegErrorManager* errors = static_cast<JpegErrorManager*>(m_StateB);
    if (m_Failed || info == nullptr)
        return;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 0;
    const bool decoded = JpegOutputSpace(format, space, components) && rowBytes > 0 &&
                         DecodeJpegRows(info, errors, destination, size_t(rowBytes), flipVertically, space,
                                        size_t(components), size_t(m_Height));
    Destroy();
    if (!decoded)
        Fail();
}

bool EncodeImageToPNG(const ImageView& image, DynamicArray<uint8_t>& output)
{
    if (image.GetData() == nullptr)
        return false;
    Image converted;
    const ImageView& source =
        ConvertedImage(image, HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24, converted);
    if (source.GetData() == nullptr)
        return false;
    // Room for the first chunks, which libpng delivers in small pieces.
    output.Reserve(4096);
    return WritePng(source, output) && !output.Empty();
}

bool EncodeImageToJPG(const ImageView& image, DynamicArray<uint8_t>& output, int quality)
{
    if (image.GetData() == nullptr)
        return false;
    Image converted;
    const ImageView& source = ConvertedImage(image, kTexFormatRGB24, converted);
    if (source.GetData() == nullptr)
        return false;
    return WriteJpeg(source, output, quality) && !output.Empty();
}

// Lower bits win when several are set: flags 6 has both the ZIP and RLE bits and gives ZIP, while
// flags 1 gives no compression.
int GetEXRCompressionForFlags(int flags)
{
    if ((flags & 2) != 0)
        return TINYEXR_COMPRESSIONTYPE_ZIP;
    if ((flags & 4) != 0)
        return TINYEXR_COMPRESSIONTYPE_RLE;
    if ((flags & 8) != 0)
        return TINYEXR_COMPRESSIONTYPE_PIZ;
    return TINYEXR_COMPRESSIONTYPE_NONE;
}

bool EncodeImageToEXR(const ImageView& image, DynamicArray<uint8_t>& output, int flags)
{
    if (image.GetData() == nullptr)
        return false;
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    TextureFormat target = alpha ? kTexFormatRGBAFloat : kTexFormatRGBFloat;
    // An image already in a float format is passed on without a copy.
    if (image.GetFormat() == kTexFormatRGBAFloat || image.GetFormat() == kTexFormatRGBFloat)
        target = image.GetFormat();
    Image converted;
    const ImageView& source = ConvertedImage(image, target, converted);
    if (source.GetData() == nullptr)
        return false;
    const int channels = target == kTexFormatRGBAFloat ? 4 : 3;
    const int width = source.GetWidth(), height = source.GetHeight();
    const size_t pixels = size_t(width) * size_t(height);
    // tinyexr takes one plane per channel, so the interleaved pixels are split up here. The arrays
    // must stay alive until the save call, as header and image merely point into them.
    DynamicArray<float> planes(pixels * size_t(channels), kMemTempAlloc);
    DynamicArray<EXRChannelInfo> infos(size_t(channels), kMemTempAlloc);
    DynamicArray<int> pixelTypes(size_t(channels), kMemTempAlloc);
    DynamicArray<int> requestedTypes(size_t(channels), kMemTempAlloc);
    if (planes.Size() != pixels * size_t(channels) || infos.Size() != size_t(channels))
        return false;
    // Planes in the order A, B, G R (or B, G, R); source channels are R, G, B(, A).
    static const char kNames[] = {'A', 'B', 'G', 'R'};
    float* channelData[4] = {};
    for (int c = 0; c < channels; ++c)
    {
        // With four channels, c = 0 is A, read from source channel 3. With three, the index is
        // moved by one, so c = 0 is B, read from source channel 2. Names thus stay in the
        // alphabetical order EXR readers expect.
        const int letter = channels == 4 ? c : c + 1;
        memset(&infos[size_t(c)], 0, sizeof(EXRChannelInfo));
        // One letter is enough, as the zeroed structure supplies the terminator.
        infos[size_t(c)].name[0] = kNames[letter];
        pixelTypes[size_t(c)] = TINYEXR_PIXELTYPE_FLOAT;
        requestedTypes[size_t(c)] = (flags & 1) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
        channelData[c] = planes.Data() + size_t(c) * pixels;
        const int sourceChannel = letter == 0 ? 3 : 3 - letter; // A->3, B->2, G->1, R->0
        for (int y = 0; y < height; ++y)
        {
            const float* row = reinterpret_cast<const float*>(source.GetRowPtr(height - 1 - y));
            for (int x = 0; x < width; ++x)
                channelData[c][size_t(y) * size_t(width) + size_t(x)] = row[x * channels + sourceChannel];
        }
    }
    EXRHeader header;
    InitEXRHeader(&header);
    EXRImage exr;
    InitEXRImage(&exr);
    exr.num_channels = channels;
    exr.images = reinterpret_cast<unsigned char**>(channelData);
    exr.width = width;
    exr.height = height;
    header.num_channels = channels;
    header.channels = infos.Data();
    header.pixel_types = pixelTypes.Data();
    header.requested_pixel_types = requestedTypes.Data();
    header.compression_type = GetEXRCompressionForFlags(flags);
    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&exr, &header, &memory, &error);
    // The message is allocated by the library and must be released with its own function.
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    if (size == 0 || memory == nullptr)
    {
        free(memory);
        return false;
    }
    AppendBytes(output, memory, size);
    free(memory);
    return !output.Empty();
}

// Encodes before opening the file, so a failed encode does not touch an existing one.
bool WriteImageToPNGFile(const ImageView& image, const char* path)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    FileStream file;
    if (!file.Open(path, kFileOpenWrite, 0))
        return false;
    const bool written = file.Write(bytes.Data(), bytes.Size());
    // Close comes first in the expression so that it runs even after a failed write; success needs
    // both.
    return file.Close() && written;
}
