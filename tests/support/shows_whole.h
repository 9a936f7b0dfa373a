#pragma once

#include <QLabel>

#include <gtest/gtest.h>

// Whether `label` is shown and given at least the height its text needs at the width it was
// given: a word-wrapped label laid out shorter than that has lines cut off at its bottom, or at
// both edges when its text is centred.
inline ::testing::AssertionResult showsWhole(const QLabel* label) {
    if (!label) return ::testing::AssertionFailure() << "no label";
    if (!label->isVisible()) return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" is hidden";
    const int needed = label->heightForWidth(label->width());
    if (label->height() < needed) {
        return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" is " << label->width() << " px wide and "
                                             << label->height() << " px high; it needs " << needed << " px";
    }
    return ::testing::AssertionSuccess();
}

