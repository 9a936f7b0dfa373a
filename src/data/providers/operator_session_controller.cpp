/*
 * Swaps the signed-in operator's id atomically and compares the old value, so repeating a sign-in
 * or clearing an empty session emits no signal.
 */
#include "data/providers/operator_session_controller.h"

std::optional<std::int64_t> OperatorSessionController::operatorId() const {
    const std::int64_t id = operatorId_.load();
    return id == 0 ? std::nullopt : std::optional(id);
}

void OperatorSessionController::signIn(std::int64_t operatorId) {
    if (operatorId_.exchange(operatorId) == operatorId) return;
    emit changed();
}

void OperatorSessionController::clear() {
    if (operatorId_.exchange(0) == 0) return;
    emit changed();
}
