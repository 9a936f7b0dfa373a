#include "support/update_stand_in_site.h"

#include "support/external_tool.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <stdexcept>

namespace {

void openssl(const QString& folder, const QStringList& arguments) {
    const ToolResult result = runTool(QStringLiteral("openssl"), arguments, {}, folder);
    if (result.exitCode != 0) throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " + result.err.toStdString());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// A server certificate for `altName` ("IP:127.0.0.1", "DNS:example.invalid"), issued by the
// stand-in's authority.
QSslCertificate issue(const QString& folder, const QString& altName, const QString& name) {
    writeFile(folder + "/" + name + ".ext", QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                                                          "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
                                                .arg(altName)
                                                .toUtf8());
    openssl(folder, {"req", "-new", "-key", "server.key", "-subj", "/CN=" + altName.section(':', 1), "-out", name + ".csr"});
    openssl(folder, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
                     "-extfile", name + ".ext", "-out", name + ".pem"});
    return QSslCertificate(readFile(folder + "/" + name + ".pem"), QSsl::Pem);
}

QByteArray reasonFor(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

QByteArray UpdateSiteRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

UpdateStandInSite::UpdateStandInSite() {
    const QString folder = dir_.path();
    openssl(folder, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ca.key"});
    openssl(folder, {"req", "-x509", "-new", "-key", "ca.key", "-subj", "/CN=Stand-in update site CA", "-days", "2", "-out", "ca.pem"});
    openssl(folder, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "server.key"});
    caCertificate_ = QSslCertificate(readFile(folder + "/ca.pem"), QSsl::Pem);
    // The loopback address rather than a name: a bare machine may have no hosts file to resolve one.
    serverCertificate_ = issue(folder, QStringLiteral("IP:127.0.0.1"), QStringLiteral("server"));
    otherHostCertificate_ = issue(folder, QStringLiteral("DNS:other.invalid"), QStringLiteral("other"));
    serverKey_ = QSslKey(readFile(folder + "/server.key"), QSsl::Ec, QSsl::Pem);
    if (caCertificate_.isNull() || serverCertificate_.isNull() || otherHostCertificate_.isNull() || serverKey_.isNull()) {
        throw std::runtime_error("the stand-in's certificates could not be read");
    }

    server_ = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(serverCertificate_);
    tls.setPrivateKey(serverKey_);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(tls);
    QObject::connect(server_.get(), &QSslServer::pendingConnectionAvailable, this, &UpdateStandInSite::onConnection);
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the stand-in could not listen");
    answer_ = [](const UpdateSiteRequest&) { return UpdateSiteAnswer{}; };
}

UpdateStandInSite::~UpdateStandInSite() = default;

QString UpdateStandInSite::host() const { return QStringLiteral("127.0.0.1:%1").arg(server_->serverPort()); }

void UpdateStandInSite::presentCertificateForAnotherHost() {
    QSslConfiguration tls = server_->sslConfiguration();
    tls.setLocalCertificate(otherHostCertificate_);
    server_->setSslConfiguration(tls);
}

quint16 UpdateStandInSite::closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free loopback port");
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void UpdateStandInSite::onConnection() {
    while (server_->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (!socket) continue;
        socket->setParent(this);
        QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void UpdateStandInSite::onReadable(QSslSocket* socket) {
    const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    socket->setProperty("buffer", QByteArray());
    UpdateSiteRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    request.path = lines.front().trimmed().split(' ').value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    requests_.push_back(request);
    respond(socket, answer_(request));
}

void UpdateStandInSite::respond(QSslSocket* socket, const UpdateSiteAnswer& answer) {
    if (answer.silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonFor(answer.status) + "\r\n";
    head += "Content-Type: application/json\r\n";
    if (!answer.endless) head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (answer.endless) return stream(socket, answer.body);
    if (answer.trickleMs <= 0) {
        socket->write(answer.body);
        bodyBytesSent_ += answer.body.size();
        socket->disconnectFromHost();
        return;
    }
    // One byte at a time: never silent for long, yet the whole answer takes long.
    auto* timer = new QTimer(socket);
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
        if (socket->encryptedBytesToWrite() + socket->bytesToWrite() > 4 * body.size()) return;
        socket->write(body);
        bodyBytesSent_ += body.size();
    };
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
    more();
}
