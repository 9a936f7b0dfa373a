/*
 * Holds at most one note and signals only real changes, so setting an equal note is silent.
 */
#include "data/providers/previous_session_controller.h"

void PreviousSessionController::setNote(PreviousSessionInfo note) {
    if (note_ == note) return;
    note_ = std::move(note);
    emit changed();
}

void PreviousSessionController::clear() {
    if (!note_) return;
    note_.reset();
    emit changed();
}
