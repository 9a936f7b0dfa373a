#pragma once

#include "asset_screens_fixture.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/reports/presentation/report_view_parts.h"

#include <QLabel>

// A small book whose figures are worked out by hand, posted through the posting gate, and a
// window scope in which one report view is shown on its own.
class ReportViewsFixture : public AssetScreensFixture {
protected:
    ReportViewsFixture() {
        capital_ = ledger("Capital", "Equity");
        loan_ = ledger("Supplier loan", "Liabilities");
    }

    // Posts a journal of one debit and one credit line; `centre` tags both lines.
    std::int64_t post(std::int64_t debit, std::int64_t credit, std::int64_t amount, std::optional<std::int64_t> centre = std::nullopt) {
        return scope().vouchers().postVoucher(NewVoucher{
            .voucherType = VoucherType::journal,
            .voucherNumber = QStringLiteral("JV-%1").arg(++numbers_),
            .voucherDate = QDateTime(QDate(2025, 6, 10), QTime(9, 0)),
            .lines = {VoucherLineInput{.ledgerId = debit, .amountMinor = amount, .currencyId = currency_, .costCentreId = centre},
                      VoucherLineInput{.ledgerId = credit, .amountMinor = -amount, .currencyId = currency_, .lineOrder = 1,
                                       .costCentreId = centre}},
            .operatorId = owner_,
            .acknowledgeDuplicateWarning = true});
    }

    // Capital 1,000.00 into the till, sales of 500.00, rent of 200.00 and a loan of 300.00: the
    // till holds 1,600.00 and the profit is 300.00.
    void postSmallBook() {
        post(cash_, capital_, 100000);
        post(cash_, sales_, 50000);
        post(rent_, cash_, 20000);
        post(cash_, loan_, 30000);
    }

    // Builds the view inside a fresh window scope and waits for its figures.
    template <class View, class... Args>
    View* show(bool isArabic, bool isDark, Args&&... args) {
        QVBoxLayout* layout = prepareHost(isArabic, isDark);
        auto* view = new View(context(), scope(), std::forward<Args>(args)..., host_.get());
        layout->addWidget(view);
        showHost();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, 10000));
        QCoreApplication::processEvents();
        return view;
    }

    std::int64_t capital_ = 0, loan_ = 0;
};
