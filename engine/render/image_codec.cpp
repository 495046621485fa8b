/*
 * Converts between RGBA8 buffers and PNG or JPEG bytes held in memory. The decoding functions
 * choose the library by the leading bytes and check the header's size before a pixel buffer is
 * allocated. Decoding a JPEG runs JpegRead twice, for the header and then for the pixels, while
 * PNG decoding uses libpng's simplified API and encoding its row-by-row write API. Errors in JPEG
 * reading and PNG writing arrive as a longjmp, so those calls sit in helpers that set their own
 * landing point.
 */
#include "engine/render/image_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE first
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

// Largest side accepted when decoding; 16384 x 16384 RGBA pixels already take 1 GiB.
constexpr int kMaxSide = 16384;

// The length test comes first because png_sig_cmp reads eight bytes.
bool IsPng(std::span<const uint8_t> b) {
    return b.size() >= 8 && png_sig_cmp(b.data(), 0, 8) == 0;
}
bool IsJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// ---- JPEG: libjpeg reports errors through a callback; it jumps back here. No object with
// a destructor lives between the setjmp and a jump.
struct JpegError {
    // Must stay the first member: JpegFail receives a pointer to mgr and casts it to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return. The text is formatted into JpegError, which
// belongs to JpegRead's caller and so outlives the jump.
void JpegFail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}
// Drops warnings and trace output; damage that libjpeg only warns about does not fail the decode.
void JpegQuiet(j_common_ptr, int) {}

/// Reads the header, and with `out` the pixels too (`out` sized by the caller's resize hook).
/// Returns nullptr on success, else the message.
const char* JpegRead(std::span<const uint8_t> bytes, ImageInfo& info, std::vector<uint8_t>* out,
                     JpegError& err) {
    jpeg_decompress_struct cinfo;
    // jpeg_std_error fills in every callback, so the two overrides have to follow it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // Returns 0 when first called and 1 after JpegFail jumps, which turns a libjpeg error into an
    // ordinary return value.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return err.message;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) {
        jpeg_destroy_decompress(&cinfo);
        std::strcpy(err.message, "image size out of range");
        return err.message;
    }
    if (out) {
        // libjpeg has no conversion from these colour spaces to RGBA, so they are refused here
        // with a clear message.
        if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
            jpeg_destroy_decompress(&cinfo);
            std::strcpy(err.message, "CMYK JPEG images are not supported");
            return err.message;
        }
        // Must be set between reading the header, which picks a default output format, and
        // starting the decoder. It yields four bytes per pixel, matching the stride, for grey
        // images too.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(info.width) * 4;
        // Bottom row first: the first scanline goes to the last row of the buffer.
        while (cinfo.output_scanline < cinfo.output_height) {
            // The target is recomputed for each line because jpeg_read_scanlines advances
            // output_scanline: with height 3, scanlines 0, 1, 2 land in rows 2, 1, 0.
            JSAMPROW row =
                out->data() + size_t(info.height - 1 - int(cinfo.output_scanline)) * stride;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
}

// ---- PNG writing: libpng also reports errors by jumping.
struct PngSink {
    std::vector<uint8_t>* out;
};
void PngWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + size);
}
// Nothing is buffered, but the function is still needed: given a null flush callback, libpng may
// fall back to one that treats the sink as a FILE.
void PngFlush(png_structp) {}
// Must not return to libpng. The temporary log string is already destroyed when the jump happens.
void PngError(png_structp png, png_const_charp message) {
    LogError(std::string("ImageCodec::EncodePng(): ") + message);
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Kept apart from EncodePng so that the jump lands in a frame owning nothing; the caller frees the
// libpng structs whether this returns true or false.
bool WritePng(png_structp png, png_infop info, const uint8_t* rgba, int width, int height,
              PngSink& sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    // Fast settings: pictures are shared at once, and flat areas still pack well.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, 3 /* Z_RLE */);
    // The Sub filter stores each byte as the difference from the pixel to its left, so a row of
    // one colour becomes that pixel followed by zeros, which run-length matching packs well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 4;
    for (int y = height - 1; y >= 0; --y)  // files start at the top row
        png_write_row(png, rgba + size_t(y) * stride);
    png_write_end(png, info);
    return true;
}

}  // namespace

// The exact size check is what keeps WritePng inside the buffer, as it reads rows without further
// checks: 2 x 2 pixels need 16 bytes. Widening to size_t before multiplying avoids int overflow.
std::vector<uint8_t> ImageCodec::EncodePng(std::span<const uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        LogError("ImageCodec::EncodePng(): " + std::to_string(rgba.size()) + " bytes for " +
                 std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels");
        return {};
    }
    std::vector<uint8_t> out;
    // Only a first guess at the packed size; the vector grows if the file is larger.
    out.reserve(rgba.size() / 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngSink sink{&out};
    const bool ok = info && WritePng(png, info, rgba.data(), width, height, sink);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // After a failure the sink may hold the start of a file, which must not pass for a result.
    if (!ok) out.clear();
    return out;
}

std::optional<ImageInfo> ImageCodec::ReadInfo(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<ImageInfo> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (bytes.empty()) return fail("no image data");
    ImageInfo info;
    if (IsPng(bytes)) {
        png_image image{};
        // libpng's simplified API rejects an image whose version is not set.
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return fail(std::string("image could not be decoded (") + image.message + ")");
        info.width = int(image.width);
        info.height = int(image.height);
        // Needed because no finish_read call follows to release the decoder.
        png_image_free(&image);
        if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide)
            return fail("image size out of range");
        return info;
    }
    if (IsJpeg(bytes)) {
        // Has to outlive `why`, which points into its message buffer.
        JpegError err;
        if (const char* why = JpegRead(bytes, info, nullptr, err))
            return fail(std::string("image could not be decoded (") + why + ")");
        return info;
    }
    return fail("image could not be decoded");
}

bool ImageCodec::DecodeInto(std::span<const uint8_t> bytes, std::vector<uint8_t>& rgba,
                            ImageInfo& info, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (bytes.empty()) return fail("no image data");
    if (IsPng(bytes)) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return fail(std::string("image could not be decoded (") + image.message + ")");
        info.width = int(image.width);
        info.height = int(image.height);
        if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide ||
            info.height > kMaxSide) {
            png_image_free(&image);
            return fail("image size out of range");
        }
        // Set before the size and stride macros, which derive from it: a 3 x 2 image needs 24
        // bytes and a stride of 12.
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        // A negative stride writes the bottom row first: GL's order, in one pass.
        const auto stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), stride, nullptr))
            return fail(std::string("image could not be decoded (") + image.message + ")");
        return true;
    }
    if (IsJpeg(bytes)) {
        JpegError err;
        // The first pass only learns the size. The buffer must be sized before the second pass,
        // which writes rows into it unchecked.
        ImageInfo header;
        if (const char* why = JpegRead(bytes, header, nullptr, err))
            return fail(std::string("image could not be decoded (") + why + ")");
        rgba.resize(size_t(header.width) * size_t(header.height) * 4);
        if (const char* why = JpegRead(bytes, info, &rgba, err))
            return fail(std::string("image could not be decoded (") + why + ")");
        return true;
    }
    return fail("image could not be decoded");
}

std::optional<DecodedImage> ImageCodec::Decode(std::span<const uint8_t> bytes, std::string* error) {
    DecodedImage out;
    ImageInfo info;
    if (!DecodeInto(bytes, out.rgba, info, error)) return std::nullopt;
    out.width = info.width;
    out.height = info.height;
    return out;
}

}  // namespace engine
