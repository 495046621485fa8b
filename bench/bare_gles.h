// The bare program the benchmarks compare against: a surfaceless EGL context on Mesa, a
// 720 x 1280 colour target, and per frame a clear, one quad over the whole target and a
// read-back of its pixels. What any program that draws here cannot do without.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <vector>

namespace bare {

constexpr int kWidth = 720, kHeight = 1280;

// Open must return true before Frame is called, and both need the thread on which the context is
// current. After a failed Open the destructor still releases whatever was obtained.
class Program {
public:
    bool Open() {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return false;
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        // No surface is ever created, so the context needs no config to match one.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttrs);
        if (context_ == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return false;

        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &fbo_);
        // Without a surface there is no default framebuffer to draw to, so this one takes its
        // place.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);

        const char* vert =
            "#version 300 es\nlayout(location=0) in vec2 p;\n"
            "void main(){gl_Position=vec4(p,0.0,1.0);}\n";
        const char* frag =
            "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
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
        // Compile results are not read one by one: a shader that failed to compile makes the link
        // fail, and that ends here.
        if (!linked) return false;

        // Corners in clip space, counter-clockwise from the lower left; as a fan they make two
        // triangles that cover the whole target.
        const float quad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // Four bytes a pixel, 720 * 1280 * 4 = 3,686,400 in all. glReadPixels writes through a
        // bare pointer, so the room must exist before the first Frame.
        pixels_.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        return true;
    }

    /// One frame: clear, the quad, the pixels read back (which waits for the drawing).
    void Frame() {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        // Rows arrive bottom first. One row is 720 * 4 = 2880 bytes, a multiple of the default
        // pack alignment of 4, so no padding falls between rows.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }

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
    // These starting values tell the destructor how far Open got.
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint fbo_ = 0, colour_ = 0, program_ = 0, vao_ = 0, vbo_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace bare
