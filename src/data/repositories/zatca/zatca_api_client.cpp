/*
 * Turns each gateway operation into one JSON POST and its answer into a typed result or a
 * ZatcaApiException. The operations build the body and headers, post sends them and waits in a
 * local event loop, and csidFrom or submit reads the JSON that comes back. post returns only
 * answers whose status its caller accepts and has failureFor describe the rest; submit also uses
 * failureFor when an accepted answer lacks the shape it needs. A production certificate is
 * requested with the id and credentials of a compliance one, so that request comes first. After
 * close, a further post throws std::logic_error.
 */
#include "data/repositories/zatca/zatca_api_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Statuses at which submit reads the body itself. 400 and 409 are included because a refusal can
// carry validation results, which then come back as an ordinary result with messages; a 400
// without them still ends in failureFor.
const std::set<int> submissionStatuses{200, 202, 208, 400, 409};

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The text of a member: a text as it is, anything else in its JSON form, a missing member empty.
QString memberText(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) return {};
    // A text is unwrapped because dump would keep its quotes; the number 42 gives "42".
    return it->is_string() ? fromUtf8(it->get<std::string>()) : fromUtf8(it->dump());
}

// Null, a value that is not an array and entries that are not objects give no messages instead of
// a failure, so a malformed error list does not hide the error being reported.
std::vector<ZatcaValidationMessage> messagesOf(const Json* value) {
    std::vector<ZatcaValidationMessage> messages;
    if (!value || !value->is_array()) return messages;
    for (const auto& entry : *value) {
        if (entry.is_object()) messages.push_back({memberText(entry, "code"), memberText(entry, "message")});
    }
    return messages;
}

// The result points into the object passed in and is valid only while that object lives unchanged.
const Json* member(const std::optional<Json>& object, const char* name) {
    if (!object) return nullptr;
    const auto it = object->find(name);
    return it == object->end() ? nullptr : &*it;
}

// The body as a JSON object, or none when it is not valid JSON or not an object.
std::optional<Json> tryDecodeObject(const QByteArray& body) {
    // The last argument turns parse exceptions off: a syntax error yields a discarded value,
    // tested next.
    Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

Json decodeObject(int status, const QByteArray& body) {
    auto object = tryDecodeObject(body);
    if (!object) {
        throw ZatcaApiException(ZatcaApiFailure::unexpectedResponse, status, QStringList{},
                                QStringLiteral("ZATCA answered with a body that is not a JSON object."));
    }
    return std::move(*object);
}

// Builds the exception and leaves the throwing to the caller. Messages come from the "errors"
// array and, when "code" is a text, from the top-level code and message as one more entry. A
// status without its own branch, such as 404 or 409, stays unexpectedResponse.
ZatcaApiException failureFor(int status, const QByteArray& body, const std::optional<Json>& object) {
    std::vector<ZatcaValidationMessage> messages = messagesOf(member(object, "errors"));
    if (const Json* code = member(object, "code"); code && code->is_string()) {
        messages.push_back({fromUtf8(code->get<std::string>()), memberText(*object, "message")});
    }
    ZatcaApiFailure failure = ZatcaApiFailure::unexpectedResponse;
    if (status == 401 || status == 403) {
        failure = ZatcaApiFailure::unauthorized;
    } else if (status == 400) {
        failure = ZatcaApiFailure::invalidRequest;
    } else if (status >= 500) {
        failure = ZatcaApiFailure::serverError;
    }
    const QString trimmed = QString::fromUtf8(body).trimmed();
    // A short body that is not a JSON object is quoted, as it may be the gateway's plain
    // explanation. A JSON object, an empty body or more than 120 characters leaves just the HTTP
    // status in the text.
    const QString text = !object && !trimmed.isEmpty() && trimmed.size() <= 120
                             ? QStringLiteral("ZATCA answered \"%1\".").arg(trimmed)
                             : QStringLiteral("ZATCA answered HTTP %1.").arg(status);
    return ZatcaApiException::withMessages(failure, status, std::move(messages), text);
}

// A missing member and a JSON null both give none. For any other value that is not a text, fail
// must throw, because the conversion after it expects a string.
std::optional<QString> optionalText(const Json& object, const char* name, const std::function<void()>& fail) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) fail();
    return fromUtf8(it->get<std::string>());
}

std::string base64(const QString& text) { return text.toUtf8().toBase64().toStdString(); }

QString timeoutText(std::chrono::milliseconds timeout) {
    // The cast drops fractions, so 1500 ms is reported as 1 second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    return seconds == 1 ? QStringLiteral("ZATCA did not answer within 1 second.")
                        : QStringLiteral("ZATCA did not answer within %1 seconds.").arg(seconds);
}

}  // namespace

QString zatcaPathSegment(ZatcaApiEnvironment environment) {
    switch (environment) {
        case ZatcaApiEnvironment::developerPortal: return QStringLiteral("developer-portal");
        case ZatcaApiEnvironment::simulation: return QStringLiteral("simulation");
        case ZatcaApiEnvironment::production: return QStringLiteral("core");
    }
    return {};
}

bool ZatcaSubmissionResult::accepted() const {
    // An absent status compares unequal to any text, so a result with neither status is not
    // accepted. The comparison is exact, which keeps REPORTED_SUCCESSFULLY_EARLIER out;
    // heldAlready covers that one.
    return reportingStatus == QLatin1String("REPORTED") || clearanceStatus == QLatin1String("CLEARED");
}

bool ZatcaSubmissionResult::heldAlready() const {
    if (reportingStatus == QLatin1String("REPORTED_SUCCESSFULLY_EARLIER")) return true;
    for (const auto& m : messages) {
        // The message is lower-cased before the search, so the phrase here must stay in lower
        // case.
        if (m.message.toLower().contains(QLatin1String("invoice hash previously submitted"))) return true;
    }
    return false;
}

ZatcaApiClient::ZatcaApiClient(ZatcaApiEnvironment environment, Options options)
    : environment_(environment), options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
    // QUrl keeps schemes in lower case, so HTTPS in capitals passes too. The host is tested
    // separately because a URL can have the right scheme and no host.
    if (options_.baseAddress.scheme() != QLatin1String("https") || options_.baseAddress.host().isEmpty()) {
        throw std::invalid_argument("The ZATCA gateway address must be an https address");
    }
    // With the manual policy a 3xx comes back as an ordinary answer, which post then refuses
    // because no caller accepts such a status.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
ZatcaApiClient::~ZatcaApiClient() = default;

QUrl ZatcaApiClient::endpoint(const QString& path) const {
    QUrl url = options_.baseAddress;
    // Trailing slashes are dropped to avoid a double slash: a base path of /gw/ with /compliance
    // in simulation gives /gw/e-invoicing/simulation/compliance. The operation path must bring its
    // own leading slash.
    QString base = url.path();
    while (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + QStringLiteral("/e-invoicing/") + zatcaPathSegment(environment_) + path);
    return url;
}

void ZatcaApiClient::close() { network_.reset(); }

ZatcaApiClient::Answer ZatcaApiClient::post(const QString& path, const Json& body,
                                            const std::optional<QString>& authorization, const Headers& extraHeaders,
                                            const std::set<int>& acceptedStatuses) {
    if (!network_) throw std::logic_error("The ZATCA client was closed");
    Headers headers{{"Accept-Version", "V2"},
                    {"Accept-Language", "en"},
                    {"Accept", "application/json"},
                    {"Content-Type", "application/json"}};
    if (authorization) headers.emplace_back("Authorization", authorization->toUtf8());
    for (const auto& [name, value] : extraHeaders) {
        // HTTP header names ignore case, so an extra header replaces a default of the same name
        // instead of being sent beside it.
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same != headers.end()) {
            same->second = value;
        } else {
            headers.emplace_back(name, value);
        }
    }

    QNetworkRequest request(endpoint(path));
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Starting from the default configuration keeps the system's authorities, and the extra ones
    // are added to this request's copy only.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    for (const QByteArray& pem : options_.extraCaCertificatesPem) tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    request.setSslConfiguration(tls);

    const std::string payload = body.dump();
    QNetworkReply* reply = network_->post(request, QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    QByteArray received;
    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The limit covers the whole answer, not only a silence between two packets.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        // The flag is set before abort, because abort makes the reply emit finished, which ends
        // the loop; the flag is then what tells a timeout from other errors.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Reading piece by piece lets the size be checked while the answer arrives, so an
        // oversized one is stopped early instead of being collected whole.
        received += reply->readAll();
        if (received.size() > options_.maxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(options_.timeout);
    // A quit sent before the loop runs has no effect, so a reply that is already finished must not
    // enter it. User input is held back during the wait, so a click cannot start a second call
    // inside this one.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    // Takes the bytes that no readyRead has handed over yet. After an abort the body is refused
    // below anyway.
    if (!tooLarge && !timedOut) received += reply->readAll();
    // Qt reports 4xx and 5xx answers as errors too: an answer with a status is read as an answer.
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // Scheduled before the throws below, so those exits free the reply too; what they need from it
    // has been copied out above.
    reply->deleteLater();

    // Tested before the status, since a 200 may have arrived with only part of its body when the
    // time ran out.
    if (timedOut) throw ZatcaApiException(ZatcaApiFailure::unreachable, std::nullopt, QStringList{}, timeoutText(options_.timeout));
    const std::optional<int> status = statusValue.isValid() ? std::optional<int>(statusValue.toInt()) : std::nullopt;
    if (tooLarge) {
        throw ZatcaApiException(ZatcaApiFailure::unexpectedResponse, status, QStringList{},
                                QStringLiteral("ZATCA answered with a body larger than %1 bytes.").arg(options_.maxAnswerBytes));
    }
    // Without a status no HTTP answer came at all, as when the name lookup, the connection or the
    // TLS handshake fails.
    if (!status || *status <= 0) {
        throw ZatcaApiException(ZatcaApiFailure::unreachable, std::nullopt, QStringList{},
                                QStringLiteral("Could not reach ZATCA: ") +
                                    (error == QNetworkReply::NoError ? QStringLiteral("no answer") : errorText));
    }
    if (!acceptedStatuses.contains(*status)) throw failureFor(*status, received, tryDecodeObject(received));
    return {*status, received};
}

ZatcaCsid ZatcaApiClient::csidFrom(const Answer& answer) const {
    const Json object = decodeObject(answer.status, answer.body);
    const auto token = object.find("binarySecurityToken");
    const auto secret = object.find("secret");
    const auto requestId = object.find("requestID");
    const auto nonEmptyText = [&object](Json::const_iterator it) {
        return it != object.end() && it->is_string() && !it->get<std::string>().empty();
    };
    // The token and secret must be non-empty texts, but requestID need only be present: memberText
    // turns a number into the text that requestProductionCsid sends back.
    if (nonEmptyText(token) && nonEmptyText(secret) && requestId != object.end()) {
        return {memberText(object, "requestID"), fromUtf8(token->get<std::string>()), fromUtf8(secret->get<std::string>())};
    }
    // An accepted status without a certificate may still explain itself in "errors", so those
    // messages go into the exception.
    const auto errors = object.find("errors");
    throw ZatcaApiException::withMessages(ZatcaApiFailure::unexpectedResponse, answer.status,
                                          messagesOf(errors == object.end() ? nullptr : &*errors),
                                          QStringLiteral("ZATCA answered without issuing a certificate."));
}

ZatcaCsid ZatcaApiClient::requestComplianceCsid(const QString& csrPem, const QString& otp) {
    Json body;
    // The PEM text is base64-encoded as a whole, armour lines included, on top of the base64 it
    // already contains.
    body["csr"] = base64(csrPem);
    // No authorization is passed because there is no certificate yet; the one-time password in its
    // own header takes that place, trimmed of surrounding whitespace.
    return csidFrom(post(QStringLiteral("/compliance"), body, std::nullopt, {{"OTP", otp.trimmed().toUtf8()}}));
}

ZatcaCsid ZatcaApiClient::requestProductionCsid(const ZatcaCsid& complianceCsid) {
    Json body;
    body["compliance_request_id"] = complianceCsid.requestId.toStdString();
    // The compliance certificate plays two parts here: its request id goes into the body and its
    // credentials authorize the call.
    return csidFrom(post(QStringLiteral("/production/csids"), body, complianceCsid.basicAuthorization(), {}));
}

ZatcaSubmissionResult ZatcaApiClient::reportSimplified(const QString& invoiceHash, const ZatcaCsid& csid,
                                                       const QString& invoiceXml, const QString& uuid) {
    return submit(QStringLiteral("/invoices/reporting/single"), csid, invoiceHash, uuid, invoiceXml, {});
}

ZatcaSubmissionResult ZatcaApiClient::clearStandard(const QString& invoiceHash, const ZatcaCsid& csid,
                                                    const QString& invoiceXml, const QString& uuid) {
    return submit(QStringLiteral("/invoices/clearance/single"), csid, invoiceHash, uuid, invoiceXml,
                  {{"Clearance-Status", "1"}});
}

ZatcaSubmissionResult ZatcaApiClient::checkComplianceInvoice(const QString& invoiceHash, const ZatcaCsid& csid,
                                                             const QString& invoiceXml, const QString& uuid) {
    return submit(QStringLiteral("/compliance/invoices"), csid, invoiceHash, uuid, invoiceXml, {});
}

ZatcaSubmissionResult ZatcaApiClient::submit(const QString& path, const ZatcaCsid& csid, const QString& invoiceHash,
                                             const QString& uuid, const QString& invoiceXml, const Headers& extraHeaders) {
    Json body;
    body["invoiceHash"] = invoiceHash.toStdString();
    body["uuid"] = uuid.toStdString();
    body["invoice"] = base64(invoiceXml);
    const Answer answer = post(path, body, csid.basicAuthorization(), extraHeaders, submissionStatuses);
    const Json object = decodeObject(answer.status, answer.body);
    // Throws on every call, so the code after a failed check is not reached and can rely on what
    // was tested.
    const auto fail = [&] { throw failureFor(answer.status, answer.body, object); };
    const auto results = object.find("validationResults");
    if (results == object.end() || !results->is_object()) fail();

    ZatcaSubmissionResult result;
    result.reportingStatus = optionalText(object, "reportingStatus", fail);
    result.clearanceStatus = optionalText(object, "clearanceStatus", fail);
    // Checked for its type only: the value is not kept, but a status that is not a text fails the
    // whole answer.
    optionalText(*results, "status", fail);
    if (const auto cleared = object.find("clearedInvoice");
        cleared != object.end() && cleared->is_string() && !cleared->get<std::string>().empty()) {
        const std::string& text = cleared->get_ref<const std::string&>();
        // Decoding is strict, so a damaged copy fails the call instead of being returned in part.
        // A missing or empty member is no failure and leaves clearedInvoice without a value.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) fail();
        // Stateless treats the input as complete, so a UTF-8 sequence cut off at the end counts as
        // an error instead of waiting for more bytes. Without the hasError test, invalid bytes
        // would be replaced and the stamped text silently changed.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString xml = utf8.decode(*decoded);
        if (utf8.hasError()) fail();
        result.clearedInvoice = std::move(xml);
    }
    const auto errors = results->find("errorMessages");
    // Error messages do not make submit throw; the caller learns the outcome from accepted and
    // heldAlready.
    result.messages = messagesOf(errors == results->end() ? nullptr : &*errors);
    result.responseBody = QString::fromUtf8(answer.body);
    return result;
}
