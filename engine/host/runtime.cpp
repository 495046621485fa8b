#include "engine/host/runtime.h"

#include <filesystem>
#include <functional>

#include "engine/ads/ad_network.h"
#include "engine/audio/audio_system.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/run_owned_state.h"
#include "engine/core/scene_manager.h"
#include "engine/frame/frame_renderer.h"
#include "engine/host/device_attitude.h"
#include "engine/host/engine_types.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/screen.h"
#include "engine/render/graphics_device.h"
#include "engine/render/shader.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_state.h"

namespace engine {

/// One part of a run. `begin` first puts the part's process-wide state back to the start, so a
/// run never sees what an earlier one left, however that one ended; `end` puts it back again.
struct RunPart {
    const char* name;
    std::function<void(Runtime&, const HostOptions&, Runtime::Registration)> begin;
    std::function<void(Runtime&)> end;
};

/// Everything a run owns, in the order it is set up; a run ends in the reverse order. Add a
/// part here for any state the engine keeps between frames outside the world (the two-runs
/// test and the inventory of the engine's statics fail until it is owned).
struct RunParts {
    static const std::vector<RunPart>& List();
};

namespace {

void NoEnd(Runtime&) {}

}  // namespace

const std::vector<RunPart>& RunParts::List() {
    static const std::vector<RunPart> parts = {
        {"application",
         [](Runtime& rt, const HostOptions& o, Runtime::Registration) {
             Application::ResetQuit();
             Application::SetDataDir(o.dataDir);
             Application::SetConfigDir(o.configDir);
             if (!Application::EnsureDirectories())
                 LogWarning(
                     "the data or config folder could not be made; settings will not be kept");
             // The language is the system's unless the run is told otherwise; what the run
             // found is put back at its end, so a --lang lasts one run.
             rt.languageBefore_ = Application::languageOverride();
             if (o.language)
                 Application::SetSystemLanguageOverride(
                     *o.language == "ja" ? SystemLanguage::Japanese : SystemLanguage::English);
             // Without a window there is nobody to show a browser to: links are only logged.
             Application::SetUrlOpenMode(o.headless ? UrlOpenMode::LogOnly : UrlOpenMode::Spawn);
         },
         [](Runtime& rt) {
             Application::ResetQuit();
             Application::SetSystemLanguageOverride(rt.languageBefore_);
             Application::SetUrlObserver(nullptr);
         }},
        {"screen",
         [](Runtime&, const HostOptions& o, Runtime::Registration) {
             Screen::Reset();
             // The screen the app lays out for and the one the device draws and reads back
             // are the same size: both are the run's.
             Screen::SetSize(o.width, o.height);
             GraphicsDevice::Current().ResizeScreen(o.width, o.height);
             // Programs linked in an earlier run are taken as the driver's binaries, without
             // compiling again (the data folder, as the run's settings are).
             GraphicsDevice::Current().SetProgramCacheDirectory(Application::dataDir() /
                                                                "program-cache");
             Screen::SetSafeArea(o.safeArea ? *o.safeArea
                                            : Rect(0, 0, static_cast<float>(o.width),
                                                   static_cast<float>(o.height)));
         },
         [](Runtime&) {
             Screen::Reset();
             GraphicsDevice::Current().SetProgramCacheDirectory({});
         }},
        {"input",
         [](Runtime&, const HostOptions&, Runtime::Registration) {
             Input::Reset();
             // A phone held upright, its back camera towards the horizon: what lies ahead is
             // in view from the first frame (lying flat, the camera would look at the ground).
             Input::SetAttitude(DeviceAttitude::kUpright);
             Input::SetGravity(DeviceAttitude::GravityOf(DeviceAttitude::kUpright));
         },
         [](Runtime&) { Input::Reset(); }},
        {"kinds",
         // The registry of kinds is the process's: registering is idempotent and lasts.
         [](Runtime&, const HostOptions&, Runtime::Registration registerApp) {
             RegisterEngineTypes();
             if (registerApp) registerApp();
         },
         NoEnd},
        {"app statics",
         // What the app registered keeps in statics of its own (RunOwnedState); its end comes
         // after the world's, so no object left alive can reach a state already put back.
         [](Runtime&, const HostOptions&, Runtime::Registration) { RunOwnedState::ResetAll(); },
         [](Runtime&) { RunOwnedState::ResetAll(); }},
        {"assets",
         [](Runtime&, const HostOptions& o, Runtime::Registration) {
             const auto assets = o.assets.empty() ? DefaultAssetsDir() : o.assets;
             Resources::SetRoot(assets);
             Resources::ReleaseRun();
             // The shaders are assets too: an installed program (or the page) has no source
             // tree to read them from. An assets folder without shaders uses the default ones.
             std::error_code ec;
             if (std::filesystem::is_directory(assets / "shaders", ec))
                 Shader::SetDirectory((assets / "shaders").string());
         },
         [](Runtime&) { Resources::ReleaseRun(); }},
        {"scene loading",
         [](Runtime&, const HostOptions& o, Runtime::Registration) {
             SceneManager::ResetCounts();
             // The headless host's scene loads take the same frames in every run.
             SceneManager::SetRepeatableLoads(o.headless);
         },
         [](Runtime&) {
             SceneManager::ResetCounts();
             SceneManager::SetRepeatableLoads(false);
             SceneManager::SetAssetPreparer(nullptr);  // installed with the run's drawing
         }},
        {"capture",
         [](Runtime&, const HostOptions& o, Runtime::Registration) {
             CameraCapture::ResetSettings();
             CameraCapture::SetSource(o.camera);
             // The window's frame loop never waits for a camera file; the headless one, on its
             // fixed step, does, so that its runs repeat.
             CameraCapture::SetRepeatable(o.headless);
         },
         [](Runtime&) { CameraCapture::ResetSettings(); }},
        {"ui", [](Runtime&, const HostOptions&, Runtime::Registration) { ResetUiState(); },
         [](Runtime&) { ResetUiState(); }},
        {"ads",
         // Banners belong to a run's screens; the network's start-up (its id and scale) is the
         // process's, as a platform network's is, and the app keeps its own flag for it.
         [](Runtime&, const HostOptions&, Runtime::Registration) { AdNetwork::ClearRecords(); },
         [](Runtime&) { AdNetwork::ClearRecords(); }},
        {"audio",
         [](Runtime&, const HostOptions& o, Runtime::Registration) {
             AudioSystem::Stop();
             AudioSystem::SetMasterVolume(1.0f);
             // The headless host plays silently on a clock that follows the fixed step.
             AudioSystem::Start(!o.headless);
         },
         [](Runtime&) {
             AudioSystem::Stop();
             AudioSystem::SetMasterVolume(1.0f);
         }},
        {"store",
         [](Runtime& rt, const HostOptions& o, Runtime::Registration) {
             PersistentStore::SetCurrent(nullptr);
             if (!o.openStore) return;
             rt.store_ = PersistentStore::Open(Application::dataDir() / "prefs.json");
             PersistentStore::SetCurrent(rt.store_.get());
         },
         [](Runtime& rt) {
             PersistentStore::SetCurrent(nullptr);
             rt.store_.reset();
         }},
        {"world",
         [](Runtime& rt, const HostOptions&, Runtime::Registration) {
             rt.world_ = std::make_unique<World>();
             rt.world_->AddHook(World::Phase::Input, [] { Input::BeginFrame(); });
             AudioSystem::Install(*rt.world_);
         },
         [](Runtime& rt) { rt.world_.reset(); }},
    };
    return parts;
}

std::unique_ptr<Runtime> Runtime::Create(const HostOptions& o, Registration registerApp,
                                         std::string& error) {
    error.clear();
    auto rt = std::unique_ptr<Runtime>(new Runtime());
    for (const RunPart& part : RunParts::List()) {
        part.begin(*rt, o, registerApp);
        ++rt->begun_;
    }
    return rt;
}

Runtime::~Runtime() {
    const auto& parts = RunParts::List();
    for (size_t i = begun_; i-- > 0;) parts[i].end(*this);
}

std::vector<std::string> Runtime::PartNames() {
    std::vector<std::string> names;
    for (const RunPart& part : RunParts::List()) names.emplace_back(part.name);
    return names;
}

bool Runtime::LoadFirstScene() {
    return SceneManager::LoadScene("Home");
}

void Runtime::InstallDrawing() {
    UiRenderer::Install(*world_);
    FrameRenderer::Install(*world_);
}

}  // namespace engine
