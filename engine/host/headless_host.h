// The headless host: renders offscreen at a fixed step, plays an input script, writes
// screenshots and exits with a status scripted runs can check.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/host/banner_follower.h"
#include "engine/host/host.h"
#include "engine/host/input_script.h"
#include "engine/render/egl_offscreen_context.h"

namespace engine {

class HeadlessHost : public Host {
public:
    HeadlessHost();
    ~HeadlessHost() override;

protected:
    bool CreateSurface(HostOptions& options) override;
    void Started(Runtime& runtime) override;
    bool PumpInput(Runtime& runtime) override;
    float FrameTime() override;
    void Drawn(Runtime& runtime) override;
    void Present() override;
    void Finished(Runtime& runtime) override;
    void ReleaseSurface() override;

private:
    std::optional<InputScript> script_;
    std::unique_ptr<EglOffscreenContext> context_;
    long long frame_ = 0;
    long long lastFrame_ = 0;
    size_t next_ = 0;
    std::vector<const ScriptEvent*> screenshots_;
    int firstWidth_ = 0, firstHeight_ = 0;
    BannerFollower banners_;
};

/// Queues a script's tap, touch or key, or sets its attitude or gravity (other kinds are the
/// host's own business and are ignored here).
void ApplyInputEvent(const ScriptEvent& event);

/// Writes the drawn frame of the current device's screen to a PNG; false on failure.
bool WriteScreenshot(const std::filesystem::path& file);

}  // namespace engine
