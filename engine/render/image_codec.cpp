/*
 * Packs RGBA8 pixels into PNG bytes and unpacks PNG or JPEG bytes into RGBA8, either whole or
 * shrunk on the way. The leading bytes of the data choose the decoder. Both libraries report a
 * fatal error by jumping back into the function that drives them, which releases the library's
 * object and hands a message up to the public method. Whole decoding learns the size first, sizes
 * the caller's buffer, then fills it; reduced decoding feeds rows from the top down to an
 * averaging reducer that appends finished rows to the caller's buffer. Decoding failures return a
 * reason as text, while encoding failures are logged and give an empty result.
 */
#include "engine/render/image_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE first
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

// Limits each side in ReadInfo and DecodeInto, so a whole RGBA picture takes at most 16384 * 16384
// * 4 bytes, 1 GiB. DecodeReduced goes by the limits in its ReducedDecode instead.
constexpr int kMaxSide = 16384;

// The length is tested first because png_sig_cmp reads all eight signature bytes.
bool IsPng(std::span<const uint8_t> b) {
    return b.size() >= 8 && png_sig_cmp(b.data(), 0, 8) == 0;
}
// FF D8 starts a JPEG stream and the following FF opens its next marker, so three bytes are enough
// to tell.
bool IsJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// ---- JPEG: libjpeg reports errors through a callback; it jumps back here. No object with
// a destructor lives between the setjmp and a jump.
struct JpegError {
    // Must stay the first member: libjpeg only knows a pointer to this part, and JpegFail casts it
    // back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted before the jump, while
// the library's error state is still there to read.
void JpegFail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}
// Replaces the default emit_message, so that warnings and trace messages are dropped and decoding
// goes on.
void JpegQuiet(j_common_ptr, int) {}

/// Reads the header, and with `out` the pixels too (`out` sized by the caller's resize hook).
/// Returns nullptr on success, else the message.
const char* JpegRead(std::span<const uint8_t> bytes, ImageInfo& info, std::vector<uint8_t>* out,
                     JpegError& err) {
    // The message returned on failure points into `err`, so the caller must keep `err` alive for
    // as long as it uses the text.
    jpeg_decompress_struct cinfo;
    // jpeg_std_error fills in every callback, so the two replacements have to come after it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // Armed before the library calls that can fail. An error in any of them lands here a second
    // time with a nonzero value, and the decoder's memory is released before returning.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return err.message;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // TRUE makes a stream that holds only tables and no image an error.
    jpeg_read_header(&cinfo, TRUE);
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) {
        jpeg_destroy_decompress(&cinfo);
        std::strcpy(err.message, "image size out of range");
        return err.message;
    }
    if (out) {
        // libjpeg has no conversion from CMYK or YCCK to RGB, so these are turned away with a
        // plain message before decoding starts.
        if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
            jpeg_destroy_decompress(&cinfo);
            std::strcpy(err.message, "CMYK JPEG images are not supported");
            return err.message;
        }
        // The decoder writes four bytes a pixel itself, with alpha set to 255, so rows land in the
        // buffer without a conversion pass. This must be set before jpeg_start_decompress.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(info.width) * 4;
        // Bottom row first: the first scanline goes to the last row of the buffer.
        while (cinfo.output_scanline < cinfo.output_height) {
            // output_scanline counts the rows already read, and jpeg_read_scanlines advances it.
            // With a height of 4, scanline 0 goes to row 3 and scanline 3 to row 0.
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
// libpng hands over the file in pieces of any size, and appending them in order builds the file.
void PngWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + size);
}
// The output is in memory, so there is nothing to flush; passing a function keeps libpng from
// using its default one for stdio files.
void PngFlush(png_structp) {}
// libpng requires that an error handler does not return. The log text is a temporary that is
// destroyed at the end of its statement, before the jump.
void PngError(png_structp png, png_const_charp message) {
    LogError(std::string("ImageCodec::EncodePng(): ") + message);
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Does all the writing in a frame of its own, so that the setjmp stays valid for every call that
// may jump to it. Returning false leaves the cleanup to EncodePng, which owns the structs and the
// output.
bool WritePng(png_structp png, png_infop info, const uint8_t* rgba, int width, int height,
              PngSink& sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    // Fast settings: pictures are shared at once, and flat areas still pack well.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, 3 /* Z_RLE */);
    // The Sub filter stores each byte as its difference from the same channel of the pixel to the
    // left, so a flat area becomes a run of zeros, which run-length matching packs well.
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

// ---- Reduced decoding: full-size rows are averaged into blocks of factor x factor pixels as
// they arrive, so only one row of sums is ever kept besides the reduced picture.
class RowReducer {
public:
    // Keeps a reference to the caller's buffer, which must outlive the reducer.
    explicit RowReducer(std::vector<uint8_t>& out) : out_(out) {}

    /// `part` (of the reduced picture, clipped to it) picks what is kept; `part` unset keeps
    /// all of it.
    void Init(int width, int height, int channels, int factor,
              const std::function<ImageRect(ImageInfo)>& part) {
        // The sizes are floored, so pixels that do not fill a block are dropped: 7x5 with factor 2
        // gives 3x2, leaving out the last column and the last row. The factor must not exceed
        // either side, which ReduceFactor ensures for positive sizes.
        channels_ = channels;
        factor_ = factor;
        const int reducedWidth = width / factor, reducedHeight = height / factor;
        ImageRect keep{0, 0, reducedWidth, reducedHeight};
        if (part) {
            const ImageRect asked = part({reducedWidth, reducedHeight});
            // Clamping the far edge to no less than the near one turns a negative width into an
            // empty part. For example x = -10 with width 50 in a picture 100 wide keeps columns 0
            // to 39.
            const int x0 = std::clamp(asked.x, 0, reducedWidth),
                      y0 = std::clamp(asked.y, 0, reducedHeight);
            const int x1 = std::clamp(asked.x + asked.width, x0, reducedWidth),
                      y1 = std::clamp(asked.y + asked.height, y0, reducedHeight);
            // A part that is empty after clipping is ignored, and `keep` stays the whole reduced
            // picture.
            if (x1 > x0 && y1 > y0) keep = {x0, y0, x1 - x0, y1 - y0};
        }
        left_ = keep.x;
        top_ = keep.y;
        width_ = keep.width;
        height_ = keep.height;
        sums_.assign(size_t(width_) * size_t(channels), 0);
        rows_ = emitted_ = 0;
        out_.clear();
        // Reserved once for the final size, so that Emit's resizing does not move the rows already
        // written.
        out_.reserve(size_t(width_) * size_t(height_) * 4);
    }
    int width() const { return width_; }
    int height() const { return height_; }

    // Takes one full-size row; rows must come from the top down, without gaps, since the position
    // is known only by counting. Each run of factor_ pixels is added into one set of channel sums,
    // and the factor_-th row completes the block.
    void Add(const uint8_t* row) {
        if (emitted_ >= top_ + height_) return;  // below the part, or short of a whole block
        if (emitted_ < top_) {                   // above the part: only counted
            // Skipped blocks count in emitted_ too, so that it stays comparable with top_, though
            // nothing is written for them.
            if (++rows_ == factor_) rows_ = 0, ++emitted_;
            return;
        }
        const int c = channels_;
        uint64_t* sum = sums_.data();
        // The first kept block starts left_ * factor_ full-size pixels into the row. Pixels right
        // of the part are never visited, as the loop ends after width_ blocks.
        const uint8_t* p = row + size_t(left_) * size_t(factor_) * size_t(c);
        for (int x = 0; x < width_; ++x, sum += c)
            for (int i = 0; i < factor_; ++i, p += c)
                for (int k = 0; k < c; ++k) sum[k] += p[k];
        if (++rows_ == factor_) Emit();
    }

private:
    void Emit() {
        // The number of pixels in a block. Adding half of it before dividing rounds to nearest:
        // with factor 2 and a sum of 10, (10 + 2) / 4 gives 3, not 2.
        const uint64_t n = uint64_t(factor_) * uint64_t(factor_);
        const size_t at = out_.size();
        out_.resize(at + size_t(width_) * 4);
        uint8_t* o = out_.data() + at;
        const uint64_t* s = sums_.data();
        for (int x = 0; x < width_; ++x, o += 4, s += channels_) {
            // Alpha starts opaque, which is what three-channel rows keep, since their loop fills
            // only the first three values.
            uint8_t v[4] = {0, 0, 0, 255};
            for (int k = 0; k < channels_; ++k) v[k] = uint8_t((s[k] + n / 2) / n);
            if (channels_ <= 2) {  // grey, grey and alpha
                o[0] = o[1] = o[2] = v[0];
                o[3] = channels_ == 2 ? v[1] : 255;
            } else {
                std::memcpy(o, v, 4);
            }
        }
        // The sums must be cleared here, or the next block row would add to this one.
        std::fill(sums_.begin(), sums_.end(), 0);
        rows_ = 0;
        ++emitted_;
    }

    std::vector<uint8_t>& out_;
    // One sum per kept column and channel. 64 bits are needed because a block may be huge: 255 *
    // 5000 * 5000 is already more than 32 bits hold.
    std::vector<uint64_t> sums_;
    // rows_ counts the full-size rows in the current block, and emitted_ the block rows finished
    // from the top of the reduced picture, including those above the part.
    int channels_ = 4, factor_ = 1, left_ = 0, top_ = 0, width_ = 0, height_ = 0, rows_ = 0,
        emitted_ = 0;
};

// What the decoding functions fill, kept outside their setjmp frames so that nothing with a
// destructor is skipped by a jump.
struct ReducedState {
    explicit ReducedState(std::vector<uint8_t>& out) : reducer(out) {}
    RowReducer reducer;
    std::vector<uint8_t> rows;  // one full-size row, or the whole picture when interlaced
    ImageInfo original;
    bool refused = false;  // the size was refused, not the data
    char message[256] = {};
};

// Interlaced PNGs arrive in passes and need the whole picture at once.
constexpr size_t kMaxInterlacedBytes = size_t(256) << 20;

// The smaller ratio wins, so that both sides stay at least as big as asked: 4000x3000 with a
// minimum of 1000x500 gives min(4, 6) = 4, hence 1000x750. A minimum larger than the picture
// divides to 0 and is raised to 1, as pictures are not enlarged.
int ReduceFactor(int width, int height, ImageInfo min) {
    if (min.width <= 0 || min.height <= 0) return 1;
    return std::max(1, std::min(width / min.width, height / min.height));
}

// Without a callback the minimum is the original size, which makes the factor 1.
ImageInfo MinSize(const ReducedDecode& how, ImageInfo original) {
    return how.minSize ? how.minSize(original) : original;
}

// Returns nullptr when the size is allowed. The product is taken in 64 bits, since two sides of
// 65535 already overflow an int. The flag lets DecodeReduced report a refused size differently
// from broken data.
const char* RefuseSize(int width, int height, const ReducedDecode& how, ReducedState& st) {
    if (width > 0 && height > 0 && width <= how.maxSide && height <= how.maxSide &&
        (long long)width * height <= how.maxPixels)
        return nullptr;
    st.refused = true;
    std::snprintf(st.message, sizeof st.message,
                  "%dx%d pixels; at most %d a side and %lld in all are shown", width, height,
                  how.maxSide, how.maxPixels);
    return st.message;
}

// Polled once per row. Relaxed order is enough because the flag announces no other data.
bool Cancelled(const ReducedDecode& how) {
    return how.cancel && how.cancel->load(std::memory_order_relaxed);
}

// A read position over the encoded bytes, which it does not own; `at` never passes their end.
struct PngSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};
void PngReadBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compared with what is left rather than by adding to `at`, so nothing can overflow. png_error
    // does not return, so the copy below runs only when enough bytes remain.
    if (size > source->bytes.size() - source->at) png_error(png, "the data ends early");
    std::memcpy(data, source->bytes.data() + source->at, size);
    source->at += size;
}
// The text is copied into the state because the jump abandons the library's frames; a long message
// is cut to fit.
void PngReadFail(png_structp png, png_const_charp message) {
    auto* st = static_cast<ReducedState*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "%s", message);
    png_longjmp(png, 1);
}

const char* PngReadReduced(std::span<const uint8_t> bytes, const ReducedDecode& how,
                           ReducedState& st) {
    PngSource source{bytes};
    // The state goes in as the error pointer, which is how PngReadFail finds where to put its
    // message.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngReadFail, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    // Releases the decoder on every way out below, success included: passing nullptr frees the
    // same things and reports no error.
    auto fail = [&](const char* why) {
        png_destroy_read_struct(&png, &info, nullptr);
        return why;
    };
    if (setjmp(png_jmpbuf(png))) return fail(st.message);
    png_set_read_fn(png, &source, PngReadBytes);
    // libpng has its own limits on the sides, which could reject a picture that `how` allows. They
    // are raised so that the size comes through and RefuseSize can name it.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // RefuseSize decides
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    st.original = {width, height};
    if (const char* why = RefuseSize(width, height, how, st)) return fail(why);
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // These conversions leave one to four channels of 8 bits each, the only layout the reducer can
    // sum. Palettes become RGB, greys below 8 bits fill a byte, a transparency chunk becomes an
    // alpha channel and 16-bit samples are scaled down.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    const int passes = png_set_interlace_handling(png);
    // Must follow all the conversions: only after it do the channel count and row size describe
    // the converted rows.
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (channels < 1 || channels > 4 || rowBytes != size_t(width) * size_t(channels))
        return fail("an unexpected pixel layout");
    st.reducer.Init(width, height, channels, ReduceFactor(width, height, MinSize(how, st.original)),
                    how.part);
    // Each pass fills in more pixels of the same rows, so the buffer must survive between passes
    // and the reducer can run only after the last. The limit is checked before allocating:
    // 8192x8192 with four channels is exactly 256 MiB and still passes.
    if (passes > 1) {
        if (rowBytes * size_t(height) > kMaxInterlacedBytes)
            return fail("an interlaced picture this large is not read");
        st.rows.resize(rowBytes * size_t(height));
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) {
                if (Cancelled(how)) return fail("cancelled");
                png_read_row(png, st.rows.data() + size_t(y) * rowBytes, nullptr);
            }
        for (int y = 0; y < height; ++y) st.reducer.Add(st.rows.data() + size_t(y) * rowBytes);
    } else {
        // A single row is enough, since Add has summed it before the next read overwrites it.
        st.rows.resize(rowBytes);
        for (int y = 0; y < height; ++y) {
            if (Cancelled(how)) return fail("cancelled");
            png_read_row(png, st.rows.data(), nullptr);
            st.reducer.Add(st.rows.data());
        }
    }
    // The rest of the file (text chunks, the end marker) holds no pixels: not read.
    return fail(nullptr);
}

const char* JpegReadReduced(std::span<const uint8_t> bytes, const ReducedDecode& how,
                            ReducedState& st, JpegError& err) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    auto fail = [&](const char* why) {
        jpeg_destroy_decompress(&cinfo);
        return why;
    };
    if (setjmp(err.jump)) return fail(err.message);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    const int width = int(cinfo.image_width), height = int(cinfo.image_height);
    st.original = {width, height};
    if (const char* why = RefuseSize(width, height, how, st)) return fail(why);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        return fail("CMYK JPEG images are not supported");
    cinfo.out_color_space = JCS_EXT_RGBA;
    // The decoder's own scaling first (it skips most of the work), then whole blocks.
    const ImageInfo min = MinSize(how, st.original);
    // This factor only selects the decoder's scale, the largest of 8, 4, 2 or 1 that does not
    // exceed it, so the decoder cannot go below the minimum size.
    const int factor = ReduceFactor(width, height, min);
    cinfo.scale_num = 1;
    cinfo.scale_denom = factor >= 8 ? 8 : factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    // The rest of the reduction is worked out from the decoder's actual output size. For
    // 16000x12000 with a minimum of 1000x750 the factor is 16: the decoder divides by 8 to
    // 2000x1500, and the reducer halves that.
    st.reducer.Init(w, h, 4, ReduceFactor(w, h, min), how.part);
    st.rows.resize(size_t(w) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (Cancelled(how)) return fail("cancelled");
        JSAMPROW row = st.rows.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        st.reducer.Add(row);
    }
    // Destroying the decoder also ends the decompression, so there is no separate finish call.
    return fail(nullptr);
}

}  // namespace

std::vector<uint8_t> ImageCodec::EncodePng(std::span<const uint8_t> rgba, int width, int height) {
    // The size must match exactly, because WritePng reads the rows by pointer with no further
    // checks.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        LogError("ImageCodec::EncodePng(): " + std::to_string(rgba.size()) + " bytes for " +
                 std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels");
        return {};
    }
    std::vector<uint8_t> out;
    // Only a first guess at the packed size; the vector grows if the file turns out larger.
    out.reserve(rgba.size() / 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngSink sink{&out};
    // `info` is null if either struct could not be made, and then nothing is written. The destroy
    // call below copes with both cases.
    const bool ok = info && WritePng(png, info, rgba.data(), width, height, sink);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // An error halfway leaves the start of a file in `out`, which must not pass for a result.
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
        // libpng's simplified interface needs the rest of the struct zeroed and the version set
        // before the first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return fail(std::string("image could not be decoded (") + image.message + ")");
        info.width = int(image.width);
        info.height = int(image.height);
        // Needed because the read is abandoned after the header; a completed png_image_finish_read
        // would have released this itself.
        png_image_free(&image);
        if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide)
            return fail("image size out of range");
        return info;
    }
    if (IsJpeg(bytes)) {
        JpegError err;
        // Without a pixel buffer JpegRead stops after the header, having checked the size limits.
        if (const char* why = JpegRead(bytes, info, nullptr, err))
            return fail(std::string("image could not be decoded (") + why + ")");
        return info;
    }
    return fail("image could not be decoded");
}

// On success `info` and `rgba` agree. `rgba` is resized rather than replaced, so a caller decoding
// many pictures into one vector can reuse its memory.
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
        // The format has to be set before the size and stride macros, which compute from it, and
        // it makes libpng convert any colour type to RGBA.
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
        ImageInfo header;
        // The header is read on its own first because the buffer must have its full size before
        // JpegRead writes rows into it by pointer. The second call starts again from the first
        // byte.
        if (const char* why = JpegRead(bytes, header, nullptr, err))
            return fail(std::string("image could not be decoded (") + why + ")");
        rgba.resize(size_t(header.width) * size_t(header.height) * 4);
        if (const char* why = JpegRead(bytes, info, &rgba, err))
            return fail(std::string("image could not be decoded (") + why + ")");
        return true;
    }
    return fail("image could not be decoded");
}

bool ImageCodec::DecodeReduced(std::span<const uint8_t> bytes, const ReducedDecode& how,
                               std::vector<uint8_t>& rgba, ImageInfo& reduced, ImageInfo* original,
                               std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (bytes.empty()) return fail("no image data");
    ReducedState st(rgba);
    const char* why = nullptr;
    if (IsPng(bytes)) {
        why = PngReadReduced(bytes, how, st);
    } else if (IsJpeg(bytes)) {
        JpegError err;
        why = JpegReadReduced(bytes, how, st, err);
    } else {
        return fail("image could not be decoded");
    }
    // Filled in on failure as well, so a caller can show the size of a picture that was refused;
    // it stays 0x0 if the header could not be read.
    if (original) *original = st.original;
    if (why && st.refused) return fail(std::string("image too large: ") + why);
    if (why) return fail(std::string("image could not be decoded (") + why + ")");
    // Written only on success, and taken from the reducer because clipping to the part may have
    // made it smaller than the reduced picture.
    reduced = {st.reducer.width(), st.reducer.height()};
    return true;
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
