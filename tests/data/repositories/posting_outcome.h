/*
 * Turns whatever a call throws into a short text, so that a test can compare success, refusals,
 * warnings and approval holds as plain strings in one table column. outcomeText runs the call once
 * and maps the exception types it knows to a fixed word, to the enum name of a reason or refusal,
 * or to a prefix followed by the exception's own values. outcomeOf gives the same text as a
 * std::string.
 */
#pragma once

#include "data/db/sql/sql_errors.h"
#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/approval_refused_exception.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/fake_commercial_checks.h"

#include <QString>

#include <functional>
#include <string>

// What a call came to, as a short name a table of cases can expect: "ok", a refusal reason, an
// exception kind and its telling field.
inline QString outcomeText(const std::function<void()>& call) {
    // Handlers are tried from top to bottom, so a type derived from another one listed here has to
    // stand above its base. An exception of a type not listed passes on to the caller instead of
    // becoming a text.
    try {
        call();
        return QStringLiteral("ok");
    } catch (const RefusedArgument& e) {
        return enumName(e.reason());
    } catch (const RefusedState& e) {
        return enumName(e.reason());
    } catch (const ReservedVoucherNumberException&) {
        return QStringLiteral("reservedNumber");
    } catch (const PermissionDeniedException& e) {
        return QStringLiteral("denied:") + enumName(e.action()) + u':' + enumName(e.role());
    } catch (const UnbalancedVoucherException& e) {
        return QStringLiteral("unbalanced:") + bigIntToString(e.difference());
    } catch (const StockLineRefusedException& e) {
        return enumName(e.refusal());
    } catch (const VoucherDateOutsideFiscalYearException&) {
        return QStringLiteral("outsideYear");
    } catch (const VoucherNumberRequiredException&) {
        return QStringLiteral("numberRequired");
    } catch (const DuplicateVoucherNumberException&) {
        return QStringLiteral("numberTaken");
    } catch (const PossibleDuplicateVoucherException&) {
        return QStringLiteral("possibleDuplicate");
    } catch (const FakeCommercialChecks::CreditWarning&) {
        return QStringLiteral("creditWarning");
    } catch (const FakeCommercialChecks::InvoiceWarning&) {
        return QStringLiteral("invoiceWarning");
    } catch (const ApprovalRequiredException& e) {
        // A voucher that needs two approval tiers gives "held:2".
        return QStringLiteral("held:%1").arg(e.requiredTierCount());
    } catch (const BillAllocationRefusedException& e) {
        return QStringLiteral("billAllocation:") + e.billReference() + u':' + bigIntToString(e.openAmount());
    } catch (const VoucherReversalRefusedException& e) {
        return enumName(e.refusal());
    } catch (const ApprovalRefusedException& e) {
        return enumName(e.refusal());
    } catch (const MissingRowException&) {
        return QStringLiteral("missingRow");
    }
}

inline std::string outcomeOf(const std::function<void()>& call) { return outcomeText(call).toStdString(); }
