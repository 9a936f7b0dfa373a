#pragma once

#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/budget_repository.h"
#include "data/repositories/fixed_asset_repository.h"
#include "data/repositories/voucher_repository.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refusal.h"
#include "data/repositories/approval_required_exception.h"

#include <functional>
#include <optional>
#include <string>

// The posting company with the fixed-asset ledgers, a signed-in operator the test can change and
// a clock it can move, with the budget and asset registers over the guard of whoever is signed in.
class AssetBooks : public BooksFixture {
public:
    AssetBooks() {
        const auto group = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        equipment = ledger("Equipment", group("Assets"));
        accumulated = ledger("Accumulated depreciation", group("Assets"));
        depreciation = ledger("Depreciation", group("Expenses"));
        signedIn = manager;
    }

    // The outcome of a call as a short word: "ok", "held", "denied" or the refusal's reason.
    static std::string outcomeOf(const std::function<void()>& call) {
        try {
            call();
            return "ok";
        } catch (const ApprovalRequiredException&) {
            return "held";
        } catch (const PermissionDeniedException&) {
            return "denied";
        } catch (const Refusal& e) {
            return enumName(e.reason()).toStdString();
        }
    }

    Json lastAudit() {
        const auto rows = db().customSelect(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log ORDER BY id DESC LIMIT 1"));
        return rows.empty() ? Json() : Json::parse(rows.front().at(0).text().toStdString());
    }

    std::int64_t equipment = 0, accumulated = 0, depreciation = 0;
    std::optional<std::int64_t> signedIn;
    QDateTime now{QDate(2025, 3, 31), QTime(10, 0)};
    AccessGuard guard{db(), [this] { return signedIn; }, [this] { return now; }};
    VoucherRepository vouchers{db(), year2025(), &guard, [this] { return now; }};
    FixedAssetRepository assets{db(), vouchers, guard, [this] { return now; }};
    BudgetRepository budgets{db(), guard};
};
