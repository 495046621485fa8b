// Texture2D against a real device: frame read-back to PNG and back, uploads into the same
// GPU texture, sampling settings and alpha-only textures.
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgcodecs.hpp>

#include "engine/core/log.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;

// Sends pixels through Texture2D and a real device and compares what comes back. A texture has a
// CPU copy, which the Set and Get calls and ReadPixels work on, and a GPU copy, which drawing
// samples; Apply carries edits from the first to the second. The tests therefore check GetPixel
// for one side and draw, then call PixelAt, for the other. Rows count from the bottom in textures
// and on screen, but from the top in image files.
TEST_F(GpuTest, ReadPixelsThenPngRoundTripKeepsTheFrameUpright) {
    device().Clear(true, Color(0, 0, 1, 1), false);
    // The frame is 64 pixels high with y counted from the bottom, so y = 48 to 64 is its top edge.
    FillRect(Rect(0, 48, 16, 16), Color(1, 0, 0, 1));    // top-left corner of the frame
    FillRect(Rect(40, 0, 24, 8), Color(0, 1, 0, 0.5f));  // bottom-right, half alpha
    const std::vector<uint8_t> frame = device().ReadPixels({0, 0, kSize, kSize});

    engine::Texture2D capture(kSize, kSize);
    capture.ReadPixels(Rect(0, 0, kSize, kSize), 0, 0);
    const auto raw = capture.GetRawTextureData();
    // Byte equality also fixes the layout: the CPU copy keeps the device's row order and four
    // channels per pixel.
    ASSERT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), frame);

    const std::vector<uint8_t> png = capture.EncodeToPNG();
    auto decoded = engine::Texture2D::FromPNG(png);
    ASSERT_TRUE(decoded);
    // A round trip cannot show a missing flip, because encoder and decoder could both leave it
    // out. The separate decoding with OpenCV below settles which way up the file is.
    EXPECT_EQ(decoded->GetPixels32(), capture.GetPixels32());

    // As an image file, the frame's top-left is the image's first pixel.
    cv::Mat image =
        cv::imdecode(cv::Mat(1, int(png.size()), CV_8UC1, (void*)png.data()), cv::IMREAD_UNCHANGED);
    // at<cv::Vec4b> is only valid for four 8-bit channels, so the type is checked before any pixel
    // is read.
    ASSERT_EQ(image.type(), CV_8UC4);
    EXPECT_EQ(image.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));  // BGRA red
    // Row 63, column 63 is the bottom-right corner. Alpha 0.5 is stored as 0.5 * 255 = 127.5,
    // rounded to 128.
    EXPECT_EQ(image.at<cv::Vec4b>(63, 63)[3], 128);                   // half alpha
}

// The 2x2 block lands at (1, 1) and fills columns and rows 1 to 2 of the 4x4 texture, so (0, 0)
// and (3, 3) lie just outside it. GetPixel reads the CPU copy, so no Apply is needed.
TEST_F(GpuTest, ReadPixelsIntoAnOffsetOfASmallerTexture) {
    device().Clear(true, Color(0, 0, 0, 1), false);
    FillRect(Rect(10, 20, 2, 2), Color(1, 1, 1, 1));
    // RGB24 stores no alpha, which is why the untouched pixels below read as alpha 1.
    engine::Texture2D patch(4, 4, engine::TextureFormat::RGB24);
    patch.ReadPixels(Rect(10, 20, 2, 2), 1, 1);
    EXPECT_EQ(patch.GetPixel(1, 1), Color(1, 1, 1, 1));
    EXPECT_EQ(patch.GetPixel(2, 2), Color(1, 1, 1, 1));
    EXPECT_EQ(patch.GetPixel(0, 0), Color(0, 0, 0, 1));  // untouched CPU pixels stay
    EXPECT_EQ(patch.GetPixel(3, 3), Color(0, 0, 0, 1));
}

TEST_F(GpuTest, ApplyUploadsIntoTheExistingTexture) {
    auto frame = std::make_shared<engine::Texture2D>(8, 8);
    engine::Material m("unlit_texture");
    m.SetMainTexture(frame);
    std::vector<Color32> pixels(64, Color32(255, 0, 0, 255));
    frame->SetPixels32(pixels);
    frame->Apply();
    // Kept for comparison: materials and native code may hold on to this handle, so later uploads
    // must not replace it.
    const engine::TextureHandle handle = frame->GetNativeTexture();
    DrawRect(m, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(32, 32), Color32(255, 0, 0, 255));

    // The next camera frame: same size, same texture, new pixels.
    std::fill(pixels.begin(), pixels.end(), Color32(0, 255, 0, 255));
    frame->SetPixels32(pixels);
    frame->Apply();
    EXPECT_EQ(frame->GetNativeTexture(), handle);
    DrawRect(m, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(32, 32), Color32(0, 255, 0, 255));

    // Edits are not seen until Apply.
    frame->SetPixel(0, 0, Color(0, 0, 1, 1));
    DrawRect(m, Rect(0, 0, kSize, kSize));
    // Texel (0, 0) covers an 8x8 block of the screen, so the blue edit would show at (1, 1) if it
    // had reached the GPU.
    EXPECT_EQ(PixelAt(1, 1), Color32(0, 255, 0, 255));

    // A new size keeps the handle too, and the new contents show.
    frame->Resize(2, 2);
    frame->SetPixels32(std::vector<Color32>(4, Color32(0, 0, 255, 255)));
    frame->Apply();
    EXPECT_EQ(frame->GetNativeTexture(), handle);
    DrawRect(m, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(60, 60), Color32(0, 0, 255, 255));
}

// A 16x16 texture has five mip levels and an 8x4 one has four, of other sizes. Levels left from
// before the resize would not fit the new base level.
TEST_F(GpuTest, MipmappedTextureStaysCompleteAfterResize) {
    auto texture = std::make_shared<engine::Texture2D>(16, 16, engine::TextureFormat::RGBA32, true);
    texture->SetPixels32(std::vector<Color32>(256, Color32(255, 255, 0, 255)));
    texture->Apply(true);
    texture->Resize(8, 4);
    texture->SetPixels32(std::vector<Color32>(32, Color32(0, 255, 255, 255)));
    texture->Apply(false);  // must rebuild the mips anyway, or sampling reads black
    engine::Material m("unlit_texture");
    m.SetMainTexture(texture);
    // Squeezing 8 texels into 2 pixels makes the sampler pick a level about two steps down, so the
    // base level alone cannot make this pass.
    DrawRect(m, Rect(0, 0, 2, 2));  // minified: samples the small levels
    EXPECT_EQ(PixelAt(1, 1), Color32(0, 255, 255, 255));
}

struct WrapCase {
    const char* name;
    engine::WrapMode wrap;
    // Expected colour where u runs from 1 to 1.5, the third quarter of the rectangle's width.
    Color32 thirdQuarter;
};

// GpuTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WrapTest : public GpuTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, WrapModeDecidesUvsBeyondOne) {
    auto texture = std::make_shared<engine::Texture2D>(2, 1);
    texture->SetPixel(0, 0, Color(1, 0, 0, 1));
    texture->SetPixel(1, 0, Color(0, 1, 0, 1));
    texture->filterMode = engine::FilterMode::Point;
    texture->Apply();
    // Creates the GPU texture first, so the new wrap mode has to reach one that already exists.
    texture->GetNativeTexture();  // sampling changed after the texture exists
    texture->wrapMode = GetParam().wrap;
    engine::Mesh mesh = engine::Mesh::Quad(1, 1);
    // u runs from 0 to 2 over 64 pixels, so a texel is 16 pixels wide. At x = 8, u is about 0.27,
    // red in both modes. At x = 40 it is about 1.27: Repeat takes it back to 0.27, red, while
    // Clamp stays on the last texel, green.
    mesh.SetUVs({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    engine::Material m("unlit_texture");
    m.SetMainTexture(texture);
    DrawRect(m, Rect(0, 0, kSize, kSize), 0, kSize, kSize, &mesh);
    EXPECT_EQ(PixelAt(8, 32), Color32(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(40, 32), GetParam().thirdQuarter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WrapTest,
    ::testing::Values(WrapCase{"Repeat", engine::WrapMode::Repeat, {255, 0, 0, 255}},
                      WrapCase{"Clamp", engine::WrapMode::Clamp, {0, 255, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// The single channel has to act as coverage with white colour: white times the magenta vertex
// colour, at alpha 128/255 over black, gives 128 in red and blue.
TEST_F(GpuTest, AlphaTextureSamplesAsWhiteWithAlpha) {
    auto atlas = std::make_shared<engine::Texture2D>(1, 1, engine::TextureFormat::Alpha8);
    const uint8_t alpha[1] = {128};
    ASSERT_TRUE(atlas->LoadRawTextureData(alpha));
    device().Clear(true, Color(0, 0, 0, 1), false);
    engine::Mesh mesh = engine::Mesh::Quad(1, 1);
    mesh.SetColors32(std::vector<Color32>(4, Color32(255, 0, 255, 255)));
    for (const char* shader : {"ui", "text"}) {
        SCOPED_TRACE(shader);
        // Clears again for each shader; otherwise the second would blend over the first one's
        // result and reach about 192.
        device().Clear(true, Color(0, 0, 0, 1), false);
        engine::Material m(shader);
        m.SetMainTexture(atlas);
        m.blend = engine::BlendMode::Alpha;
        DrawRect(m, Rect(0, 0, kSize, kSize), 0, kSize, kSize, &mesh);
        const Color32 p = PixelAt(32, 32);  // magenta at half strength over black
        EXPECT_NEAR(p.r, 128, 1);
        EXPECT_EQ(p.g, 0);
        EXPECT_NEAR(p.b, 128, 1);
    }
}

// A texture of an image file draws its pixels however its decoding went: on the first draw,
// on a worker started before the draw, or with a copy made meanwhile; a damaged file says so
// once and draws transparent.
TEST_F(GpuTest, AFileTextureDrawsItsPixelsWhereverItWasDecoded) {
    engine::Texture2D source(2, 2);
    // Four different corners, so a flip or a swap on either axis would show.
    source.SetPixel(0, 0, Color(Color32(255, 0, 0, 255)));
    source.SetPixel(1, 0, Color(Color32(0, 255, 0, 255)));
    source.SetPixel(0, 1, Color(Color32(0, 0, 255, 255)));
    source.SetPixel(1, 1, Color(Color32(255, 255, 255, 255)));
    const std::vector<uint8_t> png = source.EncodeToPNG();
    std::vector<uint8_t> damaged = png;
    // Where a single IDAT chunk directly follows IHDR, its compressed data starts at 8 (signature)
    // + 25 (IHDR) + 8 (chunk header) + 2 (zlib header) = 43, and the last 16 bytes are its CRC and
    // IEND. The image header stays readable, so only the pixel decoding fails.
    for (size_t i = 43; i < damaged.size() - 16; ++i) damaged[i] ^= 0x5a;  // the IDAT data

    using Prepare =
        std::function<std::shared_ptr<engine::Texture2D>(std::shared_ptr<engine::Texture2D>)>;
    const Prepare asLoaded = [](auto t) { return t; };
    // Returns without waiting, so the draw may meet the decoding finished or still under way.
    const Prepare prepared = [](auto t) {
        t->PrepareForDrawing();
        return t;
    };
    // Only the copy is drawn, so it has to get its pixels even if it was made before the source
    // had them.
    const Prepare copiedWhileDecoding = [](auto t) {
        t->PrepareForDrawing();
        return std::make_shared<engine::Texture2D>(*t);
    };
    struct Case {
        const char* name;
        const std::vector<uint8_t>* file;
        Prepare prepare;
        bool whole;
    };
    const Case cases[] = {
        {"decoded when drawn", &png, asLoaded, true},
        {"decoded on a worker first", &png, prepared, true},
        {"a copy made while decoding", &png, copiedWhileDecoding, true},
        {"damaged, decoded when drawn", &damaged, asLoaded, false},
        {"damaged, decoded on a worker", &damaged, prepared, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto loaded = engine::Texture2D::FromEncoded(*c.file, &error);
        // Holds for the damaged file too: FromEncoded accepts it, and the fault appears only when
        // the pixels are decoded.
        ASSERT_TRUE(loaded) << error;
        loaded->filterMode = engine::FilterMode::Point;
        const auto texture = c.prepare(loaded);
        // Starts after prepare, so the one message expected for a damaged file has to come during
        // drawing, even when a worker did the decoding.
        engine::LogCapture capture;
        // Grey matches none of the four texels, and with alpha blending it shows through wherever
        // the texture is transparent.
        device().Clear(true, Color(0.5f, 0.5f, 0.5f, 1), false);
        engine::Material material("unlit_texture");
        material.blend = engine::BlendMode::Alpha;
        material.SetMainTexture(texture);
        DrawRect(material, Rect(0, 0, kSize, kSize));
        const Color32 grey(128, 128, 128, 255);
        if (c.whole) {
            // With point filtering each texel fills a 32x32 block, and these samples lie well
            // inside the four blocks.
            EXPECT_EQ(PixelAt(8, 8), Color32(255, 0, 0, 255));
            EXPECT_EQ(PixelAt(56, 8), Color32(0, 255, 0, 255));
            EXPECT_EQ(PixelAt(8, 56), Color32(0, 0, 255, 255));
            EXPECT_EQ(PixelAt(56, 56), Color32(255, 255, 255, 255));
            EXPECT_EQ(capture.lines().size(), 0u);
        } else {
            EXPECT_EQ(PixelAt(8, 8), grey) << "transparent";
            EXPECT_EQ(capture.Count("could not be decoded"), 1);
        }
        // Drawn again from the GPU copy: nothing is decoded or said again.
        DrawRect(material, Rect(0, 0, kSize, kSize));
        // The capture spans both draws, so a count still at 1 means the second draw added no
        // message.
        EXPECT_EQ(capture.Count("could not be decoded"), c.whole ? 0 : 1);
    }
}

}  // namespace
}  // namespace render_test
