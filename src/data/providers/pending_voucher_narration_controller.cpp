/*
 * Holds at most one narration; each set signals, while clear signals only when one was held.
 */
#include "data/providers/pending_voucher_narration_controller.h"

void PendingVoucherNarrationController::set(QString narration) {
    narration_ = std::move(narration);
    emit changed();
}

void PendingVoucherNarrationController::clear() {
    if (!narration_) return;
    narration_.reset();
    emit changed();
}
