/*
 * Checks the headless host from the inside out: scripts and options are parsed in-process, script
 * events are applied to the static Input, and then the built program is run as a child process.
 * The parsers return an empty optional on failure and put the reason in a string, and most tests
 * compare that text as well as the outcome. Whole runs are judged by exit status and printed
 * output: 0 for a finished run, 1 for a bad script or scene, 2 for bad options or no usable
 * display. Tests that write files work in temporary folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/host/headless_host.h"
#include "engine/host/host_options.h"
#include "engine/host/input_script.h"
#include "engine/host/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "tests/support/program.h"
#include "tests/support/temporary_folder.h"

using namespace engine;

namespace {

// One script text and the start of the message it should cause; the rest of a long message may be
// left out.
struct ScriptCase {
    const char* text;
    const char* error;  // nullptr: parses
};

TEST(InputScript, LinesParseOrFailNamingTheLine) {
    // Each text that parses holds exactly one event, which the loop relies on. The numbers sit at
    // type limits: 1e400 does not fit a double and fails as JSON, while 1e39 fits a double but not
    // a float and gets the tap's own message. 18446744073709551615 is 2^64 - 1, which would turn
    // into -1 if forced into a signed 64-bit integer. Columns count from 1, so the 1e400 after
    // `{"frame": 1, "tap": [` is at column 22. Control characters in an unknown key are printed
    // escaped, which keeps the message on one line.
    const ScriptCase cases[] = {
        {"{\"frame\": 30, \"click\": \"StartButton\"}\n", nullptr},
        {"{\"frame\": 31, \"tap\": [360, 1100]}\n", nullptr},
        {"\n{\"frame\": 40, \"touch\": \"began\", \"at\": [300, 600]}\n", nullptr},
        {"{\"frame\": 50, \"key\": \"back\"}", nullptr},
        {"{\"frame\": 60, \"attitude\": [0, 0, 0, 1]}", nullptr},
        {"{\"frame\": 90, \"screenshot\": \"home.png\"}", nullptr},
        {"{\"frame\": 99, \"quit\": true}", nullptr},
        {"{\"frame\": 70, \"resize\": [1280, 720]}", nullptr},
        {"{\"frame\": 70, \"resize\": [1080, 2400], \"safeArea\": [0, 0, 1080, 2100]}", nullptr},
        {"{\"frame\": 1, \"resize\": [15, 720]}", "s.jsonl:1: \"resize\" wants [width, height]"},
        {"{\"frame\": 1, \"resize\": [720.5, 1280]}", "s.jsonl:1: \"resize\" wants"},
        {"{\"frame\": 1, \"resize\": [8193, 720]}", "s.jsonl:1: \"resize\" wants"},
        {"{\"frame\": 1, \"resize\": [720, 1280], \"safeArea\": [0, 0, 720, 1281]}",
         "s.jsonl:1: \"safeArea\" wants [x, y, width, height]"},
        {"{\"frame\": 1, \"tap\": [1, 2], \"safeArea\": [0, 0, 1, 1]}",
         "s.jsonl:1: \"safeArea\" belongs to a resize"},
        {"{\"frame\": 1, \"quit\": true}\n{\"frame\": 2, \"click\": }",
         "s.jsonl:2: not a JSON object"},
        {"{\"click\": \"A\"}", "s.jsonl:1: \"frame\" must be a frame number from 0"},
        {"{\"frame\": -1, \"click\": \"A\"}", "s.jsonl:1: \"frame\" must be a frame number from 0"},
        {"{\"frame\": 1, \"tap\": [1]}", "s.jsonl:1: \"tap\" wants [x, y] in pixels"},
        {"{\"frame\": 1, \"touch\": \"pressed\", \"at\": [1, 2]}",
         "s.jsonl:1: \"touch\" wants began"},
        {"{\"frame\": 1, \"screenshot\": \"../x.png\"}",
         "s.jsonl:1: \"screenshot\" wants a file name"},
        {"{\"frame\": 1, \"tap\": [1, 2], \"quit\": true}",
         "s.jsonl:1: an event has exactly one of"},
        {"{\"frame\": 1, \"fly\": true}", "s.jsonl:1: unknown key \"fly\""},
        {"{\"frame\": 1, \"tap\": [1e400, 0]}",
         "s.jsonl:1: not a JSON object (column 22: the number 1e400 is out of range)"},
        {"{\"frame\": 1, \"tap\": [1e39, 0]}", "s.jsonl:1: \"tap\" wants [x, y] in pixels"},
        {"{\"frame\": 1, \"attitude\": [0, 0, -1e300, 1]}", "s.jsonl:1: \"attitude\" wants"},
        {"{\"frame\": 1, \"attitude\": [0, 0, 0, 0]}",
         "s.jsonl:1: \"attitude\" wants a unit quaternion [x, y, z, w] (length 1 within 0.01), "
         "not one of length 0"},
        {"{\"frame\": 1, \"attitude\": [0, 0, 0, 2]}", "s.jsonl:1: \"attitude\" wants a unit"},
        {"{\"frame\": 1, \"attitude\": [0.707, 0, 0, 0.707]}", nullptr},
        {"{\"frame\": 999999, \"quit\": true}", nullptr},
        {"{\"frame\": 1000000, \"quit\": true}",
         "s.jsonl:1: \"frame\" must be a frame number from 0 to 999999"},
        {"{\"frame\": 9223372036854775807, \"quit\": true}",
         "s.jsonl:1: \"frame\" must be a frame number from 0 to 999999"},
        {"{\"frame\": 18446744073709551615, \"quit\": true}",
         "s.jsonl:1: \"frame\" must be a frame number from 0 to 999999"},
        {"{\"frame\": 1e400, \"quit\": true}",
         "s.jsonl:1: not a JSON object (column 11: the number 1e400 is out of range)"},
        {"{\"frame\": 1, \"screenshot\": \"a\\u0000b.png\"}",
         "s.jsonl:1: \"screenshot\" wants a file name without control characters"},
        {"{\"frame\": 1, \"screenshot\": \"a\\nb.png\"}",
         "s.jsonl:1: \"screenshot\" wants a file name without control characters"},
        {"{\"frame\": 5, \"scre\\nshot\": \"a.png\"}", "s.jsonl:1: unknown key \"scre\\x0ashot\""},
        {"{\"frame\": 1, \"click\": \"Start\\nButton\"}",
         "s.jsonl:1: \"click\" wants an object name or path without control characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // The second argument is only the name that messages start with; no file is opened.
        auto s = InputScript::Parse(c.text, "s.jsonl", error);
        if (!c.error) {
            ASSERT_TRUE(s.has_value()) << error;
            EXPECT_EQ(s->events().size(), 1u);
        } else {
            EXPECT_FALSE(s.has_value());
            // rfind with position 0 can match only at the very start, so this is a "starts with"
            // test.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

TEST(InputScript, ScriptsAreBoundedInSizeLinesAndLineLength) {
    const std::string event = "{\"frame\": 1, \"quit\": true}\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {event + "{\"frame\": 2, \"click\": \"" + std::string(5000, 'A') + "\"}\n",
         "s:2: a line has at most 4096 bytes"},
        {std::string(InputScript::kMaxLines, '\n') + event,
         "s:1000001: a script has at most 1000000 lines"},
        {std::string(InputScript::kMaxBytes + 1, ' '), "s: a script is at most 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, "s", error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_TRUE(
        InputScript::Parse(std::string(InputScript::kMaxLines - 1, '\n') + event, "s", error))
        << error;
}

TEST(InputScript, OnlyARegularFileWithinTheSizeLimitIsLoaded) {
    const testing_support::TemporaryFolder dir("script");
    // One valid event followed by kMaxBytes newlines, so the file exceeds the limit by the length
    // of that event. It has far too many lines as well, but the size is what must be reported.
    const std::string big = (dir / "big-script.jsonl").string();
    {
        // The inner block closes the stream, which flushes the file before Load opens it.
        std::ofstream out(big);
        out << "{\"frame\": 1, \"quit\": true}\n";
        out << std::string(InputScript::kMaxBytes, '\n');
    }
    // Besides the outcome, the reason is compared in full: the kind of file for a device or a
    // folder, the system's error text for a missing path.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        // A device without an end, a folder that would read as an empty script.
        {"/dev/zero", "/dev/zero: cannot be read (is a device)"},
        {dir.string(), dir.string() + ": cannot be read (is a directory)"},
        {"/nonexistent/script.jsonl",
         "/nonexistent/script.jsonl: cannot be read (No such file or directory)"},
        {big, big + ": a script is at most 16 MiB"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Load(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScript, AScriptFromAPipeIsReadAsItComesUpToTheSizeLimit) {
    const testing_support::TemporaryFolder dir("script-fifo");
    const std::string fifo = (dir / "script.jsonl").string();
    // Fatal, because without the pipe the writer would create an ordinary file at that path and
    // the test would prove nothing about pipes.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string text;
        bool loads;
    };
    for (const Case& c : {Case{"{\"frame\": 2, \"quit\": true}\n", true},
                          Case{std::string(InputScript::kMaxBytes + 1, '\n'), false}}) {
        // The writer of a shell's <(...): it writes and closes while the program reads.
        std::thread writer([&] {
            // Opening a pipe for writing blocks until someone opens it for reading, so this has to
            // run on its own thread while Load opens the other end.
            std::ofstream out(fifo, std::ios::binary);
            out.write(c.text.data(), static_cast<std::streamsize>(c.text.size()));
        });
        std::string error;
        const auto script = InputScript::Load(fifo, error);
        // Join only after Load has returned. A pipe buffers far less than 16 MiB, so the writer
        // finishes only as the reader drains it, and joining first would wait for ever.
        writer.join();
        EXPECT_EQ(script.has_value(), c.loads) << error;
        if (!c.loads) EXPECT_EQ(error, fifo + ": a script is at most 16 MiB");
    }
}

TEST(InputScript, EventsComeInFrameOrder) {
    std::string error;
    auto s = InputScript::Parse(
        "{\"frame\": 9, \"quit\": true}\n{\"frame\": 3, \"key\": \"back\"}\n", "s", error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->events()[0].frame, 3);
    EXPECT_EQ(s->events()[0].line, 2);
    EXPECT_EQ(s->lastFrame(), 9);
}

TEST(InputScript, ATouchNamesItsFinger) {
    struct Case {
        const char* line;
        int finger;         // when it parses
        const char* error;  // nullptr: parses
    };
    // A touch without "finger" is finger 0, and the order of keys in the object does not matter.
    // The value must be a whole JSON number from 0 to 9: 1.5 and the string "1" are both refused.
    // In the failing rows the 0 is only a filler that is never compared.
    const Case cases[] = {
        {"{\"frame\": 40, \"touch\": \"began\", \"at\": [300, 600]}", 0, nullptr},
        {"{\"frame\": 40, \"touch\": \"began\", \"at\": [300, 600], \"finger\": 1}", 1, nullptr},
        {"{\"frame\": 40, \"finger\": 9, \"touch\": \"ended\", \"at\": [3, 6]}", 9, nullptr},
        {"{\"frame\": 40, \"touch\": \"began\", \"at\": [3, 6], \"finger\": -1}", 0,
         "s:1: \"finger\" wants a finger number from 0 to 9"},
        {"{\"frame\": 40, \"touch\": \"began\", \"at\": [3, 6], \"finger\": 1.5}", 0,
         "s:1: \"finger\" wants a finger number"},
        {"{\"frame\": 40, \"touch\": \"began\", \"at\": [3, 6], \"finger\": \"1\"}", 0,
         "s:1: \"finger\" wants a finger number"},
        {"{\"frame\": 40, \"tap\": [3, 6], \"finger\": 1}", 0,
         "s:1: \"finger\" belongs to a touch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        auto s = InputScript::Parse(c.line, "s", error);
        if (c.error) {
            EXPECT_FALSE(s.has_value());
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(s.has_value()) << error;
        EXPECT_EQ(s->events()[0].finger, c.finger);
    }
}

TEST(HeadlessInput, TwoScriptedFingersAreTwoTouches) {
    Input::Reset();
    // Script positions count y from the top and touches from the bottom, so the height matters: y
    // 700 becomes 1280 - 700 = 580.
    Screen::SetSize(720, 1280);
    std::string error;
    auto script = InputScript::Parse(
        "{\"frame\": 0, \"touch\": \"began\", \"at\": [300, 600]}\n"
        "{\"frame\": 0, \"touch\": \"began\", \"at\": [420, 700], \"finger\": 1}\n"
        "{\"frame\": 1, \"touch\": \"moved\", \"at\": [440, 720], \"finger\": 1}\n"
        "{\"frame\": 2, \"touch\": \"ended\", \"at\": [300, 600]}\n",
        "s", error);
    ASSERT_TRUE(script) << error;
    // Plays one frame the way a host would: first the events due in frame n, then BeginFrame,
    // which makes them visible. Frames must be asked for in rising order, since phases depend on
    // the frame before.
    auto frame = [&](long long n) {
        for (const ScriptEvent& e : script->events())
            if (e.frame == n) ApplyInputEvent(e);
        Input::BeginFrame();
    };
    frame(0);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(420, 580)) << "origin bottom-left";
    frame(1);
    ASSERT_EQ(Input::touchCount(), 2);
    // Finger 0 has no event in frame 1; being still down, it is reported as stationary.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    frame(2);
    // A touch that ends is still listed in the frame in which it ends, so the count drops only in
    // the next one.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    frame(3);
    ASSERT_EQ(Input::touchCount(), 1);
    // The remaining touch moves up to index 0 but keeps its id. Code that follows a finger has to
    // go by fingerId, not by index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    Input::Reset();
}

TEST(HeadlessInput, GravityFollowsAScriptedAttitudeUntilSetItself) {
    Input::Reset();
    std::string error;
    auto script = InputScript::Parse(
        "{\"frame\": 0, \"attitude\": [0, 0, 0, 1]}\n"
        "{\"frame\": 0, \"gravity\": [1, 0, 0]}\n",
        "s", error);
    ASSERT_TRUE(script) << error;
    // Both events belong to frame 0, and the test relies on events of the same frame keeping their
    // written order.
    ApplyInputEvent(script->events()[0]);
    const Vector3 flat = Input::gyro().gravity();
    EXPECT_NEAR(flat.z, -1, 1e-6f) << "lying flat on its back";
    ApplyInputEvent(script->events()[1]);
    // Gravity set by the script replaces the one derived from the attitude, even though the two no
    // longer agree.
    EXPECT_EQ(Input::gyro().gravity(), Vector3(1, 0, 0));
    Input::Reset();
}

TEST(Runtime, StartsWithThePhoneUprightFacingTheHorizon) {
    Input::Reset();
    HostOptions o;
    o.headless = true;
    o.width = 64;
    o.height = 48;
    o.assets = OSTRELLE_TEST_FIXTURES "/host/colour_assets";
    const testing_support::TemporaryFolder dir("runtime");
    // Both folders lie inside the temporary one, so the run neither reads nor changes the user's
    // own data.
    o.dataDir = dir / "d";
    o.configDir = dir / "c";
    std::string error;
    {
        // The inner block destroys the runtime before Input is reset, and the temporary folder
        // outlives it because it was declared earlier.
        auto runtime = Runtime::Create(o, nullptr, error);
        ASSERT_NE(runtime, nullptr) << error;
        // A quarter turn about x, with 0.7071068 as the sine and cosine of 45 degrees. It takes
        // gravity from the -z of a phone lying flat to the -y of one standing up, as checked
        // below.
        EXPECT_EQ(Input::gyro().attitude(), Quaternion(0.7071068f, 0, 0, 0.7071068f));
        const Vector3 g = Input::gyro().gravity();
        EXPECT_NEAR(g.x, 0, 1e-6f);
        EXPECT_NEAR(g.y, -1, 1e-6f);
        EXPECT_NEAR(g.z, 0, 1e-6f);
    }
    Input::Reset();
}

TEST(InputScript, AnAttitudeNearUnitLengthIsMadeUnit) {
    std::string error;
    auto s = InputScript::Parse("{\"frame\": 1, \"attitude\": [0.707, 0, 0, 0.707]}", "s", error);
    ASSERT_TRUE(s) << error;
    const Quaternion q = s->events()[0].attitude;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(q.x, 0.7071068f, 1e-6f);
}

TEST(HostOptions, ParseTable) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // The safe area is checked against the final size, whatever the order of the options: 720 wide
    // is accepted before a later --size 720x1280, though the default window is 540x960. Headless
    // defaults to 720x1280, so a strip from row 1200 with height 81 ends at 1281 and fails by one.
    // 1000000 frames is the most allowed, and counting from 0 that reaches 999999, the highest
    // frame a script can name.
    const Case cases[] = {
        {{"--headless", "--size", "720x1280", "--frames", "10"}, true},
        {{"--safe-area", "0,80,720,1120", "--size", "720x1280", "--lang", "ja"}, true},
        {{"--headless", "--safe-area", "0,0,720,1280"}, true},
        {{"--safe-area", "0,0,540,960"}, true},  // the window's own size
        {{"--safe-area", "0,0,541,960"}, false},
        {{"--headless", "--safe-area", "8000,8000,192,192"}, false},
        {{"--headless", "--safe-area", "0,1200,720,81"}, false},
        {{"--camera", "device:0"}, true},
        {{"--camera", "file:/tmp/a.avi"}, true},
        {{"--size", "720"}, false},
        {{"--size", "0x10"}, false},
        {{"--lang", "fr"}, false},
        {{"--frames", "-3"}, false},
        {{"--frames"}, false},
        {{"--camera", "webcam"}, false},
        {{"--wat"}, false},
        {{"--safe-area", "inf,0,0,0"}, false},
        {{"--safe-area", "0,nan,720,1280"}, false},
        {{"--safe-area", "0,0,1e30,1280"}, false},
        {{"--safe-area", "0,0,8192,8192", "--size", "8192x8192"}, true},
        {{"--frames", "1000000"}, true},
        {{"--frames", "1000001"}, false},
        {{"--frames", "9223372036854775807"}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto o = ParseHostOptions(c.args, error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args[0] << " " << error;
        if (!c.ok) {
            // A refusal must also give a reason, or the user would see the program stop without a
            // word.
            EXPECT_FALSE(error.empty());
        }
    }
    std::string error;
    auto o = ParseHostOptions({"--headless"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->width, 720) << "headless defaults to the design size";
}

// The list is written by hand and not taken from the parser, so a new option has to be added here
// too, or its help goes unchecked.
TEST(HostOptions, EveryOptionTakenIsExplainedOnItsOwnLineOfTheHelp) {
    // Each option with a value the parser takes; the help gives it a line of its own,
    // the option first and a few words after it.
    const std::vector<std::vector<std::string>> options = {
        {"--headless"},
        {"--size", "720x1280"},
        {"--safe-area", "0,0,540,960"},
        {"--lang", "ja"},
        {"--camera", "synthetic"},
        {"--data-dir", "d"},
        {"--config-dir", "c"},
        {"--assets", "a"},
        {"--script", "s.jsonl"},
        {"--frames", "3"},
        {"--out", "o"},
        {"--fps", "30"},
        {"--help"},
        {"--version"},
    };
    const std::string usage = HostUsage();
    for (const auto& args : options) {
        SCOPED_TRACE(args[0]);
        std::string error;
        EXPECT_TRUE(ParseHostOptions(args, error)) << error;
        // Looks for the option at the start of an indented line, so a mention in another option's
        // description does not count.
        const size_t line = usage.find("\n  " + args[0]);
        ASSERT_NE(line, std::string::npos);
        const size_t end = usage.find('\n', line + 1);
        // Skips the newline and the two blanks, so the text starts with the option itself. For
        // "--fps", 5 characters long, the line must then have more than 15.
        const std::string text = usage.substr(line + 3, end - line - 3);
        EXPECT_GT(text.size(), args[0].size() + 10) << "no words after the option: " << text;
    }
}

/// Runs the program (after `env`, a command such as "env -u DISPLAY", if given); returns
/// the exit status and stderr.
std::pair<int, std::string> RunProgram(const std::string& args, const std::string& env = "") {
    const std::string exe = testing_support::OstrelleBinary();
    // Each run gets a new folder for its data and configuration, removed when the function
    // returns, so no run sees what an earlier one saved.
    const testing_support::TemporaryFolder dir("host");
    const std::string data = dir.string();
    // popen hands over only standard output, so the shell folds stderr into it and the text
    // returned holds both. `env` goes in front of the program and therefore wraps it alone.
    const std::string cmd = env + (env.empty() ? "" : " ") + exe + " --data-dir " + data +
                            "/d --config-dir " + data + "/c " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
    // pclose waits for the child and gives its wait status, which still has to be unpacked. If
    // popen failed, or the shell was ended by a signal, the function returns -1, which no test
    // expects.
    const int status = p ? pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(HeadlessProgram, RunsTenFramesAndExitsZero) {
    auto [code, out] = RunProgram("--headless --frames 10");
    EXPECT_EQ(code, 0) << out;
}

TEST(HeadlessProgram, AMalformedScriptLineExitsOneNamingTheLine) {
    const testing_support::TemporaryFolder dir("bad-script");
    const std::string script = (dir / "bad-script.jsonl").string();
    std::ofstream(script) << "{\"frame\": 1, \"key\": \"back\"}\n{\"frame\": 2, oops}\n";
    auto [code, out] = RunProgram("--headless --script " + script);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find(script + ":2: not a JSON object"), std::string::npos) << out;
}

TEST(HeadlessProgram, ASceneWithAnUnknownComponentTypeFailsNamingFileAndPath) {
    // The fixture's scene fails while loading, and the message must lead to the spot: the file,
    // then the path within its JSON, here the type of the first component of the first object.
    auto [code, out] =
        RunProgram("--headless --frames 3 --assets " OSTRELLE_TEST_FIXTURES "/host/bad_assets");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("bad_assets/scenes/Home.json: /objects/0/components/0/type: unknown "
                       "component type 'Sparkler'"),
              std::string::npos)
        << out;
}

TEST(HeadlessProgram, BadOptionsExitTwoWithOneLine) {
    auto [code, out] = RunProgram("--size huge");
    EXPECT_EQ(code, 2);
    // One newline means one line of output: the message alone, without the help text after it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(DesktopProgram, WithoutADisplayItStopsAtOnceAndPointsToHeadless) {
    // Left alone, SDL would fall back to a video driver that shows nothing, and the program
    // would run unseen until killed: the bound turns that into a failure, not a hang.
    const char* envs[] = {
        "timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
        "timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen",
        "timeout 30 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:98765",
    };
    // Three ways to have no usable display: no display variables at all, a driver chosen by hand
    // that draws nowhere, and an X display number that no server is expected to answer. Should the
    // program keep running, timeout stops it after 30 seconds and exits with 124, which fails the
    // comparison with 2.
    for (const char* env : envs) {
        SCOPED_TRACE(env);
        auto [code, out] = RunProgram("--size 64x64", env);
        EXPECT_EQ(code, 2) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("use --headless"), std::string::npos) << out;
    }
}

}  // namespace
