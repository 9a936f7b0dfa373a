/*
 * Answers two questions asked at posting: is this sale a credit risk, and does this purchase
 * repeat an earlier invoice. Both checks return nothing when there is no concern. Otherwise they
 * return a ready-made exception, the audit action name and JSON details of what was overridden.
 * The credit check takes the customer's payment score through a memory that the two write hooks
 * also reach.
 */
#include "data/intelligence/commercial_warning_checks.h"

#include "data/intelligence/collections_engine.h"
#include "data/intelligence/commercial_warnings.h"
#include "data/intelligence/duplicate_invoice_detector.h"
#include "data/intelligence/intelligence_permissions.h"

#include <algorithm>

std::optional<CommercialWarning> CommercialWarningChecks::creditWarning(AppDatabase& db, std::int64_t customerLedgerId,
                                                                        const BigInt& amountMinor, OperatorRole role) const {
    // The role is checked before the engine or the remembered scores are touched, so a remembered
    // score cannot get round the permission.
    IntelligencePermissions::require(role, FinancialCapability::counterpartyRisk);
    const CollectionsEngine engine(db, clock_);
    const CustomerPaymentScore score = scores_.scoreOf(db, customerLedgerId, [&] { return engine.paymentScore(customerLedgerId); });
    const std::optional<CreditLimitWarning> found = engine.saleWarning(customerLedgerId, amountMinor, role, score);
    if (!found) return std::nullopt;
    const CreditLimitWarning& warning = *found;
    Json details = Json::object();
    details["customerLedgerId"] = customerLedgerId;
    details["exposureMinor"] = warning.potentialExposureMinor.str();
    // A missing limit or score is written as JSON null, so the key is present in every credit
    // audit row.
    details["creditLimitMinor"] = warning.creditLimitMinor ? Json(warning.creditLimitMinor->str()) : Json();
    details["paymentScore"] = warning.paymentScore ? Json(*warning.paymentScore) : Json();
    // The exception is wrapped, not thrown, so the caller decides whether to raise it, and
    // rethrowing keeps its concrete type.
    return CommercialWarning{std::make_exception_ptr(CreditLimitWarningException(warning)), QStringLiteral("credit_warning_overridden"),
                             std::move(details)};
}

std::optional<CommercialWarning> CommercialWarningChecks::duplicateInvoiceWarning(AppDatabase& db, const BigInt& amountMinor,
                                                                                  const QDateTime& voucherDate, const QString& voucherNumber,
                                                                                  std::int64_t supplierLedgerId) const {
    const QList<DuplicateInvoiceMatch> matches =
        DuplicateInvoiceDetector::likelyMatches(db, amountMinor, voucherDate, voucherNumber, supplierLedgerId);
    // Takes the first likely match in the detector's order, without comparing risk scores; further
    // likely matches are not reported.
    const auto likely = std::find_if(matches.cbegin(), matches.cend(), [](const DuplicateInvoiceMatch& m) { return m.isLikely(); });
    if (likely == matches.cend()) return std::nullopt;
    Json details = Json::object();
    details["matchedVoucherId"] = likely->matchedVoucherId;
    details["matchedVoucherNumber"] = likely->matchedVoucherNumber.toStdString();
    details["riskScore"] = likely->riskScore();
    Json keys = Json::array();
    for (const DuplicateSignal& signal : likely->signals_) keys.push_back(signal.key.toStdString());
    details["signals"] = std::move(keys);
    // The match is copied into the exception because the list it points into ends with this call.
    return CommercialWarning{std::make_exception_ptr(DuplicateSupplierInvoiceException(*likely)),
                             QStringLiteral("duplicate_invoice_warning_overridden"), std::move(details)};
}

void CommercialWarningChecks::beforeOwnWrites(AppDatabase& db) const { scores_.beforeOwnWrites(db); }

void CommercialWarningChecks::afterOwnWrites(AppDatabase& db) const { scores_.afterOwnWrites(db); }
