/*
 * Pins down the values behind the posting warnings: how accepted warnings add up into
 * acknowledgement flags, and the exact English and Arabic sentences made from a warning's data.
 * The cases build an exception by hand and pass it straight to the function under test, so no
 * company, window or posting is involved. Amounts are given in minor units and worded through
 * riyalCurrency().
 */
#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/intelligence/commercial_warnings.h"
#include "data/repositories/approval_required_exception.h"
#include "features/vouchers/presentation/posting_warnings.h"
#include "support/riyal_currency.h"

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to stand in the
// namespace QString itself belongs to, which is not the global one when Qt is built with a
// namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QDateTime kMay1(QDate(2024, 5, 1), QTime(0, 0));

}  // namespace

TEST(PostingAcknowledgementsTest, EachAcceptedWarningAddsItsOwnFlagAndKeepsTheOthers) {
    const PossibleDuplicateVoucherException duplicate(DuplicateVoucherWarning{7, QStringLiteral("PAY-7"), kMay1});
    const CreditLimitWarningException credit(CreditLimitWarning{QStringLiteral("Noor"), BigInt(150000), BigInt(100000), true, 40});
    const DuplicateSupplierInvoiceException invoice(DuplicateInvoiceMatch{9, QStringLiteral("INV-9"), kMay1, {}});

    // accepting() returns the flags with one more set, so the calls nest: from all false, the
    // duplicate gives {true, false, false} and the credit warning then gives {true, true, false}.
    const PostingAcknowledgements both = accepting(accepting(PostingAcknowledgements{}, duplicate), credit);
    EXPECT_EQ(both, (PostingAcknowledgements{true, true, false}));
    EXPECT_EQ(accepting(both, credit), both) << "a flag once set stays set";
    EXPECT_EQ(accepting(PostingAcknowledgements{}, invoice), (PostingAcknowledgements{false, false, true}));
}

TEST(PostingWarningTextTest, EachWarningReadsWithItsValuesInBothLanguages) {
    const PossibleDuplicateVoucherException duplicate(DuplicateVoucherWarning{7, QStringLiteral("PAY-7"), kMay1});
    PostingWarningText text = postingWarningText(AppLanguage::english, duplicate, riyalCurrency());
    EXPECT_EQ(text.title, "Possible duplicate");
    EXPECT_EQ(text.body, "This looks like voucher PAY-7, posted on 2024-05-01 — same ledgers, same amounts, within 48 hours. Post this one anyway?");

    // In minor units 150000 reads as SAR1,500.00 and 100000 as SAR1,000.00. The score of 40 is
    // passed as well, but the sentence for an exceeded limit leaves it out.
    const CreditLimitWarningException over(CreditLimitWarning{QStringLiteral("Noor"), BigInt(150000), BigInt(100000), true, 40});
    text = postingWarningText(AppLanguage::english, over, riyalCurrency());
    EXPECT_EQ(text.title, "Credit limit");
    EXPECT_EQ(text.body, "Noor would owe SAR1,500.00 after this sale, above their credit limit of SAR1,000.00. Post it anyway?");

    // Without the exceeds-limit flag only the payment score is told, never the amounts.
    const CreditLimitWarningException late(CreditLimitWarning{QStringLiteral("Noor"), BigInt(150000), BigInt(100000), false, 35});
    text = postingWarningText(AppLanguage::english, late, riyalCurrency());
    EXPECT_EQ(text.body, "Noor has a payment score of 35 out of 100, based on how late they have paid before. Post this sale anyway?");
    EXPECT_EQ(postingWarningText(AppLanguage::arabic, late, riyalCurrency()).body,
              "درجة السداد لدى Noor هي 35 من 100، بناءً على تأخره في السداد سابقًا. هل تريد ترحيل هذا البيع رغم ذلك؟");

    const DuplicateSupplierInvoiceException invoice(DuplicateInvoiceMatch{9, QStringLiteral("INV-9"), kMay1, {}});
    text = postingWarningText(AppLanguage::arabic, invoice, riyalCurrency());
    EXPECT_EQ(text.title, "فاتورة مورد مكررة محتملة");
    EXPECT_EQ(text.body, "يبدو هذا مثل مستند الشراء INV-9 بتاريخ 2024-05-01 من المورد نفسه. هل تريد ترحيل هذا رغم ذلك؟");
}

TEST(PostingWarningTextTest, TheApprovalNoticeNamesTheCountAndTheRequestUnpadded) {
    // 17 is the request number and 2 the count of approvals required; both are printed without
    // leading zeros.
    const ApprovalRequiredException held(17, 2);
    EXPECT_EQ(submittedForApprovalText(AppLanguage::english, held),
              "This voucher exceeds the configured approval threshold. It has not been posted — 2 approval(s) are required first. "
              "Find it under Approvals (request #17).");
    EXPECT_EQ(submittedForApprovalText(AppLanguage::arabic, held),
              "يتجاوز هذا المستند حد الاعتماد المُعد. لم يُرحّل — يلزم 2 اعتماد أولاً. تجده ضمن الاعتمادات (الطلب رقم 17).");
}
