#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_csr_problem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>
#include <string_view>

// The authority's certificate environments, each naming the certificate template a request asks for.
enum class ZatcaEnvironment { sandbox, simulation, production };

template <>
struct EnumTraits<ZatcaEnvironment> {
    static constexpr std::string_view typeName = "ZatcaEnvironment";
    static constexpr auto names = std::to_array<std::string_view>({"sandbox", "simulation", "production"});
};

QString zatcaTemplateName(ZatcaEnvironment environment);
// The certificate environment a gateway environment requests its certificates in.
ZatcaEnvironment zatcaCsrEnvironment(ZatcaApiEnvironment environment);

// The English message of a problem, carried inside ZatcaCsrException; users read the sentences of
// friendlyErrorMessage instead.
QString zatcaCsrProblemMessage(ZatcaCsrProblem problem);
QStringList zatcaCsrProblemMessages(const QList<ZatcaCsrProblem>& problems);

// The details a certificate signing request carries for one e-invoicing unit. Texts go into the
// request exactly as given: the caller trims them.
struct ZatcaCsrInput {
    // The name or asset tag of the unit.
    QString commonName;
    QString vatNumber;
    // The branch name, or for a VAT group the ten-digit TIN of the member being onboarded.
    QString organizationUnit;
    QString taxpayerName;
    QString country = QStringLiteral("SA");
    // "1-manufacturer|2-model|3-serial".
    QString egsSerial;
    // The four-character TSCZ invoice type map, such as "1100".
    QString invoiceType;
    QString location;
    QString industry;
    ZatcaEnvironment environment = ZatcaEnvironment::production;

    // Every problem found, in the fixed order of the checks; empty when the details are usable.
    QList<ZatcaCsrProblem> problems() const;
    // Their English messages, in the same order.
    QStringList validate() const;
};

class ZatcaCsrException : public std::runtime_error {
public:
    explicit ZatcaCsrException(QList<ZatcaCsrProblem> problems);
    const QList<ZatcaCsrProblem>& problems() const { return problems_; }
    QStringList messages() const;

private:
    QList<ZatcaCsrProblem> problems_;
};

struct ZatcaCsr {
    // The PKCS#10 request as PEM ("CERTIFICATE REQUEST").
    QString csrPem;
    // The new key as PEM of its 118-byte SEC1 structure ("EC PRIVATE KEY"); secret.
    QString privateKeyPem;
};

// Makes a new secp256k1 key from OpenSSL's DRBG and the certificate signing request for it.
class ZatcaCsrBuilder {
public:
    // Fails with ZatcaCsrException listing every problem before any key is made.
    static ZatcaCsr build(const ZatcaCsrInput& input);
    // The DER of the CertificationRequestInfo for a public point (65 bytes, uncompressed).
    static QByteArray certificationRequestInfo(const ZatcaCsrInput& input, const QByteArray& publicPoint);
};
