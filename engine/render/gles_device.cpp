/*
 * Draws through OpenGL ES 3, recording a frame's commands first and running them later.
 * BeginTarget, SetViewport, Clear and Draw append to frame_; Present, a read-back or a change to a
 * resource the frame uses runs the list through FlushRecorded and Execute. A frame equal to the
 * last one, and independent of what its targets held before, is not run again. After a flush in
 * mid-frame, commands run as they arrive until Present starts a new recording. GL work belongs on
 * the device's thread with its context current, so handles destroyed elsewhere wait in pending_
 * until Present or the destructor releases them.
 */
#include "engine/render/gles_device.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

#ifdef NDEBUG
// Release builds skip the per-call checks, since glGetError can make the driver catch up with the
// calls queued before it; SetErrorChecks() turns them back on.
bool g_errorChecks = false;
#else
bool g_errorChecks = true;
#endif

#ifdef __EMSCRIPTEN__
// In the browser each glGetError waits for the GPU process: the start's textures, meshes and
// programs made it wait some eighty times.
bool g_creationChecksAtFrameEnd = true;
#else
// Checked at once, a failed creation can still return a null handle. With the check put off,
// CheckGl answers true and the handle is given out before any error is known.
bool g_creationChecksAtFrameEnd = false;
#endif
/// The first creation whose check waits for the end of its frame, or null.
const char* g_creationToCheck = nullptr;

// Fixed attribute slots shared by every shader (see shader.h).
constexpr GLuint kPositionSlot = 0, kUvSlot = 1, kColorSlot = 2, kNormalSlot = 3;

const char* ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "unknown";
    }
}

/// Drops every pending GL error: what follows expects errors it has no use for.
void DiscardGlErrors() {
    // One glGetError call returns and clears one flag, and several may be set, so it is read until
    // none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

/// Logs every pending GL error as "<where>: GL error 0x.. (NAME)"; true when there was none.
bool ReportGlErrors(std::string_view where) {
    bool ok = true;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        char code[16];
        // Sixteen bytes hold the longest 32-bit code, ten characters and the terminator.
        // GL_INVALID_OPERATION, for one, prints as 0x0502.
        std::snprintf(code, sizeof code, "0x%04X", e);
        LogError(std::string(where) + ": GL error " + code + " (" + ErrorName(e) + ")");
        ok = false;
    }
    return ok;
}

/// ReportGlErrors where the device's per-call checks are on; `force` (a resource made) checks
/// with them off too, or, with creation checks at the frame's end, leaves the check to
/// CheckCreationsOfTheFrame (`where` a literal) and answers true.
bool CheckGl(const char* where, bool force = false) {
    if (!force && !g_errorChecks) return true;
    if (!g_errorChecks && g_creationChecksAtFrameEnd) {
        // Only the first label of the frame is kept: GL does not say which call raised an error,
        // and the first creation is the earliest it can have come from.
        if (!g_creationToCheck) g_creationToCheck = where;
        return true;
    }
    return ReportGlErrors(where);
}

/// The one check of a frame that made resources without checking each.
void CheckCreationsOfTheFrame() {
    if (!g_creationToCheck) return;
    const std::string where = std::string(g_creationToCheck) + " or a later call in its frame";
    // Cleared before reporting, so that the next creation opens a new check with its own label.
    g_creationToCheck = nullptr;
    ReportGlErrors(where);
}

// The sized format GL stores a texture in, and the matching layout of the bytes handed over.
struct GlFormat {
    GLint internal;
    GLenum format;
};

GlFormat ToGl(PixelFormat f) {
    switch (f) {
        case PixelFormat::RGB8:
            return {GL_RGB8, GL_RGB};
        case PixelFormat::R8:
            return {GL_R8, GL_RED};
        case PixelFormat::RGBA8:
            // RGBA8 leaves the switch for the return below, which also gives a value outside the
            // enum a defined answer.
            break;
    }
    return {GL_RGBA8, GL_RGBA};
}

#ifdef __EMSCRIPTEN__
// WebGL 2 has no texture swizzle: there an alpha-only texture goes up as white with alpha.
constexpr bool kTextureSwizzle = false;
#else
constexpr bool kTextureSwizzle = true;
#endif

// The GL format and the bytes to upload for `pixels` of `format`; `scratch` holds the bytes
// when they had to be made (an alpha-only texture without swizzle).
std::pair<GlFormat, std::span<const uint8_t>> Upload(PixelFormat format,
                                                     std::span<const uint8_t> pixels,
                                                     std::vector<uint8_t>& scratch) {
    if (kTextureSwizzle || format != PixelFormat::R8) return {ToGl(format), pixels};
    // A coverage byte of 128 becomes 255, 255, 255, 128. The span returned below points into
    // `scratch`, so the caller keeps that vector alive until GL has copied the bytes. Empty
    // `pixels` stay empty, which allocates the texture without contents.
    scratch.assign(pixels.size() * 4, 255);
    for (size_t i = 0; i < pixels.size(); ++i) scratch[i * 4 + 3] = pixels[i];
    return {GlFormat{GL_RGBA8, GL_RGBA}, std::span<const uint8_t>(scratch)};
}

/// Whether draws with the shader of this label are left out, as OSTRELLE_LEAVE_OUT_SHADERS
/// (shader names, comma separated) asks: what a frame costs without them, measured.
bool LeftOutByName(std::string_view label) {
    const char* names = std::getenv("OSTRELLE_LEAVE_OUT_SHADERS");
    if (!names) return false;
    // Only the part after the last slash counts: "ui/text" is matched as "text". Without a slash,
    // npos + 1 wraps to 0 and the whole label is taken.
    const std::string_view name = label.substr(label.find_last_of('/') + 1);
    for (std::string_view rest = names; !rest.empty();) {
        const size_t comma = rest.find(',');
        // With no comma left, substr(0, npos) is the whole remainder. Names are compared exactly,
        // so a space after a comma belongs to the name and prevents a match.
        if (rest.substr(0, comma) == name) return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

bool ValidTextureSize(int w, int h) {
    // The upper bound also keeps byte counts in range: 16384 x 16384 x 4 is 2^30, which fits even
    // a 32-bit size_t. A driver's own limit may be lower; then GL raises the error.
    return w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

std::string ShaderInfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the terminator and may be 0; one byte at least gives the
    // calls below a buffer to point at.
    std::string log(size_t(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    // `written` leaves out the terminator, so this cuts the log to its text.
    log.resize(size_t(written));
    while (!log.empty() && (log.back() == '\n' || log.back() == '\0')) log.pop_back();
    // One log line per failure: fold the compiler's lines together.
    std::replace(log.begin(), log.end(), '\n', ' ');
    return log;
}

// Compiles one stage and returns its shader object, which the caller must delete, or 0 after
// logging the driver's message.
GLuint CompileStage(GLenum stage, std::string_view source, const std::string& file) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.data();
    // A string_view need not end in a null character, so GL is given the length.
    const GLint length = GLint(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        LogError("GlesDevice::CreateShader(): " + file +
                 " failed to compile: " + ShaderInfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

/// The uniform's value as up to 16 floats (a scalar or vector fills the first slots).
void ToFloats(const UniformValue& value, float out[16]) {
    // Cleared first because DrawRange records at least four floats for any type. Stale values in
    // the unused slots would make two equal draws compare as different, and the frame could no
    // longer be skipped.
    std::fill(out, out + 16, 0.0f);
    if (auto f = std::get_if<float>(&value)) {
        out[0] = *f;
    } else if (auto v = std::get_if<Vector4>(&value)) {
        out[0] = v->x, out[1] = v->y, out[2] = v->z, out[3] = v->w;
    } else if (auto c = std::get_if<Color>(&value)) {
        out[0] = c->r, out[1] = c->g, out[2] = c->b, out[3] = c->a;
    } else if (auto m = std::get_if<Matrix4x4>(&value)) {
        std::copy(m->m, m->m + 16, out);
    }
}

/// What a uniform the draw leaves unset reads: identity for matrices, white for colours
/// (names ending in "Color"), zero for the rest.
void DefaultFloats(const std::string& name, GLenum type, float out[16]) {
    std::fill(out, out + 16, 0.0f);
    if (type == GL_FLOAT_MAT4 || type == GL_FLOAT_MAT3) {
        // The diagonal of a column-major 4x4. A mat3 takes elements 0-2, 4-6 and 8-10 of it, so it
        // reads identity too.
        out[0] = out[5] = out[10] = out[15] = 1.0f;
    } else if (name.size() >= 5 && name.compare(name.size() - 5, 5, "Color") == 0) {
        // The test is on the exact ending: "_TintColor" defaults to white, so a multiplication by
        // it changes nothing, while "_tintcolor" gets zeros.
        std::fill(out, out + 4, 1.0f);
    }
}

// Sets one uniform of the program in use, so glUseProgram must have run before. `v` holds a value
// as ToFloats or DefaultFloats laid it out.
void SetUniformFloats(GLint location, GLenum type, const float v[16]) {
    switch (type) {
        case GL_FLOAT:
            glUniform1f(location, v[0]);
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(location, v[0], v[1]);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(location, v[0], v[1], v[2]);
            break;
        case GL_FLOAT_VEC4:
            glUniform4f(location, v[0], v[1], v[2], v[3]);
            break;
        case GL_FLOAT_MAT4:
            glUniformMatrix4fv(location, 1, GL_FALSE, v);
            break;
        case GL_FLOAT_MAT3: {
            // Takes the upper-left 3x3 of a column-major 4x4: elements 3, 7 and 11, the bottom of
            // each column, are left out, and so is the fourth column.
            const float m3[9] = {v[0], v[1], v[2], v[4], v[5], v[6], v[8], v[9], v[10]};
            glUniformMatrix3fv(location, 1, GL_FALSE, m3);
            break;
        }
        case GL_INT:
        case GL_BOOL:
            // Integers and booleans travel as floats like the other values and are truncated here:
            // 2.9 becomes 2.
            glUniform1i(location, GLint(v[0]));
            break;
        default:
            break;
    }
}

bool IsSampler(GLenum type) {
    return type == GL_SAMPLER_2D;
}

}  // namespace

void GlesDevice::SetErrorChecks(bool on) {
    // The flag is global to the process, so this acts on every device at once.
    g_errorChecks = on;
}
bool GlesDevice::errorChecks() {
    return g_errorChecks;
}
void GlesDevice::SetCreationChecksAtFrameEnd(bool on) {
    g_creationChecksAtFrameEnd = on;
    // Settles a check already waiting. Left open, its errors would turn up in the next creation's
    // immediate check and be blamed on that resource.
    if (!on) CheckCreationsOfTheFrame();
}

size_t GlesDevice::FinishAfterIndicesFor(std::string_view renderer) {
    // Mesa's software rasterizers bin a frame's triangles, each with every output of its
    // vertices, in memory until the frame is rasterized: the mountain's 90,000 triangles
    // are 30 MiB of it. Finished in parts of this many indices, the driver reuses one part's
    // memory for the next, for the same CPU time. A GPU keeps its own pace.
    const bool software = renderer.find("llvmpipe") != std::string_view::npos ||
                          renderer.find("softpipe") != std::string_view::npos;
    // 0 turns the extra glFinish calls in Execute off.
    return software ? kSoftwareFinishIndices : 0;
}

std::unique_ptr<GlesDevice> GlesDevice::Create(int screenWidth, int screenHeight) {
    std::unique_ptr<GlesDevice> device(new GlesDevice());
    // When Init fails, the device is destroyed here, and its destructor frees whatever Init had
    // made by then.
    if (!device->Init(screenWidth, screenHeight)) return nullptr;
    return device;
}

bool GlesDevice::Init(int width, int height) {
    // Errors left over from opening the context would otherwise be taken for the answer to the
    // version query below.
    DiscardGlErrors();
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    // Both tests are needed: OpenGL ES 2 does not know GL_MAJOR_VERSION and raises an error,
    // leaving `major` at 0.
    if (glGetError() != GL_NO_ERROR || major < 3) {
        LogError("GlesDevice::Create(): the current context is not OpenGL ES 3 (version: " +
                 std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))
                                 ? reinterpret_cast<const char*>(glGetString(GL_VERSION))
                                 : "none") +
                 ")");
        return false;
    }
    // Rows of RGB8 and R8 textures are not 4-byte aligned in our CPU copies.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Streams a mesh lacks read these constants: uv 0, colour white, normal toward -z.
    glVertexAttrib4f(kUvSlot, 0, 0, 0, 1);
    // These values belong to the context, not to a vertex array object. Set once, they serve each
    // mesh for which UpdateMesh switched the attribute array off.
    glVertexAttrib4f(kColorSlot, 1, 1, 1, 1);
    glVertexAttrib4f(kNormalSlot, 0, 0, -1, 0);
    glFrontFace(GL_CCW);
    finishAfterIndices_ = FinishAfterIndicesFor(rendererName());

    // One white pixel, bound by Execute for a sampler whose draw names no texture or one that is
    // gone: multiplying by it leaves the other colours as they are.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter wants mipmaps. This texture has none and would count as
    // incomplete, reading black instead of white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (!CreateScreen(width, height)) return false;
    // BeginFrameRecording copies viewport_ into the frame's opening commands, so it must be set
    // before.
    viewport_ = {0, 0, screenWidth_, screenHeight_};
    BeginFrameRecording();
    return CheckGl("GlesDevice::Create()", true);
}

// Needs the context still current on this thread, since nearly all of the work below is GL calls.
GlesDevice::~GlesDevice() {
    ExpireLifetime();
    // Runs while the maps are whole: releasing a pending resource may first execute recorded
    // draws, which look up their meshes, shaders and textures.
    FlushPending();
    for (void* sync : fences_) glDeleteSync(static_cast<GLsync>(sync));
    for (auto& [id, t] : targets_) {
        // A target without depth uses one framebuffer under both names; only a target with depth
        // has a second one to delete.
        if (t.colourFbo != t.fbo) glDeleteFramebuffers(1, &t.colourFbo);
        glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    // The colour textures of render targets are in this map too, which is why the loop above
    // leaves them.
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.gl);
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, s] : shaders_)
        if (s.program) glDeleteProgram(s.program);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    ReleaseScreen();
}

std::string GlesDevice::rendererName() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null on failure, which a std::string cannot be built from.
    return name ? name : "";
}

// ---- screen ---------------------------------------------------------------------------

bool GlesDevice::CreateScreen(int width, int height) {
    // A renderbuffer with no area cannot be part of a complete framebuffer, so a window shrunk to
    // nothing still gets one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The objects are made once; later calls only give the two renderbuffers new storage. Both
    // framebuffers share the colour buffer, and screenColourFbo_ lacks depth and stencil, for the
    // passes PlanClears finds to need neither.
    if (!screenFbo_) {
        glGenFramebuffers(1, &screenFbo_);
        glGenFramebuffers(1, &screenColourFbo_);
        glGenRenderbuffers(1, &screenColour_);
        glGenRenderbuffers(1, &screenDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, screenColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              screenDepth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, screenColourFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  screenColour_);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Back to the framebuffer with depth, so that the clear below reaches depth and stencil as
        // well as colour.
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LogError("GlesDevice::ResizeScreen(): screen framebuffer " + std::to_string(width) + "x" +
                 std::to_string(height) + " is incomplete");
        return false;
    }
    screenWidth_ = width;
    screenHeight_ = height;
    // glClear obeys the scissor and the write masks. Whatever an earlier draw left set would
    // otherwise keep parts of the new storage undefined.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    BindFramebuffer();
    // While a render target is current, viewport_ describes that target and stays as it is.
    if (!target_) viewport_ = {0, 0, width, height};
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    return CheckGl("GlesDevice::ResizeScreen()", true);
}

void GlesDevice::ReleaseScreen() {
    if (screenFbo_) glDeleteFramebuffers(1, &screenFbo_);
    if (screenColourFbo_) glDeleteFramebuffers(1, &screenColourFbo_);
    if (screenColour_) glDeleteRenderbuffers(1, &screenColour_);
    if (screenDepth_) glDeleteRenderbuffers(1, &screenDepth_);
    // Zeroed names make a later CreateScreen generate new objects instead of using deleted ones.
    screenFbo_ = screenColourFbo_ = screenColour_ = screenDepth_ = 0;
}

void GlesDevice::ResizeScreen(int width, int height) {
    if (width == screenWidth_ && height == screenHeight_) return;
    // The recorded commands were meant for the old storage, so they run before it is replaced.
    FlushRecorded();
    CreateScreen(width, height);
    lastValid_ = false;  // the new screen holds no picture yet
}

void GlesDevice::BlitScreenToDefaultFramebuffer(int width, int height) {
    if (width <= 0 || height <= 0) return;
    // Brings the screen up to date when called in mid-frame; from Present the flush has been done
    // and this returns at once.
    FlushRecorded();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both the clear and the blit are clipped by the scissor.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The black shows as bars where the aspect ratios differ.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Fit the screen inside the window, keeping its aspect ratio.
    const double scale = std::min(double(width) / screenWidth_, double(height) / screenHeight_);
    // A 640x360 screen in a 1280x800 window: the scale is min(2, 2.22) = 2, the picture 1280x720,
    // placed at x = 0, y = 40. Adding 0.5 rounds to the nearest pixel.
    const int w = int(screenWidth_ * scale + 0.5), h = int(screenHeight_ * scale + 0.5);
    const int x = (width - w) / 2, y = (height - h) / 2;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    // At equal sizes nearest filtering copies pixel for pixel; scaled pictures are smoothed.
    glBlitFramebuffer(0, 0, screenWidth_, screenHeight_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                      (w == screenWidth_ && h == screenHeight_) ? GL_NEAREST : GL_LINEAR);
    CheckGl("GlesDevice::BlitScreenToDefaultFramebuffer()");
    // The calls above changed the read and draw bindings, and recorded viewport state must match
    // GL again for the commands that follow.
    BindFramebuffer();
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

void GlesDevice::Present() {
    // Passing true says that no more draws follow in this frame, which lets PlanClears drop depth
    // clears that nothing tests.
    FlushRecorded(true);
    // After the flush, so that draws recorded before another thread destroyed a handle still find
    // the resource.
    FlushPending();
    ++framesPresented_;
    lastSkipped_ = !frameExecuted_;
    if (lastSkipped_) {
        ++framesSkipped_;  // the screen (and the window) still show this picture
        // A skipped frame queues no fence of its own but still collects those of earlier frames.
        WaitForFramesInFlight(kMaxFramesInFlight);
    } else {
        // Runs before the fence is made, so that the fence covers the presenter's GL work as well.
        if (presenter_) presenter_(*this);
        fences_.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        // Sends the fence to the GPU; left in the driver's queue it might not be reached for a
        // long time.
        glFlush();
        WaitForFramesInFlight(kMaxFramesInFlight);
    }
    CheckGl("GlesDevice::Present()");
    CheckCreationsOfTheFrame();
    // Swapping instead of copying hands the older frame's storage to the next recording, where
    // BeginFrameRecording clears it.
    std::swap(frame_, last_);
    // A frame that outgrew the recording limit has lost its start and cannot be compared with the
    // next one.
    lastValid_ = frameComplete_;
    BeginFrameRecording();
}

// ---- deferred release -------------------------------------------------------------------

void GlesDevice::FlushPending() {
    Pending work;
    {
        std::lock_guard lock(pendingMutex_);
        // The lists are taken under the lock and worked through outside it, so that other threads
        // can destroy handles without waiting for GL.
        std::swap(work, pending_);
    }
    for (auto h : work.textures) ReleaseTexture(h);
    for (auto h : work.targets) ReleaseTarget(h);
    for (auto h : work.meshes) ReleaseMesh(h);
    for (auto h : work.shaders) ReleaseShader(h);
}

// ---- textures ---------------------------------------------------------------------------

TextureHandle GlesDevice::CreateTexture(int width, int height, PixelFormat format,
                                        std::span<const uint8_t> pixels) {
    if (!ValidTextureSize(width, height)) {
        LogError("GlesDevice::CreateTexture(): bad size " + std::to_string(width) + "x" +
                 std::to_string(height));
        return {};
    }
    const size_t bytes = size_t(width) * size_t(height) * size_t(BytesPerPixel(format));
    // Empty `pixels` are allowed and give storage with undefined contents. Otherwise the size must
    // match exactly, 1024 bytes for 16x16 RGBA8: GL reads as much as the size implies, whatever
    // the span holds.
    if (!pixels.empty() && pixels.size() != bytes) {
        LogError("GlesDevice::CreateTexture(): " + std::to_string(pixels.size()) +
                 " bytes given, " + std::to_string(bytes) + " expected");
        return {};
    }
    TextureRecord record;
    record.width = width;
    record.height = height;
    record.format = format;
    glGenTextures(1, &record.gl);
    glBindTexture(GL_TEXTURE_2D, record.gl);
    // Declared out here because `upload` may point into it until glTexImage2D has copied the
    // bytes.
    std::vector<uint8_t> scratch;
    const auto [gl, upload] = Upload(format, pixels, scratch);
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, width, height, 0, gl.format, GL_UNSIGNED_BYTE,
                 upload.empty() ? nullptr : upload.data());
    if (format == PixelFormat::R8 && kTextureSwizzle) {
        // An alpha-only texture samples as white with alpha, like an alpha atlas should.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    // Replaces GL's default filter, which would need mipmaps to be complete. SetTextureSampling
    // can change these settings later.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Reached with a real answer only when creations are checked at once; storage the driver could
    // not provide then yields a null handle.
    if (!CheckGl("GlesDevice::CreateTexture()", true)) {
        glDeleteTextures(1, &record.gl);
        return {};
    }
    // One counter numbers textures, targets, meshes and shaders alike, so a handle of one kind
    // does not find a resource of another.
    const TextureHandle handle{nextId_++};
    textures_[handle.id] = record;
    return handle;
}

bool GlesDevice::UpdateTextureFromTop(TextureHandle texture, int width, int height,
                                      const uint8_t* topRow, size_t rowBytes) {
    auto it = textures_.find(texture.id);
    // Rows may be padded, but by whole pixels, since GL counts the row length in pixels: 100
    // pixels in rows of 512 bytes give a row length of 128. Colour textures of render targets are
    // refused.
    if (it == textures_.end() || it->second.ownedByTarget || it->second.width != width ||
        it->second.height != height || it->second.format != PixelFormat::RGBA8 || !topRow ||
        rowBytes < size_t(width) * 4 || rowBytes % 4 != 0)
        return false;
    BeforeChange(0, texture.id, 0, 0);
    TextureRecord& r = it->second;
    // The version is part of each recorded texture reference. Without the increase, a frame
    // showing the new picture would equal the last one and be skipped.
    ++r.version;
    glBindTexture(GL_TEXTURE_2D, r.gl);
    // A row at a time from the bottom: GL takes rows bottom-first only, and turning the
    // picture over in a copy first would keep one more frame in memory.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowBytes / 4));
    for (int y = 0; y < height; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        topRow + size_t(y) * rowBytes);
    // The other uploads pass tightly packed rows and rely on a row length of 0.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // True also when the per-call checks are off, so it means that the update was issued, not that
    // GL accepted it.
    return CheckGl("GlesDevice::UpdateTextureFromTop()");
}

// Returns the pixels bottom row first, four bytes each for RGBA8 and one for R8; empty for other
// formats, unknown handles and failures. Works on a render target's colour texture too.
std::vector<uint8_t> GlesDevice::ReadTexture(TextureHandle texture) {
    auto it = textures_.find(texture.id);
    if (it == textures_.end() ||
        (it->second.format != PixelFormat::RGBA8 && it->second.format != PixelFormat::R8))
        return {};
    // The frame may hold draws into this texture that have not run yet.
    FlushRecorded();
    const TextureRecord& r = it->second;
    GLuint fbo = 0;
    // OpenGL ES cannot read a texture's pixels directly, so the texture is attached to a temporary
    // framebuffer.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r.gl, 0);
    std::vector<uint8_t> out;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        out.resize(size_t(r.width) * size_t(r.height) * 4);
        glReadPixels(0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        if (r.format == PixelFormat::R8) {  // one byte a pixel: red, or alpha without swizzle
            // A swizzle applies to sampling only, not to reads through a framebuffer, so the
            // stored channel is asked for here.
            const size_t channel = kTextureSwizzle ? 0 : 3;
            // Packs in place: pixel i is read at i * 4 or later and written at i, so no byte is
            // overwritten before it has been read.
            for (size_t i = 0; i < out.size() / 4; ++i) out[i] = out[i * 4 + channel];
            out.resize(out.size() / 4);
        }
    }
    BindFramebuffer();
    glDeleteFramebuffers(1, &fbo);
    if (!CheckGl("GlesDevice::ReadTexture()")) out.clear();
    return out;
}

void GlesDevice::UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format,
                               std::span<const uint8_t> pixels) {
    auto it = textures_.find(texture.id);
    // A render target's texture must keep the size and format its framebuffer and depth buffer
    // were made for.
    if (it == textures_.end() || it->second.ownedByTarget) {
        LogError("GlesDevice::UpdateTexture(): unknown texture " + std::to_string(texture.id));
        return;
    }
    if (!ValidTextureSize(width, height)) {
        LogError("GlesDevice::UpdateTexture(): bad size " + std::to_string(width) + "x" +
                 std::to_string(height));
        return;
    }
    const size_t bytes = size_t(width) * size_t(height) * size_t(BytesPerPixel(format));
    if (!pixels.empty() && pixels.size() != bytes) {
        LogError("GlesDevice::UpdateTexture(): " + std::to_string(pixels.size()) +
                 " bytes given, " + std::to_string(bytes) + " expected");
        return;
    }
    // Draws already recorded were meant to show the old pixels, so they run first. The flush
    // erases nothing, and `it` stays valid.
    BeforeChange(0, texture.id, 0, 0);
    TextureRecord& r = it->second;
    ++r.version;
    glBindTexture(GL_TEXTURE_2D, r.gl);
    std::vector<uint8_t> scratch;
    const auto [gl, upload] = Upload(format, pixels, scratch);
    // Storage of the same size and format is written over in place. Empty `pixels` then leave the
    // contents as they were.
    if (r.width == width && r.height == height && r.format == format) {
        if (!upload.empty())
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, gl.format, GL_UNSIGNED_BYTE,
                            upload.data());
    } else {
        // The swizzle belongs to the texture and outlives its storage, so switching to or from R8
        // must set or undo it.
        if (r.format != format && kTextureSwizzle) {
            const bool alpha = format == PixelFormat::R8;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, alpha ? GL_ONE : GL_RED);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, alpha ? GL_ONE : GL_GREEN);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, alpha ? GL_ONE : GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, alpha ? GL_RED : GL_ALPHA);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, width, height, 0, gl.format, GL_UNSIGNED_BYTE,
                     upload.empty() ? nullptr : upload.data());
        r.width = width;
        r.height = height;
        r.format = format;
        // Old mip levels no longer match level 0; sample level 0 until mipmaps are rebuilt.
        if (r.mipmaps) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    CheckGl("GlesDevice::UpdateTexture()");
}

void GlesDevice::SetTextureSampling(TextureHandle texture, FilterMode filter, WrapMode wrap,
                                    bool mipmaps) {
    auto it = textures_.find(texture.id);
    if (it == textures_.end()) {
        LogError("GlesDevice::SetTextureSampling(): unknown texture " + std::to_string(texture.id));
        return;
    }
    BeforeChange(0, texture.id, 0, 0);
    // Filtering and wrapping change the picture as much as new pixels do, so they count as a new
    // version.
    ++it->second.version;
    it->second.mipmaps = mipmaps;
    glBindTexture(GL_TEXTURE_2D, it->second.gl);
    const bool point = filter == FilterMode::Point;
    GLint minFilter = point ? GL_NEAREST : GL_LINEAR;
    // These filters read levels that only GenerateMipmaps makes. Until then the texture is
    // incomplete for GL, unless it is held to level 0.
    if (mipmaps) minFilter = point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint w = wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    CheckGl("GlesDevice::SetTextureSampling()");
}

void GlesDevice::GenerateMipmaps(TextureHandle texture) {
    auto it = textures_.find(texture.id);
    if (it == textures_.end()) {
        LogError("GlesDevice::GenerateMipmaps(): unknown texture " + std::to_string(texture.id));
        return;
    }
    BeforeChange(0, texture.id, 0, 0);
    ++it->second.version;
    glBindTexture(GL_TEXTURE_2D, it->second.gl);
    // UpdateTexture may have held the texture to level 0, and glGenerateMipmap makes no level
    // beyond this limit. 1000 is GL's own default.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    glGenerateMipmap(GL_TEXTURE_2D);
    CheckGl("GlesDevice::GenerateMipmaps()");
}

bool GlesDevice::WriteTextureNatively(TextureHandle texture,
                                      const std::function<bool(unsigned native)>& write) {
    auto it = textures_.find(texture.id);
    // A target's texture is refused, as in UpdateTexture, and so is an empty callback, which would
    // throw when called.
    if (it == textures_.end() || it->second.ownedByTarget || !write) return false;
    // Draws recorded with the old contents run first, and the new version keeps a frame
    // that shows it from being skipped as unchanged.
    BeforeChange(0, texture.id, 0, 0);
    // Counted before the callback's answer is known: a write that fails costs at most one frame
    // drawn again.
    ++it->second.version;
    glBindTexture(GL_TEXTURE_2D, it->second.gl);
    const bool written = write(it->second.gl);
    CheckGl("GlesDevice::WriteTextureNatively()");
    return written;
}

void GlesDevice::DestroyTexture(TextureHandle texture) {
    if (!texture) return;
    // Another thread has no current context to delete with; the handle waits for FlushPending.
    if (!OnDeviceThread()) {
        std::lock_guard lock(pendingMutex_);
        pending_.textures.push_back(texture);
        return;
    }
    ReleaseTexture(texture);
}

void GlesDevice::ReleaseTexture(TextureHandle texture) {
    auto it = textures_.find(texture.id);
    // A render target's texture goes with its target. Deleting it alone would leave the
    // framebuffer without its colour.
    if (it == textures_.end() || it->second.ownedByTarget) return;
    // Recorded draws that sample the texture run before it goes; run later, they would find it
    // missing and use white.
    BeforeChange(0, texture.id, 0, 0);
    glDeleteTextures(1, &it->second.gl);
    textures_.erase(it);
}

// ---- render targets ---------------------------------------------------------------------

RenderTargetHandle GlesDevice::CreateRenderTarget(int width, int height, int depthBits) {
    if (!ValidTextureSize(width, height)) {
        LogError("GlesDevice::CreateRenderTarget(): bad size " + std::to_string(width) + "x" +
                 std::to_string(height));
        return {};
    }
    const TextureHandle colour = CreateTexture(width, height, PixelFormat::RGBA8, {});
    if (!colour) return {};
    TextureRecord& tex = textures_[colour.id];
    // Keeps UpdateTexture, WriteTextureNatively and DestroyTexture from changing or freeing the
    // texture behind the framebuffer.
    tex.ownedByTarget = true;

    TargetRecord record;
    record.colour = colour;
    record.width = width;
    record.height = height;
    glGenFramebuffers(1, &record.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, record.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.gl, 0);
    // 0 makes a target without depth, 1 to 16 a 16-bit buffer, and more than 16 a 24-bit one.
    if (depthBits > 0) {
        glGenRenderbuffers(1, &record.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, record.depth);
        glRenderbufferStorage(GL_RENDERBUFFER,
                              depthBits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, width,
                              height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  record.depth);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    record.colourFbo = record.fbo;
    // The second framebuffer shares the colour texture but has no depth, for passes that leave
    // depth alone. Without a depth buffer the first one already serves.
    if (complete && record.depth) {
        glGenFramebuffers(1, &record.colourFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, record.colourFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.gl, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, record.fbo);
    }
    if (complete) {
        // Start from defined contents: transparent black and far depth.
        glDisable(GL_SCISSOR_TEST);
        // Cleared at once instead of being recorded: no recorded command can refer to the new
        // target yet.
        glViewport(0, 0, width, height);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | (record.depth ? GL_DEPTH_BUFFER_BIT : 0));
    }
    BindFramebuffer();
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    if (!complete || !CheckGl("GlesDevice::CreateRenderTarget()", true)) {
        if (!complete) LogError("GlesDevice::CreateRenderTarget(): framebuffer is incomplete");
        if (record.colourFbo != record.fbo) glDeleteFramebuffers(1, &record.colourFbo);
        glDeleteFramebuffers(1, &record.fbo);
        if (record.depth) glDeleteRenderbuffers(1, &record.depth);
        // ReleaseTexture refuses textures owned by a target, so the mark must go first.
        tex.ownedByTarget = false;
        ReleaseTexture(colour);
        return {};
    }
    const RenderTargetHandle handle{nextId_++};
    targets_[handle.id] = record;
    return handle;
}

TextureHandle GlesDevice::RenderTargetTexture(RenderTargetHandle target) {
    auto it = targets_.find(target.id);
    // The target keeps ownership; an unknown handle gives a null texture.
    return it == targets_.end() ? TextureHandle{} : it->second.colour;
}

void GlesDevice::DestroyRenderTarget(RenderTargetHandle target) {
    if (!target) return;
    if (!OnDeviceThread()) {
        std::lock_guard lock(pendingMutex_);
        pending_.targets.push_back(target);
        return;
    }
    ReleaseTarget(target);
}

void GlesDevice::ReleaseTarget(RenderTargetHandle target) {
    auto it = targets_.find(target.id);
    if (it == targets_.end()) return;
    // The frame may draw into the target or sample its colour texture, so both ids are looked for.
    BeforeChange(0, it->second.colour.id, target.id, 0);
    // Destroying the current target falls back to the screen, so that target_ does not name
    // something gone.
    if (target_ == target) BeginTarget({});
    if (it->second.colourFbo != it->second.fbo) glDeleteFramebuffers(1, &it->second.colourFbo);
    glDeleteFramebuffers(1, &it->second.fbo);
    if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
    // Erased directly, since ReleaseTexture would refuse a texture owned by a target.
    auto tex = textures_.find(it->second.colour.id);
    if (tex != textures_.end()) {
        glDeleteTextures(1, &tex->second.gl);
        textures_.erase(tex);
    }
    targets_.erase(it);
}

// ---- meshes -----------------------------------------------------------------------------

MeshHandle GlesDevice::CreateMesh(bool streamed) {
    MeshRecord record;
    record.streamed = streamed;
    glGenVertexArrays(1, &record.vao);
    glGenBuffers(1, &record.vbo);
    glGenBuffers(1, &record.ibo);
    if (!CheckGl("GlesDevice::CreateMesh()", true)) return {};
    const MeshHandle handle{nextId_++};
    meshes_[handle.id] = record;
    return handle;
}

bool GlesDevice::UpdateMesh(MeshHandle mesh, const MeshData& data) {
    auto it = meshes_.find(mesh.id);
    if (it == meshes_.end()) {
        LogError("GlesDevice::UpdateMesh(): unknown mesh " + std::to_string(mesh.id));
        return false;
    }
    MeshRecord& m = it->second;
    const size_t n = data.positions.size();
    // A stream is either absent or has one entry for each position; anything else would make the
    // GPU read past its block.
    auto streamOk = [n](size_t size) { return size == 0 || size == n; };
    if (!streamOk(data.uvs.size()) || !streamOk(data.colors.size()) ||
        !streamOk(data.normals.size())) {
        LogError("GlesDevice::UpdateMesh(): vertex streams differ in length from the " +
                 std::to_string(n) + " positions");
        return false;
    }
    if (!data.indices16.empty() && !data.indices32.empty()) {
        LogError("GlesDevice::UpdateMesh(): both 16- and 32-bit indices given");
        return false;
    }
    const bool wide = !data.indices32.empty();
    const size_t indexCount = wide ? data.indices32.size() : data.indices16.size();
    // GL does not define what a draw with an index past the vertices reads, so each one is checked
    // before anything changes: a refused update leaves the mesh as it was.
    for (size_t i = 0; i < indexCount; ++i) {
        const size_t index = wide ? data.indices32[i] : data.indices16[i];
        if (index >= n) {
            LogError("GlesDevice::UpdateMesh(): index " + std::to_string(index) +
                     " out of range for " + std::to_string(n) + " vertices");
            return false;
        }
    }

    // One buffer, one block per stream: positions, uvs, colours, normals.
    const size_t posBytes = n * sizeof(Vector3), uvBytes = data.uvs.size() * sizeof(Vector2),
                 colBytes = data.colors.size() * sizeof(Color32),
                 nrmBytes = data.normals.size() * sizeof(Vector3);
    // Four vertices with all streams take 48 + 32 + 16 + 48 = 144 bytes, the blocks starting at 0,
    // 48, 80 and 96. A missing stream takes no room and the later ones move up.
    const size_t total = posBytes + uvBytes + colBytes + nrmBytes;
    BeforeChange(mesh.id, 0, 0, 0);
    // Draw commands record this version, which makes a frame with the changed mesh differ from the
    // last one.
    ++m.version;
    // Bound first, because attribute pointers, enabled arrays and the index buffer are stored in
    // the vertex array that is bound when they are set.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // A static mesh gets new storage only when it outgrows the old; a smaller update is written
    // into what is there.
    if (m.streamed || total > m.vboBytes) {
        // Streamed meshes orphan the old storage so the GPU need not finish reading it.
        m.vboBytes = std::max(total, m.streamed ? m.vboBytes : 0);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::max<size_t>(m.vboBytes, 1)), nullptr,
                     m.streamed ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    }
    size_t offset = 0;
    auto stream = [&](GLuint slot, const void* bytes, size_t size, GLint components, GLenum type,
                      bool normalized) {
        if (size == 0) {
            // With the array off, the shader reads the constant value Init set for this slot.
            glDisableVertexAttribArray(slot);
            return;
        }
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(size), bytes);
        glEnableVertexAttribArray(slot);
        // Stores the buffer bound now along with the offset. A stride of 0 means tightly packed
        // entries.
        glVertexAttribPointer(slot, components, type, normalized ? GL_TRUE : GL_FALSE, 0,
                              reinterpret_cast<const void*>(offset));
        offset += size;
    };
    stream(kPositionSlot, data.positions.data(), posBytes, 3, GL_FLOAT, false);
    stream(kUvSlot, data.uvs.data(), uvBytes, 2, GL_FLOAT, false);
    // Normalised: the bytes 0 to 255 reach the shader as 0 to 1.
    stream(kColorSlot, data.colors.data(), colBytes, 4, GL_UNSIGNED_BYTE, true);
    stream(kNormalSlot, data.normals.data(), nrmBytes, 3, GL_FLOAT, false);

    // The vertex array remembers this binding, so Execute binds only the vertex array and gets the
    // indices with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    const size_t indexBytes = indexCount * (wide ? 4 : 2);
    const void* indexData =
        wide ? static_cast<const void*>(data.indices32.data()) : data.indices16.data();
    if (m.streamed || indexBytes > m.iboBytes) {
        m.iboBytes = std::max(indexBytes, m.streamed ? m.iboBytes : 0);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(std::max<size_t>(m.iboBytes, 1)), nullptr,
                     m.streamed ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    }
    if (indexBytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), indexData);
    // Unbound so that a later index buffer binding does not end up in this mesh.
    glBindVertexArray(0);
    // DrawRange clamps its ranges to this count and Execute picks the index type from wideIndices,
    // so both must match the data just uploaded.
    m.indexCount = int(indexCount);
    m.wideIndices = wide;
    return CheckGl("GlesDevice::UpdateMesh()");
}

void GlesDevice::DestroyMesh(MeshHandle mesh) {
    if (!mesh) return;
    if (!OnDeviceThread()) {
        std::lock_guard lock(pendingMutex_);
        pending_.meshes.push_back(mesh);
        return;
    }
    ReleaseMesh(mesh);
}

void GlesDevice::ReleaseMesh(MeshHandle mesh) {
    auto it = meshes_.find(mesh.id);
    if (it == meshes_.end()) return;
    BeforeChange(mesh.id, 0, 0, 0);
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
}

// ---- shaders ----------------------------------------------------------------------------

void GlesDevice::SetProgramCacheDirectory([[maybe_unused]] const std::filesystem::path& dir) {
    // Dropped first, so an empty path or a driver without program binaries leaves the cache off.
    programCache_.reset();
#ifndef __EMSCRIPTEN__  // WebGL hands out no program binaries
    if (dir.empty()) return;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    DiscardGlErrors();
    // A driver may support the call and yet offer no format, in which case there is nothing to
    // store.
    if (formats <= 0) return;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A program binary is good only for the driver that made it, so the renderer and version
    // strings go to the cache with the directory.
    programCache_ =
        std::make_unique<ProgramBinaryCache>(dir, rendererName() + "\n" + (version ? version : ""));
#endif
}

// Returns a linked program the caller owns, or 0, on which CreateShader compiles the sources.
unsigned GlesDevice::LoadCachedProgram(std::string_view vertexSource,
                                       std::string_view fragmentSource) {
    if (!programCache_) return 0;
    const auto binary = programCache_->Find(vertexSource, fragmentSource);
    if (!binary) return 0;
    GLuint program = glCreateProgram();
    glProgramBinary(program, binary->format, binary->bytes.data(),
                    static_cast<GLsizei>(binary->bytes.size()));
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A binary of another build of the driver is refused (an error, and not linked): the
    // sources are compiled instead, and the new binary takes its place.
    DiscardGlErrors();
    if (linked) return program;
    glDeleteProgram(program);
    return 0;
}

void GlesDevice::StoreCachedProgram(unsigned program, std::string_view vertexSource,
                                    std::string_view fragmentSource) {
    if (!programCache_) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    ProgramBinaryCache::Binary binary;
    // The reported length is a size for the buffer; the call below says how much it really wrote.
    binary.bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
    GLsizei written = 0;
    GLenum format = 0;
    if (length > 0) glGetProgramBinary(program, length, &written, &format, binary.bytes.data());
    DiscardGlErrors();
    // A failure here costs only a compilation at the next start; the program itself is in use and
    // stays good.
    if (written <= 0) return;
    binary.bytes.resize(static_cast<std::size_t>(written));
    binary.format = format;
    programCache_->Store(vertexSource, fragmentSource, binary);
}

ShaderHandle GlesDevice::CreateShader(std::string_view vertexSource,
                                      std::string_view fragmentSource, std::string_view label) {
    ShaderRecord record;
    record.label = std::string(label);
    record.leftOut = LeftOutByName(record.label);
    // Given out even when the shader fails. The record then has program 0, IsShaderUsable answers
    // false and Draw passes over it, so callers need no special case.
    const ShaderHandle handle{nextId_++};
    GLuint program = LoadCachedProgram(vertexSource, fragmentSource);
    if (program) {
        ++programsFromCache_;
    } else {
        const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, record.label + ".vert");
        const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, record.label + ".frag");
        // Tested after both stages were compiled, so one attempt logs the errors of both.
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            if (fs) glDeleteShader(fs);
            shaders_[handle.id] = std::move(record);
            return handle;
        }
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // For sources without layout qualifiers. (A change here changes every program: the
        // program cache's files must then match nothing older, see its header.)
        glBindAttribLocation(program, kPositionSlot, "a_Position");
        // Locations take effect at the next link, so they come before glLinkProgram. They must be
        // the slots UpdateMesh fills.
        glBindAttribLocation(program, kUvSlot, "a_UV");
        glBindAttribLocation(program, kColorSlot, "a_Color");
        glBindAttribLocation(program, kNormalSlot, "a_Normal");
        // This hint, too, has to be set before linking; without it a driver may refuse to hand out
        // the binary.
        if (programCache_)
            glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        glLinkProgram(program);
        // The shaders are still attached, so GL only marks them and frees them along with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            LogError("GlesDevice::CreateShader(): " + record.label +
                     " failed to link: " + ShaderInfoLog(program, true));
            glDeleteProgram(program);
            shaders_[handle.id] = std::move(record);
            return handle;
        }
        ++programsCompiled_;
        StoreCachedProgram(program, vertexSource, fragmentSource);
    }
    record.program = program;
    // The sampler units below are set with glUniform1i, which acts on the program in use.
    glUseProgram(program);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, &length, &size, &type, name);
        std::string uniform(name, size_t(length));
        // GL reports an array under its first element: "_Points[0]" is stored as "_Points", the
        // name a draw can give.
        if (uniform.size() > 3 && uniform.ends_with("[0]")) uniform.resize(uniform.size() - 3);
        const GLint location = glGetUniformLocation(program, uniform.c_str());
        // Members of uniform blocks are active but have no location to set.
        if (location < 0) continue;
        if (uniform == "_Model")
            record.model = location;
        else if (uniform == "_View")
            record.view = location;
        else if (uniform == "_Projection")
            record.projection = location;
        else if (uniform == "_MVP")
            record.mvp = location;
        else if (uniform == "_NormalMatrix")
            record.normalMatrix = location;
        else {
            UniformSlot slot{uniform, location, type, -1};
            if (IsSampler(type)) {
                // Each sampler gets a texture unit of its own, counted from 0, and the program
                // remembers it; draws then only bind textures to those units.
                slot.unit = unit++;
                glUniform1i(location, slot.unit);
            }
            // The order of this list matters: DrawRange records values in it and Execute reads
            // them back in it, without names.
            record.uniforms.push_back(std::move(slot));
        }
    }
    glUseProgram(0);
    CheckGl("GlesDevice::CreateShader()", true);
    shaders_[handle.id] = std::move(record);
    return handle;
}

bool GlesDevice::IsShaderUsable(ShaderHandle shader) const {
    auto it = shaders_.find(shader.id);
    // A failed shader has a record too, so being in the map is not enough.
    return it != shaders_.end() && it->second.program != 0;
}

void GlesDevice::DestroyShader(ShaderHandle shader) {
    if (!shader) return;
    if (!OnDeviceThread()) {
        std::lock_guard lock(pendingMutex_);
        pending_.shaders.push_back(shader);
        return;
    }
    ReleaseShader(shader);
}

void GlesDevice::ReleaseShader(ShaderHandle shader) {
    auto it = shaders_.find(shader.id);
    if (it == shaders_.end()) return;
    // Recorded draws still need the program, so they run before it is deleted.
    BeforeChange(0, 0, 0, shader.id);
    if (it->second.program) glDeleteProgram(it->second.program);
    shaders_.erase(it);
}

// ---- drawing ----------------------------------------------------------------------------

void GlesDevice::BindFramebuffer() {
    // target_ is null for the screen and then matches no record, which leads to screenFbo_.
    auto it = targets_.find(target_.id);
    glBindFramebuffer(GL_FRAMEBUFFER, it == targets_.end() ? screenFbo_ : it->second.fbo);
}

// ---- recording --------------------------------------------------------------------------

namespace {
// A frame recording more than this is not a frame but a long run of draws without Present:
// it runs as it comes and is never skipped.
constexpr size_t kMaxRecordedCommands = 1 << 16;

// A draw command packs its state into one number: blend mode in bits 0 and 1, depth test in bit 2,
// depth write in bit 3, cull mode in bits 4 and 5, scissor in bit 6. Clear commands keep GL's
// clear bits in the same field.
constexpr uint32_t kBlendBits = 0x3, kDepthTestBit = 0x4, kDepthWriteBit = 0x8, kCullShift = 4,
                   kScissorBit = 0x40;
/// A target command's bits: bind the target without its depth buffer.
constexpr uint32_t kNoDepth = 0x1;

// The floats recorded for a uniform. A mat3 travels as a full 4x4 and a scalar as four floats;
// DrawRange and Execute both ask here, which keeps their offsets in step.
int FloatsOf(GLenum type) {
    return type == GL_FLOAT_MAT4 || type == GL_FLOAT_MAT3 ? 16 : 4;
}

// {0, 0, 100, 100} and {80, 90, 50, 50} give {80, 90, 20, 10}. Rectangles that do not meet give a
// size of 0, not a negative one.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width),
              y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}
}  // namespace

void GlesDevice::BeginFrameRecording() {
    frame_.Clear();
    recording_ = true;
    frameSkippable_ = true;
    frameComplete_ = true;
    frameExecuted_ = false;
    // What counts is cleared in this frame: a clear in the last one says nothing about what this
    // frame's draws find.
    colourCleared_.clear();
    depthCleared_.clear();
    // Each frame states where it starts, so that its commands mean the same on their own.
    Command target;
    target.kind = Command::Kind::Target;
    target.id = target_.id;
    frame_.commands.push_back(target);
    Command viewport;
    viewport.kind = Command::Kind::Viewport;
    viewport.rect = viewport_;
    frame_.commands.push_back(viewport);
}

void GlesDevice::Record(const Command& c) {
    if (frame_.commands.size() >= kMaxRecordedCommands) {
        FlushRecorded();
        // Forget what ran: the frame is no longer comparable, and memory stays bounded.
        frame_.Clear();
        frameSkippable_ = false;
        frameComplete_ = false;
    }
    // Kept even if it also runs at once below, because the next frame is compared with the whole
    // list.
    frame_.commands.push_back(c);
    if (!recording_) {
        Execute(frame_.commands.back(), frame_);
        frameExecuted_ = true;
    }
}

bool GlesDevice::CoveredBy(const std::vector<std::pair<uint32_t, PixelRect>>& rects,
                           const PixelRect& area) const {
    // A draw that touches no pixel depends on none.
    if (area.width <= 0 || area.height <= 0) return true;
    for (const auto& [target, r] : rects) {
        if (target != target_.id) continue;
        // One rectangle has to hold the whole area; two clears that cover it only together do not
        // count. That errs on the side of drawing a frame again.
        if (r.x <= area.x && r.y <= area.y && r.x + r.width >= area.x + area.width &&
            r.y + r.height >= area.y + area.height)
            return true;
    }
    return false;
}

void GlesDevice::PlanClears(bool frameEnd) {
    const std::vector<Command>& commands = frame_.commands;
    // One entry for each command: for a clear the bits still to be cleared, for a target command
    // whether to leave depth out. The recorded commands stay untouched.
    plannedBits_.assign(commands.size(), 0);
    // For each target, the latest colour and depth clears that no draw has made necessary since,
    // as indices into the command list, or -1.
    openClears_.clear();
    auto covers = [](const PixelRect& outer, const PixelRect& inner) {
        return outer.x <= inner.x && outer.y <= inner.y &&
               outer.x + outer.width >= inner.x + inner.width &&
               outer.y + outer.height >= inner.y + inner.height;
    };
    // Replaced at once, since a recording starts with a target command.
    uint32_t target = 0;
    int pass = -1;  // the last target command
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (c.kind == Command::Kind::Target) {
            target = c.id;
            pass = int(i);
        }
        if (c.kind == Command::Kind::Draw) {
            auto open = openClears_.find(target);
            if (open == openClears_.end()) continue;
            open->second.colourAt = -1;  // every draw writes colour
            // A draw with the depth test needs that clear, which may then no longer be dropped or
            // merged.
            if (c.bits & kDepthTestBit) open->second.depthAt = -1;
            continue;
        }
        if (c.kind != Command::Kind::Clear) continue;
        plannedBits_[i] = c.bits;
        OpenClears& open = openClears_[target];
        // A colour clear over one that nothing was drawn over since: the earlier one is lost.
        if (c.bits & GL_COLOR_BUFFER_BIT) {
            if (open.colourAt >= 0 && covers(c.rect, commands[size_t(open.colourAt)].rect))
                plannedBits_[size_t(open.colourAt)] &= ~uint32_t(GL_COLOR_BUFFER_BIT);
            open.colourAt = int(i);
        }
        // A depth clear after one that no draw has tested against (nor so written) since:
        // one of the two is enough, the earlier one when it clears the same rectangle in the
        // same pass (it may clear colour too: one call); else the later one, so that the
        // earlier pass may run without depth.
        if (c.bits & GL_DEPTH_BUFFER_BIT) {
            if (open.depthAt >= 0 && open.depthPass == pass &&
                commands[size_t(open.depthAt)].rect == c.rect) {
                // For clears at commands 3 and 4 of one pass with the same rectangle, 3 clears
                // depth and 4 does not. depthAt stays at 3, so a third such clear is merged into
                // it too.
                plannedBits_[i] &= ~uint32_t(GL_DEPTH_BUFFER_BIT);
                plannedBits_[size_t(open.depthAt)] |= GL_DEPTH_BUFFER_BIT;
            } else {
                // The earlier clear may go only if the later one covers all of it; otherwise depth
                // outside the later rectangle would keep old values.
                if (open.depthAt >= 0 && covers(c.rect, commands[size_t(open.depthAt)].rect))
                    plannedBits_[size_t(open.depthAt)] &= ~uint32_t(GL_DEPTH_BUFFER_BIT);
                open.depthAt = int(i);
                open.depthPass = pass;
            }
        }
    }
    // Depth that no draw tests before the frame ends need not be cleared: every camera
    // clears the depth it draws with (colour stays, it is what the frame shows).
    if (frameEnd)
        for (const auto& [id, open] : openClears_)
            if (open.depthAt >= 0)
                plannedBits_[size_t(open.depthAt)] &= ~uint32_t(GL_DEPTH_BUFFER_BIT);
    // A pass whose clears and draws leave depth alone runs without the depth buffer: a
    // rasteriser then neither reads nor writes it for any of its pixels.
    pass = -1;
    bool work = false;  // the pass draws or clears something
    auto endPass = [&] {
        // Counts only passes that do something; a target set and left again saves no depth work.
        if (pass >= 0 && work && plannedBits_[size_t(pass)] == kNoDepth) ++passesWithoutDepth_;
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (c.kind == Command::Kind::Target) {
            endPass();
            pass = int(i);
            work = false;
            // Depth is taken as unneeded until a command of the pass proves otherwise below.
            plannedBits_[i] = kNoDepth;
            continue;
        }
        // A clear that has lost all its bits will not run and is no work.
        work = work || c.kind == Command::Kind::Draw ||
               (c.kind == Command::Kind::Clear && plannedBits_[i] != 0);
        // (A draw without the depth test writes no depth either.)
        const bool depth =
            c.kind == Command::Kind::Draw
                ? (c.bits & kDepthTestBit) != 0
                : c.kind == Command::Kind::Clear && (plannedBits_[i] & GL_DEPTH_BUFFER_BIT) != 0;
        if (depth && pass >= 0) plannedBits_[size_t(pass)] = 0;
    }
    endPass();
}

// Runs what is recorded, unless the targets hold that picture already, and ends recording until
// Present. `frameEnd` is true only from Present; a flush in mid-frame must keep its depth clears,
// as later draws may test against them.
void GlesDevice::FlushRecorded(bool frameEnd) {
    // A second flush in the same frame finds nothing waiting: commands then run as they come.
    if (!recording_) return;
    recording_ = false;
    // Unchanged and independent of what the targets held: they hold this picture already.
    const bool unchanged = frameSkippable_ && lastValid_ && frame_ == last_;
    if (!unchanged) {
        PlanClears(frameEnd);
        for (size_t i = 0; i < frame_.commands.size(); ++i) {
            const Command& c = frame_.commands[i];
            if (c.kind != Command::Kind::Clear && c.kind != Command::Kind::Target) {
                Execute(c, frame_);
                continue;
            }
            if (c.kind == Command::Kind::Clear && plannedBits_[i] == 0) continue;
            // Changed in a copy, because frame_ must keep the commands as they were given: the
            // next frame is compared with them before any planning.
            Command planned = c;
            planned.bits = plannedBits_[i];
            Execute(planned, frame_);
        }
        frameExecuted_ = true;
    }
    // The last target command may have bound a framebuffer without depth, or a skipped frame bound
    // nothing. What follows expects the whole current target.
    BindFramebuffer();
    glViewport(viewport_.x, viewport_.y, std::max(viewport_.width, 0),
               std::max(viewport_.height, 0));
}

// Called before a resource is changed or released: if the recorded frame uses it, the frame runs
// first, with the old contents. Pass 0 for the kinds that are not concerned. Since a flush ends
// recording, changes made before a frame's draws are cheaper than changes between them.
void GlesDevice::BeforeChange(uint32_t mesh, uint32_t texture, uint32_t target, uint32_t shader) {
    // With recording over, each earlier command has already run.
    if (!recording_) return;
    bool used = false;
    for (const Command& c : frame_.commands) {
        if (c.kind == Command::Kind::Draw &&
            ((mesh && c.mesh == mesh) || (shader && c.id == shader)))
            used = true;
        if (c.kind == Command::Kind::Target && target && c.id == target) used = true;
        if (used) break;
    }
    if (!used && texture)
        for (uint64_t ref : frame_.textures)
            if (uint32_t(ref >> 32) == texture) {
                // The upper half of a reference is the texture's id; the version in the lower half
                // does not matter here.
                used = true;
                break;
            }
    if (used) FlushRecorded();
}

void GlesDevice::InvalidateFrame() {
    // The next flush then runs its frame even if it equals the last one; Present makes the picture
    // valid again.
    lastValid_ = false;
}

// Turns one command into GL calls. The values of a draw lie in `frame`, from the offsets stored in
// the command.
void GlesDevice::Execute(const Command& c, const Frame& frame) {
    switch (c.kind) {
        case Command::Kind::Target: {
            // Commands that run as they come bind the whole target: what follows is unknown.
            const bool noDepth = c.bits & kNoDepth;
            auto it = targets_.find(c.id);
            if (it == targets_.end())
                glBindFramebuffer(GL_FRAMEBUFFER, noDepth ? screenColourFbo_ : screenFbo_);
            else
                glBindFramebuffer(GL_FRAMEBUFFER, noDepth ? it->second.colourFbo : it->second.fbo);
            return;
        }
        case Command::Kind::Viewport:
            glViewport(c.rect.x, c.rect.y, std::max(c.rect.width, 0), std::max(c.rect.height, 0));
            return;
        case Command::Kind::Clear:
            // glClear ignores the viewport; the scissor keeps it inside the viewport's rectangle.
            glEnable(GL_SCISSOR_TEST);
            // GL refuses negative sizes with an error; 0 makes the clear touch nothing.
            glScissor(c.rect.x, c.rect.y, std::max(c.rect.width, 0), std::max(c.rect.height, 0));
            if (c.bits & GL_COLOR_BUFFER_BIT) {
                // Clears obey the write masks, and the draw before may have switched depth writes
                // off.
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glClearColor(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
            }
            if (c.bits & GL_DEPTH_BUFFER_BIT) {
                glDepthMask(GL_TRUE);
                glClearDepthf(1.0f);
            }
            glClear(c.bits);
            ++clearsExecuted_;
            CheckGl("GlesDevice::Clear()");
            return;
        case Command::Kind::Draw:
            break;
    }
    auto shader = shaders_.find(c.id);
    auto mesh = meshes_.find(c.mesh);
    if (shader == shaders_.end() || mesh == meshes_.end()) return;
    const ShaderRecord& s = shader->second;
    const MeshRecord& m = mesh->second;
    if (s.leftOut) return;
    glUseProgram(s.program);
    // From here `f` and, below, `t` walk through the values in the order DrawRange stored them.
    // Changing the order on one side alone gives the uniforms each other's values.
    const float* f = frame.floats.data() + c.floats;
    for (int location : {s.model, s.view, s.projection, s.mvp, s.normalMatrix}) {
        // A location of -1 means the program lacks this matrix, and DrawRange recorded none for
        // it.
        if (location < 0) continue;
        glUniformMatrix4fv(location, 1, GL_FALSE, f);
        f += 16;
    }
    const uint64_t* t = frame.textures.data() + c.textures;
    float values[16];
    for (const UniformSlot& slot : s.uniforms) {
        if (slot.unit >= 0) {
            GLuint gl = whiteTexture_;
            // A reference of 0, or an id no longer in the map, leaves the white texture in place.
            if (auto tex = textures_.find(uint32_t(*t >> 32)); tex != textures_.end())
                gl = tex->second.gl;
            ++t;
            glActiveTexture(GLenum(GL_TEXTURE0 + slot.unit));
            glBindTexture(GL_TEXTURE_2D, gl);
            continue;
        }
        const int n = FloatsOf(slot.type);
        std::copy(f, f + n, values);
        f += n;
        SetUniformFloats(slot.location, slot.type, values);
    }
    // Creating and updating textures binds to the active unit, so unit 0 is made active again.
    glActiveTexture(GL_TEXTURE0);
    switch (static_cast<BlendMode>(c.bits & kBlendBits)) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Colour is weighted by alpha, but alpha itself adds up as coverage: 0.5 over 0.5
            // gives 0.5 + 0.5 * 0.5 = 0.75. Weighted like the colours it would come to 0.5, and a
            // target would turn more transparent where something was drawn.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Premultiplied:
            glEnable(GL_BLEND);
            // The colours have been multiplied by alpha already; doing it again here would darken
            // soft edges.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Light is added to the colours while the target's alpha stays as it was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
    glBlendEquation(GL_FUNC_ADD);
    if (c.bits & kDepthTestBit) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so a surface can be drawn again over itself.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(c.bits & kDepthWriteBit ? GL_TRUE : GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const auto cull = static_cast<CullMode>((c.bits >> kCullShift) & 0x3);
    if (cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    if (c.bits & kScissorBit) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(c.rect.x, c.rect.y, std::max(c.rect.width, 0), std::max(c.rect.height, 0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(m.vao);
    const size_t indexSize = m.wideIndices ? 4 : 2;
    // GL wants the start as a byte offset into the index buffer: index 6 is byte 12 with 16-bit
    // indices and byte 24 with 32-bit ones.
    glDrawElements(GL_TRIANGLES, c.count, m.wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(size_t(c.start) * indexSize));
    glBindVertexArray(0);
    CheckGl("GlesDevice::Draw()");
    indicesSinceFinish_ += size_t(c.count);
    // The count runs on across frames and starts again after each glFinish; with a limit of 0 no
    // draw waits here.
    if (finishAfterIndices_ > 0 && indicesSinceFinish_ >= finishAfterIndices_) {
        glFinish();
        indicesSinceFinish_ = 0;
    }
}

void GlesDevice::WaitForFramesInFlight(int keep) {
    // Drop the fences already passed, then wait for the oldest until `keep` are left.
    while (!fences_.empty()) {
        auto sync = static_cast<GLsync>(fences_.front());
#ifdef __EMSCRIPTEN__
        // WebGL allows no waiting (its longest wait is 0): the browser paces the frames, and
        // a fence still running only stays queued.
        const GLenum r = glClientWaitSync(sync, 0, 0);
        (void)keep;
#else
        // With `keep` at 2 and three fences queued, the oldest is waited for without limit; the
        // other two are only asked whether they have passed.
        const bool over = static_cast<int>(fences_.size()) > keep;
        // The flush bit makes sure the fence has been sent to the GPU; without it an endless wait
        // could be for something never submitted.
        const GLenum r = glClientWaitSync(sync, over ? GL_SYNC_FLUSH_COMMANDS_BIT : 0,
                                          over ? GL_TIMEOUT_IGNORED : 0);
#endif
        // Any other answer, a failure included, removes the fence, so the loop cannot stay on one
        // for ever.
        if (r == GL_TIMEOUT_EXPIRED) break;  // still running, and within the bound
        glDeleteSync(sync);
        fences_.erase(fences_.begin());
    }
}

// ---- drawing ----------------------------------------------------------------------------

void GlesDevice::BeginTarget(RenderTargetHandle target) {
    auto it = targets_.find(target.id);
    // A null handle is no error: it means the screen.
    if (target && it == targets_.end()) {
        LogError("GlesDevice::BeginTarget(): unknown render target " + std::to_string(target.id));
        target = {};
    }
    // target_ follows the calls at once, while GL's binding follows when the command runs;
    // recording code must go by target_.
    target_ = target;
    Command c;
    c.kind = Command::Kind::Target;
    c.id = target.id;
    Record(c);
    if (target)
        SetViewport({0, 0, it->second.width, it->second.height});
    else
        SetViewport({0, 0, screenWidth_, screenHeight_});
}

void GlesDevice::SetViewport(const PixelRect& viewport) {
    // Clear and DrawRange take their areas from this value at the time they are called.
    viewport_ = viewport;
    Command c;
    c.kind = Command::Kind::Viewport;
    c.rect = viewport;
    Record(c);
}

void GlesDevice::Clear(bool colour, const Color& colourValue, bool depth) {
    if (!colour && !depth) return;
    Command c;
    c.kind = Command::Kind::Clear;
    // glClear itself knows no viewport, so the rectangle is stored with the command.
    c.rect = viewport_;
    if (colour) {
        c.bits |= GL_COLOR_BUFFER_BIT;
        c.colour[0] = colourValue.r, c.colour[1] = colourValue.g;
        c.colour[2] = colourValue.b, c.colour[3] = colourValue.a;
        // Remembered so that later draws in this rectangle are known not to depend on an earlier
        // frame's colours.
        colourCleared_.emplace_back(target_.id, viewport_);
    }
    if (depth) {
        c.bits |= GL_DEPTH_BUFFER_BIT;
        depthCleared_.emplace_back(target_.id, viewport_);
    }
    Record(c);
}

void GlesDevice::Draw(const DrawCall& call) {
    auto shader = shaders_.find(call.shader.id);
    // A shader that failed to compile or link is passed over quietly here; CreateShader has logged
    // why.
    if (shader == shaders_.end() || shader->second.program == 0) return;
    auto mesh = meshes_.find(call.mesh.id);
    if (mesh == meshes_.end()) return;
    if (call.runs.empty()) {
        DrawRange(call, call.indexStart, call.indexCount);
        return;
    }
    // Each run becomes a command with its own copy of the uniforms and textures.
    for (const auto& [start, count] : call.runs) DrawRange(call, start, count);
}

void GlesDevice::DrawRange(const DrawCall& call, int indexStart, int indexCount) {
    // Both look-ups succeed because Draw has checked the handles.
    const ShaderRecord& s = shaders_.find(call.shader.id)->second;
    const MeshRecord& m = meshes_.find(call.mesh.id)->second;
    const int start = std::clamp(indexStart, 0, m.indexCount);
    int count = indexCount < 0 ? m.indexCount - start : indexCount;
    // In a mesh of 36 indices, start 30 draws 6 whether the count is -1 (the rest) or 12. Start 40
    // is clamped to 36, leaves 0 and returns below.
    count = std::min(count, m.indexCount - start);
    if (count <= 0) return;

    Command c;
    c.kind = Command::Kind::Draw;
    c.id = call.shader.id;
    c.mesh = call.mesh.id;
    c.version = m.version;
    c.start = start;
    c.count = count;
    c.bits = static_cast<uint32_t>(call.blend) | (call.depthTest ? kDepthTestBit : 0) |
             (call.depthWrite ? kDepthWriteBit : 0) |
             (static_cast<uint32_t>(call.cull) << kCullShift) | (call.scissor ? kScissorBit : 0);
    if (call.scissor) c.rect = *call.scissor;

    // Every value the draw reads, in the order Execute reads them back.
    auto& floats = frame_.floats;
    // Stored as an offset, not a pointer, since the vector may move as it grows.
    c.floats = static_cast<uint32_t>(floats.size());
    auto put = [&floats](const float* v, int n) { floats.insert(floats.end(), v, v + n); };
    if (s.model >= 0) put(call.model.m, 16);
    if (s.view >= 0) put(call.view.m, 16);
    if (s.projection >= 0) put(call.projection.m, 16);
    // The model matrix is applied first, then the view, then the projection.
    if (s.mvp >= 0) put((call.projection * call.view * call.model).m, 16);
    // Normals need the inverse transpose to stay at right angles to stretched surfaces: where the
    // model doubles x, the normal's x is halved.
    if (s.normalMatrix >= 0) put(call.model.inverse().transpose().m, 16);
    c.textures = static_cast<uint32_t>(frame_.textures.size());
    float values[16];
    for (const UniformSlot& slot : s.uniforms) {
        if (slot.unit >= 0) {
            // Stays 0 when the draw gives no texture of this name or one that is gone; Execute
            // then binds white.
            uint64_t ref = 0;
            for (const auto& [name, handle] : call.textures) {
                if (name != slot.name) continue;
                // Id 5 at version 3 becomes 0x0000000500000003: a changed texture makes the
                // reference, and so the frame, differ, and BeforeChange can still find the id.
                if (auto tex = textures_.find(handle.id); tex != textures_.end())
                    ref = uint64_t(handle.id) << 32 | tex->second.version;
                break;
            }
            frame_.textures.push_back(ref);
            continue;
        }
        bool set = false;
        for (const auto& [name, value] : call.uniforms) {
            if (name != slot.name) continue;
            ToFloats(value, values);
            set = true;
            break;
        }
        // `values` still holds the previous uniform, so one the draw leaves unset must be filled
        // too.
        if (!set) DefaultFloats(slot.name, slot.type, values);
        put(values, FloatsOf(slot.type));
    }
    c.floatCount = static_cast<uint32_t>(floats.size()) - c.floats;
    c.textureCount = static_cast<uint32_t>(frame_.textures.size()) - c.textures;

    // Does the result depend on what the target held before this frame?
    const PixelRect area = call.scissor ? Intersect(viewport_, *call.scissor) : viewport_;
    // An opaque draw replaces the pixels it writes. A blended one mixes with them, so the result
    // is known only if this frame cleared the area before.
    const bool colourKnown = call.blend == BlendMode::Opaque || CoveredBy(colourCleared_, area);
    const bool depthKnown = !call.depthTest || CoveredBy(depthCleared_, area);
    // One such draw is enough: blending over an uncleared screen builds up from frame to frame, so
    // the frame must run even when its commands repeat.
    if (!colourKnown || !depthKnown) frameSkippable_ = false;
    Record(c);
}

// Reads RGBA bytes of the current target, bottom row first. The result has the size asked for even
// where `rect` reaches beyond the target.
std::vector<uint8_t> GlesDevice::ReadPixels(const PixelRect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return {};
    FlushRecorded();
    // Zeros, so pixels outside the target read as transparent black.
    std::vector<uint8_t> out(size_t(rect.width) * size_t(rect.height) * 4, 0);
    int tw = screenWidth_, th = screenHeight_;
    if (auto it = targets_.find(target_.id); it != targets_.end()) {
        tw = it->second.width;
        th = it->second.height;
    }
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, tw), y1 = std::min(rect.y + rect.height, th);
    // Nothing of the rectangle lies on the target.
    if (x0 >= x1 || y0 >= y1) return out;
    if (x0 == rect.x && y0 == rect.y && x1 - x0 == rect.width && y1 - y0 == rect.height) {
        glReadPixels(x0, y0, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    } else {
        // GL leaves pixels outside the framebuffer undefined, so only the shared part is read,
        // then copied to its place.
        std::vector<uint8_t> part(size_t(x1 - x0) * size_t(y1 - y0) * 4);
        glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
        const size_t rowBytes = size_t(x1 - x0) * 4;
        // For a rectangle 4 wide starting at x = -2, two pixels of each row are read and land 8
        // bytes into the row; the first two stay zero.
        for (int y = y0; y < y1; ++y) {
            std::memcpy(&out[(size_t(y - rect.y) * size_t(rect.width) + size_t(x0 - rect.x)) * 4],
                        &part[size_t(y - y0) * rowBytes], rowBytes);
        }
    }
    CheckGl("GlesDevice::ReadPixels()");
    return out;
}

}  // namespace engine
