/*
 * Runs a small HTTPS server on loopback that takes one request per connection and closes after
 * answering. onConnection wires up each socket, onReadable gathers bytes until a request is whole,
 * records it and asks the function in `answer_` what to send, and respond writes that at once or
 * in single bytes. It is all driven by signals and timers, so the owning thread's event loop must
 * run while a client waits. checkingAnswer stands apart from the connection state and judges an
 * invoice request from its contents, using the command-line tools.
 */
#include "support/zatca_stand_in_gateway.h"

#include "support/external_tool.h"
#include "support/stand_in_certificates.h"
#include "support/zatca_fixtures.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// The file is closed when the function returns, so an openssl process started afterwards finds the
// complete bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// Whether openssl verifies the document's signature over its hash with its own certificate.
bool signatureVerifies(const QString& xml, const QString& hash) {
    // The `ds:` prefix is matched literally and the first occurrence is taken; a document lacking
    // either element counts as not verified.
    static const QRegularExpression signatureValue("<ds:SignatureValue>([^<]+)</ds:SignatureValue>");
    static const QRegularExpression certificate("<ds:X509Certificate>([^<]+)</ds:X509Certificate>");
    const auto value = signatureValue.match(xml);
    const auto cert = certificate.match(xml);
    if (!value.hasMatch() || !cert.hasMatch()) return false;
    QTemporaryDir dir;
    writeFile(dir.filePath("cert.der"), QByteArray::fromBase64(cert.captured(1).toLatin1()));
    writeFile(dir.filePath("sig.der"), QByteArray::fromBase64(value.captured(1).toLatin1()));
    writeFile(dir.filePath("msg.bin"), QByteArray::fromBase64(hash.toLatin1()));
    // Takes the public key out of the certificate as PEM on standard output, since `dgst -verify`
    // below wants a key and not a certificate.
    const ToolResult key = runTool("openssl", {"x509", "-inform", "DER", "-in", dir.filePath("cert.der"), "-pubkey", "-noout"});
    if (key.exitCode != 0) return false;
    writeFile(dir.filePath("pub.pem"), key.out);
    // The message is the decoded hash itself, and `-sha256` digests it once more. What is verified
    // is thus an ECDSA signature over the SHA-256 of the 32 hash bytes, not over the XML.
    const ToolResult result = runTool("openssl", {"dgst", "-sha256", "-verify", dir.filePath("pub.pem"), "-signature",
                                                  dir.filePath("sig.der"), dir.filePath("msg.bin")});
    return result.exitCode == 0 && result.out.contains("Verified OK");
}

}  // namespace

// Names compare without regard to case, as HTTP requires. The first match wins when a header is
// repeated, and a missing one gives an empty array, the same as a header with no value.
QByteArray StandInRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// Walks the request's headers on the outside, so the result follows their order and not that of
// `names`. Entries come back in the spelling of `names`, and a header sent twice appears twice.
QList<QByteArray> StandInRequest::headerOrder(const QList<QByteArray>& names) const {
    QList<QByteArray> order;
    for (const auto& [key, value] : headers) {
        for (const QByteArray& name : names) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) order << name;
        }
    }
    return order;
}

ZatcaStandInGateway::ZatcaStandInGateway() {
    const StandInCertificates certificates(dir_.path(), QStringLiteral("Stand-in gateway CA"));
    caCertificate_ = certificates.authority;
    serverCertificate_ = certificates.server;
    otherHostCertificate_ = certificates.otherHost;
    serverKey_ = certificates.serverKey;

    server_ = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(serverCertificate_);
    tls.setPrivateKey(serverKey_);
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(tls);
    QObject::connect(server_.get(), &QSslServer::pendingConnectionAvailable, this, &ZatcaStandInGateway::onConnection);
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the stand-in could not listen");
    // Until a test calls answerWith, requests get status 200 with an empty body.
    answer_ = [](const StandInRequest&) { return StandInAnswer{}; };
}

ZatcaStandInGateway::~ZatcaStandInGateway() = default;

QUrl ZatcaStandInGateway::baseAddress() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_->serverPort()));
}

void ZatcaStandInGateway::presentCertificateForAnotherHost() {
    QSslConfiguration tls = server_->sslConfiguration();
    // Only the certificate is swapped; the private key set in the constructor stays in the
    // configuration, so both certificates must belong to that key. Connections already open keep
    // the old one.
    tls.setLocalCertificate(otherHostCertificate_);
    server_->setSslConfiguration(tls);
}

void ZatcaStandInGateway::onConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (server_->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (!socket) continue;
        socket->setParent(this);
        QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ZatcaStandInGateway::onReadable(QSslSocket* socket) {
    // A request may arrive in several pieces. What has come so far is kept on the socket as a
    // dynamic property, which keeps parallel connections apart and disappears with the socket.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    StandInRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.front().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        request.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank-line separator. With its start at 120 and a Content-Length of 50, parsing
    // waits for 174 bytes; until then the head is simply parsed anew on the next read.
    if (buffer.size() < end + 4 + length) return;
    request.body = buffer.mid(end + 4, length);
    socket->setProperty("buffer", QByteArray());
    // Recorded before the answer function runs, so a count taken inside that function includes the
    // current request.
    requests_.push_back(request);
    const StandInAnswer answer = answer_(request);
    if (answer.delayMs > 0) {
        // The client may hang up during the delay, and the socket then deletes itself. The guarded
        // pointer turns null in that case and the answer is dropped.
        QPointer<QSslSocket> alive(socket);
        QTimer::singleShot(answer.delayMs, this, [this, alive, answer] {
            if (alive) respond(alive, answer);
        });
    } else {
        respond(socket, answer);
    }
}

void ZatcaStandInGateway::respond(QSslSocket* socket, const StandInAnswer& answer) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + httpReasonPhrase(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (answer.trickleMs <= 0) {
        socket->write(head + answer.body);
        // Closes only after the bytes written above have gone out.
        socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // One byte at a time: never silent for long, yet the whole answer takes long.
    auto* timer = new QTimer(socket);
    // The position lives on the heap because the handler outlasts this call and its captures are
    // read-only. A 3-byte body at 100 ms sends bytes at about 100, 200 and 300 ms and closes at
    // about 400. The timer is the socket's child, so a client that leaves early ends it.
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(answer.trickleMs);
}

StandInAnswer ZatcaStandInGateway::checkingAnswer(const StandInRequest& request) {
    using Json = nlohmann::ordered_json;
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const QString hash = QString::fromStdString(body.value("invoiceHash", std::string()));
    const QString xml = QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(body.value("invoice", std::string()))));
    Json errors = Json::array();
    // The two checks are independent and can both report. The signature is tested against the hash
    // the request claims, so an invoice whose text was altered after signing, sent with its old
    // hash, fails here but can still pass the second check.
    if (zatca_fixtures::hashByRealTools(xml) != hash) {
        errors.push_back({{"type", "ERROR"}, {"code", "invoiceHash_QRCODE_INVALID"}, {"message", "The invoice hash does not match"}});
    }
    if (!signatureVerifies(xml, hash)) {
        errors.push_back({{"type", "ERROR"}, {"code", "signature"}, {"message", "The signature does not verify"}});
    }
    // Any other path, the compliance check included, is answered in the reporting form.
    const bool clearance = request.path.endsWith("/clearance/single");
    const bool ok = errors.empty();
    Json answer;
    answer["validationResults"] = {{"infoMessages", Json::array()},
                                   {"warningMessages", Json::array()},
                                   {"errorMessages", errors},
                                   {"status", ok ? "PASS" : "ERROR"}};
    if (clearance) {
        answer["clearanceStatus"] = ok ? "CLEARED" : "NOT_CLEARED";
        if (ok) answer["clearedInvoice"] = xml.toUtf8().toBase64().toStdString();
    } else {
        answer["reportingStatus"] = ok ? "REPORTED" : "NOT_REPORTED";
    }
    return {ok ? 200 : 400, QByteArray::fromStdString(answer.dump())};
}
