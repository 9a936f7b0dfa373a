/*
 * Feeds timed key sequences to a recognizer that knows two chords, g t and g l. Each key's return
 * value is checked as it goes in, and the number of runs of each action once the sequence is over.
 * Every table row becomes a test of its own with a fresh recognizer, so no pending key carries
 * over.
 */
#include "core/keyboard/chord_recognizer.h"

#include <gtest/gtest.h>

namespace {

struct Step {
    // atMs counts from the start of the case, not from the previous key.
    int key;
    int atMs;
    bool taken;
};

struct ChordCase {
    const char* name;
    std::vector<Step> steps;
    int themeToggles;
    int languageToggles;
};

class ChordRecognizerTest : public ::testing::TestWithParam<ChordCase> {};

}  // namespace

TEST_P(ChordRecognizerTest, RunsAChordOnlyForTwoKeysInTime) {
    const ChordCase& c = GetParam();
    ChordRecognizer chords;
    int theme = 0;
    int language = 0;
    chords.registerChord({Qt::Key_G, Qt::Key_T}, [&] { ++theme; });
    chords.registerChord({Qt::Key_G, Qt::Key_L}, [&] { ++language; });
    const QDateTime t0(QDate(2026, 3, 5), QTime(9, 0));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        // The time is passed in, so no test waits; a first key counts as taken though no action
        // runs yet.
        EXPECT_EQ(chords.handleKeyDown(s.key, t0.addMSecs(s.atMs)), s.taken) << c.name << ", key " << i;
    }
    EXPECT_EQ(theme, c.themeToggles) << c.name;
    EXPECT_EQ(language, c.languageToggles) << c.name;
}

// The limit is inclusive: t at 600 ms completes the chord, at 601 ms it does not. In the last row
// g at 900 is too late for the first g, and t follows it by 100 ms, so the action runs once.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ChordRecognizerTest,
    ::testing::Values(
        ChordCase{"g t in time", {{Qt::Key_G, 0, true}, {Qt::Key_T, 600, true}}, 1, 0},
        ChordCase{"g t too late", {{Qt::Key_G, 0, true}, {Qt::Key_T, 601, false}}, 0, 0},
        ChordCase{"g l", {{Qt::Key_G, 0, true}, {Qt::Key_L, 100, true}}, 0, 1},
        // The second g breaks the sequence and is not a new start; t alone starts nothing.
        ChordCase{"g g t", {{Qt::Key_G, 0, true}, {Qt::Key_G, 50, false}, {Qt::Key_T, 100, false}}, 0, 0},
        ChordCase{"g x t", {{Qt::Key_G, 0, true}, {Qt::Key_X, 50, false}, {Qt::Key_T, 100, false}}, 0, 0},
        ChordCase{"q", {{Qt::Key_Q, 0, false}}, 0, 0},
        // After a complete chord the buffer is empty: the next g starts afresh.
        ChordCase{"g t g t", {{Qt::Key_G, 0, true}, {Qt::Key_T, 10, true}, {Qt::Key_G, 20, true}, {Qt::Key_T, 30, true}}, 2, 0},
        // A late key starts a new chord of its own.
        ChordCase{"g, late g t", {{Qt::Key_G, 0, true}, {Qt::Key_G, 900, true}, {Qt::Key_T, 1000, true}}, 1, 0}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores and must be unique, so case names
        // must differ in more than punctuation.
        std::string name = info.param.name;
        for (char& ch : name) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });
