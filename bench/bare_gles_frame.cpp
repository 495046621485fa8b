// The bare program as a process of its own: `bare_gles_frame [FRAMES]` draws FRAMES frames
// (default 1) and exits 0, or 1 when no context can be had. Its start-up and peak memory
// are what the start-up and memory benchmarks compare the program's with.
#include <cstdio>
#include <cstdlib>

#include "bench/bare_gles.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1;
    bare::Program program;
    if (!program.Open()) {
        std::fprintf(stderr, "bare_gles_frame: no surfaceless EGL context\n");
        return 1;
    }
    for (int i = 0; i < frames; ++i) program.Frame();
    return program.pixels()[2] == 0 ? 1 : 0;  // the quad's blue must be there
}
