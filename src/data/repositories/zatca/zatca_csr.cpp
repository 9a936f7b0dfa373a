/*
 * Turns the details of one unit into a new secp256k1 key and a signed PKCS#10 request for it. The
 * input is checked first, and a problem ends the run before a key exists. The request then grows
 * from the inside out: helpers encode the names and extensions as DER, certificationRequestInfo
 * joins them with the public point, and build signs the result. The key takes a separate way,
 * through a SEC1 structure to PEM text, in byte buffers that are wiped afterwards.
 */
#include "data/repositories/zatca/zatca_csr.h"

#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/zatca_ecdsa.h"

#include <QRegularExpression>

#include <openssl/crypto.h>

namespace {

const QString secp256k1Oid = QStringLiteral("1.3.132.0.10");

// The pattern sits in a non-capturing group, so that an alternation in it stays inside both
// anchors.
bool matches(const QString& pattern, const QString& text) {
    // \A and \z: "$" alone would also match before a final line feed.
    const QRegularExpression expression(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z"));
    return expression.match(text).hasMatch();
}

// One name part: a SET holding a single type and value pair. The callers pass the value already
// DER encoded.
QByteArray rdn(const QString& oid, const QByteArray& value) {
    return Der::set({Der::sequence({Der::objectIdentifier(oid), value})});
}

// Country goes in as a PrintableString, as X.520 requires; problems() admits only two capital
// letters, which that type can hold. The other texts may be in any script and need UTF-8.
QByteArray subject(const ZatcaCsrInput& input) {
    return Der::sequence({rdn(QStringLiteral("2.5.4.6"), Der::printableString(input.country)),
                          rdn(QStringLiteral("2.5.4.11"), Der::utf8String(input.organizationUnit)),
                          rdn(QStringLiteral("2.5.4.10"), Der::utf8String(input.taxpayerName)),
                          rdn(QStringLiteral("2.5.4.3"), Der::utf8String(input.commonName))});
}

// The unit's details travel in a directory name under borrowed attribute types: surname holds the
// EGS serial, user id the VAT number, title the invoice type, registered address the location,
// business category the industry.
QByteArray subjectAltName(const ZatcaCsrInput& input) {
    const QByteArray name = Der::sequence({rdn(QStringLiteral("2.5.4.4"), Der::utf8String(input.egsSerial)),
                                           rdn(QStringLiteral("0.9.2342.19200300.100.1.1"), Der::utf8String(input.vatNumber)),
                                           rdn(QStringLiteral("2.5.4.12"), Der::utf8String(input.invoiceType)),
                                           rdn(QStringLiteral("2.5.4.26"), Der::utf8String(input.location)),
                                           rdn(QStringLiteral("2.5.4.15"), Der::utf8String(input.industry))});
    // Tag 4 is the directoryName choice of GeneralName. A Name is itself a CHOICE, so its SEQUENCE
    // stays whole inside the tag.
    return Der::sequence({Der::contextConstructed(4, {name})});
}

QByteArray extensionRequest(const ZatcaCsrInput& input) {
    const QByteArray templateName =
        Der::sequence({Der::objectIdentifier(QStringLiteral("1.3.6.1.4.1.311.20.2")),
                       Der::octetString(Der::utf8String(zatcaTemplateName(input.environment)))});
    // An extension value is an OCTET STRING whose content is again DER, hence the double wrapping
    // here and in the template name.
    const QByteArray alternativeName =
        Der::sequence({Der::objectIdentifier(QStringLiteral("2.5.29.17")), Der::octetString(subjectAltName(input))});
    return Der::sequence({Der::objectIdentifier(QStringLiteral("1.2.840.113549.1.9.14")),
                          Der::set({Der::sequence({templateName, alternativeName})})});
}

// SEQUENCE { INTEGER 1, OCTET STRING d, [0] { secp256k1 }, [1] { BIT STRING Q } }: 118 bytes,
// assembled in one buffer so the scalar is copied once and wiped with it.
QByteArray sec1PrivateKey(const ZatcaSecretScalar& scalar, const QByteArray& publicPoint) {
    const QByteArray parameters = Der::contextConstructed(0, {Der::objectIdentifier(secp256k1Oid)});
    const QByteArray publicKey = Der::contextConstructed(1, {Der::bitString(publicPoint)});
    const QByteArray version = Der::integerFromInt(1);
    const QByteArray scalarHeader("\x04\x20", 2);
    // Worked out: 3 for the version, 2 and 32 for the scalar, 9 for the parameters and 70 for the
    // public key make 116; the header 30 74 adds two bytes, which gives 118.
    const qsizetype contentSize = version.size() + scalarHeader.size() + 32 + parameters.size() + publicKey.size();
    const QByteArray header = QByteArray(1, '\x30') + Der::length(contentSize);
    QByteArray der;
    // Without room for everything, an append could move the buffer and leave a copy of the scalar
    // behind in freed memory.
    der.reserve(header.size() + contentSize);
    der.append(header).append(version).append(scalarHeader).append(scalar.bytes()).append(parameters).append(publicKey);
    return der;
}

// PEM in lines of 64 built in one reserved buffer, so the only copies of the key are this one and
// the caller's, both wiped.
QByteArray secretPem(const QByteArray& der, const char* label) {
    QByteArray body = der.toBase64();
    QByteArray pem;
    // The 118-byte key gives 160 characters of base64, so 160 + 2 + 64 = 226 bytes are reserved
    // and 223 used. The spare 64 covers the frame lines for labels of up to 15 characters; a
    // longer one could force a reallocation that leaves key text behind.
    pem.reserve(body.size() + body.size() / 64 + 64);
    pem.append("-----BEGIN ").append(label).append("-----\n");
    for (qsizetype i = 0; i < body.size(); i += 64) pem.append(body.constData() + i, std::min<qsizetype>(64, body.size() - i)).append('\n');
    pem.append("-----END ").append(label).append("-----\n");
    OPENSSL_cleanse(body.data(), static_cast<std::size_t>(body.size()));
    return pem;
}

}  // namespace

QString zatcaTemplateName(ZatcaEnvironment environment) {
    switch (environment) {
        case ZatcaEnvironment::sandbox:
            return QStringLiteral("TSTZATCA-Code-Signing");
        case ZatcaEnvironment::simulation:
            return QStringLiteral("PREZATCA-Code-Signing");
        case ZatcaEnvironment::production:
            return QStringLiteral("ZATCA-Code-Signing");
    }
    return {};
}

ZatcaEnvironment zatcaCsrEnvironment(ZatcaApiEnvironment environment) {
    switch (environment) {
        case ZatcaApiEnvironment::developerPortal:
            return ZatcaEnvironment::sandbox;
        case ZatcaApiEnvironment::simulation:
            return ZatcaEnvironment::simulation;
        case ZatcaApiEnvironment::production:
            return ZatcaEnvironment::production;
    }
    return ZatcaEnvironment::production;
}

QString zatcaCsrProblemMessage(ZatcaCsrProblem problem) {
    switch (problem) {
        case ZatcaCsrProblem::commonName:
            return QStringLiteral("Common name is required: the name or asset tag of this solution unit.");
        case ZatcaCsrProblem::vatNumber:
            return QStringLiteral("VAT registration number must be 15 digits, beginning and ending with 3.");
        case ZatcaCsrProblem::egsSerial:
            return QStringLiteral("EGS serial number must be in the form 1-manufacturer|2-model|3-serial.");
        case ZatcaCsrProblem::invoiceTypeShape:
            return QStringLiteral("Invoice type must be four digits of 0 or 1, mapped to TSCZ, for example 1100 for standard and simplified.");
        case ZatcaCsrProblem::invoiceTypeNone:
            return QStringLiteral("Invoice type says this unit issues no invoices at all, so there is nothing for the certificate to stamp.");
        case ZatcaCsrProblem::country:
            return QStringLiteral("Country must be a two-letter ISO 3166 code, such as SA.");
        case ZatcaCsrProblem::taxpayerName:
            return QStringLiteral("Taxpayer name is required.");
        case ZatcaCsrProblem::organizationUnit:
            return QStringLiteral("Organization unit is required.");
        case ZatcaCsrProblem::location:
            return QStringLiteral("Location is required.");
        case ZatcaCsrProblem::industry:
            return QStringLiteral("Industry is required.");
        case ZatcaCsrProblem::vatGroupUnit:
            return QStringLiteral("This is a VAT group registration, so the organization unit must be the 10-digit TIN of the group member being onboarded.");
    }
    return {};
}

// The checks do not stop at the first problem, and they run in the order of the enumerators.
QList<ZatcaCsrProblem> ZatcaCsrInput::problems() const {
    QList<ZatcaCsrProblem> found;
    // Only the required-text checks trim; the patterns see the field as given, and \d is ASCII only.
    if (commonName.trimmed().isEmpty()) found << ZatcaCsrProblem::commonName;
    if (!matches(QStringLiteral("3[0-9]{13}3"), vatNumber)) found << ZatcaCsrProblem::vatNumber;
    // Three non-empty parts after "1-", "|2-" and "|3-". The first "|2-" and the first "|3-" after it
    // are as good as any later ones, so each is taken once (atomic) and the serial read in one pass.
    if (!matches(QStringLiteral("1-(?>.+?\\|2-)(?>.+?\\|3-).++"), egsSerial)) found << ZatcaCsrProblem::egsSerial;
    if (!matches(QStringLiteral("[01]{4}"), invoiceType)) found << ZatcaCsrProblem::invoiceTypeShape;
    // 0000 has a valid shape and passes the check above, while 012 fails only that one: no text
    // gets both problems.
    if (invoiceType == QLatin1String("0000")) found << ZatcaCsrProblem::invoiceTypeNone;
    if (!matches(QStringLiteral("[A-Z]{2}"), country)) found << ZatcaCsrProblem::country;
    if (taxpayerName.trimmed().isEmpty()) found << ZatcaCsrProblem::taxpayerName;
    if (organizationUnit.trimmed().isEmpty()) found << ZatcaCsrProblem::organizationUnit;
    if (location.trimmed().isEmpty()) found << ZatcaCsrProblem::location;
    if (industry.trimmed().isEmpty()) found << ZatcaCsrProblem::industry;
    // The length is tested first because at(10) needs eleven characters. In 300000000010003 the
    // eleventh digit is 1, so the unit must be ten digits. An empty unit then gets two problems,
    // organizationUnit and vatGroupUnit.
    if (vatNumber.size() == 15 && vatNumber.at(10) == u'1' && !matches(QStringLiteral("[0-9]{10}"), organizationUnit))
        found << ZatcaCsrProblem::vatGroupUnit;
    return found;
}

QStringList zatcaCsrProblemMessages(const QList<ZatcaCsrProblem>& problems) {
    QStringList messages;
    for (const ZatcaCsrProblem problem : problems) messages << zatcaCsrProblemMessage(problem);
    return messages;
}

QStringList ZatcaCsrInput::validate() const { return zatcaCsrProblemMessages(problems()); }

// The base class is initialised before problems_, so the message is composed while the parameter
// still holds its list.
ZatcaCsrException::ZatcaCsrException(QList<ZatcaCsrProblem> problems)
    : std::runtime_error((QStringLiteral("ZatcaCsrException: ") + zatcaCsrProblemMessages(problems).join(u' ')).toStdString()),
      problems_(std::move(problems)) {}

QStringList ZatcaCsrException::messages() const { return zatcaCsrProblemMessages(problems_); }

QByteArray ZatcaCsrBuilder::certificationRequestInfo(const ZatcaCsrInput& input, const QByteArray& publicPoint) {
    const QByteArray publicKeyInfo =
        Der::sequence({Der::sequence({Der::objectIdentifier(QStringLiteral("1.2.840.10045.2.1")), Der::objectIdentifier(secp256k1Oid)}),
                       Der::bitString(publicPoint)});
    // Version 0 is the one PKCS#10 defines. The tag [0] replaces the SET tag around the
    // attributes, so the single attribute stands directly in it.
    return Der::sequence({Der::integerFromInt(0), subject(input), publicKeyInfo,
                          Der::contextConstructed(0, {extensionRequest(input)})});
}

ZatcaCsr ZatcaCsrBuilder::build(const ZatcaCsrInput& input) {
    const QList<ZatcaCsrProblem> found = input.problems();
    if (!found.isEmpty()) throw ZatcaCsrException(found);

    const ZatcaSecretScalar scalar = ZatcaEcdsa::generatePrivateScalar();
    const QByteArray point = ZatcaEcdsa::publicPoint(scalar);
    const QByteArray info = certificationRequestInfo(input, point);
    // The signature covers exactly the bytes of info, so the same array goes into the request
    // below instead of being encoded a second time.
    const QByteArray signature = ZatcaEcdsa::sign(info, scalar);
    const QByteArray request = Der::sequence(
        {info, Der::sequence({Der::objectIdentifier(QStringLiteral("1.2.840.10045.4.3.2"))}), Der::bitString(signature)});

    // The two key buffers are not const, so that each can be overwritten in place as soon as the
    // next form of the key has been made from it.
    QByteArray keyDer = sec1PrivateKey(scalar, point);
    QByteArray keyPem = secretPem(keyDer, "EC PRIVATE KEY");
    OPENSSL_cleanse(keyDer.data(), static_cast<std::size_t>(keyDer.size()));
    ZatcaCsr csr{QString::fromLatin1(Der::toPem(request, QStringLiteral("CERTIFICATE REQUEST"))), QString::fromLatin1(keyPem)};
    OPENSSL_cleanse(keyPem.data(), static_cast<std::size_t>(keyPem.size()));
    return csr;
}
