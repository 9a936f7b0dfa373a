/*
 * Builds the exception for unacceptable input, giving the developer message to
 * std::invalid_argument and the reason and details to Refusal.
 */
#include "data/refusal/refused_argument.h"

RefusedArgument::RefusedArgument(const QString& message, RefusalReason reason, QStringList details,
                                 std::optional<QString> argumentName)
    : std::invalid_argument(message.toStdString()), Refusal(reason, std::move(details)), argumentName_(std::move(argumentName)) {}
