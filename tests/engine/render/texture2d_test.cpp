// Texture2D's CPU copy, formats, PNG files and device bindings, with the null device.
#include "engine/render/texture2d.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/null_device.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Texture2D;
using engine::TextureFormat;

// Binary mode keeps the PNG bytes unchanged on platforms that translate line endings. A file that
// cannot be opened yields an empty vector, so the fault first shows in the caller's decode check.
std::vector<uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::string(OSTRELLE_TEST_FIXTURES "/render/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests run with `device_` as the current device. TearDown clears the current pointer while
// `device_` still exists, since the member is destroyed only with the fixture.
class Texture2DTest : public ::testing::Test {
protected:
    void SetUp() override { engine::GraphicsDevice::SetCurrent(&device_); }
    void TearDown() override { engine::GraphicsDevice::SetCurrent(nullptr); }
    engine::NullDevice device_{16, 16};
};

TEST_F(Texture2DTest, PngFileIsUprightWithRowZeroAtTheBottom) {
    // The fixture's top row is red, green; its bottom row blue, half-transparent white.
    auto texture = Texture2D::FromPNG(ReadFixture("corners_2x2.png"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->format(), TextureFormat::RGBA32);
    // Pixels run left to right from the bottom row up, at index y * width + x. The file's lower
    // row therefore comes first, and (0, 1) is index 1 * 2 + 0 = 2, red.
    const std::vector<Color32> expected = {
        {0, 0, 255, 255}, {255, 255, 255, 127}, {255, 0, 0, 255}, {0, 255, 0, 255}};
    EXPECT_EQ(texture->GetPixels32(), expected);
    EXPECT_EQ(Color32(texture->GetPixel(0, 1)), Color32(255, 0, 0, 255));

    // A flip done on decoding but not on encoding would swap the two rows here, so the round trip
    // ties the row order of both directions together.
    auto again = Texture2D::FromPNG(texture->EncodeToPNG());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetPixels32(), expected);
}

TEST_F(Texture2DTest, BadImageBytesGiveAReason) {
    std::string error;
    const std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(Texture2D::FromPNG(junk, &error));
    EXPECT_EQ(error, "image could not be decoded");
    Texture2D texture(3, 3);
    EXPECT_FALSE(texture.LoadImage({}, &error));
    EXPECT_EQ(error, "no image data");
    EXPECT_EQ(texture.width(), 3);
}

struct FormatCase {
    const char* name;
    TextureFormat format;
    Color32 stored;  // what SetPixels32 of (10, 20, 30, 40) reads back as
    // Raw size of a 3 x 2 texture: six pixels at 4, 3 or 1 bytes give 24, 18 or 6, with no padding
    // between rows.
    size_t bytes;
};

class Texture2DFormatTest : public Texture2DTest,
                            public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Texture2DFormatTest, PixelsConvertThroughTheFormat) {
    Texture2D texture(3, 2, GetParam().format);
    EXPECT_EQ(texture.GetRawTextureData().size(), GetParam().bytes);
    ASSERT_TRUE(texture.SetPixels32(std::vector<Color32>(6, Color32(10, 20, 30, 40))));
    // What the format cannot store reads back as full: RGB24 loses the 40 and gives alpha 255,
    // Alpha8 keeps the 40 and gives white.
    EXPECT_EQ(texture.GetPixels32(), std::vector<Color32>(6, GetParam().stored));
    // PNG keeps what the format holds.
    auto decoded = Texture2D::FromPNG(texture.EncodeToPNG());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetPixels32(), std::vector<Color32>(6, GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Texture2DFormatTest,
    ::testing::Values(FormatCase{"RGBA32", TextureFormat::RGBA32, {10, 20, 30, 40}, 24},
                      FormatCase{"RGB24", TextureFormat::RGB24, {10, 20, 30, 255}, 18},
                      FormatCase{"Alpha8", TextureFormat::Alpha8, {255, 255, 255, 40}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Texture2DTest, GetPixelWrapsOrClampsByWrapMode) {
    Texture2D texture(2, 2);
    texture.SetPixel(0, 0, Color(1, 0, 0, 1));
    texture.SetPixel(1, 1, Color(0, 1, 0, 1));
    // Were the write wrapped like a read, 5 mod 2 = 1 would turn (1, 1) blue and the green checks
    // below would fail.
    texture.SetPixel(5, 5, Color(0, 0, 1, 1));  // outside: ignored
    texture.wrapMode = engine::WrapMode::Repeat;
    // Repeat takes coordinates modulo the size, also below zero: 2 becomes 0 and -1 becomes 1.
    // Clamp moves them to the nearest edge, so (7, 9) reads (1, 1) and (-3, -3) reads (0, 0).
    EXPECT_EQ(texture.GetPixel(2, 2), Color(1, 0, 0, 1));
    EXPECT_EQ(texture.GetPixel(-1, -1), Color(0, 1, 0, 1));
    texture.wrapMode = engine::WrapMode::Clamp;
    EXPECT_EQ(texture.GetPixel(7, 9), Color(0, 1, 0, 1));
    EXPECT_EQ(texture.GetPixel(-3, -3), Color(1, 0, 0, 1));
}

TEST_F(Texture2DTest, WrongSizedDataIsRefusedAndLogged) {
    Texture2D texture(2, 2, TextureFormat::RGB24);
    engine::LogCapture log;
    // Sixteen bytes would fill 2 x 2 pixels of four bytes; RGB24 needs 2 * 2 * 3 = 12, and a
    // surplus is refused, not trimmed.
    const std::vector<uint8_t> bytes(16, 7);
    EXPECT_FALSE(texture.LoadRawTextureData(bytes));
    EXPECT_TRUE(
        log.Contains("Texture2D::LoadRawTextureData(): 16 bytes given, 12 expected for 2x2"));
    EXPECT_FALSE(texture.SetPixels32(std::vector<Color32>(3)));
    EXPECT_TRUE(log.Contains("Texture2D::SetPixels32(): 3 pixels given, 4 expected for 2x2"));
    // Neither refused call wrote here: a partial copy would leave sevens. Alpha is 1 because RGB24
    // stores none.
    EXPECT_EQ(texture.GetPixel(0, 0), Color(0, 0, 0, 1));
}

TEST_F(Texture2DTest, ResizeClearsAndApplyKeepsTheHandle) {
    Texture2D texture(4, 4);
    texture.Apply();
    const engine::TextureHandle handle = texture.GetNativeTexture();
    ASSERT_TRUE(handle);
    texture.SetPixel(1, 1, Color(1, 1, 1, 1));
    ASSERT_TRUE(texture.Resize(8, 2));
    EXPECT_EQ(texture.width(), 8);
    // Both 4 x 4 and 8 x 2 take 64 bytes at four a pixel, so the width and the cleared (1, 1) are
    // what show the resize.
    EXPECT_EQ(texture.GetRawTextureData().size(), 64u);
    EXPECT_EQ(texture.GetPixel(1, 1), Color(0, 0, 0, 0));
    texture.Apply();
    EXPECT_EQ(texture.GetNativeTexture(), handle);
    engine::LogCapture log;
    EXPECT_FALSE(texture.Resize(0, 5));
    EXPECT_TRUE(log.Contains("Texture2D::Resize(): bad size 0x5"));
}

TEST_F(Texture2DTest, ReadPixelsFromTheNullDeviceGivesBlankPixels) {
    Texture2D texture(4, 4);
    texture.SetPixels32(std::vector<Color32>(16, Color32(9, 9, 9, 9)));
    texture.ReadPixels(engine::Rect(0, 0, 2, 2), 2, 2);
    EXPECT_EQ(Color32(texture.GetPixel(3, 3)), Color32(0, 0, 0, 0));
    EXPECT_EQ(Color32(texture.GetPixel(1, 1)), Color32(9, 9, 9, 9));
    engine::LogCapture log;
    texture.ReadPixels(engine::Rect(0, 0, 2, 2), 4, 0);
    EXPECT_TRUE(log.Contains("Texture2D::ReadPixels(): destination (4, 0) is outside"));
}

TEST_F(Texture2DTest, TextureOutlivingItsDeviceIsRemadeOnTheNext) {
    auto texture = std::make_shared<Texture2D>(2, 2);
    {
        // The inner scope destroys the device while it is current and the texture still has a
        // handle from it. The texture must outlast that, then give a handle again once `device_`
        // is current.
        engine::NullDevice first;
        engine::GraphicsDevice::SetCurrent(&first);
        EXPECT_TRUE(texture->GetNativeTexture());
        // `first` goes away with the texture still holding its handle.
    }
    EXPECT_EQ(&engine::GraphicsDevice::Current(), &engine::GraphicsDevice::Current());
    EXPECT_FALSE(engine::GraphicsDevice::Current().drawsPixels());
    engine::GraphicsDevice::SetCurrent(&device_);
    EXPECT_TRUE(texture->GetNativeTexture());
    Texture2D copy = *texture;  // a copy makes its own device texture
    EXPECT_NE(copy.GetNativeTexture(), texture->GetNativeTexture());
}

TEST(GraphicsDeviceTest, CurrentIsNeverNull) {
    engine::GraphicsDevice::SetCurrent(nullptr);
    engine::GraphicsDevice& fallback = engine::GraphicsDevice::Current();
    EXPECT_FALSE(fallback.drawsPixels());
    // Three by two pixels at four bytes each: the fallback returns a full-sized buffer, not an
    // empty one.
    EXPECT_EQ(fallback.ReadPixels({0, 0, 3, 2}).size(), 24u);
    {
        engine::NullDevice device;
        engine::GraphicsDevice::SetCurrent(&device);
        EXPECT_EQ(&engine::GraphicsDevice::Current(), &device);
    }
    // A destroyed current device hands back to the fallback.
    EXPECT_EQ(&engine::GraphicsDevice::Current(), &fallback);
}

}  // namespace
