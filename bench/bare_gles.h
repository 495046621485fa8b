// The bare program the benchmarks compare against: a surfaceless EGL context on Mesa, a
// colour target (720 x 1280 unless asked otherwise), and per frame a clear, one quad over the
// whole target and a read-back of its pixels. What any program that draws here cannot do
// without. With a picture, the quad shows a 720 x 1280 picture uploaded again each frame,
// as a camera screen showing a live camera must.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <vector>

namespace bare {

constexpr int kWidth = 720, kHeight = 1280;
/// The camera picture's size, uploaded each frame by a program with a picture.
constexpr int kPictureWidth = 720, kPictureHeight = 1280;

class Program {
public:
    Program() = default;
    Program(int width, int height, bool picture)
        : width_(width), height_(height), picture_(picture) {}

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
        program_ = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vert}, {GL_FRAGMENT_SHADER, frag}}) {
            const GLuint s = glCreateShader(kind);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            glAttachShader(program_, s);
        }
        glLinkProgram(program_);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) return false;

        const float quad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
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
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }

    /// The picture a program with one uploads each frame (RGBA, bottom row first).
    std::vector<unsigned char> picture;

    const std::vector<unsigned char>& pixels() const { return pixels_; }

    ~Program() {
        if (display_ == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    int width_ = kWidth, height_ = kHeight;
    bool picture_ = false;
    GLuint fbo_ = 0, colour_ = 0, program_ = 0, vao_ = 0, vbo_ = 0, texture_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace bare
