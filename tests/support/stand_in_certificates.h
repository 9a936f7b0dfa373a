#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A test authority made by the openssl program in `folder`, and what it issues to a loopback
// stand-in server: a certificate for 127.0.0.1 and one for another host, with their one key.
struct StandInCertificates {
    StandInCertificates(const QString& folder, const QString& authorityName);

    QSslCertificate authority;
    QSslCertificate server;
    QSslCertificate otherHost;
    QSslKey serverKey;
};

// The reason phrase a stand-in server writes after an HTTP status code.
QByteArray httpReasonPhrase(int status);
