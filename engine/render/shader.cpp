#include "engine/render/shader.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/log.h"

namespace engine {
namespace {

struct Cache {
    std::mutex mutex;
    std::string directory = OSTRELLE_SOURCE_ASSETS "/shaders";
    std::unordered_map<std::string, std::shared_ptr<Shader>> shaders;
};

Cache& GetCache() {
    static Cache* cache = new Cache();  // outlives assets released at exit
    return *cache;
}

// Fails only when the file cannot be opened. An empty file succeeds with empty text, which
// GetNativeShader then treats as having no source.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

void Shader::SetDirectory(std::string path) {
    Cache& cache = GetCache();
    std::lock_guard lock(cache.mutex);
    // Setting the same directory again keeps the cache. After a real change the cached shaders
    // came from the old place and must go; users still holding one keep it alive.
    if (cache.directory == path) return;
    cache.directory = std::move(path);
    cache.shaders.clear();
}

std::string Shader::directory() {
    Cache& cache = GetCache();
    std::lock_guard lock(cache.mutex);
    return cache.directory;
}

std::shared_ptr<Shader> Shader::Load(const std::string& name, std::string* error) {
    Cache& cache = GetCache();
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.shaders.find(name); it != cache.shaders.end()) return it->second;
    // The name becomes part of a path, so any name containing ".." is refused, while a subfolder
    // such as "sky/day" is allowed.
    if (name.empty() || name.find("..") != std::string::npos) {
        if (error) *error = "bad shader name '" + name + "'";
        return nullptr;
    }
    const std::string base = cache.directory + "/" + name;
    std::string vertex, fragment;
    if (!ReadFile(base + ".vert", vertex)) {
        if (error) *error = "cannot read " + base + ".vert";
        return nullptr;
    }
    if (!ReadFile(base + ".frag", fragment)) {
        if (error) *error = "cannot read " + base + ".frag";
        return nullptr;
    }
    // The lock is held through the file reads, so threads asking for the same name at once share
    // one shader.
    auto shader = std::make_shared<Shader>(name, base, std::move(vertex), std::move(fragment));
    cache.shaders[name] = shader;
    return shader;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    std::string error;
    if (auto shader = Load(name, &error)) return shader;
    LogError("Shader::Find(): no shader '" + name + "': " + error);
    // Cache the stand-in too, so a missing shader is reported once.
    auto missing = std::make_shared<Shader>(name, name, std::string(), std::string());
    Cache& cache = GetCache();
    // The mutex is not recursive; locking here works because Load has already released it. Another
    // thread may have added the name in between, and emplace then keeps and returns that entry.
    std::lock_guard lock(cache.mutex);
    return cache.shaders.emplace(name, missing).first->second;
}

std::shared_ptr<Shader> Shader::FromSource(std::string label, std::string vertexSource,
                                           std::string fragmentSource) {
    // The label serves as both name and label, so it is copied, not moved.
    return std::make_shared<Shader>(label, label, std::move(vertexSource),
                                    std::move(fragmentSource));
}

void Shader::ClearCache() {
    Cache& cache = GetCache();
    std::lock_guard lock(cache.mutex);
    cache.shaders.clear();
}

Shader::Shader(std::string name, std::string label, std::string vertexSource,
               std::string fragmentSource)
    : Object(std::move(name)),
      label_(std::move(label)),
      vertexSource_(std::move(vertexSource)),
      fragmentSource_(std::move(fragmentSource)) {}

ShaderHandle Shader::GetNativeShader() {
    if (vertexSource_.empty() || fragmentSource_.empty()) return {};
    GraphicsDevice& device = GraphicsDevice::Current();
    ShaderHandle handle = gpu_.Get(device);
    if (!handle) {
        handle = device.CreateShader(vertexSource_, fragmentSource_, label_);
        // The handle is bound even when compiling failed, so a broken shader is not compiled again
        // at each draw.
        gpu_.Bind(device, handle);
    }
    return handle;
}

bool Shader::isSupported() {
    const ShaderHandle handle = GetNativeShader();
    // A handle alone does not prove that the shader compiled, so the device is asked as well.
    return handle && GraphicsDevice::Current().IsShaderUsable(handle);
}

}  // namespace engine
