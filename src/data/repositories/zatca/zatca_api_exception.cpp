/*
 * Builds the exception for a failed gateway call, folding the failure name, HTTP status, message
 * and authority texts into the single what() string while keeping each part for its accessor. The
 * constructor knows texts only. withMessages derives those texts from the structured messages,
 * runs the same constructor and then attaches the messages, so messages() is empty on an exception
 * built directly.
 */
#include "data/repositories/zatca/zatca_api_exception.h"

namespace {

QString describe(ZatcaApiFailure failure, std::optional<int> statusCode, const QStringList& authorityMessages,
                 const QString& message) {
    // Without a status a dash stands in: "ZatcaApiException(unreachable, HTTP -): ...".
    QString text = QStringLiteral("ZatcaApiException(%1, HTTP %2): %3")
                       .arg(enumName(failure), statusCode ? QString::number(*statusCode) : QStringLiteral("-"), message);
    if (!authorityMessages.isEmpty()) text += QStringLiteral(" [%1]").arg(authorityMessages.join(QStringLiteral("; ")));
    return text;
}

}  // namespace

// The base class is initialised first, so describe reads the list and the message before the
// member initialisers move them away.
ZatcaApiException::ZatcaApiException(ZatcaApiFailure failure, std::optional<int> statusCode,
                                     QStringList authorityMessages, QString message)
    : std::runtime_error(describe(failure, statusCode, authorityMessages, message).toStdString()),
      failure_(failure),
      statusCode_(statusCode),
      authorityMessages_(std::move(authorityMessages)),
      message_(std::move(message)) {}

namespace {

QStringList textForms(const std::vector<ZatcaValidationMessage>& messages) {
    QStringList texts;
    for (const auto& m : messages) texts << m.text();
    return texts;
}

}  // namespace

ZatcaApiException ZatcaApiException::withMessages(ZatcaApiFailure failure, std::optional<int> statusCode,
                                                  std::vector<ZatcaValidationMessage> messages, QString message) {
    ZatcaApiException exception(failure, statusCode, textForms(messages), std::move(message));
    exception.messages_ = std::move(messages);
    return exception;
}
