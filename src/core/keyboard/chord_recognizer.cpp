#include "core/keyboard/chord_recognizer.h"

#include <algorithm>

void ChordRecognizer::registerChord(std::vector<int> keys, std::function<void()> action) {
    chords_.push_back({std::move(keys), std::move(action)});
}

bool ChordRecognizer::handleKeyDown(int key, const QDateTime& time) {
    // Exactly the time-out apart is still in time.
    if (lastKeyAt_ && lastKeyAt_->msecsTo(time) > kTimeoutMs) buffer_.clear();
    lastKeyAt_ = time;
    buffer_.push_back(key);

    for (const Chord& chord : chords_) {
        if (chord.keys.size() < buffer_.size()) continue;
        if (!std::equal(buffer_.begin(), buffer_.end(), chord.keys.begin())) continue;
        if (chord.keys.size() == buffer_.size()) {
            buffer_.clear();
            // The action may toggle what the caller is drawing; the buffer is already settled.
            const std::function<void()> action = chord.action;
            if (action) action();
        }
        return true;
    }
    buffer_.clear();
    return false;
}
