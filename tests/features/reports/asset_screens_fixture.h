#pragma once

#include "core/money/money.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/styled_label.h"
#include "features/ledgers/masters_screens_fixture.h"

#include <QApplication>
#include <QPushButton>

// The masters fixture with the ledgers the budget and asset screens use, money in the base
// currency and the confirmation a test answers from the keyboard.
class AssetScreensFixture : public MastersScreensFixture {
protected:
    AssetScreensFixture() {
        currency_ = db().currencies().selectOne(QStringLiteral("WHERE is_base_currency = 1"))->id;
        sales_ = ledger("Shop sales", "Income");
        rent_ = ledger("Rent", "Expenses");
        cash_ = ledger("Till", "Assets");
        equipment_ = ledger("Equipment", "Assets");
        accumulated_ = ledger("Accumulated depreciation", "Assets");
        depreciation_ = ledger("Depreciation", "Expenses");
    }

    std::int64_t group(const char* name) {
        return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    }
    std::int64_t ledger(const char* name, const char* groupName) {
        return db().ledgers().insert(LedgersCompanion::insert(QString::fromUtf8(name), group(groupName), currency_));
    }
    // A posted voucher written straight into the books.
    void posted(const QDateTime& at, std::int64_t debit, std::int64_t credit, std::int64_t amount) {
        const std::int64_t id = db().vouchers().insert(
            VouchersCompanion::insert(VoucherType::journal, QStringLiteral("J-%1").arg(++numbers_), at, VoucherStatus::posted));
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, debit, amount, currency_));
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, credit, -amount, currency_));
    }
    QString money(std::int64_t minor) {
        const Currency base = db().currencies().selectSingle(QStringLiteral("WHERE id = ?"), {currency_});
        return Money(minor, base.decimalPlaces, base.symbol).format();
    }
    // Waits for the confirmation, checks the answer the keyboard focus starts on, optionally shoots
    // it, and answers with its action.
    // Answers the open question with its action; with `title`, first checks that the question stands
    // bold above its explanation.
    void confirm(ConfirmDialog::StartAt startsAt, const QString& shot = {}, const QString& title = {}) {
        ConfirmDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 10000));
        if (!title.isEmpty()) {
            EXPECT_TRUE(dialog->titleLabel()->isVisible()) << dialog->message().toStdString();
            EXPECT_EQ(dialog->titleLabel()->text(), title);
            EXPECT_GE(dialog->titleLabel()->font().weight(), QFont::DemiBold);
            EXPECT_FALSE(dialog->message().contains(title)) << dialog->message().toStdString();
        }
        const QPushButton* first = startsAt == ConfirmDialog::StartAt::cancel ? dialog->cancelButton() : dialog->confirmButton();
        EXPECT_EQ(dialog->focusWidget(), first) << dialog->message().toStdString();
        if (!shot.isEmpty()) window_.shoot(shot, dialog);
        QTest::keyClick(dialog->confirmButton(), Qt::Key_Space);
    }

    std::int64_t currency_ = 0, sales_ = 0, rent_ = 0, cash_ = 0, equipment_ = 0, accumulated_ = 0, depreciation_ = 0;
    int numbers_ = 0;
};
