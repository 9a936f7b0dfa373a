/*
 * Gives the developer message to std::runtime_error, the rest to Refusal.
 */
#include "data/refusal/refused_state.h"

RefusedState::RefusedState(const QString& message, RefusalReason reason, QStringList details)
    : std::runtime_error(message.toStdString()), Refusal(reason, std::move(details)) {}
