// The bare program the benchmarks compare against: a surfaceless EGL context on Mesa, a
// colour target (720 x 1280 unless asked otherwise), and per frame a clear, one quad over the
// whole target and a read-back of its pixels. What any program that draws here cannot do
// without. With a picture, the quad shows a 720 x 1280 picture uploaded again each frame,
// as a camera screen showing a live camera must. With a mesh, a mesh the size of the
// camera screen's mountain (its 150 rings of 360 vertices, 107,640 triangles, the far half
// turned away and culled) is drawn over the picture with a depth test, as wide as the
// screen and a fifth of it high below its middle, as the mountain stands at 5 km: what
// llvmpipe costs for that many triangles with the plainest shader.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <vector>

namespace bare {

constexpr int kWidth = 720, kHeight = 1280;
/// The camera picture's size, uploaded each frame by a program with a picture.
constexpr int kPictureWidth = 720, kPictureHeight = 1280;

class Program {
public:
    Program() = default;
    Program(int width, int height, bool picture, bool mesh = false)
        : width_(width), height_(height), picture_(picture), mesh_(mesh) {}

    bool Open() {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return false;
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttrs);
        if (context_ == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return false;

        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);

        const char* vert = picture_
                               ? "#version 300 es\nlayout(location=0) in vec2 p;\nout vec2 uv;\n"
                                 "void main(){uv=p*0.5+0.5;gl_Position=vec4(p,0.0,1.0);}\n"
                               : "#version 300 es\nlayout(location=0) in vec2 p;\n"
                                 "void main(){gl_Position=vec4(p,0.0,1.0);}\n";
        const char* frag = picture_
                               ? "#version 300 es\nprecision mediump float;\nuniform sampler2D t;\n"
                                 "in vec2 uv;\nout vec4 c;\nvoid main(){c=texture(t,uv);}\n"
                               : "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                 "void main(){c=vec4(0.2,0.5,0.8,1.0);}\n";
        program_ = Link(vert, frag);
        if (!program_) return false;

        const float quad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
        if (mesh_ && !OpenMesh()) return false;
        if (picture_) {
            glGenTextures(1, &texture_);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kPictureWidth, kPictureHeight);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Blue enough for the check of the first pixel.
            picture.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
            for (size_t i = 0; i < picture.size(); i += 4)
                picture[i] = 60, picture[i + 1] = 120, picture[i + 2] = 200, picture[i + 3] = 255;
        }
        return true;
    }

    /// One frame: clear, (the picture uploaded,) the quad, the pixels read back (which waits
    /// for the drawing).
    void Frame() {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        if (picture_) {
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPictureWidth, kPictureHeight, GL_RGBA,
                            GL_UNSIGNED_BYTE, picture.data());
        }
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (mesh_) {
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            glUseProgram(meshProgram_);
            glBindVertexArray(meshVao_);
            glDrawElements(GL_TRIANGLES, meshIndices_, GL_UNSIGNED_SHORT, nullptr);
            glDisable(GL_CULL_FACE);
            glDisable(GL_DEPTH_TEST);
        }
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }

    /// The picture a program with one uploads each frame (RGBA, bottom row first).
    std::vector<unsigned char> picture;

    // Holds the latest frame; after Open but before any Frame it is all zeros, and before Open it
    // is empty.
    const std::vector<unsigned char>& pixels() const { return pixels_; }

    ~Program() {
        if (display_ == EGL_NO_DISPLAY) return;
        // The context is released first, because destroying a current one is put off until it is
        // no longer current. The buffers and the program go with it.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }

private:
    static GLuint Link(const char* vert, const char* frag) {
        const GLuint program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vert}, {GL_FRAGMENT_SHADER, frag}}) {
            const GLuint s = glCreateShader(kind);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            glAttachShader(program, s);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        return linked ? program : 0;
    }

    bool OpenMesh() {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth_);
        meshProgram_ = Link(
            "#version 300 es\nlayout(location=0) in vec3 p;\nout float shade;\n"
            "void main(){shade=0.4+0.5*p.z;gl_Position=vec4(p.xy,p.z*0.5,1.0);}\n",
            "#version 300 es\nprecision mediump float;\nin float shade;\nout vec4 c;\n"
            "void main(){c=vec4(shade,shade,shade,1.0);}\n");
        if (!meshProgram_) return false;
        // A disc of rings seen from above, squashed into the band: its near half faces the
        // viewer, its far half is wound the other way (as a mountain's far side faces away).
        constexpr int kRings = 150, kAround = 360;
        std::vector<float> vertices = {0, -0.1f, 1};
        for (int i = 1; i <= kRings; ++i)
            for (int j = 0; j < kAround; ++j) {
                const float r = float(i) / kRings, a = 6.2831853f * float(j) / kAround;
                vertices.insert(vertices.end(),
                                {1.1f * r * std::cos(a), -0.1f + 0.4f * r * std::sin(a), 1 - r});
            }
        std::vector<unsigned short> indices;
        auto at = [](int i, int j) {
            return (unsigned short)(1 + (i - 1) * kAround + j % kAround);
        };
        auto triangle = [&](unsigned short a, unsigned short b, unsigned short c, int j) {
            const bool far = j < kAround / 2;  // sin(a) > 0: beyond the centre
            indices.insert(indices.end(), {a, far ? c : b, far ? b : c});
        };
        for (int j = 0; j < kAround; ++j) triangle(0, at(1, j), at(1, j + 1), j);
        for (int i = 1; i < kRings; ++i)
            for (int j = 0; j < kAround; ++j) {
                triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), j);
                triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), j);
            }
        meshIndices_ = GLsizei(indices.size());
        glGenVertexArrays(1, &meshVao_);
        glBindVertexArray(meshVao_);
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned short)),
                     indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        return true;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    int width_ = kWidth, height_ = kHeight;
    bool picture_ = false, mesh_ = false;
    GLuint depth_ = 0, meshProgram_ = 0, meshVao_ = 0;
    GLsizei meshIndices_ = 0;
    GLuint fbo_ = 0, colour_ = 0, program_ = 0, vao_ = 0, vbo_ = 0, texture_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace bare
