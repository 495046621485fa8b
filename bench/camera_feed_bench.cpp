// Cost per frame of the live feed: the row-reversing load of a camera frame into the
// texture's CPU copy against a plain memcpy of the same bytes (the ratio is the counter
// "vs_memcpy"), the same load with the upload into the GPU texture on an offscreen GLES
// context, and the synthetic camera's rendering of one frame and its start.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/capture/synthetic_camera.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/graphics_device.h"
#include "engine/render/texture2d.h"

namespace {

using Clock = std::chrono::steady_clock;

cv::Mat Frame(int width, int height) {
    cv::Mat frame(height, width, CV_8UC4);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(256));
    return frame;
}

void BM_LoadFrameAgainstMemcpy(benchmark::State& state) {
    engine::GraphicsDevice::SetCurrent(nullptr);  // the CPU copy alone
    const int width = int(state.range(0)), height = int(state.range(1));
    const cv::Mat frame = Frame(width, height);
    engine::Texture2D texture(width, height);
    std::vector<uint8_t> plain(frame.total() * 4);
    double load = 0, copy = 0;
    bool loadFirst = true;
    for (auto _ : state) {
        // Both in each iteration, taking turns at going first, so that neither gains from
        // the caches the other filled.
        auto timeLoad = [&] {
            const auto t0 = Clock::now();
            texture.LoadFrame(frame);
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        auto timeCopy = [&] {
            const auto t0 = Clock::now();
            std::memcpy(plain.data(), frame.data, plain.size());
            benchmark::ClobberMemory();
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        double l = 0, c = 0;
        if (loadFirst) {
            l = timeLoad();
            c = timeCopy();
        } else {
            c = timeCopy();
            l = timeLoad();
        }
        loadFirst = !loadFirst;
        load += l;
        copy += c;
        state.SetIterationTime(l);
    }
    state.counters["vs_memcpy"] = copy > 0 ? load / copy : 0;
    state.SetBytesProcessed(state.iterations() * int64_t(plain.size()));
}
BENCHMARK(BM_LoadFrameAgainstMemcpy)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LoadFrameWithUpload(benchmark::State& state) {
    static auto context = engine::EglOffscreenContext::Create(64, 64);
    if (!context) {
        state.SkipWithError("no offscreen GLES context");
        return;
    }
    context->MakeCurrent();
    const int width = int(state.range(0)), height = int(state.range(1));
    const cv::Mat frame = Frame(width, height);
    engine::Texture2D texture(width, height);
    texture.Apply();
    for (auto _ : state) {
        texture.LoadFrame(frame);
        glFinish();  // the upload itself, not just queuing it
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.total() * 4));
    engine::GraphicsDevice::SetCurrent(nullptr);
}
BENCHMARK(BM_LoadFrameWithUpload)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SyntheticCameraFrame(benchmark::State& state) {
    const engine::SyntheticCamera camera(int(state.range(0)), int(state.range(1)));
    cv::Mat out;
    long long frame = 0;
    for (auto _ : state) {
        // Turning a little every frame, as a phone in a hand does.
        const auto attitude = engine::Quaternion::AngleAxis(float(frame % 360), {0, 0, 1}) *
                              engine::Quaternion::AngleAxis(95, {1, 0, 0});
        camera.Render(attitude, frame++, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["threads"] = cv::getNumThreads();
}
BENCHMARK(BM_SyntheticCameraFrame)->Args({720, 1280})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyntheticCameraFrameOneThread(benchmark::State& state) {
    const int previous = cv::getNumThreads();
    cv::setNumThreads(1);
    const engine::SyntheticCamera camera(720, 1280);
    cv::Mat out;
    long long frame = 0;
    for (auto _ : state) {
        camera.Render(engine::Quaternion::AngleAxis(95, {1, 0, 0}), frame++, out);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(previous);
}
BENCHMARK(BM_SyntheticCameraFrameOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// A synthetic camera's start: the tiles of its panorama a first view reads and its rays
// (on the calling thread).
void BM_SyntheticCameraStart(benchmark::State& state) {
    for (auto _ : state) {
        const engine::SyntheticCamera camera(720, 1280);
        camera.PrepareFor(engine::Quaternion::AngleAxis(90, {1, 0, 0}));
    }
}
BENCHMARK(BM_SyntheticCameraStart)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
