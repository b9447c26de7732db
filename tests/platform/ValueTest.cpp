/*
 * Pins down the behaviour of the dynamically typed Value and its ordered Dictionary. Reads don't
 * fail on a wrong type or a missing path: typed accessors answer the caller's fallback and lookups
 * answer a null Value, which is what lets lookups be chained without checks in between.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

TEST(Value, TypedAccessorsAnswerFallbackOnWrongType) {
    // Each row holds the answers for the fallbacks false, -1, -1.0 and "fb". Numbers convert among
    // themselves, so 2.75 reads as the integer 2, while NaN has no integer form and gives -1 yet
    // still counts as true.
    const struct {
        const char* name;
        Value value;
        bool asBool;
        int64_t asInt;
        double asDouble;
        std::string asString;
    } kCases[] = {
        {"null", Value(), false, -1, -1.0, "fb"},
        {"bool", Value(true), true, 1, 1.0, "fb"},
        {"int", Value(42), true, 42, 42.0, "fb"},
        {"double", Value(2.75), true, 2, 2.75, "fb"},
        {"nan", Value(std::nan("")), true, -1, std::nan(""), "fb"},
        {"string", Value("text"), false, -1, -1.0, "text"},
        {"bytes", Value(Value::Bytes{1, 2}), false, -1, -1.0, "fb"},
        {"array", Value(Value::Array{1, 2}), false, -1, -1.0, "fb"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toBool(false), c.asBool);
        EXPECT_EQ(c.value.toInt(-1), c.asInt);
        // NaN is unequal to itself, so it can't be checked with an equality.
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(c.value.toDouble(-1.0)));
        } else {
            EXPECT_DOUBLE_EQ(c.value.toDouble(-1.0), c.asDouble);
        }
        EXPECT_EQ(c.value.toString("fb"), c.asString);
    }
}

TEST(Value, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    Dictionary d{{"b", 1}, {"a", 2}};
    d.set("c", 3);
    // Replacing "b" keeps its first place; an erase followed by an append would give a, c, b.
    d.set("b", 10);
    std::vector<std::string> keys;
    for (const auto& [key, value] : d) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(d.get("b").toInt(), 10);
    EXPECT_TRUE(d.erase("a"));
    EXPECT_FALSE(d.erase("a"));
    EXPECT_TRUE(d.get("missing").isNull());
}

TEST(Value, NestedLookupsOfMissingPathsAnswerNull) {
    Value v(Dictionary{{"list", Value::Array{Value(Dictionary{{"x", 5}})}}});
    EXPECT_EQ(v["list"].at(0)["x"].toInt(), 5);
    // Index 7 is past the single element, so at() answers null, and looking up "x" in that null
    // answers null again.
    EXPECT_TRUE(v["list"].at(7)["x"].isNull());
    EXPECT_TRUE(v["nothing"]["deeper"].isNull());
    EXPECT_TRUE(Value(3)["key"].isNull());
    EXPECT_EQ(v["list"].size(), 1u);
}

TEST(Value, SharedObjectsComeBackOnlyAsTheirOwnType) {
    auto number = std::make_shared<int>(7);
    Value v = Value::fromObject(number);
    EXPECT_EQ(v.type(), Value::Type::Object);
    ASSERT_NE(v.object<int>(), nullptr);
    EXPECT_EQ(*v.object<int>(), 7);
    EXPECT_EQ(v.object<double>(), nullptr);
    // One owner is number and the other is v; the pointers that object() handed out above must not
    // keep a share.
    EXPECT_EQ(number.use_count(), 2);
    Value copy = v;
    EXPECT_EQ(copy, v);
    EXPECT_TRUE(Value::fromObject(std::shared_ptr<int>()).isNull());
}

TEST(Value, EqualityComparesContentsNotOrderOfDictionaryKeys) {
    Value a(Dictionary{{"x", 1}, {"y", "s"}});
    Value b(Dictionary{{"y", "s"}, {"x", 1}});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Value(Dictionary{{"x", 1}}));
    EXPECT_NE(Value(1), Value(1.0));
}

}  // namespace
}  // namespace platform
