/*
 * Turns a refusal into the sentence shown to the user, in the language asked for. refusalMessage
 * uses the refusal's reason as an index into one fixed table of English and Arabic pairs, takes
 * the text for the language, and lets filled put the refusal's details in place of the markers.
 * The table rows must therefore stand in exactly the order of the RefusalReason enumerators. The
 * developer message carried by the thrown exception plays no part here. Apart from the table,
 * which is built on the first call and then only read, no state is kept between calls.
 */
#include "data/refusal/refusal_message.h"

#include "core/localization/bilingual_text.h"

#include <array>

namespace {

// "%1" and "%2" stand for the first and second detail. They are filled in one pass, so a detail
// is inserted exactly as it is even when it contains such a marker itself.
const auto& sentences() {
    // Each row is found by position alone, and the trailing comment naming the enumerator is the
    // only link a reader can check. A new reason needs its row at the same position as its
    // enumerator: placed one row too early, it would shift the rows after it and give those
    // reasons their neighbour's sentence. Both languages of a row must use the same markers for
    // the same details, since one detail list fills either text. The two texts may place the
    // markers wherever their grammar needs them.
    static const auto table = std::to_array<BilingualText>({
        {"An approval limit needs at least one approval.",
         "حد الموافقة يحتاج إلى موافقة واحدة على الأقل."},  // approvalTiersTooFew
        {"This request has already been decided.",
         "سبق البت في هذا الطلب."},  // requestAlreadyDecided
        {"You have already acted on this request. Each approval has to come from a different person.",
         "سبق أن اتخذت إجراءً على هذا الطلب. كل موافقة يجب أن تأتي من شخص مختلف."},  // operatorAlreadyActed
        {"Straight-line depreciation needs a useful life in years, above zero.",
         "الإهلاك بالقسط الثابت يحتاج إلى عمر إنتاجي بالسنوات أكبر من صفر."},  // straightLineNeedsLife
        {"Written-down value depreciation needs a yearly rate above zero.",
         "الإهلاك بالقيمة المتناقصة يحتاج إلى نسبة سنوية أكبر من صفر."},  // writtenDownNeedsRate
        {"This asset has been disposed of, so no more depreciation can be posted for it.",
         "تم استبعاد هذا الأصل، فلا يمكن ترحيل إهلاك آخر له."},  // assetDisposed
        {"Depreciation for %1 is waiting for approval. Approve or reject that first.",
         "إهلاك «%1» بانتظار الموافقة. وافق عليه أو ارفضه أولًا."},  // depreciationAwaitingApproval
        {"There is no new depreciation to post since the last run.",
         "لا يوجد إهلاك جديد للترحيل منذ آخر مرة."},  // noNewDepreciation
        {"Only a sales voucher can be printed as an invoice.",
         "لا يُطبع كفاتورة إلا مستند مبيعات."},  // invoiceNeedsSalesVoucher
        {"Only a posted voucher can be printed as an invoice.",
         "لا يُطبع كفاتورة إلا مستند مرحَّل."},  // invoiceNeedsPostedVoucher
        {"A group has to be of the same nature as the group it sits under.",
         "يجب أن تكون طبيعة المجموعة مطابقة لطبيعة المجموعة الأم."},  // groupNatureMismatch
        {"An end-of-service accrual for %1 is waiting for approval. Approve or reject that first.",
         "استحقاق مكافأة نهاية الخدمة للموظف «%1» بانتظار الموافقة. وافق عليه أو ارفضه أولًا."},  // eosbAwaitingApproval
        {"There is no new end-of-service amount to accrue since the last posting.",
         "لا يوجد مبلغ جديد لمكافأة نهاية الخدمة منذ آخر ترحيل."},  // noNewEosb
        {"A recurring voucher needs at least one line.",
         "المستند المتكرر يحتاج إلى سطر واحد على الأقل."},  // templateNeedsLines
        {"The lines of a recurring voucher must balance, debits equal to credits.",
         "يجب أن تتوازن سطور المستند المتكرر، المدين يساوي الدائن."},  // templateUnbalanced
        {"An order or a note needs at least one line.",
         "الأمر أو الإشعار يحتاج إلى سطر واحد على الأقل."},  // referenceVoucherNeedsLines
        {"Only a sales order or a purchase order can be marked fulfilled.",
         "لا يُعلَّم كمنفَّذ إلا أمر بيع أو أمر شراء."},  // notAnOrder
        {"Choose two different locations to move stock between.",
         "اختر موقعين مختلفين لتحويل المخزون بينهما."},  // transferSameLocation
        {"The quantity to transfer must be above zero.",
         "يجب أن تكون الكمية المحوَّلة أكبر من صفر."},  // transferQuantityNotPositive
        {"That file is empty, so it was not attached.",
         "هذا الملف فارغ، فلم يُرفق."},  // attachmentEmpty
        {"This file is %1 MB. Attachments are limited to %2 MB.",
         "حجم هذا الملف %1 ميغابايت. الحد الأقصى للمرفقات %2 ميغابايت."},  // attachmentTooLarge
        {"A voucher needs at least one line.",
         "المستند يحتاج إلى سطر واحد على الأقل."},  // voucherNeedsLines
        {"Every stock line needs a quantity.",
         "كل سطر مخزون يحتاج إلى كمية."},  // stockLineNeedsQuantity
        {"The amounts set against bills do not add up to the amount of the line. Adjust them so they match exactly.",
         "المبالغ المخصصة للفواتير لا تساوي مبلغ السطر. عدّلها حتى تتطابق تمامًا."},  // billAllocationsDoNotAddUp
        {"One of the bills chosen belongs to a different account from the line it is set against.",
         "إحدى الفواتير المختارة تخص حسابًا غير حساب السطر المخصصة له."},  // billOnAnotherLedger
        {"This e-invoice was made before the company was onboarded with ZATCA. It carries no signature, so ZATCA would refuse it.",
         "أُنشئت هذه الفاتورة الإلكترونية قبل ربط الشركة بهيئة الزكاة والضريبة والجمارك. لا تحمل توقيعًا، فسترفضها الهيئة."},  // eInvoiceUnsigned
        {"This e-invoice has already been sent to ZATCA.",
         "سبق إرسال هذه الفاتورة الإلكترونية إلى الهيئة."},  // eInvoiceAlreadySubmitted
        {"This voucher already has an e-invoice. A new one can be made only if ZATCA rejected the earlier one.",
         "لهذا المستند فاتورة إلكترونية قائمة. لا تُنشأ فاتورة جديدة إلا إذا رفضت الهيئة السابقة."},  // eInvoiceAlreadyMade
        {"This e-invoice was signed under a different ZATCA onboarding from the one now in use, so it cannot be sent from here.",
         "وُقّعت هذه الفاتورة الإلكترونية بربط مع الهيئة غير الربط المستخدم الآن، فلا يمكن إرسالها من هنا."},  // eInvoiceOtherOnboarding
        {"Finish ZATCA onboarding to submit this invoice.",
         "أكمل ربط الشركة بزاتكا لإرسال هذه الفاتورة."},  // eInvoiceNeedsOnboarding
        {"A credit or debit note must name the invoice it adjusts.",
         "يجب أن يذكر الإشعار الدائن أو المدين الفاتورة التي يعدّلها."},  // eInvoiceNoteNeedsInvoice
        {"A credit or debit note must give the reason for the adjustment.",
         "يجب أن يذكر الإشعار الدائن أو المدين سبب التعديل."},  // eInvoiceNoteNeedsReason
        {"Line %1 is standard rated, so it takes no exemption reason.",
         "السطر %1 خاضع للنسبة الأساسية، فلا يأخذ سبب إعفاء."},  // eInvoiceLineTakesNoReason
        {"Line %1 needs a reason that fits its VAT treatment.",
         "السطر %1 يحتاج إلى سبب يناسب معاملته الضريبية."},  // eInvoiceLineNeedsReason
        {"Line %1 is not standard rated, so it cannot carry VAT.",
         "السطر %1 غير خاضع للنسبة الأساسية، فلا يحمل ضريبة."},  // eInvoiceLineCarriesVat
        {"Line %1 needs the reason written out.",
         "السطر %1 يحتاج إلى كتابة السبب."},  // eInvoiceLineNeedsReasonText
        {"Line %1 uses a reason that needs the buyer’s national ID.",
         "السطر %1 يستخدم سببًا يتطلب رقم هوية المشتري."},  // eInvoiceLineNeedsBuyerId
        {"A value on this invoice is too long for the QR code. The seller’s name is the usual cause.",
         "إحدى قيم هذه الفاتورة أطول مما يتسع له رمز الاستجابة السريعة. السبب المعتاد هو اسم البائع."},  // eInvoiceValueTooLong
        {"The e-invoice needs an invoice number.",
         "الفاتورة الإلكترونية تحتاج إلى رقم فاتورة."},  // eInvoiceNeedsNumber
        {"Line %1 needs a description.",
         "السطر %1 يحتاج إلى وصف."},  // eInvoiceLineNeedsDescription
        {"Line %1 is at 0% VAT. Say whether it is zero rated, exempt or out of scope, with its reason, or give it the standard rate.",
         "السطر %1 بضريبة 0٪. حدّد هل هو خاضع لنسبة الصفر أم معفى أم خارج النطاق، مع السبب، أو أعطه النسبة الأساسية."},  // eInvoiceLineZeroNeedsReason
        {"This company is not onboarded with ZATCA for this kind of invoice. A buyer with a VAT number makes a standard invoice; one without makes a simplified invoice. To issue the other kind, onboard again with it included.",
         "هذه الشركة غير مربوطة مع زاتكا لهذا النوع من الفواتير. المشتري صاحب الرقم الضريبي يجعلها فاتورة ضريبية، ومن دونه تكون فاتورة مبسطة. لإصدار النوع الآخر أعد الربط مع تضمينه."},  // eInvoiceTypeNotOnboarded
    });
    // This catches a row that was added or dropped without its reason, because the table length
    // must equal the number of names in EnumTraits, which is 42. It compares sizes only. Two rows
    // that were swapped still compile, and each of the two reasons would then show the other's
    // sentence, so the order has to be checked by eye.
    static_assert(std::tuple_size_v<decltype(table)> == EnumTraits<RefusalReason>::names.size());
    // The table is a function-local static, so the returned reference stays valid after the call.
    return table;
}

// Copies the sentence character by character and replaces each marker with its detail. With the
// details "12.5" and "10", "This file is %1 MB. Attachments are limited to %2 MB." becomes "This
// file is 12.5 MB. Attachments are limited to 10 MB." The scan runs over the sentence and never
// over the text already written, so an asset named "Pump %2" keeps its name. Chained QString::arg
// calls would replace the marker inside that name.
QString filled(const QString& sentence, const QStringList& details) {
    QString text;
    // Reserving only saves reallocations. The text still grows past this size when the details are
    // longer.
    text.reserve(sentence.size() + 32);
    for (qsizetype i = 0; i < sentence.size(); ++i) {
        // The bound on i + 1 is tested before the next character is read, so a percent sign at the
        // very end of a sentence is plain text. So is one followed by anything but 1 or 2: in
        // "Line %1 is at 0% VAT" the second percent sign has a space after it and is copied as it
        // stands. A third marker would need a change here, as "%3" is copied literally.
        const bool isMarker = sentence[i] == u'%' && i + 1 < sentence.size() && (sentence[i + 1] == u'1' || sentence[i + 1] == u'2');
        if (!isMarker) {
            text += sentence[i];
            continue;
        }
        // A detail the thrower left out leaves an empty place; the sentence is still shown.
        text += details.value(sentence[i + 1].digitValue() - 1);
        // Skips the digit of the marker, and the loop's own increment then moves past the percent
        // sign. Without it the digit would appear after the detail.
        ++i;
    }
    // Details beyond the second, or those whose marker the sentence lacks, are silently left out.
    return text;
}

}  // namespace

// The index is not range-checked by the array, so the reason must be one of the declared
// enumerators. The size check in sentences guarantees that each of those has a row.
QString refusalMessage(AppLanguage language, const Refusal& refusal) {
    return filled(sentences()[enumIndex(refusal.reason())].in(language), refusal.details());
}
