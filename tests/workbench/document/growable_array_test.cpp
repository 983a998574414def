#include "document/growable_array.h"

#include <gtest/gtest.h>

TEST(GrowableArray, NewArrayIsEmpty) {
    DoubleArray d;
    IntArray i;
    EXPECT_EQ(d.size(), 0u);
    EXPECT_EQ(d.data(), nullptr);
    EXPECT_EQ(i.size(), 0u);
    EXPECT_EQ(i.data(), nullptr);
    EXPECT_EQ(d.growBy(), 16);
}

TEST(GrowableArray, SetSizeGrowsGeometricallyAndKeepsElements) {
    DoubleArray a;
    a.setSize(5);
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ(a.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) a[i] = 10.0 + i;
    a.setSize(6);
    EXPECT_EQ(a.capacity(), 5u + 16u);  // at least growBy
    EXPECT_EQ(a.size(), 6u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(a.getAt(i), 10.0 + i);
    EXPECT_EQ(a.getAt(5), 0.0);
    a.setSize(22);
    EXPECT_EQ(a.capacity(), 42u);  // a full block doubles

    // A request above the doubled capacity takes exactly what was asked.
    IntArray b;
    b.setGrowBy(3);
    b.setSize(2);
    b.setSize(100);
    EXPECT_EQ(b.capacity(), 100u);
    b.setSize(101);
    EXPECT_EQ(b.capacity(), 200u);
}

// A list filled one element at a time (the bonds of a million atoms) is
// copied a few dozen times, not once per grow step.
TEST(GrowableArray, AppendingMillionsOfElementsReallocatesLogarithmically) {
    IntArray a;
    a.setGrowBy(1000);
    const int32_t* block = nullptr;
    int moves = 0;
    for (int32_t i = 0; i < 3000000; ++i) {
        a.setAtGrow(uint32_t(i), i);
        if (a.data() != block) ++moves, block = a.data();
    }
    EXPECT_LE(moves, 24);
    EXPECT_LT(a.capacity(), 2u * 3000000u + 16u);
    EXPECT_EQ(a[2999999], 2999999);
    EXPECT_EQ(a[1234567], 1234567);
}

TEST(GrowableArray, ReserveMakesRoomWithoutChangingTheCount) {
    IntArray a;
    a.reserve(1000);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 1000u);
    for (int32_t i = 0; i < 1000; ++i) a.setAtGrow(uint32_t(i), i);
    EXPECT_EQ(a.capacity(), 1000u);  // filled in place
    a.reserve(10);                   // never shrinks
    EXPECT_EQ(a.capacity(), 1000u);
    a.reserve(2000);
    EXPECT_EQ(a.size(), 1000u);
    EXPECT_EQ(a[999], 999);
}

TEST(GrowableArray, ElementsTakenBackIntoTheCountAreZero) {
    IntArray a;
    for (int32_t v : {7, 8, 9}) a.setAtGrow(a.size(), v);
    a.removeAt(2);
    a.removeAt(1);
    a.setSize(3);  // within the capacity
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 0);
}

TEST(GrowableArray, SetSizeNeverShrinksExceptToZero) {
    IntArray a;
    a.setSize(10);
    a.setSize(3);
    EXPECT_EQ(a.size(), 10u);
    a.setSize(0);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    a.setSize(0);  // already empty: nothing happens
    EXPECT_EQ(a.data(), nullptr);
}

TEST(GrowableArray, SetAtGrowAppendsPastTheCount) {
    IntArray a;
    a.setAtGrow(0, 1);
    a.setAtGrow(1, 2);
    a.setAtGrow(7, 42);
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a[7], 42);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    a.setAtGrow(3, 5);  // below the count: no growth
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a.setAt(4, 9), 4u);
    EXPECT_EQ(a.elementAt(4), 9);
}

TEST(GrowableArray, ClearKeepingRoomRefillsTheSameBlock) {
    IntArray a;
    a.reserve(100);
    for (uint32_t i = 0; i < 50; ++i) a.setAtGrow(i, int(i) + 1);
    const int* block = a.data();
    a.clearKeepingRoom();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 100u);
    a.setAtGrow(0, 7);
    EXPECT_EQ(a.data(), block);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], 7);
}

TEST(GrowableArray, RemoveAtRemoveAllAndReallocate) {
    DoubleArray a;
    for (double v : {1.0, 2.0, 3.0}) a.setAtGrow(a.size(), v);
    EXPECT_EQ(a.removeAt(0), 2u);
    EXPECT_EQ(a[0], 2.0);
    EXPECT_EQ(a[1], 3.0);
    a.removeAt(1);  // the last one: only the count drops
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], 2.0);

    DoubleArray b;
    b.removeAll();
    EXPECT_EQ(b.data(), nullptr);
    for (double v : {4.0, 5.0, 6.0}) b.setAtGrow(b.size(), v);
    b.reallocate(2);
    EXPECT_EQ(b.capacity(), 2u);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], 4.0);
    EXPECT_EQ(b[1], 5.0);
    b.removeAll();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.capacity(), 0u);
    EXPECT_EQ(b.data(), nullptr);
}

TEST(GrowableArray, MoveHandsTheBlockOn) {
    IntArray a;
    a.setSize(4);
    a[3] = 7;
    int32_t* block = a.data();
    IntArray b(std::move(a));
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b[3], 7);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
}

// The blocks of a large structure's arrays: a block given back is handed
// out again for the same size, zeroed where the array needs zeros.
TEST(GrowableArray, LargeBlocksComeBackZeroedWhereAsked) {
    const uint32_t n = 2000000;  // 16 MB of doubles
    const double* first = nullptr;
    {
        DoubleArray a;
        a.setSize(n);
        first = a.data();
        EXPECT_EQ(a[0], 0.0);
        EXPECT_EQ(a[n - 1], 0.0);
        for (uint32_t i = 0; i < n; i += 4096) a[i] = 7.0;
        a[n - 1] = 7.0;
    }
    DoubleArray b;
    b.setSize(n);
    EXPECT_EQ(b.data(), first);  // the same block, not fresh pages
    bool zero = true;
    for (uint32_t i = 0; i < n; ++i) zero = zero && b[i] == 0.0;
    EXPECT_TRUE(zero);

    // Truncated, an array keeps its block.
    b.truncate(10);
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(b.capacity(), n);
    EXPECT_EQ(b.data(), first);
    b.truncate(20);  // never longer
    EXPECT_EQ(b.size(), 10u);
}
