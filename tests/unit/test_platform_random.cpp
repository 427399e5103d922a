/*
 * Checks the random source: RandomUniform gives values from 0 up to but not including 1, and
 * RandomRange turns one into a whole number between two ends. Values set by MemScriptRandom are
 * used up first, then the seeded sequence goes on. MemReset restarts that sequence, which makes
 * the tests repeatable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/memory/memory_backend.h"
#include "platform/random.h"

namespace kx {
namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { MemReset(); }
};

TEST_F(RandomTest, RangeStaysWithinItsEndsAndReachesBoth) {
    struct Range {
        int a, b;
    };
    for (Range r : {Range{1, 32}, Range{1, 2}, Range{-3, 3}, Range{5, 5}}) {
        bool low = false;
        bool high = false;
        // With 32 values at most, 5000 draws all but surely hit both ends; for 5..5 each draw is
        // both.
        for (int i = 0; i < 5000; ++i) {
            const int v = RandomRange(r.a, r.b);
            ASSERT_GE(v, r.a);
            ASSERT_LE(v, r.b);
            low = low || v == r.a;
            high = high || v == r.b;
        }
        EXPECT_TRUE(low && high) << r.a << ".." << r.b;
    }
}

TEST_F(RandomTest, RangeTakesTheWholePartOfTheScaledUniform) {
    struct Case {
        double u;
        int a, b, expected;
    };
    // The rule is a plus the whole part of u * (b - a + 1): 0.5 in 1..4 gives 1 + 2 = 3. Cutting
    // after adding would be wrong below zero: -2 + 0.4 cut towards zero is -1, not -2.
    for (Case c : {Case{0.0, 1, 800, 1}, Case{0.999999, 1, 800, 800}, Case{0.5, 1, 4, 3},
                   Case{0.2499, 1, 4, 1}, Case{0.25, 1, 4, 2}, Case{0.1, -2, 1, -2}, Case{0.6, -2, 1, 0}}) {
        MemScriptRandom({c.u});
        EXPECT_EQ(RandomRange(c.a, c.b), c.expected) << c.u << " in " << c.a << ".." << c.b;
    }
}

TEST_F(RandomTest, ScriptedValuesComeFirstThenTheSeededSource) {
    const std::vector<double> unscripted = {RandomUniform(), RandomUniform()};
    MemReset();
    MemScriptRandom({0.125, 0.75});
    EXPECT_EQ(RandomUniform(), 0.125);
    EXPECT_EQ(RandomUniform(), 0.75);
    // The scripted values must not use up any of the seeded ones, so the sequence starts at its
    // first value here.
    EXPECT_EQ(RandomUniform(), unscripted[0]);
    EXPECT_EQ(RandomUniform(), unscripted[1]);
}

TEST_F(RandomTest, SameSeedSameSequenceAndDifferentSeedsDiffer) {
    RandomSeed(42);
    std::vector<double> first;
    for (int i = 0; i < 8; ++i) {
        first.push_back(RandomUniform());
    }
    RandomSeed(42);
    for (double expected : first) {
        EXPECT_EQ(RandomUniform(), expected);
    }
    RandomSeed(43);
    EXPECT_NE(RandomUniform(), first[0]);
}

TEST_F(RandomTest, UniformStaysBelowOneAndSpreadsOverTheInterval) {
    RandomSeed(0);
    int buckets[10] = {};
    for (int i = 0; i < 100000; ++i) {
        const double u = RandomUniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        ++buckets[static_cast<int>(u * 10)];
    }
    for (int count : buckets) {
        // A tenth of 100000 draws is 10000 with a standard deviation of about 95, so 500 is more
        // than five of them.
        EXPECT_NEAR(count, 10000, 500);
    }
}

}  // namespace
}  // namespace kx
