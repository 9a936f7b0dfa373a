#pragma once

#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// Whether `label` draws all of its text: on one line as wide as the text, or wrapped into as many
// lines as the text needs at its width, each as wide as its longest word; never cut short with an
// ellipsis.
inline ::testing::AssertionResult drawsWholeText(const QLabel* label) {
    if (!label) return ::testing::AssertionFailure() << "no label";
    if (label->wordWrap()) {
        if (label->width() < label->minimumSizeHint().width()) {
            return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" is " << label->width()
                                                 << " px wide; its longest word needs " << label->minimumSizeHint().width() << " px";
        }
        return showsWhole(label);
    }
    if (!label->isVisible()) return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" is hidden";
    const int needed = static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
    if (label->contentsRect().width() >= needed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" is cut: one line " << label->contentsRect().width()
                                         << " px wide; it needs " << needed << " px";
}

// Whether `sentence`, standing alone in the middle of an empty view, is laid out in lines of a
// comfortable reading width (`readingWidth`, or one line when it is shorter) and centred in the
// widget that holds it, rather than squeezed into the narrow column a wrapped label asks for.
inline ::testing::AssertionResult readsInAComfortableWidth(const QLabel* sentence, int readingWidth = 520) {
    if (!sentence) return ::testing::AssertionFailure() << "no sentence";
    const int oneLine = sentence->fontMetrics().horizontalAdvance(sentence->text());
    const int wanted = std::min(readingWidth, oneLine);
    // A sentence just put in place is laid out on the event loop's next turns; a narrow one stays narrow.
    const QPointer<const QLabel> watched(sentence);
    static_cast<void>(QTest::qWaitFor([&] { return !watched || watched->width() >= wanted; }, 2000));
    if (!watched) return ::testing::AssertionFailure() << "the sentence was taken down while it was laid out";
    if (sentence->width() < wanted) {
        return ::testing::AssertionFailure() << "\"" << sentence->text().toStdString() << "\" is laid out " << sentence->width()
                                             << " px wide; it reads well at " << wanted << " px";
    }
    const QWidget* holder = sentence->parentWidget();
    const int offCentre = std::abs(sentence->geometry().center().x() - holder->rect().center().x());
    if (offCentre > 1) return ::testing::AssertionFailure() << "\"" << sentence->text().toStdString() << "\" is " << offCentre << " px off centre";
    return ::testing::AssertionSuccess();
}
