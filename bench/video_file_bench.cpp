// A video file's frames through the video module: reading, decoding, converting and fitting
// to the frame one frame of a 1280x720 H.264 MP4 (as decoded: counter "picture_width"), for a
// 720x1280 and a 360x640 screen. (Its peak memory is the writer's: measure the program's.)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>

#include "engine/capture/frame_fit.h"
#include "engine/capture/frame_source.h"
#include "engine/capture/video_sources.h"

namespace {

/// A folder of the run's own, removed at its end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        char name[] = "/tmp/ostrelle-video-bench-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

/// Two seconds of 1280x720 moving bars, written once per run of the benchmark.
std::filesystem::path Video() {
    static const Folder folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = folder.path / "720p.mp4";
        cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG,
                               cv::VideoWriter::fourcc('a', 'v', 'c', '1'), 30, {1280, 720});
        cv::Mat frame(720, 1280, CV_8UC3);
        for (int i = 0; i < 60; ++i) {
            frame.setTo(cv::Scalar(40, 90, 160));
            for (int x = (i * 16) % 160; x < 1280; x += 160)
                cv::rectangle(frame, {x, 0, 60, 720}, cv::Scalar(230, 230, 230), cv::FILLED);
            cv::putText(frame, std::to_string(i), {500, 400}, cv::FONT_HERSHEY_SIMPLEX, 6,
                        cv::Scalar(0, 0, 0), 12);
            writer.write(frame);
        }
        return path;
    }();
    return file;
}

void BM_VideoFileFrame(benchmark::State& state) {
    engine::CaptureRequest request;
    request.screenWidth = int(state.range(0));
    request.screenHeight = int(state.range(1));
    request.portraitScreen = request.screenHeight >= request.screenWidth;
    const std::filesystem::path video = Video();
    auto source = engine::MakeFileSource(video, request);
    if (auto error = source->Open()) {
        state.SkipWithError(error->message.c_str());
        return;
    }
    cv::Mat picture, frame, scratch;
    std::string why;
    for (auto _ : state) {
        if (source->Read(picture, why) != engine::ReadStatus::Frame) {
            state.SkipWithError(why.c_str());
            break;
        }
        if (frame.empty()) frame.create(engine::FittedFrameSize(picture.size(), request), CV_8UC4);
        engine::FitPicture(picture, frame, scratch);
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["picture_width"] = picture.cols;
}

BENCHMARK(BM_VideoFileFrame)
    ->Args({720, 1280})
    ->Args({360, 640})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
