#pragma once

#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_api_exception.h"
#include "data/repositories/zatca/zatca_csid.h"
#include "data/repositories/zatca/zatca_validation_message.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QNetworkAccessManager;

// The address segment of each environment under the gateway's "/e-invoicing/" path.
QString zatcaPathSegment(ZatcaApiEnvironment environment);

// What the gateway answered to one invoice sent for reporting, clearance or a compliance check.
struct ZatcaSubmissionResult {
    std::optional<QString> reportingStatus;
    std::optional<QString> clearanceStatus;
    // The authority's stamped copy of a cleared invoice, decoded to its XML text.
    std::optional<QString> clearedInvoice;
    // The validation results' error messages (warnings stay in `responseBody`).
    std::vector<ZatcaValidationMessage> messages;
    QString responseBody;

    bool accepted() const;
    // The authority says it already holds this invoice.
    bool heldAlready() const;
};

struct ZatcaApiClientOptions {
    // The gateway's origin, shared by the three environments; a setting.
    QUrl baseAddress = QUrl(QStringLiteral("https://gw-fatoora.zatca.gov.sa"));
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    // Authorities trusted besides the system's, as PEM texts.
    QList<QByteArray> extraCaCertificatesPem;
    qint64 maxAnswerBytes = 16 * 1024 * 1024;
};

// The one client of the tax authority's e-invoicing gateway, for one environment. Each call is
// one POST with a fixed set of headers that waits at most `timeout` for the whole answer; nothing
// is retried and every failure is one ZatcaApiException.
//
// The address must be https. The server's certificate and host name are always verified (extra
// trusted authorities may be added, never a switch that turns the check off), redirects are not
// followed and answers larger than `maxAnswerBytes` are cut off and refused.
//
// Calls are synchronous: each one runs a local event loop on the calling thread, which must be
// the thread that built the client.
class ZatcaApiClient {
public:
    using Options = ZatcaApiClientOptions;

    // Throws std::invalid_argument for an address that is not https.
    explicit ZatcaApiClient(ZatcaApiEnvironment environment, Options options = {});
    ~ZatcaApiClient();
    ZatcaApiClient(const ZatcaApiClient&) = delete;
    ZatcaApiClient& operator=(const ZatcaApiClient&) = delete;

    ZatcaApiEnvironment environment() const { return environment_; }
    std::chrono::milliseconds timeout() const { return options_.timeout; }
    // The absolute address of an operation path ("/compliance", ...).
    QUrl endpoint(const QString& path) const;

    ZatcaCsid requestComplianceCsid(const QString& csrPem, const QString& otp);
    ZatcaCsid requestProductionCsid(const ZatcaCsid& complianceCsid);
    ZatcaSubmissionResult reportSimplified(const QString& invoiceHash, const ZatcaCsid& csid, const QString& invoiceXml,
                                           const QString& uuid);
    ZatcaSubmissionResult clearStandard(const QString& invoiceHash, const ZatcaCsid& csid, const QString& invoiceXml,
                                        const QString& uuid);
    ZatcaSubmissionResult checkComplianceInvoice(const QString& invoiceHash, const ZatcaCsid& csid,
                                                 const QString& invoiceXml, const QString& uuid);

    // Ends the connections; the client is not used afterwards.
    void close();

private:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    Answer post(const QString& path, const nlohmann::ordered_json& body, const std::optional<QString>& authorization,
                const Headers& extraHeaders, const std::set<int>& acceptedStatuses = {200});
    ZatcaSubmissionResult submit(const QString& path, const ZatcaCsid& csid, const QString& invoiceHash,
                                 const QString& uuid, const QString& invoiceXml, const Headers& extraHeaders);
    ZatcaCsid csidFrom(const Answer& answer) const;

    ZatcaApiEnvironment environment_;
    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
};
