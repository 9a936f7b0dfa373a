#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSslServer;
class QSslSocket;

// What the stand-in received: the request line's path and the headers.
struct UpdateSiteRequest {
    QByteArray path;
    std::vector<std::pair<QByteArray, QByteArray>> headers{};

    QByteArray header(const QByteArray& name) const;
};

struct UpdateSiteAnswer {
    int status = 200;
    QByteArray body{};
    std::vector<std::pair<QByteArray, QByteArray>> headers{};
    // Never answers at all (the connection stays open and silent).
    bool silent = false;
    // Sends the headers at once and then the body one byte every this many milliseconds.
    int trickleMs = 0;
    // Sends the headers without a length and then the body over and over, as fast as the
    // connection takes it, until the client goes away.
    bool endless = false;
};

// The maker's web host played on loopback over TLS, with a certificate authority of its own made
// by the openssl program. It answers every request as the test says and counts the body bytes
// it has sent.
class UpdateStandInSite : public QObject {
public:
    UpdateStandInSite();
    ~UpdateStandInSite() override;

    // "127.0.0.1:<port>", the web host to point the update site at.
    QString host() const;
    // The stand-in's certificate authority, for the client to trust.
    QByteArray caCertificatePem() const { return caCertificate_.toPem(); }
    // Serves a certificate for another host name from now on.
    void presentCertificateForAnotherHost();

    void answerWith(std::function<UpdateSiteAnswer(const UpdateSiteRequest&)> answer) { answer_ = std::move(answer); }
    void answerWith(UpdateSiteAnswer answer) {
        answer_ = [answer](const UpdateSiteRequest&) { return answer; };
    }
    const std::vector<UpdateSiteRequest>& requests() const { return requests_; }
    qint64 bodyBytesSent() const { return bodyBytesSent_; }

    // A loopback port that nothing listens on.
    static quint16 closedPort();

private:
    void onConnection();
    void onReadable(QSslSocket* socket);
    void respond(QSslSocket* socket, const UpdateSiteAnswer& answer);
    void stream(QSslSocket* socket, const QByteArray& body);

    QTemporaryDir dir_;
    QSslCertificate caCertificate_;
    QSslCertificate serverCertificate_;
    QSslCertificate otherHostCertificate_;
    QSslKey serverKey_;
    std::unique_ptr<QSslServer> server_;
    std::function<UpdateSiteAnswer(const UpdateSiteRequest&)> answer_;
    std::vector<UpdateSiteRequest> requests_;
    qint64 bodyBytesSent_ = 0;
};
