/*
 * Plays an HTTPS server on a loopback port, driven by socket signals and so by the event loop of
 * its thread. Each connection gathers bytes until a request head is complete; the head is parsed,
 * recorded in `requests_` and passed to `answer_`, whose result decides how the reply is sent:
 * whole, byte by byte, without end or not at all. The sending paths share `bodyBytesSent_`, which
 * counts body bytes handed to a socket, not those the client has read.
 */
#include "support/update_stand_in_site.h"

#include "support/stand_in_certificates.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <stdexcept>

// Names match in any letter case and the first of several equal names wins. A missing header and
// one with an empty value both give an empty result.
QByteArray UpdateSiteRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

UpdateStandInSite::UpdateStandInSite() {
    const StandInCertificates certificates(dir_.path(), QStringLiteral("Stand-in update site CA"));
    caCertificate_ = certificates.authority;
    serverCertificate_ = certificates.server;
    otherHostCertificate_ = certificates.otherHost;
    serverKey_ = certificates.serverKey;

    server_ = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(serverCertificate_);
    tls.setPrivateKey(serverKey_);
    // The client is not asked for a certificate; its own check of the server is unaffected.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(tls);
    QObject::connect(server_.get(), &QSslServer::pendingConnectionAvailable, this, &UpdateStandInSite::onConnection);
    // Port 0 lets the system pick a free port, which `host()` then reads back.
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the stand-in could not listen");
    answer_ = [](const UpdateSiteRequest&) { return UpdateSiteAnswer{}; };
}

UpdateStandInSite::~UpdateStandInSite() = default;

QString UpdateStandInSite::host() const { return QStringLiteral("127.0.0.1:%1").arg(server_->serverPort()); }

// The configuration is a copy, so it has to be set again to take effect. The private key stays,
// since both certificates were issued for it.
void UpdateStandInSite::presentCertificateForAnotherHost() {
    QSslConfiguration tls = server_->sslConfiguration();
    tls.setLocalCertificate(otherHostCertificate_);
    server_->setSslConfiguration(tls);
}

quint16 UpdateStandInSite::closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free loopback port");
    // Read before closing, because a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void UpdateStandInSite::onConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (server_->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (!socket) continue;
        socket->setParent(this);
        QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void UpdateStandInSite::onReadable(QSslSocket* socket) {
    // A head may arrive in pieces, so the unfinished part is kept on the socket itself, apart from
    // other connections. "GET /a HTTP/1.1\r\nHo" has no blank line yet and waits for more.
    const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    socket->setProperty("buffer", QByteArray());
    UpdateSiteRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // "GET /a HTTP/1.1" gives "/a"; a line with no second word gives an empty path.
    request.path = lines.front().trimmed().split(' ').value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    // Recorded before the answer is chosen, so an answer function that looks at `requests()` finds
    // the current one included.
    requests_.push_back(request);
    respond(socket, answer_(request));
}

void UpdateStandInSite::respond(QSslSocket* socket, const UpdateSiteAnswer& answer) {
    if (answer.silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + httpReasonPhrase(answer.status) + "\r\n";
    head += "Content-Type: application/json\r\n";
    if (!answer.endless) head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (answer.endless) return stream(socket, answer.body);
    if (answer.trickleMs <= 0) {
        socket->write(answer.body);
        bodyBytesSent_ += answer.body.size();
        // Qt closes the connection only after the queued bytes have been written.
        socket->disconnectFromHost();
        return;
    }
    // One byte at a time: never silent for long, yet the whole answer takes long.
    auto* timer = new QTimer(socket);
    // The count is shared because the lambda cannot change its own captured copies. With a 3-byte
    // body and `trickleMs` 100, bytes go at about 100, 200 and 300 ms, and the close comes at 400.
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, body = answer.body] {
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
        ++bodyBytesSent_;
    });
    timer->start(answer.trickleMs);
}

void UpdateStandInSite::stream(QSslSocket* socket, const QByteArray& body) {
    // A new piece each time the last one has gone out, so the stand-in never floods its own memory.
    const auto more = [this, socket, body] {
        // With a 1000-byte body, a new piece is added while at most 4000 bytes wait, and skipped
        // above that until a later write signal.
        if (socket->encryptedBytesToWrite() + socket->bytesToWrite() > 4 * body.size()) return;
        socket->write(body);
        bodyBytesSent_ += body.size();
    };
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
    more();
}
