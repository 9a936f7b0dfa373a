#pragma once

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

// Turns two plain key presses in quick succession (G then T) into an action. It is fed key-down
// events only, and is driven by the times it is given, so any clock can drive it.
class ChordRecognizer {
public:
    static constexpr qint64 kTimeoutMs = 600;

    // `keys` are logical key codes (Qt::Key values).
    void registerChord(std::vector<int> keys, std::function<void()> action);

    // Whether the key was taken by a chord, complete or still waiting for its next key. A key
    // that breaks a sequence empties it and is not tried again as the start of a new chord.
    bool handleKeyDown(int key, const QDateTime& time);

private:
    struct Chord {
        std::vector<int> keys;
        std::function<void()> action;
    };

    std::vector<Chord> chords_;
    std::vector<int> buffer_;
    std::optional<QDateTime> lastKeyAt_;
};
