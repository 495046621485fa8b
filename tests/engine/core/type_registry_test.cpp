/*
 * Checks how types are registered and how JSON values are read into their fields. The registry is
 * one object for the whole process, so what a test registers stays for the tests after it, and the
 * tests are written to bear that. Reads answer with an optional fault: empty means the value was
 * stored, otherwise it carries a message and, for records, the path of the field.
 */
#include "engine/core/type_registry.h"

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

class OrderBase : public Behaviour {
public:
    int shared = 0;
};
class OrderDerived : public OrderBase {};

enum class Twice { A, B };

// One field for each range the number test needs: signed, small unsigned, 64-bit, floating point
// and enum.
struct Numbers {
    int whole = 0;
    unsigned short small = 0;
    long long wide = 0;
    float real = 0;
    Twice named = Twice::A;
};

TEST(TypeRegistryTest, KindRegisteredBeforeItsBase) {
    TypeRegistry& r = TypeRegistry::Get();
    // Kinds last as long as the process, and only this test registers these two.
    if (r.Find("OrderBase") != nullptr)
        GTEST_SKIP() << "OrderBase is registered by an earlier run of this test in the process";
    {
        // Scoped so that the expected error stays in this capture and the one below starts empty.
        LogCapture cap;
        r.Component<OrderDerived, OrderBase>("OrderDerived");
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0],
                  "error: TypeRegistry::Component(): 'OrderDerived' is registered before its base "
                  "(anonymous namespace)::OrderBase; register (anonymous namespace)::OrderBase "
                  "first, or 'OrderDerived' has none of its fields and methods");
        EXPECT_EQ(r.Find("OrderDerived")->FindField("shared"), nullptr);
    }
    LogCapture cap;
    // With the base now known, registering the derived kind a second time logs nothing and gives
    // it the field it lacked.
    r.Component<OrderBase>("OrderBase").Field("shared", &OrderBase::shared);
    r.Component<OrderDerived, OrderBase>("OrderDerived");
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_NE(r.Find("OrderDerived")->FindField("shared"), nullptr)
        << "registered in order, the kind has its base's fields";
}

TEST(TypeRegistryTest, EnumNamesRegisteredTwiceDifferently) {
    TypeRegistry& r = TypeRegistry::Get();
    r.Enum<Twice>({{"A", 0}, {"B", 1}});
    LogCapture cap;
    r.Enum<Twice>({{"A", 0}, {"B", 1}});
    EXPECT_TRUE(cap.lines().empty()) << "the same names again are harmless";
    // Different names for an enum already registered are reported and dropped as a whole: B keeps
    // its value and Second stays unknown.
    r.Enum<Twice>({{"First", 0}, {"Second", 1}});
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0],
              "error: TypeRegistry::Enum(): the names of (anonymous namespace)::Twice are "
              "registered twice, differently; the layer that declares the enum registers them");
    EXPECT_EQ(r.EnumValue(typeid(Twice), "B"), 1) << "the first names stay";
    EXPECT_EQ(r.EnumValue(typeid(Twice), "Second"), std::nullopt);
}

// The least a read needs as its context: no object is ever found and every asset fails.
struct NoAssets : LoadContext {
    SceneObject* FindObject(const std::string&) const override { return nullptr; }
    std::shared_ptr<Object> LoadAsset(std::type_index, const std::string&,
                                      std::string& error) override {
        error = "no assets here";
        return nullptr;
    }
};

TEST(TypeRegistryTest, EightBitColoursFromData) {
    NoAssets ctx;
    struct Case {
        const char* json;
        std::optional<Color32> expected;  // none: a fault
    };
    // Text colours are hex pairs in the order red, green, blue, alpha: #FF800040 is 255, 128, 0,
    // 64. When alpha is left out, in a list or in text, it is 255. A channel outside 0 to 255, a
    // fraction, or a wrong count of channels or digits is a fault.
    for (const Case& c :
         {Case{"[255, 0, 128]", Color32(255, 0, 128, 255)},
          Case{"[1, 2, 3, 4]", Color32(1, 2, 3, 4)},
          Case{"\"#FF800040\"", Color32(255, 128, 0, 64)},
          Case{"\"#102030\"", Color32(16, 32, 48, 255)}, Case{"[256, 0, 0]", std::nullopt},
          Case{"[-1, 0, 0]", std::nullopt}, Case{"[0.5, 0, 0]", std::nullopt},
          Case{"[0, 0]", std::nullopt}, Case{"\"#12\"", std::nullopt}, Case{"7", std::nullopt}}) {
        SCOPED_TRACE(c.json);
        // Starts at a colour no case expects, so a read that reports success without storing
        // anything is caught.
        Color32 v(9, 9, 9, 9);
        const FieldResult fault = FieldCodec<Color32>::Read(Json::parse(c.json), v, ctx);
        EXPECT_EQ(!fault, c.expected.has_value());
        if (c.expected) EXPECT_EQ(v, *c.expected);
    }
}

TEST(TypeRegistryTest, AValueThatMayBeAbsent) {
    NoAssets ctx;
    std::optional<int> v = 3;
    // False means no fault here: null is a proper value that empties the field.
    EXPECT_FALSE(FieldCodec<std::optional<int>>::Read(Json::parse("null"), v, ctx));
    EXPECT_EQ(v, std::nullopt);
    EXPECT_FALSE(FieldCodec<std::optional<int>>::Read(Json::parse("12"), v, ctx));
    EXPECT_EQ(v, 12);
    const FieldResult fault = FieldCodec<std::optional<int>>::Read(Json::parse("\"x\""), v, ctx);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->message, "expected an integer");
    EXPECT_EQ(v, 12) << "a bad value leaves the field as it was";
}

TEST(TypeRegistryTest, NumberFieldsTakeOnlyValuesTheirTypeCanHold) {
    TypeRegistry& r = TypeRegistry::Get();
    // The same names as in the test above, so the two tests can run in either order without an
    // error.
    r.Enum<Twice>({{"A", 0}, {"B", 1}});
    r.Record<Numbers>("Numbers")
        .Field("whole", &Numbers::whole)
        .Field("small", &Numbers::small)
        .Field("wide", &Numbers::wide)
        .Field("real", &Numbers::real)
        .Field("named", &Numbers::named);
    // What counts is the value, not how it is written: 3.0 is a whole number and is read, 65536.0
    // is whole but one too many for an unsigned short. 9.3e18 lies just above the 64-bit limit of
    // about 9.22e18, and 1e39 above the float limit of about 3.4e38. An enum takes a number only
    // if it is one of its registered values, so 1 passes and 7 does not.
    const struct {
        const char* json;
        const char* error;  // nullptr: read
    } cases[] = {
        {R"({"whole": -2147483648, "small": 65535, "wide": 9223372036854775807})", nullptr},
        {R"({"whole": 3.0, "real": 3.4e38, "named": 1})", nullptr},
        {R"({"whole": 1e20})", "/whole: expected an integer from -2147483648 to 2147483647"},
        {R"({"whole": 2147483648})", "/whole: expected an integer from -2147483648 to 2147483647"},
        {R"({"whole": -2147483649})", "/whole: expected an integer from -2147483648 to 2147483647"},
        {R"({"whole": 2.5})", "/whole: expected an integer"},
        {R"({"small": -1})", "/small: expected an integer from 0 to 65535"},
        {R"({"small": 65536.0})", "/small: expected an integer from 0 to 65535"},
        {R"({"wide": 9223372036854775808})",
         "/wide: expected an integer from -9223372036854775808 to 9223372036854775807"},
        {R"({"wide": 9.3e18})",
         "/wide: expected an integer from -9223372036854775808 to 9223372036854775807"},
        {R"({"real": 1e39})", "/real: the number is out of range"},
        {R"({"named": 7})", "/named: unknown value 7"},
        {R"({"named": 1e10})", "/named: expected an integer from -2147483648 to 2147483647"},
    };
    NoAssets ctx;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Numbers n;
        const FieldResult fault = r.ReadRecord(typeid(Numbers), &n, Json::parse(c.json), ctx);
        if (!c.error) {
            EXPECT_FALSE(fault) << fault->path << ": " << fault->message;
            continue;
        }
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->path + ": " + fault->message, c.error);
    }
    // The loop checks only whether values are accepted; this read checks that the limits are also
    // stored exactly.
    Numbers n;
    ASSERT_FALSE(r.ReadRecord(typeid(Numbers), &n,
                              Json::parse(R"({"small": 65535, "wide": -9223372036854775808})"),
                              ctx));
    EXPECT_EQ(n.small, 65535);
    EXPECT_EQ(n.wide, std::numeric_limits<long long>::min());
}

}  // namespace
