// Small camera fixtures made at test time in a folder of their own: still images and short
// videos (written through OpenCV's FFMPEG backend, whose files read back cleanly).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "engine/capture/camera_capture.h"
#include "tests/support/temporary_folder.h"

namespace testing_support {

class CaptureFiles {
public:
    ~CaptureFiles() { engine::CameraCapture::ResetSettings(); }

    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

    /// Writes a picture given in BGR(A), as OpenCV holds it.
    std::filesystem::path Image(const std::string& name, const cv::Mat& bgr) const {
        const auto file = Path(name);
        EXPECT_TRUE(cv::imwrite(file.string(), bgr));
        return file;
    }

    /// Writes a video with one frame per colour (BGR), `width` x `height`, at `fps`, in the
    /// codec `fourcc` (the container follows the name's extension).
    std::filesystem::path Video(const std::string& name, const std::vector<cv::Scalar>& colours,
                                int width = 64, int height = 48, double fps = 30,
                                int fourcc = cv::VideoWriter::fourcc('M', 'J', 'P', 'G')) const {
        std::vector<cv::Mat> frames;
        for (const auto& c : colours) frames.emplace_back(height, width, CV_8UC3, c);
        return Frames(name, frames, fps, fourcc);
    }

    /// Writes a video of `frames` (BGR, all of one size) at `fps`, in the codec `fourcc`.
    std::filesystem::path Frames(const std::string& name, const std::vector<cv::Mat>& frames,
                                 double fps = 30,
                                 int fourcc = cv::VideoWriter::fourcc('M', 'J', 'P', 'G')) const {
        const auto file = Path(name);
        cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG, fourcc, fps,
                               frames.empty() ? cv::Size(16, 16) : frames[0].size());
        EXPECT_TRUE(writer.isOpened()) << "no writer for " << name << " through FFMPEG";
        for (const auto& frame : frames) writer.write(frame);
        return file;
    }

    /// One file of the bytes of `parts`, one after the other (pieces of an MPEG-TS stream
    /// so joined play as one stream).
    std::filesystem::path Joined(const std::string& name,
                                 const std::vector<std::filesystem::path>& parts) const {
        const auto file = Path(name);
        std::ofstream out(file, std::ios::binary);
        for (const auto& part : parts) out << std::ifstream(part, std::ios::binary).rdbuf();
        return file;
    }

    std::filesystem::path Text(const std::string& name, const std::string& text) const {
        const auto file = Path(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    /// A PNG whose header claims `width` x `height` grey pixels, with no pixel data: a few
    /// dozen bytes that stand for a huge picture.
    std::filesystem::path PngClaiming(const std::string& name, uint32_t width,
                                      uint32_t height) const {
        std::string ihdr = "IHDR";
        for (uint32_t v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8) ihdr += char((v >> shift) & 0xFF);
        ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
        std::string png = "\x89PNG\r\n\x1a\n";
        png += std::string("\0\0\0\x0d", 4) + ihdr + BigEndian(Crc32(ihdr));
        for (const char* chunk : {"IDAT", "IEND"})  // no pixel data at all
            png += std::string("\0\0\0\0", 4) + chunk + BigEndian(Crc32(chunk));
        return Text(name, png);
    }

private:
    static uint32_t Crc32(const std::string& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    static std::string BigEndian(uint32_t v) {
        return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    }

    const TemporaryFolder dir_{"capture"};
};

/// True when the RGBA pixel is within `tolerance` of (r, g, b) in every channel.
inline bool Near(const cv::Vec4b& p, int r, int g, int b, int tolerance = 16) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance && p[3] == 255;
}

}  // namespace testing_support
