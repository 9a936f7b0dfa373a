#pragma once

#include "support/external_tool.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

// A test certificate authority made with openssl: it issues a certificate for a CSR, so an
// onboarding signs its sample documents with a certificate that really holds its key.
class ZatcaTestAuthority {
public:
    static ZatcaTestAuthority& instance() {
        static ZatcaTestAuthority authority;
        return authority;
    }
    // The gateway's token for a certificate issued on the CSR: base64 of the certificate's base64 DER.
    QString issue(const QString& csrPem) {
        QFile csr(dir_.filePath("request.pem"));
        csr.open(QIODevice::WriteOnly);
        csr.write(csrPem.toUtf8());
        csr.close();
        run({"x509", "-req", "-in", "request.pem", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", QString::number(++serial_),
             "-days", "2", "-outform", "DER", "-out", "issued.der"});
        QFile issued(dir_.filePath("issued.der"));
        issued.open(QIODevice::ReadOnly);
        return QString::fromLatin1(issued.readAll().toBase64().toBase64());
    }

private:
    ZatcaTestAuthority() {
        run({"ecparam", "-name", "secp256k1", "-genkey", "-noout", "-out", "ca.key"});
        run({"req", "-new", "-x509", "-key", "ca.key", "-subj", "/CN=Kelvaro Test Issuing CA", "-days", "2", "-out", "ca.pem"});
    }
    void run(const QStringList& arguments) {
        const ToolResult result = runTool("openssl", arguments, {}, dir_.path());
        if (result.exitCode != 0) throw std::runtime_error(result.err.toStdString());
    }
    QTemporaryDir dir_;
    int serial_ = 1000;
};
