/*
 * Both texts are worked out from the stored token on each call, so they follow any change to it.
 */
#include "data/repositories/zatca/zatca_csid.h"

#include <QByteArray>

QString ZatcaCsid::certificateBase64() const {
    return QString::fromUtf8(QByteArray::fromBase64(binarySecurityToken.toUtf8()));
}

QString ZatcaCsid::basicAuthorization() const {
    return QStringLiteral("Basic ") + QString::fromLatin1((binarySecurityToken + u':' + secret).toUtf8().toBase64());
}
