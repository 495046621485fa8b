#include "engine/host/runtime.h"

#include "engine/audio/audio_system.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/frame/frame_renderer.h"
#include "engine/host/device_attitude.h"
#include "engine/host/engine_state.h"
#include "engine/host/engine_types.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

std::unique_ptr<Runtime> Runtime::Create(const HostOptions& o, Registration registerApp,
                                         std::string& error) {
    auto rt = std::unique_ptr<Runtime>(new Runtime());
    ResetEngineState();
    if (!o.dataDir.empty()) Application::SetDataDir(o.dataDir);
    if (!o.configDir.empty()) Application::SetConfigDir(o.configDir);
    if (!Application::EnsureDirectories())
        LogWarning("the data or config folder could not be made; settings will not be kept");
    if (o.language)
        Application::SetSystemLanguageOverride(*o.language == "ja" ? SystemLanguage::Japanese
                                                                   : SystemLanguage::English);
    Screen::SetSize(o.width, o.height);
    Screen::SetSafeArea(
        o.safeArea ? *o.safeArea
                   : Rect(0, 0, static_cast<float>(o.width), static_cast<float>(o.height)));
    const auto assets = o.assets.empty() ? DefaultAssetsDir() : o.assets;
    std::error_code ec;
    if (!std::filesystem::is_directory(assets / "scenes", ec)) {
        error =
            "no assets at " + assets.string() + " (a folder with scenes/ is needed; see --assets)";
        return nullptr;
    }
    Resources::SetRoot(assets);
    CameraCapture::SetSource(o.camera);
    // The window's frame loop never waits for a camera file; the headless one, on its fixed
    // step, does, so that its runs repeat.
    CameraCapture::SetRepeatable(o.headless);
    RegisterEngineTypes();
    if (registerApp) registerApp();
    rt->store_ = PersistentStore::Open(Application::dataDir() / "prefs.json");
    PersistentStore::SetCurrent(rt->store_.get());
    rt->world_ = std::make_unique<World>();
    rt->world_->AddHook(World::Phase::Input, [] { Input::BeginFrame(); });
    // A phone held upright, its back camera towards the horizon: what lies ahead is in view
    // from the first frame (lying flat, the camera would look at the ground).
    Input::SetAttitude(DeviceAttitude::kUpright);
    Input::SetGravity(DeviceAttitude::GravityOf(DeviceAttitude::kUpright));
    // The headless host plays silently on a clock that follows the fixed step, and its
    // scene loads take the same frames in every run.
    AudioSystem::Start(!o.headless);
    SceneManager::SetRepeatableLoads(o.headless);
    AudioSystem::Install(*rt->world_);
    return rt;
}

Runtime::~Runtime() {
    world_.reset();
    AudioSystem::Stop();
    CameraCapture::ResetSettings();
    Resources::Clear();
    PersistentStore::SetCurrent(nullptr);
    ResetEngineState();
}

bool Runtime::LoadFirstScene() {
    return SceneManager::LoadScene("Home");
}

void Runtime::InstallDrawing() {
    UiRenderer::Install(*world_);
    FrameRenderer::Install(*world_);
}

}  // namespace engine
