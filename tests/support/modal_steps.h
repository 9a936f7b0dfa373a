#pragma once

// Steps the walks share around a dialog opened from the keyboard, and the ledgers their vouchers
// post between.

#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/ledger_repository.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <cstdint>

// The modal dialog named `name` once it is shown, or null after ten seconds.
inline QDialog* waitForModal(const char* name) {
    QDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->objectName() == QLatin1String(name) && dialog->isVisible();
    }, 10000);
    return shown ? dialog : nullptr;
}

// Without a window manager nothing hands the activation back to the window when a dialog closes:
// the walk does, as the window manager would, before it judges where the keyboard went.
inline bool backToWindow(QWidget* window) {
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000)) return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Two ledgers to post between, in the signed-in company.
struct TwoLedgers {
    std::int64_t rent = 0;
    std::int64_t cash = 0;
    std::int64_t currency = 0;
};

inline TwoLedgers addTwoLedgers(CompanyScope& scope) {
    AppDatabase& db = scope.database();
    const std::int64_t currency = db.currencies().selectOne()->id;
    const std::int64_t group = db.ledgerGroups().selectOne()->id;
    return {scope.ledgers().createLedger(currency, group, QStringLiteral("Office Rent")),
            scope.ledgers().createLedger(currency, group, QStringLiteral("Petty Cash")), currency};
}
