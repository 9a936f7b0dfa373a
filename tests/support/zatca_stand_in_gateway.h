#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSslServer;
class QSslSocket;

// One request as the stand-in received it: headers in the order they came.
struct StandInRequest {
    QByteArray method;
    QByteArray path;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    // The names among `names` in the order the request carried them.
    QList<QByteArray> headerOrder(const QList<QByteArray>& names) const;
};

struct StandInAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Waits this long before answering at all.
    int delayMs = 0;
    // Sends the body one byte every this many milliseconds (the headers at once).
    int trickleMs = 0;
};

// The tax authority's gateway played on loopback over TLS, with a certificate authority of its
// own made by openssl: it records every request and answers as the test says. In checking mode
// (`checkingAnswer`) it recomputes each invoice's hash with xsltproc, xmllint --c14n11 and
// openssl, verifies the signature with openssl dgst -verify against the document's certificate
// and reports or clears the invoice only when both hold.
class ZatcaStandInGateway : public QObject {
public:
    ZatcaStandInGateway();
    ~ZatcaStandInGateway() override;

    // https://127.0.0.1:<port>
    QUrl baseAddress() const;
    // The stand-in's certificate authority, for the client to trust.
    QByteArray caCertificatePem() const { return caCertificate_.toPem(); }
    // Serves a certificate for another host name from now on.
    void presentCertificateForAnotherHost();

    void answerWith(std::function<StandInAnswer(const StandInRequest&)> answer) { answer_ = std::move(answer); }
    const std::vector<StandInRequest>& requests() const { return requests_; }

    // The checking answer for an invoice request: 200 with REPORTED or CLEARED (the cleared copy
    // is the document itself) when the hash and the signature check out, else 400 with the
    // validation errors.
    static StandInAnswer checkingAnswer(const StandInRequest& request);

private:
    void onConnection();
    void onReadable(QSslSocket* socket);
    void respond(QSslSocket* socket, const StandInAnswer& answer);

    QTemporaryDir dir_;
    QSslCertificate caCertificate_;
    QSslCertificate serverCertificate_;
    QSslCertificate otherHostCertificate_;
    QSslKey serverKey_;
    std::unique_ptr<QSslServer> server_;
    std::function<StandInAnswer(const StandInRequest&)> answer_;
    std::vector<StandInRequest> requests_;
};
