// Every piece of state the engine or the app keeps outside a world lives in a static: its data
// symbols in the engine's libraries and the app's. Each is listed here with its owner: a part of
// the run (Runtime puts it back to the start when a run begins and ends) or the process, with the
// reason it may outlive a run. A static added later fails this test until it is given to a part of
// the run (engine/host/runtime.cpp) or shown to be the process's; the two-runs test then checks
// that the run really puts it back.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host/runtime.h"

namespace {

// A row claims a static when both texts match: the object file's name ends with the first and the
// demangled name contains the second.
struct Owned {
    const char* object;  // the object file (source name + ".o"), "*" for a header's static
    // An empty text is contained in every name, so a row such as the one for font.cpp.o claims all
    // the statics of its object file, later ones included.
    const char* symbol;  // a part of the demangled name
    // Text that starts with "process: " is free prose; anything else must be spelled exactly like
    // a name Runtime::PartNames() returns, which the last test here checks.
    const char* owner;   // a part of the run, or "process: why"
};

// Searched from the top, and the first matching row wins. The rows of one object file tell its
// statics apart by symbol: in screen.cpp.o, "State()::state" goes back with the run while "refits"
// stays with the process. A broad row placed above a narrow one would hide it.
const Owned kInventory[] = {
    // Owned by the run.
    {"application.cpp.o", "State()::state", "application"},
    {"screen.cpp.o", "State()::state", "screen"},
    {"input.cpp.o", "State()::state", "input"},
    {"resources.cpp.o", "S()::s", "assets"},
    {"scene_manager.cpp.o", "g_failures", "scene loading"},
    {"scene_manager.cpp.o", "gRepeatableLoads", "scene loading"},
    {"scene_manager.cpp.o", "Preparer()::preparer", "scene loading"},
    {"camera_capture.cpp.o", "CurrentSettings()::settings", "capture"},
    {"ui_state.cpp.o", "UiState::Get()::state", "ui"},
    {"ui_renderer.cpp.o", "UiRenderer::Instance()::renderer", "ui"},
    {"ad_network.cpp.o", "State()::s", "ads"},
    {"audio_system.cpp.o", "S()::state", "audio"},
    {"persistent_store.cpp.o", "g_current", "store"},
    {"world.cpp.o", "g_current", "world"},
    {"scene_object.cpp.o", "Discarded()::discarded", "world"},  // released as a world starts
    {"*", "engine::Time::", "world"},                           // each world starts its clock again
    // The process's.
    {"runtime.cpp.o", "RunParts::List()::parts", "process: the list of the run's parts"},
    {"run_owned_state.cpp.o", "Entries()::registered", "process: the resets given to the run"},
    {"*", "DeviceAttitude::kUpright", "process: a constant"},
    {"*", "Types()::done", "process: kinds are registered once and last"},
    {"object_loader.cpp.o", "::kKeys", "process: a constant table"},
    {"ui_types.cpp.o", "::kKeys", "process: a constant table"},
    {"material.cpp.o", "FromJson", "process: a constant table"},
    {"input_script.cpp.o", "::kActions", "process: a constant table"},
    {"render_assets.cpp.o", "RegisterRenderAssetLoaders()::done", "process: loaders, once"},
    {"text_assets.cpp.o", "RegisterTextAssetLoaders()::done", "process: loaders, once"},
    {"type_registry.cpp.o", "TypeRegistry::Get()::registry", "process: the kinds"},
    {"log.cpp.o", "g_", "process: the log and its captures"},
    {"object.cpp.o", "g_nextId", "process: object ids are never reused"},
    {"hierarchy_pass.cpp.o", "t_pass", "process: a walk in progress on this thread"},
    {"component.cpp.o", "kNone", "process: a constant"},
    {"*", "InstanceLock::kFileName", "process: a constant"},
    {"random.cpp.o", "", "process: the random source, seeded by the system as a process is"},
    {"java_bridge.cpp.o", "g_current", "process: the platform's bridge (tests inject one)"},
    {"persistent_store.cpp.o", "g_hooks", "process: test hooks of the store"},
    {"atomic_file.cpp.o", "RandomSuffix", "process: a random source for file names"},
    {"screen.cpp.o", "refits", "process: only ever grows, so a fitter never misses a refit"},
    {"graphics_device.cpp.o", "", "process: the host's device, made before a run"},
    {"gles_device.cpp.o", "g_errorChecks", "process: a debugging switch"},
    {"gles_device.cpp.o", "g_creation",
     "process: when creations are checked, and the check left for the frame's end, both the GL "
     "context's, which outlives a run"},
    {"shader.cpp.o", "GetCache()::cache", "process: compiled shaders of the shader files"},
    {"font_lookup.cpp.o", "FontconfigMutex", "process: keeps fontconfig to one thread at a time"},
    {"sorting_layers.cpp.o", "state()::s", "process: the layers file, read again for a new root"},
    {"font.cpp.o", "", "process: FreeType and the fonts it opened"},
    {"glyph_atlas.cpp.o", "atlases", "process: glyphs rasterised from the process's fonts"},
    {"atlas_textures.cpp.o", "Entries()::entries", "process: the textures of those atlases"},
    {"text_layout.cpp.o", "Breaker()::breaker", "process: ICU's line breaker"},
    {"arriving_files.cpp.o", "", "process: files on their way into the process's file system"},
    {"text.cpp.o", "StyledFont", "process: fonts found for a style"},
    {"mesh_text.cpp.o", "", "process: the default font and material, and one warning each"},
    {"event_system.cpp.o", "Process()::hits", "process: scratch storage of a frame"},
    {"event_system.cpp.o", "RaycastAll", "process: scratch storage of a frame"},
    {"frame_renderer.cpp.o", "FrameScratch()::scratch", "process: scratch storage of a frame"},
    {"banner_placeholders.cpp.o", "::live", "process: scratch storage of a frame"},
    {"camera_capture.cpp.o", "GetMat() const::none", "process: a constant empty frame"},
    {"capture_session.cpp.o", "RetiredThreads()::retired", "process: capture threads ending"},
    {"synthetic_camera.cpp.o", "CloudMap()::map", "process: a constant picture"},
    {"synthetic_camera.cpp.o", "PanoramaFor(float)::", "process: panoramas shared while held"},
    {"synthetic_camera.cpp.o", "kWeights", "process: a constant table"},
    {"video_sources.cpp.o", "", "process: the video module, loaded once"},
    {"sdl_library.cpp.o", "Library()::loaded", "process: SDL, loaded once and never unloaded"},
    {"sdl_audio_output.cpp.o", "SoundLibraryHandlerSetter()::setter",
     "process: the sound library, loaded once"},
};

// The app's statics, in the app's library (engine statics defined in its headers, such as
// Time's, are found in the table above).
const Owned kAppInventory[] = {
    // Owned by the run (the app gives their resets to it: RunOwnedState).
    {"*", "PopupUI::", "app statics"},
    {"*", "AdMobHelper::BannerView", "app statics"},
    {"*", "AdMobHelper::Initialized", "app statics"},
    {"*", "DisplayMetricsAndroid::kept_", "app statics"},
    {"codec_key.cpp.o", "()::pairs", "app statics"},
    // The process's.
    {"codec_key.cpp.o", "()::files", "process: files being prepared, each by its owner"},
    {"codec_key.cpp.o", "g_loadMutex", "process: a lock"},
    {"codec_key.cpp.o", "g_pairsMutex", "process: a lock"},
    {"encryption_tips.cpp.o", "keyFile", "process: the key file a test points the codec at"},
    {"share_helper.cpp.o", "g_clock", "process: a test's clock"},
    {"*", "GlobalScript::instance", "process: a checked reference, absent once its object goes"},
    {"*", "SceneControl::instance", "process: a checked reference, absent once its object goes"},
    {"*", "BrevanCamera::", "process: constant colours"},
};

// Turns a symbol as nm prints it into the C++ name the tables are written against. Only a last dot
// followed by nothing but digits is cut, so "_ZL5table.12" becomes "_ZL5table", while a name with
// letters after the dot, or with nothing after it, is kept whole.
std::string Demangle(std::string name) {
    // Clang splits some statics into parts named "<symbol>.0", "<symbol>.1", ...
    if (const size_t dot = name.rfind('.');
        dot != std::string::npos && dot + 1 < name.size() &&
        std::all_of(name.begin() + long(dot) + 1, name.end(), ::isdigit))
        name.resize(dot);
    // Set to 0 on success. A symbol that is no mangled C++ name, such as one with C linkage, gives
    // another status, and the symbol itself is then returned.
    int status = 0;
    // The demangler hands back a buffer from malloc, so it must be released with free and not with
    // delete.
    std::unique_ptr<char, decltype(&std::free)> out(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : name;
}

// Leaves out symbols nobody here declared as state. A function's static yields two symbols, itself
// and a "guard variable for ..." that notes its initialisation; dropping the guard loses nothing,
// since the static is still listed under its own name.
bool IsCompilerOrLibrary(const std::string& name) {
    // Prefixes count only at the very start of the name. An engine static whose type or function
    // merely mentions std:: further on is still checked.
    for (const char* prefix : {"typeinfo", "vtable", "construction vtable", "VTT", "guard variable",
                               "DW.ref.", "std::", "nlohmann::", "__gnu_cxx::", "cv::"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// One symbol found by nm: the member of the library that defines it, and its demangled name.
struct Static {
    std::string object, name;
};

/// The writable data symbols of a static library: its statics.
std::vector<Static> StaticsOf(const std::string& library) {
    std::vector<Static> out;
    // With -A each line carries the library and the object file, so it can be read without the
    // lines before it. --defined-only drops references to symbols that live elsewhere, which would
    // otherwise be reported against the wrong object file.
    const std::string command = "nm -A --defined-only '" + library + "' 2>/dev/null";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    // A failure gives an empty list and no error here. The callers' minimum counts turn that into
    // a test failure, so an unreadable library can't pass as one without statics.
    if (!pipe) return out;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe.get())) {
        // "<library>:<object>:<address> <type> <symbol>"
        std::istringstream in(line);
        // The symbol is still mangled at this point and holds no spaces, so three words are
        // enough. Demangling before the split would cut a name such as "State() const::s" short.
        std::string where, type, symbol;
        if (!(in >> where >> type >> symbol)) continue;
        // These are nm's letters for zeroed and initialised data, weak objects and unique globals.
        // Code and read-only data are passed over. A constant can still turn up as writable data,
        // for instance when a constructor fills it at start, which is why the tables have rows for
        // constants.
        if (type.size() != 1 || std::string("bBdDVu").find(type[0]) == std::string::npos) continue;
        if (where.rfind(library + ":", 0) != 0) continue;
        // Takes what stands between the library's path and the last colon, the one before the
        // address. For library "lib.a" and "lib.a:log.cpp.o:0010" the last colon is at 15, so 15 -
        // 5 - 1 = 9 characters from position 6 give "log.cpp.o".
        const std::string object =
            where.substr(library.size() + 1, where.rfind(':') - library.size() - 1);
        std::string name = Demangle(symbol);
        if (!IsCompilerOrLibrary(name)) out.push_back({object, name});
    }
    return out;
}

// The size is compared first because the subtraction is unsigned: with a shorter s it would wrap
// round to a huge position and compare would throw.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Taking the array by reference lets one function serve both tables whatever their length. The
// pointer returned points into the table, so it stays valid for the whole process; null means no
// row matches.
template <size_t N>
const Owned* OwnerIn(const Owned (&table)[N], const Static& s) {
    for (const Owned& o : table) {
        // Comparing ends means a short file name also covers longer ones: "text.cpp.o" accepts
        // mesh_text.cpp.o too, and the symbol has to tell them apart.
        const bool object = std::string(o.object) == "*" || EndsWith(s.object, o.object);
        if (object && s.name.find(o.symbol) != std::string::npos) return &o;
    }
    return nullptr;
}

// The app's table is consulted only for the app's library, so a row there can't excuse a static
// found in an engine library.
const Owned* OwnerOf(const Static& s, bool app) {
    if (const Owned* o = OwnerIn(kInventory, s)) return o;
    return app ? OwnerIn(kAppInventory, s) : nullptr;
}

TEST(RunStateInventory, EveryStaticOfTheEngineHasAnOwner) {
    // Without nm every library would look empty and the counts below would fail, so the test is
    // skipped on such a machine.
    if (std::system("nm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no nm to list symbols";
    std::vector<std::string> libraries;
    // The build passes the library paths as one text, separated by '|'.
    std::istringstream list(OSTRELLE_ENGINE_LIBRARIES);
    for (std::string library; std::getline(list, library, '|');) libraries.push_back(library);
    // A list that arrived empty or cut short would make the loop below pass without checking much,
    // so a plausible length is required first.
    ASSERT_GE(libraries.size(), 10u);
    size_t seen = 0;
    for (const std::string& library : libraries) {
        const std::vector<Static> statics = StaticsOf(library);
        // Counts every static read, owned or not. The total proves that nm's output was
        // understood, which the loop alone can't show: with no statics it has nothing to fail on.
        seen += statics.size();
        for (const Static& s : statics)
            EXPECT_NE(OwnerOf(s, false), nullptr)
                << s.object << ": " << s.name
                << ": no part of the run owns this static. Give it to one in "
                   "engine/host/runtime.cpp (and the two-runs test), or list it here as the "
                   "process's, with the reason it may outlive a run.";
    }
    EXPECT_GT(seen, 20u) << "the libraries' symbols could not be read";
}

// The same check for the one library of the app. Here both tables apply, since engine headers
// leave copies of their statics in the app's object files.
TEST(RunStateInventory, EveryStaticOfTheAppHasAnOwner) {
    if (std::system("nm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no nm to list symbols";
    const std::vector<Static> statics = StaticsOf(OSTRELLE_APP_LIBRARY);
    for (const Static& s : statics)
        EXPECT_NE(OwnerOf(s, true), nullptr)
            << s.object << ": " << s.name
            << ": no part of the run owns this static. Give its reset to the run (RunOwnedState, "
               "in app_types.cpp) and the app's two-runs test, or list it here as the "
               "process's, with the reason it may outlive a run.";
    // Guards against an empty reading, as in the engine's test, but with a lower bound for a
    // single library.
    EXPECT_GT(statics.size(), 5u) << "the app library's symbols could not be read";
}

// Keeps the tables' owners true to the runtime. If a part is renamed or removed there, or an owner
// is misspelled here, the rows that name it fail, instead of promising a reset that no part
// carries out.
TEST(RunStateInventory, TheOwnersNamedArePartsOfTheRun) {
    const std::vector<std::string> parts = engine::Runtime::PartNames();
    const auto expectPart = [&](const Owned& o) {
        const std::string owner = o.owner;
        // The colon and the space belong to the prefix. A bare "process" without a reason is
        // looked up as a part's name.
        if (owner.rfind("process: ", 0) == 0) return;
        EXPECT_NE(std::find(parts.begin(), parts.end(), owner), parts.end()) << owner;
    };
    for (const Owned& o : kInventory) expectPart(o);
    for (const Owned& o : kAppInventory) expectPart(o);
}

}  // namespace
