#pragma once

#include <QByteArray>

// The registered OASIS names every e-invoice carries byte for byte: its namespaces, the signature
// method and the signature identifiers. They are the document format's own identifiers, built
// here once from their common stem.
namespace ubl_names {

inline const QByteArray stem = QByteArrayLiteral("urn:oasis:names:specification:ubl:");
inline const QByteArray schemaStem = stem + "schema:xsd:";

inline const QByteArray invoiceNamespace = schemaStem + "Invoice-2";
inline const QByteArray aggregateNamespace = schemaStem + "CommonAggregateComponents-2";
inline const QByteArray basicNamespace = schemaStem + "CommonBasicComponents-2";
inline const QByteArray extensionsNamespace = schemaStem + "CommonExtensionComponents-2";
inline const QByteArray signatureNamespace = schemaStem + "CommonSignatureComponents-2";
inline const QByteArray signatureAggregateNamespace = schemaStem + "SignatureAggregateComponents-2";
inline const QByteArray signatureBasicNamespace = schemaStem + "SignatureBasicComponents-2";

inline const QByteArray xadesMethod = stem + "dsig:enveloped:xades";
inline const QByteArray invoiceSignatureId = stem + "signature:Invoice";
inline const QByteArray documentSignatureId = stem + "signature:1";

}  // namespace ubl_names
