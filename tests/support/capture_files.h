// Small camera fixtures made at test time in a folder of their own: still images and short
// MJPG videos (written through OpenCV's FFMPEG backend, whose files read back cleanly).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "engine/capture/camera_capture.h"

namespace testing_support {

class CaptureFiles {
public:
    CaptureFiles() {
        char tmpl[] = "/tmp/ostrelle-capture-XXXXXX";
        const char* made = mkdtemp(tmpl);
        dir_ = made ? made : "/tmp";
    }
    ~CaptureFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        engine::CameraCapture::ResetSettings();
    }

    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

    /// Writes a picture given in BGR(A), as OpenCV holds it.
    std::filesystem::path Image(const std::string& name, const cv::Mat& bgr) const {
        const auto file = Path(name);
        EXPECT_TRUE(cv::imwrite(file.string(), bgr));
        return file;
    }

    /// Writes a video with one frame per colour (BGR), `width` x `height`, at `fps`.
    std::filesystem::path Video(const std::string& name, const std::vector<cv::Scalar>& colours,
                                int width = 64, int height = 48, double fps = 30) const {
        const auto file = Path(name);
        cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG,
                               cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                               cv::Size(width, height));
        EXPECT_TRUE(writer.isOpened()) << "no MJPG writer through FFMPEG";
        for (const auto& c : colours) writer.write(cv::Mat(height, width, CV_8UC3, c));
        return file;
    }

    std::filesystem::path Text(const std::string& name, const std::string& text) const {
        const auto file = Path(name);
        std::ofstream(file) << text;
        return file;
    }

private:
    std::filesystem::path dir_;
};

/// True when the RGBA pixel is within `tolerance` of (r, g, b) in every channel.
inline bool Near(const cv::Vec4b& p, int r, int g, int b, int tolerance = 16) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance && p[3] == 255;
}

}  // namespace testing_support
