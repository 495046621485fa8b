// Fuzzes scene and template files the way the program meets them: the input is written into
// an assets folder (the shipped assets, linked) as a scene file when it has the key
// "objects", else as a template, and loaded through the scene manager or Resources. A scene
// that loads is made live and stepped for a few frames with the frame's layout and drawing
// (no GL: the null device); a template that loads is instantiated into a live scene and
// stepped the same way. Loading may fail, with one log line naming the file, but nothing may
// crash, overflow the stack, leak, or throw out of the frame.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>

#include "app/app_types.h"
#include "app/core/encryption_tips.h"
#include "engine/audio/audio_clip.h"
#include "engine/capture/camera_capture.h"
#include "engine/capture/frame_source.h"
#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/frame/frame_renderer.h"
#include "engine/host/engine_types.h"
#include "engine/host/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/persistent_store.h"
#include "engine/platform/screen.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/text/font_asset.h"
#include "engine/ui/ui_renderer.h"
#include "fuzz/fuzz_test_key.h"

namespace {

namespace fs = std::filesystem;

// Enough for Awake, OnEnable, Start, two Updates, routines' first waits, layout and drawing.
constexpr int kFrames = 3;
constexpr const char* kSceneName = "FuzzScene";
constexpr const char* kTemplatePath = "FuzzTemplates/Fuzz";

fs::path g_root;                // the fuzzing assets folder
engine::HostOptions g_options;  // every input's run
// The shipped assets that are the same for every input (images, sounds, fonts, meshes, the
// catalogue, templates; not materials, which screens change), loaded once and held, so that
// releasing unused assets after an input keeps them and the fuzzer spends its time on the input
// rather than on decoding PNGs again.
std::vector<std::shared_ptr<engine::Object>> g_pinned;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "scene_file_fuzz: %s\n", what.c_str());
    std::abort();
}

// An assets folder whose entries link to the shipped ones, with scenes/ and the template
// folder real folders, so that the input can be written where a scene or template lives.
void MakeAssetsFolder(const fs::path& work) {
    g_root = work / "assets";
    const fs::path shipped = OSTRELLE_SOURCE_ASSETS;
    fs::create_directories(g_root / "scenes");
    fs::create_directories(g_root / "FuzzTemplates");
    for (const auto& entry : fs::directory_iterator(shipped)) {
        if (entry.path().filename() == "scenes") continue;
        fs::create_symlink(entry.path(), g_root / entry.path().filename());
    }
    // The shipped scenes stay loadable: a fuzzed scene may load them (the scene controller).
    for (const auto& entry : fs::directory_iterator(shipped / "scenes"))
        fs::create_symlink(entry.path(), g_root / "scenes" / entry.path().filename());
}

// Stands in for the camera: small frames, so that a frame of the camera screen costs what
// the code under test costs and not what painting a full-size synthetic view costs.
class SmallCamera : public engine::FrameSource {
public:
    std::optional<engine::CaptureError> Open() override { return std::nullopt; }
    engine::ReadStatus Read(cv::Mat& picture, std::string&) override {
        picture.create(18, 32, CV_8UC3);
        picture.setTo(cv::Scalar(40, 120, static_cast<double>(frames_++ % 256)));
        return engine::ReadStatus::Frame;
    }
    std::string description() const override { return "a small stand-in camera"; }

private:
    int frames_ = 0;
};

bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void PinShippedAssets() {
    const fs::path shipped = OSTRELLE_SOURCE_ASSETS;
    const auto pin = [](std::type_index kind, const std::string& path) {
        std::string error;
        if (auto asset = engine::Resources::LoadAny(kind, path, &error)) g_pinned.push_back(asset);
    };
    for (const auto& entry : fs::recursive_directory_iterator(shipped)) {
        if (!entry.is_regular_file()) continue;
        const std::string file = fs::relative(entry.path(), shipped).string();
        const auto stem = [&](std::string_view ext) {
            return file.substr(0, file.size() - ext.size());
        };
        if (EndsWith(file, ".png")) {
            pin(typeid(engine::Texture2D), stem(".png"));
            pin(typeid(engine::Texture), stem(".png"));
            pin(typeid(engine::Sprite), stem(".png"));
        } else if (EndsWith(file, ".wav")) {
            pin(typeid(engine::AudioClip), stem(".wav"));
        } else if (EndsWith(file, ".font.json")) {
            pin(typeid(engine::FontAsset), stem(".font.json"));
        } else if (EndsWith(file, ".mesh.json")) {
            pin(typeid(engine::Mesh), stem(".mesh.json"));
        } else if (EndsWith(file, ".xml")) {
            pin(typeid(engine::TextAsset), stem(".xml"));
        } else if (EndsWith(file, ".json") && file.rfind("scenes/", 0) != 0 &&
                   !EndsWith(file, ".sprite.json") && !EndsWith(file, ".mat.json")) {
            // The app's templates (dialogs, sound controllers): prototypes never change.
            pin(typeid(engine::Template), stem(".json"));
        }
    }
}

void WriteFile(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) Fail("cannot write " + file.string());
}

// Where the input goes. Either place reads any text; a look for the scene's key, not a parse,
// keeps the program's own parse of the file the only one (a parse is most of an input's cost).
bool IsSceneFile(std::string_view text) {
    return text.find("\"objects\"") != std::string_view::npos;
}

void Step(engine::World& world) {
    for (int i = 0; i < kFrames; ++i) world.Step(1.0f / 60.0f);
}

void CheckLog(const engine::LogCapture& log) {
    for (const std::string& line : log.lines())
        if (line.find('\n') != std::string::npos) Fail("a log line of more lines: " + line);
}

// The scene path: a load error names the scene file; a scene that loads is the active one.
void RunScene(engine::World& world, engine::LogCapture& log) {
    const std::string file = (g_root / "scenes" / (std::string(kSceneName) + ".json")).string();
    if (!engine::SceneManager::LoadScene(kSceneName)) {
        if (log.lines().empty() || log.lines().back().find(file) == std::string::npos)
            Fail("a scene that failed to load without a line naming its file");
        return;
    }
    if (engine::SceneManager::GetActiveScene() != engine::SceneManager::GetSceneByName(kSceneName))
        Fail("a loaded scene that is not the active one");
    Step(world);
}

// The template path: the prototype never wakes; its copy in a live scene does.
void RunTemplate(engine::World& world) {
    std::string error;
    // Held: the frames may release unused assets, as the app's global script does.
    const auto loaded = engine::Resources::Load<engine::Template>(kTemplatePath, &error);
    const engine::SceneObject* prototype = loaded ? loaded->root() : nullptr;
    if (!prototype) {
        const std::string file = (g_root / kTemplatePath).string() + ".json";
        if (error.find(file) == std::string::npos) Fail("a template error not naming its file");
        if (error.find('\n') != std::string::npos) Fail("a template error of more lines");
        return;
    }
    engine::Scene* scene = world.CreateScene("Live");
    world.SetActiveScene(scene);
    world.ActivateScene(scene);
    engine::Instantiate(prototype);
    Step(world);
    // A second copy after the first has run: templates are instantiated again and again.
    engine::Instantiate(prototype);
    Step(world);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/dev/shm/ostrelle-scene-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) Fail("cannot make a work folder");
    static fs::path work = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    });
    MakeAssetsFolder(work);
    fuzz_support::UseTestKey("scene_file_fuzz");
    g_options.headless = true;
    g_options.width = 720;
    g_options.height = 1280;
    g_options.assets = g_root;
    g_options.dataDir = work / "data";
    g_options.configDir = work / "config";
    g_options.camera = "device:0";
    // The shipped assets are pinned under the fuzzing root, outside any run, before the first.
    engine::Resources::SetRoot(g_root);
    engine::RegisterEngineTypes();
    RegisterAppTypes();
    PinShippedAssets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool scene = IsSceneFile(text);
    WriteFile(scene ? g_root / "scenes" / (std::string(kSceneName) + ".json")
                    : g_root / (std::string(kTemplatePath) + ".json"),
              text);

    engine::LogCapture log;
    {
        // Every input starts from a first run: no settings saved by an earlier input. The file
        // goes before the run opens it, rather than the opened store being emptied, which
        // would write (and sync) an empty store for every input.
        std::error_code ignored;
        fs::remove(g_options.dataDir / "prefs.json", ignored);
        // Every input is a run of its own, started as the program starts one.
        std::string error;
        auto run = engine::Runtime::Create(g_options, RegisterAppTypes, error);
        if (!run) Fail("the run did not start: " + error);
        engine::CameraCapture::SetSourceFactory(
            [](const std::string&, const engine::CaptureRequest&) {
                return std::make_unique<SmallCamera>();
            });
        run->InstallDrawing();
        if (scene)
            RunScene(run->world(), log);
        else
            RunTemplate(run->world());
    }
    // Everything the input loaded goes (its template, materials, other templates); what is
    // pinned stays.
    engine::Resources::UnloadUnusedAssets();
    CheckLog(log);
    return 0;
}
