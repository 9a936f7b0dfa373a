#include "data/providers/operator_session_controller.h"

void OperatorSessionController::signIn(std::int64_t operatorId) {
    if (operatorId_ == operatorId) return;
    operatorId_ = operatorId;
    emit changed();
}

void OperatorSessionController::clear() {
    if (!operatorId_) return;
    operatorId_.reset();
    emit changed();
}
