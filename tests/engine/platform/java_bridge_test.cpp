// The Java bridge as code sees it: which platform it makes, values and references that
// cross it, Java exceptions, and calls made where there is no Java runtime.
#include "engine/platform/java_bridge.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "tests/support/recording_java_bridge.h"

namespace {

using engine::JavaClass;
using engine::JavaObject;
using testing_support::RecordingJavaBridge;

TEST(JavaBridgeTest, PlatformIsAndroidExactlyWhileABridgeIsInstalled) {
    // The platform is derived from the installed bridge: the recording bridge installs itself when
    // constructed and is gone again at the end of the inner block.
    EXPECT_EQ(engine::Application::platform(), engine::Platform::LinuxPlayer);
    {
        RecordingJavaBridge bridge;
        EXPECT_EQ(engine::JavaBridge::Current(), &bridge);
        EXPECT_EQ(engine::Application::platform(), engine::Platform::Android);
    }
    EXPECT_EQ(engine::JavaBridge::Current(), nullptr);
    EXPECT_EQ(engine::Application::platform(), engine::Platform::LinuxPlayer);
}

TEST(JavaBridgeTest, WithoutAJavaRuntimeCallsLogOneLineAndGiveNothing) {
    // Three calls follow, and each has to log a single line that names the call and the class or
    // member it was for.
    engine::LogCapture log;
    EXPECT_FALSE(JavaObject::New("android.content.Intent"));
    // With no runtime to ask, a text request gives the empty string, while the object requests
    // give a null reference.
    EXPECT_EQ(JavaClass("android.content.Intent").GetStaticString("ACTION_SEND"), "");
    EXPECT_FALSE(engine::JavaBridge::CurrentActivity());
    // ASSERT rather than EXPECT, because the lines are indexed next.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(
        log.lines()[0],
        "error: JavaObject::New(): no Java runtime on this platform (android.content.Intent)");
    EXPECT_EQ(log.lines()[1],
              "error: JavaClass::GetStaticString(): no Java runtime on this platform "
              "(android.content.Intent.ACTION_SEND)");
}

TEST(JavaBridgeTest, ArgumentsAndResultsCrossWithTheirKinds) {
    RecordingJavaBridge bridge;
    // An answer is registered under a bare member name and serves methods and fields alike:
    // getPackageName is called, density and densityDpi are read as fields.
    bridge.Answer("getPackageName", "org.ostrelle.camera");
    bridge.Answer("density", 2.625f);
    bridge.Answer("densityDpi", 420);
    // References are numbered in the order they are made, so metrics is #1 and file is #2 in the
    // transcript below.
    const JavaObject metrics = JavaObject::New("android.util.DisplayMetrics");
    const JavaObject file = JavaObject::New("java.io.File", {"/data/a b.png"});
    EXPECT_EQ(metrics.CallString("getPackageName"), "org.ostrelle.camera");
    EXPECT_FLOAT_EQ(metrics.GetFloat("density"), 2.625f);
    EXPECT_EQ(metrics.GetInt("densityDpi"), 420);
    // One argument list with an object, text, int, float, bool and null, to show that each keeps
    // its kind on the way across.
    metrics.Call("put", {file, "text \"quoted\"\nline", 7, 1.5f, true, nullptr});

    // The transcript escapes quotes and line breaks, so a call stays on one line. 2.625 and 1.5
    // are exact in binary and print without rounding noise.
    EXPECT_EQ(bridge.calls(), (std::vector<std::string>{
                                  "new android.util.DisplayMetrics() -> #1",
                                  "new java.io.File(\"/data/a b.png\") -> #2",
                                  "#1.getPackageName() -> \"org.ostrelle.camera\"",
                                  "#1.density -> 2.625",
                                  "#1.densityDpi -> 420",
                                  "#1.put(#2, \"text \\\"quoted\\\"\\nline\", 7, 1.5, true, null)",
                              }));
}

TEST(JavaBridgeTest, AJavaExceptionReachesTheCallerWithTheJavaMessage) {
    RecordingJavaBridge bridge;
    // For this static call the key is the class name and the method name joined by a dot.
    bridge.Throw("android.support.v4.content.FileProvider.getUriForFile",
                 "java.lang.IllegalArgumentException",
                 "Failed to find configured root that contains /data/x.png");
    try {
        JavaClass("android.support.v4.content.FileProvider").CallStaticObject("getUriForFile");
        // Reached when nothing was thrown; FAIL records that and returns from the test.
        FAIL() << "no exception";
    } catch (const engine::JavaException& e) {
        // what() is the Java class, a colon and the message; the two parts can also be read
        // separately.
        EXPECT_STREQ(e.what(),
                     "java.lang.IllegalArgumentException: Failed to find configured root that "
                     "contains /data/x.png");
        EXPECT_EQ(e.javaClass(), "java.lang.IllegalArgumentException");
        EXPECT_EQ(e.javaMessage(), "Failed to find configured root that contains /data/x.png");
    }
}

TEST(JavaBridgeTest, EachReferenceIsReleasedWithItsLastCopyAlsoWhenACallThrows) {
    RecordingJavaBridge bridge;
    bridge.Throw("getDefaultDisplay", "java.lang.IllegalStateException", "no window");
    {
        // Declared outside the inner block so that it outlives activity and manager.
        JavaObject copy;
        {
            const JavaObject activity = engine::JavaBridge::CurrentActivity();
            copy = activity;
            const JavaObject manager = activity.CallObject("getWindowManager");
            // Three variables but two references: copy and activity share one, and manager holds
            // the other.
            EXPECT_EQ(bridge.liveReferences(), 2);
            // The throwing call must leave no reference behind, or the counts after the two blocks
            // would be too high.
            EXPECT_THROW(manager.CallObject("getDefaultDisplay"), engine::JavaException);
        }
        EXPECT_EQ(bridge.liveReferences(), 1) << "the copy keeps the activity";
    }
    EXPECT_EQ(bridge.liveReferences(), 0);
}

TEST(JavaBridgeTest, ACallOnANullReferenceIsANullPointerExceptionThatNeverReachesJava) {
    RecordingJavaBridge bridge;
    // The current activity is read as a static field of the player class, so a null answer there
    // stands for having no activity.
    bridge.Answer(std::string(engine::JavaBridge::kPlayerClass) + ".currentActivity", nullptr);
    const JavaObject activity = engine::JavaBridge::CurrentActivity();
    EXPECT_FALSE(activity);
    try {
        activity.Call("startActivity");
        FAIL() << "no exception";
    } catch (const engine::JavaException& e) {
        EXPECT_EQ(e.javaClass(), "java.lang.NullPointerException");
        EXPECT_NE(std::string(e.what()).find("startActivity"), std::string::npos) << e.what();
    }
    // The one recorded line is the field read. startActivity is missing because the null check
    // comes before the bridge is asked.
    EXPECT_EQ(
        bridge.calls(),
        (std::vector<std::string>{"org.ostrelle.engine.PlayerActivity.currentActivity -> null"}));
}

TEST(JavaBridgeTest, AnAnswerOfTheWrongKindIsLoggedAndGivesASafeValue) {
    RecordingJavaBridge bridge;
    // An int is registered where CallString will ask for text.
    bridge.Answer("getPackageName", 3);
    const JavaObject context = JavaObject::New("android.content.Context");
    // Capturing starts after the object is made, so the list compared below holds what CallString
    // logged and nothing from New.
    engine::LogCapture log;
    EXPECT_EQ(context.CallString("getPackageName"), "");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: JavaObject::CallString(): the bridge "
                                                     "answered 'getPackageName' with the wrong "
                                                     "kind"}));
}

TEST(JavaBridgeTest, AReferenceMayOutliveItsBridge) {
    // Held by pointer so that the bridge can be destroyed while intent still holds a reference
    // made through it.
    auto bridge = std::make_unique<RecordingJavaBridge>();
    JavaObject intent = JavaObject::New("android.content.Intent");
    bridge.reset();
    EXPECT_EQ(engine::Application::platform(), engine::Platform::LinuxPlayer);
    intent = JavaObject();  // released after the bridge: nothing left to tell, no crash
    EXPECT_FALSE(intent);
}

}  // namespace
