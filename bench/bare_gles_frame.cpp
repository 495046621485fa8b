// The bare program as a process of its own: `bare_gles_frame [FRAMES] [picture]` draws
// FRAMES frames (default 1), with "picture" each showing a 720 x 1280 picture uploaded for
// it, and exits 0, or 1 when no context can be had. Its start-up and peak memory are what
// the start-up and memory benchmarks compare the program's with.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bare_gles.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1;
    const bool picture = argc > 2 && std::strcmp(argv[2], "picture") == 0;
    bare::Program program(bare::kWidth, bare::kHeight, picture);
    if (!program.Open()) {
        std::fprintf(stderr, "bare_gles_frame: no surfaceless EGL context\n");
        return 1;
    }
    for (int i = 0; i < frames; ++i) program.Frame();
    return program.pixels()[2] == 0 ? 1 : 0;  // the quad's blue must be there
}
