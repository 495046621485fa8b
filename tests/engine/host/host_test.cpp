#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/host/host_options.h"
#include "engine/host/input_script.h"
#include "tests/support/program.h"

using namespace engine;

namespace {

struct ScriptCase {
    const char* text;
    const char* error;  // nullptr: parses
};

TEST(InputScript, LinesParseOrFailNamingTheLine) {
    const ScriptCase cases[] = {
        {"{\"frame\": 30, \"click\": \"StartButton\"}\n", nullptr},
        {"{\"frame\": 31, \"tap\": [360, 1100]}\n", nullptr},
        {"\n{\"frame\": 40, \"touch\": \"began\", \"at\": [300, 600]}\n", nullptr},
        {"{\"frame\": 50, \"key\": \"back\"}", nullptr},
        {"{\"frame\": 60, \"attitude\": [0, 0, 0, 1]}", nullptr},
        {"{\"frame\": 90, \"screenshot\": \"home.png\"}", nullptr},
        {"{\"frame\": 99, \"quit\": true}", nullptr},
        {"{\"frame\": 1, \"quit\": true}\n{\"frame\": 2, \"click\": }", "s.jsonl:2: not a JSON object"},
        {"{\"click\": \"A\"}", "s.jsonl:1: \"frame\" must be a frame number from 0"},
        {"{\"frame\": -1, \"click\": \"A\"}", "s.jsonl:1: \"frame\" must be a frame number from 0"},
        {"{\"frame\": 1, \"tap\": [1]}", "s.jsonl:1: \"tap\" wants [x, y] in pixels"},
        {"{\"frame\": 1, \"touch\": \"pressed\", \"at\": [1, 2]}", "s.jsonl:1: \"touch\" wants began"},
        {"{\"frame\": 1, \"screenshot\": \"../x.png\"}", "s.jsonl:1: \"screenshot\" wants a file name"},
        {"{\"frame\": 1, \"tap\": [1, 2], \"quit\": true}", "s.jsonl:1: an event has exactly one of"},
        {"{\"frame\": 1, \"fly\": true}", "s.jsonl:1: unknown key \"fly\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto s = InputScript::Parse(c.text, "s.jsonl", error);
        if (!c.error) {
            ASSERT_TRUE(s.has_value()) << error;
            EXPECT_EQ(s->events().size(), 1u);
        } else {
            EXPECT_FALSE(s.has_value());
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

TEST(InputScript, EventsComeInFrameOrder) {
    std::string error;
    auto s = InputScript::Parse("{\"frame\": 9, \"quit\": true}\n{\"frame\": 3, \"key\": \"back\"}\n", "s", error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->events()[0].frame, 3);
    EXPECT_EQ(s->events()[0].line, 2);
    EXPECT_EQ(s->lastFrame(), 9);
}

TEST(HostOptions, ParseTable) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--headless", "--size", "720x1280", "--frames", "10"}, true},
        {{"--safe-area", "0,80,720,1120", "--lang", "ja"}, true},
        {{"--camera", "device:0"}, true},
        {{"--camera", "file:/tmp/a.avi"}, true},
        {{"--size", "720"}, false},
        {{"--size", "0x10"}, false},
        {{"--lang", "fr"}, false},
        {{"--frames", "-3"}, false},
        {{"--frames"}, false},
        {{"--camera", "webcam"}, false},
        {{"--wat"}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto o = ParseHostOptions(c.args, error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args[0] << " " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    std::string error;
    auto o = ParseHostOptions({"--headless"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->width, 720) << "headless defaults to the design size";
}

/// Runs the program; returns the exit status and stderr.
std::pair<int, std::string> RunProgram(const std::string& args) {
    const std::string exe = testing_support::OstrelleBinary();
    char dir[] = "/tmp/ostrelle-host-XXXXXX";
    const std::string data = mkdtemp(dir);
    const std::string cmd = exe + " --data-dir " + data + "/d --config-dir " + data + "/c " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
    const int status = p ? pclose(p) : -1;
    std::system(("rm -rf " + data).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(HeadlessProgram, RunsTenFramesAndExitsZero) {
    auto [code, out] = RunProgram("--headless --frames 10");
    EXPECT_EQ(code, 0) << out;
}

TEST(HeadlessProgram, AMalformedScriptLineExitsOneNamingTheLine) {
    const std::string script = "/tmp/ostrelle-bad-script.jsonl";
    std::ofstream(script) << "{\"frame\": 1, \"key\": \"back\"}\n{\"frame\": 2, oops}\n";
    auto [code, out] = RunProgram("--headless --script " + script);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find(script + ":2: not a JSON object"), std::string::npos) << out;
    std::remove(script.c_str());
}

TEST(HeadlessProgram, ASceneWithAnUnknownComponentTypeFailsNamingFileAndPath) {
    auto [code, out] = RunProgram("--headless --frames 3 --assets " OSTRELLE_TEST_FIXTURES "/host/bad_assets");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("bad_assets/scenes/Home.json: /objects/0/components/0/type: unknown component type 'Sparkler'"),
              std::string::npos)
        << out;
}

TEST(HeadlessProgram, BadOptionsExitTwoWithOneLine) {
    auto [code, out] = RunProgram("--size huge");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
