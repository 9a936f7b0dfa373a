#pragma once

#include "data/refusal/refusal.h"

#include <QString>

#include <stdexcept>

// The input is fine but the state of the books forbids the operation. The message is for
// developers and is never shown to users.
class RefusedState : public std::runtime_error, public Refusal {
public:
    RefusedState(const QString& message, RefusalReason reason, QStringList details = {});
};
