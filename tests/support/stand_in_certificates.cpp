/*
 * Runs the openssl program to make an authority, one server key and two certificates signed by
 * that authority, then loads the results into Qt objects. The steps hand their work on through
 * files in `folder`, so both keys and `ca.pem` must exist before a certificate is issued. A step
 * that fails throws, so a constructed object holds four non-null values. A small table of HTTP
 * reason phrases stands beside this.
 */
#include "support/stand_in_certificates.h"

#include "support/external_tool.h"

#include <QFile>
#include <QStringList>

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

// The file closes as `file` goes out of scope, so an openssl run after the call can read it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// A server certificate for `altName` ("IP:127.0.0.1", "DNS:other.invalid"), issued by the authority.
QSslCertificate issue(const QString& folder, const QString& altName, const QString& name) {
    // These extensions enter the certificate through `-extfile` at signing; the request itself is
    // made without them.
    writeFile(folder + "/" + name + ".ext", QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                                                          "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
                                                .arg(altName)
                                                .toUtf8());
    openssl(folder, {"req", "-new", "-key", "server.key", "-subj", "/CN=" + altName.section(':', 1), "-out", name + ".csr"});
    openssl(folder, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
                     "-extfile", name + ".ext", "-out", name + ".pem"});
    return QSslCertificate(readFile(folder + "/" + name + ".pem"), QSsl::Pem);
}

}  // namespace

StandInCertificates::StandInCertificates(const QString& folder, const QString& authorityName) {
    openssl(folder, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ca.key"});
    openssl(folder, {"req", "-x509", "-new", "-key", "ca.key", "-subj", "/CN=" + authorityName, "-days", "2", "-out", "ca.pem"});
    openssl(folder, {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "server.key"});
    authority = QSslCertificate(readFile(folder + "/ca.pem"), QSsl::Pem);
    // The loopback address rather than a name: a bare machine may have no hosts file to resolve one.
    server = issue(folder, QStringLiteral("IP:127.0.0.1"), QStringLiteral("server"));
    otherHost = issue(folder, QStringLiteral("DNS:other.invalid"), QStringLiteral("other"));
    // The algorithm must match the elliptic-curve key made above, or the key loads as null.
    serverKey = QSslKey(readFile(folder + "/server.key"), QSsl::Ec, QSsl::Pem);
    // Qt gives a null object for PEM text it cannot parse and does not throw, so the check is made
    // here.
    if (authority.isNull() || server.isNull() || otherHost.isNull() || serverKey.isNull()) {
        throw std::runtime_error("the stand-in's certificates could not be read");
    }
}

QByteArray httpReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 202: return "Accepted";
        case 208: return "Already Reported";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        // An unlisted code still gets a phrase: 204 makes the status line "HTTP/1.1 204 Status".
        default: return "Status";
    }
}
