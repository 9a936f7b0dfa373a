#pragma once

#include <gtest/gtest.h>

#include <QTest>

// Waits, while the event loop runs, until a condition holds, and fails the test when it never
// does. QTest's QTRY_ and QVERIFY macros cannot be used under GoogleTest: outside a QTest run a
// failed check only returns from the function, so the test would pass without having checked.
inline constexpr int kEventuallyTimeoutMs = 5000;

#define ASSERT_EVENTUALLY(condition)                                                                      \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, kEventuallyTimeoutMs)) \
        << "never held: " #condition

#define ASSERT_EVENTUALLY_EQ(actual, expected)                                                   \
    do {                                                                                          \
        if (!QTest::qWaitFor([&] { return (actual) == (expected); }, kEventuallyTimeoutMs)) { \
            ASSERT_EQ(actual, expected);                                                         \
            FAIL() << "equal only after the time limit: " #actual;                              \
        }                                                                                         \
    } while (false)
