/*
 * Writes the heading and the explanation of an insight in English or Arabic. Both functions branch
 * on the insight's kind, read named arguments from it and join them with fixed words, so neither
 * depends on the other or on an order of calls. The kinds are grouped differently in the two: the
 * overdue kinds share a title but not a detail, while the override, rejection and other audit
 * kinds share a detail but not a title. A kind added to the enum needs a place in both.
 */
#include "core/localization/insight_labels.h"

#include "core/localization/bidi_isolate.h"

QString insightTitle(AppLanguage language, const Insight& insight) {
    // In Arabic each value stands in its own isolate, so a date or a voucher code keeps its order.
    const auto arg = [&](const char* key) { return isolatedIn(language, insight.arg(QString::fromLatin1(key))); };
    const bool english = language == AppLanguage::english;
    switch (insight.kind) {
        case InsightKind::cashFlowWarning:
            return english ? QStringLiteral("Cash flow warning: ") + arg("ledger")
                           : QStringLiteral("تحذير تدفق نقدي: ") + arg("ledger");
        case InsightKind::unusualAmount:
            return english ? QStringLiteral("Unusual amount on ") + arg("ledger")
                           : QStringLiteral("مبلغ غير معتاد على ") + arg("ledger");
        // Both kinds read the same as a heading; whether the balance has been quiet for some days
        // or dates from the opening is told in the detail.
        case InsightKind::possibleOverdue:
        case InsightKind::possibleOverdueSinceOpening:
            return english ? QStringLiteral("Possible overdue: ") + arg("ledger")
                           : QStringLiteral("تأخر محتمل: ") + arg("ledger");
        case InsightKind::possibleDuplicate:
            return english ? QStringLiteral("Possible duplicate on ") + arg("ledger")
                           : QStringLiteral("تكرار محتمل على ") + arg("ledger");
        case InsightKind::stockDepletion:
            return english ? QStringLiteral("Running low: ") + arg("item")
                           : QStringLiteral("المخزون ينفد: ") + arg("item");
        case InsightKind::reorderLevel:
            return english ? QStringLiteral("At or below reorder level: ") + arg("item")
                           : QStringLiteral("عند حد إعادة الطلب أو أقل: ") + arg("item");
        // The number shown is the argument named entity, which the words around it present as a
        // voucher here and as a request in the next case.
        case InsightKind::duplicateWarningOverridden:
            return english ? QStringLiteral("Duplicate warning overridden — voucher #") + arg("entity")
                           : QStringLiteral("تم تجاوز تحذير التكرار — المستند رقم ") + arg("entity");
        case InsightKind::approvalRejected:
            return english ? QStringLiteral("Approval rejected — request #") + arg("entity")
                           : QStringLiteral("رُفض الاعتماد — الطلب رقم ") + arg("entity");
        // The value is the whole title, so it is read straight from the insight without the
        // lambda: there are no words around it that an isolate would have to keep it apart from.
        case InsightKind::auditActionOther:
            // The audit action's own text, in both languages.
            return insight.arg(QStringLiteral("action"));
    }
    // Reached when kind holds a value with no case above. Leaving out a default lets the compiler
    // warn about an enumerator that was forgotten.
    return {};
}

QString insightDetail(AppLanguage language, const Insight& insight) {
    // In Arabic each value stands in its own isolate, so a date or a voucher code keeps its order.
    const auto arg = [&](const char* key) { return isolatedIn(language, insight.arg(QString::fromLatin1(key))); };
    const bool english = language == AppLanguage::english;
    switch (insight.kind) {
        // The 90 days are wording, not an argument, as are the three deviations and the 48 hours
        // below, so a different window means rewriting both languages by hand. The Arabic
        // sentences write 90 and 48 in Arabic-Indic digits, while arguments keep the digits they
        // arrive with.
        case InsightKind::cashFlowWarning:
            return english ? QStringLiteral("At the last 90 days' average burn rate, ") + arg("ledger") + QStringLiteral(" is projected to go negative around ") + arg("date") + QStringLiteral(".")
                           : QStringLiteral("بمتوسط معدل الصرف خلال آخر ٩٠ يوماً، يُتوقع أن يصبح ") + arg("ledger") + QStringLiteral(" سالباً حوالي ") + arg("date") + QStringLiteral(".");
        case InsightKind::unusualAmount:
            return english ? QStringLiteral("Voucher ") + arg("voucher") + QStringLiteral(" posted ") + arg("amount") + QStringLiteral(", more than three standard deviations above this ledger's recent average of ") + arg("average") + QStringLiteral(".")
                           : QStringLiteral("رحّل المستند ") + arg("voucher") + QStringLiteral(" مبلغ ") + arg("amount") + QStringLiteral("، أي أكثر من ثلاثة انحرافات معيارية فوق متوسط هذا الحساب الأخير البالغ ") + arg("average") + QStringLiteral(".");
        case InsightKind::possibleOverdue:
            return english ? QStringLiteral("No activity in ") + arg("days") + QStringLiteral(" days, balance of ") + arg("amount") + QStringLiteral(" outstanding.")
                           : QStringLiteral("لا نشاط منذ ") + arg("days") + QStringLiteral(" يوماً، ورصيد ") + arg("amount") + QStringLiteral(" ما زال قائماً.");
        // No days argument is read here: the sentence dates the balance from the opening instead
        // of counting from a last activity.
        case InsightKind::possibleOverdueSinceOpening:
            return english ? QStringLiteral("A balance of ") + arg("amount") + QStringLiteral(" has been outstanding since opening.")
                           : QStringLiteral("رصيد ") + arg("amount") + QStringLiteral(" قائم منذ الافتتاح.");
        case InsightKind::possibleDuplicate:
            return english ? QStringLiteral("Vouchers ") + arg("first") + QStringLiteral(" and ") + arg("second") + QStringLiteral(" both post ") + arg("amount") + QStringLiteral(" to ") + arg("ledger") + QStringLiteral(" within 48 hours.")
                           : QStringLiteral("المستندان ") + arg("first") + QStringLiteral(" و") + arg("second") + QStringLiteral(" يرحّلان معاً ") + arg("amount") + QStringLiteral(" إلى ") + arg("ledger") + QStringLiteral(" خلال ٤٨ ساعة.");
        case InsightKind::stockDepletion:
            return english ? QStringLiteral("At the last 90 days' average consumption, ") + arg("item") + QStringLiteral(" is projected to run out around ") + arg("date") + QStringLiteral(" (") + arg("qty") + QStringLiteral(" on hand).")
                           : QStringLiteral("بمتوسط الاستهلاك خلال آخر ٩٠ يوماً، يُتوقع نفاد ") + arg("item") + QStringLiteral(" حوالي ") + arg("date") + QStringLiteral(" (المتوفر ") + arg("qty") + QStringLiteral(").");
        // The quantity opens the English sentence but follows a word in Arabic; joining each
        // language separately leaves the order of the values free.
        case InsightKind::reorderLevel:
            return english ? arg("qty") + QStringLiteral(" on hand, at or below the reorder level of ") + arg("level") + QStringLiteral(" you set for this item.")
                           : QStringLiteral("المتوفر ") + arg("qty") + QStringLiteral("، عند حد إعادة الطلب ") + arg("level") + QStringLiteral(" الذي حددته لهذا الصنف أو أقل منه.");
        // One sentence serves the three: who acted and when. What was done is left to the title.
        case InsightKind::duplicateWarningOverridden:
        case InsightKind::approvalRejected:
        case InsightKind::auditActionOther:
            return english ? QStringLiteral("Operator #") + arg("operator") + QStringLiteral(" on ") + arg("date") + QStringLiteral(".")
                           : QStringLiteral("المشغّل رقم ") + arg("operator") + QStringLiteral(" بتاريخ ") + arg("date") + QStringLiteral(".");
    }
    return {};
}
