#pragma once

#include "data/refusal/refusal.h"

#include <QString>

#include <optional>
#include <stdexcept>

// The input itself is unacceptable. The message is for developers and is never shown to users.
class RefusedArgument : public std::invalid_argument, public Refusal {
public:
    RefusedArgument(const QString& message, RefusalReason reason, QStringList details = {},
                    std::optional<QString> argumentName = std::nullopt);

    // The input field at fault, where the thrower names one.
    const std::optional<QString>& argumentName() const { return argumentName_; }

private:
    std::optional<QString> argumentName_;
};
