#pragma once

#include "data/refusal/refusal_reason.h"

#include <QStringList>

// A business rule's "no": nothing was written. The reason alone chooses the user's sentence; the
// details fill its placeholders. Thrown as `RefusedArgument` or `RefusedState`.
class Refusal {
public:
    Refusal(RefusalReason reason, QStringList details) : reason_(reason), details_(std::move(details)) {}
    virtual ~Refusal() = default;

    RefusalReason reason() const { return reason_; }
    const QStringList& details() const { return details_; }

private:
    RefusalReason reason_;
    QStringList details_;
};
