#pragma once

#include "core/money/money.h"
#include "core/widgets/confirm_dialog.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "support/keyboard_target.h"

#include <QApplication>
#include <QPushButton>

// A small book posted through the company's posting gate by its owner: cash, a bill-wise customer
// opened at 1,000.00, a bill-wise supplier, sales and purchases; views are hosted on their own in a
// window of a chosen language and theme.
class DrillViewsFixture : public MastersScreensFixture {
protected:
    DrillViewsFixture() {
        currency_ = db().currencies().selectOne(QStringLiteral("WHERE is_base_currency = 1"))->id;
        cash_ = ledger("Cash", "Assets");
        customer_ = ledger("Customer A", "Assets", true, 100000);
        supplier_ = ledger("Supplier", "Liabilities", true);
        sales_ = ledger("Sales", "Income");
        purchases_ = ledger("Purchases", "Expenses");
    }

    std::int64_t group(const char* name) {
        return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    }
    std::int64_t ledger(const char* name, const char* groupName, bool billWise = false, std::int64_t opening = 0) {
        LedgersCompanion holder = LedgersCompanion::insert(QString::fromUtf8(name), group(groupName), currency_);
        holder.maintainBillWise = billWise;
        holder.openingBalanceMinor = BigInt(opening);
        holder.currentBalanceMinor = BigInt(opening);
        return db().ledgers().insert(holder);
    }
    // Posts through the gate in the owner's name; `lines` pairs ledgers with signed amounts.
    std::int64_t post(VoucherType type, const QString& number, const QDate& date, std::vector<std::pair<std::int64_t, std::int64_t>> lines,
                      std::optional<QString> narration = std::nullopt) {
        NewVoucher voucher{.voucherType = type, .voucherNumber = number, .voucherDate = QDateTime(date, QTime(9, 0)), .narration = narration,
                           .operatorId = owner_};
        for (const auto& [ledgerId, amount] : lines) {
            voucher.lines.push_back(VoucherLineInput{.ledgerId = ledgerId, .amountMinor = amount, .currencyId = currency_});
        }
        return scope().vouchers().postVoucher(voucher);
    }
    QString money(std::int64_t minor) {
        const Currency base = db().currencies().selectSingle(QStringLiteral("WHERE id = ?"), {currency_});
        return Money(minor, base.decimalPlaces, base.symbol).format();
    }

    // Builds a view in a fresh window of the chosen language and theme, shows it and waits for its data.
    template <class View, class... Args>
    View* host(bool isArabic, bool isDark, Args&&... args) {
        QVBoxLayout* layout = prepareHost(isArabic, isDark);
        auto* view = new View(context(), scope(), std::forward<Args>(args)..., host_.get());
        layout->addWidget(view);
        showHost();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, 10000));
        return view;
    }
    // Presses a key at the host window, as a keyboard would: shortcuts first, then the focused control.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QString text = k == Qt::Key_Space ? QStringLiteral(" ") : QString();
        waitUntilTakingKeys(host_.get());
        QTest::sendKeyEvent(QTest::Click, host_->windowHandle(), k, text, modifiers);
    }
    void shootAt(const QString& name, int width) {
        const QSize before = host_->size();
        host_->resize(width, 700);
        QTest::qWait(30);
        shoot(name);
        host_->resize(before);
    }

    std::int64_t currency_ = 0, cash_ = 0, customer_ = 0, supplier_ = 0, sales_ = 0, purchases_ = 0;
};
