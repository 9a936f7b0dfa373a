#include "data/refusal/refusal_message.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct RefusalCase {
    RefusalReason reason;
    QStringList details;
    QString english;
    QString arabic;
};

// Every reason with the details its throwers pass; reasons without places get a detail they must ignore.
const std::vector<RefusalCase>& everyReason() {
    static const std::vector<RefusalCase> cases = {
        {RefusalReason::approvalTiersTooFew, {"unused detail"},
         "An approval limit needs at least one approval.",
         "حد الموافقة يحتاج إلى موافقة واحدة على الأقل."},
        {RefusalReason::requestAlreadyDecided, {"unused detail"},
         "This request has already been decided.",
         "سبق البت في هذا الطلب."},
        {RefusalReason::operatorAlreadyActed, {"unused detail"},
         "You have already acted on this request. Each approval has to come from a different person.",
         "سبق أن اتخذت إجراءً على هذا الطلب. كل موافقة يجب أن تأتي من شخص مختلف."},
        {RefusalReason::straightLineNeedsLife, {"unused detail"},
         "Straight-line depreciation needs a useful life in years, above zero.",
         "الإهلاك بالقسط الثابت يحتاج إلى عمر إنتاجي بالسنوات أكبر من صفر."},
        {RefusalReason::writtenDownNeedsRate, {"unused detail"},
         "Written-down value depreciation needs a yearly rate above zero.",
         "الإهلاك بالقيمة المتناقصة يحتاج إلى نسبة سنوية أكبر من صفر."},
        {RefusalReason::assetDisposed, {"unused detail"},
         "This asset has been disposed of, so no more depreciation can be posted for it.",
         "تم استبعاد هذا الأصل، فلا يمكن ترحيل إهلاك آخر له."},
        {RefusalReason::depreciationAwaitingApproval, {"Delivery van"},
         "Depreciation for Delivery van is waiting for approval. Approve or reject that first.",
         "إهلاك «Delivery van» بانتظار الموافقة. وافق عليه أو ارفضه أولًا."},
        {RefusalReason::noNewDepreciation, {"unused detail"},
         "There is no new depreciation to post since the last run.",
         "لا يوجد إهلاك جديد للترحيل منذ آخر مرة."},
        {RefusalReason::invoiceNeedsSalesVoucher, {"unused detail"},
         "Only a sales voucher can be printed as an invoice.",
         "لا يُطبع كفاتورة إلا مستند مبيعات."},
        {RefusalReason::invoiceNeedsPostedVoucher, {"unused detail"},
         "Only a posted voucher can be printed as an invoice.",
         "لا يُطبع كفاتورة إلا مستند مرحَّل."},
        {RefusalReason::groupNatureMismatch, {"unused detail"},
         "A group has to be of the same nature as the group it sits under.",
         "يجب أن تكون طبيعة المجموعة مطابقة لطبيعة المجموعة الأم."},
        {RefusalReason::eosbAwaitingApproval, {"Sara Al-Harbi"},
         "An end-of-service accrual for Sara Al-Harbi is waiting for approval. Approve or reject that first.",
         "استحقاق مكافأة نهاية الخدمة للموظف «Sara Al-Harbi» بانتظار الموافقة. وافق عليه أو ارفضه أولًا."},
        {RefusalReason::noNewEosb, {"unused detail"},
         "There is no new end-of-service amount to accrue since the last posting.",
         "لا يوجد مبلغ جديد لمكافأة نهاية الخدمة منذ آخر ترحيل."},
        {RefusalReason::templateNeedsLines, {"unused detail"},
         "A recurring voucher needs at least one line.",
         "المستند المتكرر يحتاج إلى سطر واحد على الأقل."},
        {RefusalReason::templateUnbalanced, {"unused detail"},
         "The lines of a recurring voucher must balance, debits equal to credits.",
         "يجب أن تتوازن سطور المستند المتكرر، المدين يساوي الدائن."},
        {RefusalReason::referenceVoucherNeedsLines, {"unused detail"},
         "An order or a note needs at least one line.",
         "الأمر أو الإشعار يحتاج إلى سطر واحد على الأقل."},
        {RefusalReason::notAnOrder, {"unused detail"},
         "Only a sales order or a purchase order can be marked fulfilled.",
         "لا يُعلَّم كمنفَّذ إلا أمر بيع أو أمر شراء."},
        {RefusalReason::transferSameLocation, {"unused detail"},
         "Choose two different locations to move stock between.",
         "اختر موقعين مختلفين لتحويل المخزون بينهما."},
        {RefusalReason::transferQuantityNotPositive, {"unused detail"},
         "The quantity to transfer must be above zero.",
         "يجب أن تكون الكمية المحوَّلة أكبر من صفر."},
        {RefusalReason::attachmentEmpty, {"unused detail"},
         "That file is empty, so it was not attached.",
         "هذا الملف فارغ، فلم يُرفق."},
        {RefusalReason::attachmentTooLarge, {"12.5", "10"},
         "This file is 12.5 MB. Attachments are limited to 10 MB.",
         "حجم هذا الملف 12.5 ميغابايت. الحد الأقصى للمرفقات 10 ميغابايت."},
        {RefusalReason::voucherNeedsLines, {"unused detail"},
         "A voucher needs at least one line.",
         "المستند يحتاج إلى سطر واحد على الأقل."},
        {RefusalReason::stockLineNeedsQuantity, {"unused detail"},
         "Every stock line needs a quantity.",
         "كل سطر مخزون يحتاج إلى كمية."},
        {RefusalReason::billAllocationsDoNotAddUp, {"unused detail"},
         "The amounts set against bills do not add up to the amount of the line. Adjust them so they match exactly.",
         "المبالغ المخصصة للفواتير لا تساوي مبلغ السطر. عدّلها حتى تتطابق تمامًا."},
        {RefusalReason::billOnAnotherLedger, {"unused detail"},
         "One of the bills chosen belongs to a different account from the line it is set against.",
         "إحدى الفواتير المختارة تخص حسابًا غير حساب السطر المخصصة له."},
        {RefusalReason::eInvoiceUnsigned, {"unused detail"},
         "This e-invoice was made before the company was onboarded with ZATCA. It carries no signature, so ZATCA would refuse it.",
         "أُنشئت هذه الفاتورة الإلكترونية قبل ربط الشركة بهيئة الزكاة والضريبة والجمارك. لا تحمل توقيعًا، فسترفضها الهيئة."},
        {RefusalReason::eInvoiceAlreadySubmitted, {"unused detail"},
         "This e-invoice has already been sent to ZATCA.",
         "سبق إرسال هذه الفاتورة الإلكترونية إلى الهيئة."},
        {RefusalReason::eInvoiceAlreadyMade, {"unused detail"},
         "This voucher already has an e-invoice. A new one can be made only if ZATCA rejected the earlier one.",
         "لهذا المستند فاتورة إلكترونية قائمة. لا تُنشأ فاتورة جديدة إلا إذا رفضت الهيئة السابقة."},
        {RefusalReason::eInvoiceOtherOnboarding, {"unused detail"},
         "This e-invoice was signed under a different ZATCA onboarding from the one now in use, so it cannot be sent from here.",
         "وُقّعت هذه الفاتورة الإلكترونية بربط مع الهيئة غير الربط المستخدم الآن، فلا يمكن إرسالها من هنا."},
        {RefusalReason::eInvoiceNeedsOnboarding, {"unused detail"},
         "Finish ZATCA onboarding to submit this invoice.",
         "أكمل ربط الشركة بزاتكا لإرسال هذه الفاتورة."},
        {RefusalReason::eInvoiceNoteNeedsInvoice, {"unused detail"},
         "A credit or debit note must name the invoice it adjusts.",
         "يجب أن يذكر الإشعار الدائن أو المدين الفاتورة التي يعدّلها."},
        {RefusalReason::eInvoiceNoteNeedsReason, {"unused detail"},
         "A credit or debit note must give the reason for the adjustment.",
         "يجب أن يذكر الإشعار الدائن أو المدين سبب التعديل."},
        {RefusalReason::eInvoiceLineTakesNoReason, {"3"},
         "Line 3 is standard rated, so it takes no exemption reason.",
         "السطر 3 خاضع للنسبة الأساسية، فلا يأخذ سبب إعفاء."},
        {RefusalReason::eInvoiceLineNeedsReason, {"3"},
         "Line 3 needs a reason that fits its VAT treatment.",
         "السطر 3 يحتاج إلى سبب يناسب معاملته الضريبية."},
        {RefusalReason::eInvoiceLineCarriesVat, {"3"},
         "Line 3 is not standard rated, so it cannot carry VAT.",
         "السطر 3 غير خاضع للنسبة الأساسية، فلا يحمل ضريبة."},
        {RefusalReason::eInvoiceLineNeedsReasonText, {"3"},
         "Line 3 needs the reason written out.",
         "السطر 3 يحتاج إلى كتابة السبب."},
        {RefusalReason::eInvoiceLineNeedsBuyerId, {"3"},
         "Line 3 uses a reason that needs the buyer’s national ID.",
         "السطر 3 يستخدم سببًا يتطلب رقم هوية المشتري."},
        {RefusalReason::eInvoiceValueTooLong, {"unused detail"},
         "A value on this invoice is too long for the QR code. The seller’s name is the usual cause.",
         "إحدى قيم هذه الفاتورة أطول مما يتسع له رمز الاستجابة السريعة. السبب المعتاد هو اسم البائع."},
        {RefusalReason::eInvoiceNeedsNumber, {"unused detail"},
         "The e-invoice needs an invoice number.",
         "الفاتورة الإلكترونية تحتاج إلى رقم فاتورة."},
        {RefusalReason::eInvoiceLineNeedsDescription, {"3"},
         "Line 3 needs a description.",
         "السطر 3 يحتاج إلى وصف."},
        {RefusalReason::eInvoiceLineZeroNeedsReason, {"3"},
         "Line 3 is at 0% VAT. Say whether it is zero rated, exempt or out of scope, with its reason, or give it the standard rate.",
         "السطر 3 بضريبة 0٪. حدّد هل هو خاضع لنسبة الصفر أم معفى أم خارج النطاق، مع السبب، أو أعطه النسبة الأساسية."},
        {RefusalReason::eInvoiceTypeNotOnboarded, {"unused detail"},
         "This company is not onboarded with ZATCA for this kind of invoice. A buyer with a VAT number makes a standard invoice; one without makes a simplified invoice. To issue the other kind, onboard again with it included.",
         "هذه الشركة غير مربوطة مع زاتكا لهذا النوع من الفواتير. المشتري صاحب الرقم الضريبي يجعلها فاتورة ضريبية، ومن دونه تكون فاتورة مبسطة. لإصدار النوع الآخر أعد الربط مع تضمينه."},
    };
    return cases;
}

TEST(RefusalMessageTest, EveryReasonHasItsSentenceInBothLanguages) {
    std::set<RefusalReason> covered;
    for (const auto& c : everyReason()) {
        const RefusedState state("developer text", c.reason, c.details);
        const RefusedArgument argument("developer text", c.reason, c.details);
        EXPECT_EQ(refusalMessage(AppLanguage::english, state), c.english) << enumName(c.reason).toStdString();
        EXPECT_EQ(refusalMessage(AppLanguage::arabic, state), c.arabic) << enumName(c.reason).toStdString();
        // The sentence depends on the reason alone, not on how the refusal was thrown.
        EXPECT_EQ(refusalMessage(AppLanguage::english, argument), c.english);
        EXPECT_EQ(refusalMessage(AppLanguage::arabic, argument), c.arabic);
        covered.insert(c.reason);
    }
    EXPECT_EQ(covered.size(), enumCount<RefusalReason>());
}

TEST(RefusalMessageTest, MissingDetailsLeaveEmptyPlacesAndDetailsGoInUnchanged) {
    EXPECT_EQ(refusalMessage(AppLanguage::english, RefusedArgument("x", RefusalReason::attachmentTooLarge, {"12.5"})),
              "This file is 12.5 MB. Attachments are limited to  MB.");
    EXPECT_EQ(refusalMessage(AppLanguage::english, RefusedState("x", RefusalReason::depreciationAwaitingApproval)),
              "Depreciation for  is waiting for approval. Approve or reject that first.");
    EXPECT_EQ(refusalMessage(AppLanguage::arabic, RefusedState("x", RefusalReason::eosbAwaitingApproval)),
              "استحقاق مكافأة نهاية الخدمة للموظف «» بانتظار الموافقة. وافق عليه أو ارفضه أولًا.");
    // A detail that looks like a place marker is text like any other.
    EXPECT_EQ(refusalMessage(AppLanguage::english, RefusedArgument("x", RefusalReason::attachmentTooLarge, {"%2", "10"})),
              "This file is %2 MB. Attachments are limited to 10 MB.");
}

TEST(RefusalTest, CarriesReasonDetailsAndDeveloperMessage) {
    try {
        throw RefusedArgument("Line 3 has no description", RefusalReason::eInvoiceLineNeedsDescription, {"3"},
                              QStringLiteral("description"));
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Line 3 has no description");
        const auto* refusal = dynamic_cast<const Refusal*>(&error);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->reason(), RefusalReason::eInvoiceLineNeedsDescription);
        EXPECT_EQ(refusal->details(), QStringList{"3"});
        EXPECT_EQ(dynamic_cast<const RefusedArgument&>(error).argumentName(), QStringLiteral("description"));
    }
    EXPECT_EQ(enumTextForm(RefusalReason::eInvoiceTypeNotOnboarded), "RefusalReason.eInvoiceTypeNotOnboarded");
}

}  // namespace
