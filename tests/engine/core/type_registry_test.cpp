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

TEST(TypeRegistryTest, KindRegisteredBeforeItsBase) {
    TypeRegistry& r = TypeRegistry::Get();
    {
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
    r.Enum<Twice>({{"First", 0}, {"Second", 1}});
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0],
              "error: TypeRegistry::Enum(): the names of (anonymous namespace)::Twice are "
              "registered twice, differently; the layer that declares the enum registers them");
    EXPECT_EQ(r.EnumValue(typeid(Twice), "B"), 1) << "the first names stay";
    EXPECT_EQ(r.EnumValue(typeid(Twice), "Second"), std::nullopt);
}

}  // namespace
