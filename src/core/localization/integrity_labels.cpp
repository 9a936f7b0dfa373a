/*
 * Words the findings of a check of the books, as a short title and a longer detail, in English or
 * Arabic. Both functions branch on the finding's check and read its named arguments; for a posted
 * voucher whose record disagrees they branch again on the argument called problem, and the two
 * chains have to recognise the same values. The title states what is wrong, and the detail
 * explains it and its consequences. Money arrives in minor units and is formatted here with the
 * caller's number of decimal places, while quantities, voucher numbers and identifiers are not
 * scaled.
 */
#include "core/localization/integrity_labels.h"

#include "core/localization/accounting_labels.h"
#include "core/money/money.h"

#include <QRegularExpression>

namespace {

// The voucher type of a duplicate-number finding, which the audit gives by its value name, as the
// Arabic reader knows it; a text that names no type is shown as it stands.
QString arabicTypeName(const QString& type) {
    // Looks the text up among the names of VoucherType. The result is empty when nothing matches,
    // so it has to be tested before it is dereferenced below.
    const std::optional<VoucherType> known = enumFromName<VoucherType>(type);
    return known ? voucherTypeLabel(AppLanguage::arabic, *known) : type;
}

}  // namespace

// Arguments are read inside the branch that needs them, so a finding has to carry just those of
// its own check. No amounts of money appear in the titles, which is why this function, unlike
// integrityDetail, takes no decimal places.
QString integrityTitle(AppLanguage language, const IntegrityFinding& finding) {
    const auto arg = [&](const char* key) { return finding.arg(QString::fromLatin1(key)); };
    // Names and numbers that stand out in a title go in straight double quotes.
    const auto quoted = [&](const char* key) { return u'"' + arg(key) + u'"'; };
    const bool english = language == AppLanguage::english;
    switch (finding.check) {
        case IntegrityCheck::damagedFile:
            return english ? QStringLiteral("The company file is damaged: restore a backup")
                           : QStringLiteral("ملف الشركة تالف: استعد نسخة احتياطية");
        case IntegrityCheck::trialBalance:
            return english ? QStringLiteral("The Trial Balance does not balance")
                           : QStringLiteral("ميزان المراجعة غير متوازن");
        case IntegrityCheck::ledgerBalanceReconciliation:
            return english ? quoted("ledger") + QStringLiteral("'s stored balance disagrees with its posted history")
                           : QStringLiteral("الرصيد المخزّن للحساب ") + quoted("ledger") + QStringLiteral(" لا يتفق مع سجل قيوده المرحّلة");
        case IntegrityCheck::voucherBalance:
            return english ? QStringLiteral("Voucher ") + quoted("voucher") + QStringLiteral(" does not balance")
                           : QStringLiteral("المستند ") + quoted("voucher") + QStringLiteral(" غير متوازن");
        case IntegrityCheck::stockQuantityReconciliation:
            return english ? quoted("item") + QStringLiteral("'s stored quantity disagrees with its posted movements")
                           : QStringLiteral("الكمية المخزّنة للصنف ") + quoted("item") + QStringLiteral(" لا تتفق مع حركاته المرحّلة");
        // The shortfall is a quantity and goes in as it arrives, unquoted. The title carries it
        // because the detail for this check reads no arguments.
        case IntegrityCheck::negativeStock:
            return english ? quoted("item") + QStringLiteral(" has gone negative (oversold by ") + arg("shortfall") + QStringLiteral(")")
                           : QStringLiteral("أصبح الصنف ") + quoted("item") + QStringLiteral(" سالباً (بيع بزيادة قدرها ") + arg("shortfall") + QStringLiteral(")");
        // English shows the type's value name as the audit gives it; Arabic looks it up to show a
        // label. The count also moves to the end in brackets there, so the Arabic noun does not
        // have to agree with the number.
        case IntegrityCheck::duplicateVoucherNumber:
            return english ? QStringLiteral("Voucher number ") + quoted("number") + QStringLiteral(" is used ") + arg("count") + QStringLiteral(" times for ") + arg("type")
                           : QStringLiteral("رقم المستند ") + quoted("number") + QStringLiteral(" مكرّر في مستندات من نوع ") + arabicTypeName(arg("type")) + QStringLiteral(" (عدد المرات: ") + arg("count") + QStringLiteral(")");
        case IntegrityCheck::orphanedBillAllocation:
            return english ? QStringLiteral("A bill settlement points at a bill that no longer exists")
                           : QStringLiteral("تسوية فاتورة تشير إلى فاتورة لم تعد موجودة");
        case IntegrityCheck::auditLogChain:
            return english ? QStringLiteral("The tamper-evident audit log chain is broken")
                           : QStringLiteral("سلسلة سجل التدقيق المقاومة للعبث مكسورة");
        // One check covers five disagreements between the audit trail and the books, told apart by
        // problem: unrecorded, notPosted, gone, number, and a differing total as the remainder.
        // The braces give problem its own scope, so that a case added later does not jump past its
        // initialisation.
        case IntegrityCheck::postedVoucherRecord: {
            const QString problem = arg("problem");
            if (problem == QLatin1String("unrecorded")) {
                return english ? QStringLiteral("Posted voucher ") + quoted("voucher") + QStringLiteral(" has no record of its posting in the audit trail")
                               : QStringLiteral("المستند المرحّل ") + quoted("voucher") + QStringLiteral(" ليس له قيد ترحيل في سجل التدقيق");
            }
            if (problem == QLatin1String("notPosted")) {
                return english ? QStringLiteral("Voucher ") + quoted("voucher") + QStringLiteral(" was posted but is no longer posted")
                               : QStringLiteral("المستند ") + quoted("voucher") + QStringLiteral(" رُحّل لكنه لم يعد مرحّلاً");
            }
            if (problem == QLatin1String("gone")) {
                return english ? QStringLiteral("Posted voucher ") + quoted("voucher") + QStringLiteral(" is missing from the books")
                               : QStringLiteral("المستند المرحّل ") + quoted("voucher") + QStringLiteral(" مفقود من الدفاتر");
            }
            if (problem == QLatin1String("number")) {
                return english ? QStringLiteral("Posted voucher ") + quoted("voucher") + QStringLiteral(" was posted under another number")
                               : QStringLiteral("المستند المرحّل ") + quoted("voucher") + QStringLiteral(" رُحّل برقم آخر");
            }
            // No test guards this one: a total mismatch lands here, and so does a problem text
            // that is empty or not listed above. A new kind of disagreement needs its own branch
            // before this line, and one in integrityDetail, or it is reported as a wrong total.
            return english ? QStringLiteral("Posted voucher ") + quoted("voucher") + QStringLiteral("'s total differs from the total it was posted with")
                           : QStringLiteral("مجموع المستند المرحّل ") + quoted("voucher") + QStringLiteral(" يختلف عن المجموع الذي رُحّل به");
        }
    }
    // A check value with no case gives an empty title rather than an error; with no default label
    // the compiler can point out a new enumerator.
    return {};
}

// decimalPlaces is the number of digits after the point in the amounts: 1234500 stands for
// 12,345.00 with 2 places but for 1,234.500 with 3, so a wrong value misstates the figures by a
// power of ten without any error.
QString integrityDetail(AppLanguage language, const IntegrityFinding& finding, std::int64_t decimalPlaces) {
    const auto arg = [&](const char* key) { return finding.arg(QString::fromLatin1(key)); };
    // Amounts travel in minor units; the reader sees them as the books show money, grouped
    // (12,345.00, not 1234500).
    const auto amount = [&](const char* key) {
        const QString text = arg(key);
        // Static, so the pattern is compiled once and reused by later calls. The anchors at both
        // ends demand that the whole text be digits with at most one leading minus: 1234500 and
        // -50 pass, while 12.50, +5 and an empty text do not.
        static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
        // Checked before conversion so that BigInt is handed a plain integer. Text that fails is
        // shown as it came: an empty one leaves a gap in the sentence, and a figure already
        // written as 12.50 is not scaled a second time.
        if (!wholeNumber.match(text).hasMatch()) return text;
        // The value goes from text to BigInt directly, without passing through a fixed-width
        // integer, so the conversion sets no 64-bit limit on a long total.
        return Money(BigInt(text.toStdString()), decimalPlaces, QString()).formatNumberOnly();
    };
    const bool english = language == AppLanguage::english;
    switch (finding.check) {
        // No figures are quoted, in line with the text's own warning that none can be trusted. The
        // screen's name and the shortcut Ctrl+Alt+B are written into the sentences, here and in
        // the closing words for posted vouchers, in both languages, so a changed shortcut means
        // four edits.
        case IntegrityCheck::damagedFile:
            return english ? QStringLiteral("SQLite's own check of this company's file found damaged pages, so none of its figures can be trusted and the other checks were not run. Writing to a damaged file can spread the damage: stop entering anything in this company, restore its latest backup in Backup & Restore (Ctrl+Alt+B), then enter again whatever was posted after that backup.")
                           : QStringLiteral("وجد فحص قاعدة البيانات لملف هذه الشركة صفحات تالفة، فلا يمكن الوثوق بأي رقم فيه ولم تُشغَّل الفحوص الأخرى. قد تزيد الكتابة في ملف تالف التلف: توقف عن إدخال أي شيء في هذه الشركة، واستعد آخر نسخة احتياطية لها من النسخ الاحتياطي والاستعادة (Ctrl+Alt+B)، ثم أدخل من جديد ما رُحّل بعد تلك النسخة.");
        case IntegrityCheck::trialBalance:
            return english ? QStringLiteral("Every ledger's balance should sum to exactly zero under double-entry, but the actual sum across all ledgers is ") + amount("total") + QStringLiteral(". This should be structurally impossible through normal posting — it points at a bug or a database edit made outside the app.")
                           : QStringLiteral("ينبغي أن يكون مجموع أرصدة كل الحسابات صفراً تماماً وفق القيد المزدوج، لكن المجموع الفعلي عبر كل الحسابات هو ") + amount("total") + QStringLiteral(". هذا يُفترض أن يكون مستحيلاً بنيوياً عبر الترحيل الطبيعي — ويشير إلى خلل برمجي أو تعديل على قاعدة البيانات تم خارج التطبيق.");
        case IntegrityCheck::ledgerBalanceReconciliation:
            return english ? QStringLiteral("The stored balance is ") + amount("stored") + QStringLiteral(", but recomputing from the opening balance plus every posted voucher entry gives ") + amount("recomputed") + QStringLiteral(". Every report that reads this ledger's balance directly (Trial Balance, Balance Sheet, Ledgers screen) is showing the wrong figure until this is corrected.")
                           : QStringLiteral("الرصيد المخزّن هو ") + amount("stored") + QStringLiteral("، لكن إعادة الاحتساب من الرصيد الافتتاحي مضافاً إليه كل قيود المستندات المرحّلة تعطي ") + amount("recomputed") + QStringLiteral(". كل تقرير يقرأ رصيد هذا الحساب مباشرة يعرض رقماً خاطئاً إلى أن يُصحَّح هذا.");
        case IntegrityCheck::voucherBalance:
            return english ? QStringLiteral("Its debit and credit lines sum to ") + amount("sum") + QStringLiteral(" instead of zero. Posting itself always rejects an unbalanced voucher, so this can only happen from a database edit made outside the app after the fact — there is no safe automatic fix, since which side is wrong isn't knowable from here. Reversing this voucher and re-entering it correctly is the safe path.")
                           : QStringLiteral("مجموع بنوده المدينة والدائنة يساوي ") + amount("sum") + QStringLiteral(" بدلاً من صفر. الترحيل نفسه يرفض دائماً أي مستند غير متوازن، فلا يمكن أن يحدث هذا إلا بتعديل على قاعدة البيانات تم خارج التطبيق لاحقاً — ولا يوجد إصلاح تلقائي آمن، إذ لا يمكن معرفة أي الجانبين خاطئ من هنا. عكس هذا المستند وإعادة إدخاله بشكل صحيح هو المسار الآمن.");
        // The same two argument names as in the ledger check, but here they are quantities, so
        // they go through arg. Sent through amount, a whole quantity of 50 would be taken for
        // minor units and read 0.50 with two decimal places.
        case IntegrityCheck::stockQuantityReconciliation:
            return english ? QStringLiteral("The stored on-hand quantity is ") + arg("stored") + QStringLiteral(", but recomputing from the opening quantity plus every posted inventory movement gives ") + arg("recomputed") + QStringLiteral(". Stock Summary, Stock Ageing, and the Balance Sheet's Stock-in-Hand line all use this stored figure.")
                           : QStringLiteral("الكمية المتوفرة المخزّنة هي ") + arg("stored") + QStringLiteral("، لكن إعادة الاحتساب من الكمية الافتتاحية مضافاً إليها كل حركات المخزون المرحّلة تعطي ") + arg("recomputed") + QStringLiteral(". ملخص المخزون وأعمار المخزون وسطر المخزون المتوفر في الميزانية العمومية كلها تستخدم هذا الرقم المخزّن.");
        case IntegrityCheck::negativeStock:
            return english ? QStringLiteral("More has been sold or transferred out than was ever purchased or opened with. This is usually a data-entry problem (a sale posted before its matching purchase) rather than a bug — the valuation engine values the shortfall at the last known rate rather than throwing, so cost figures for this item may be less precise until the missing purchase is posted.")
                           : QStringLiteral("بيع أو حُوّل خارجاً أكثر مما اشتُري أو افتُتح به. هذا عادةً مشكلة إدخال بيانات (بيع رُحّل قبل عملية الشراء المقابلة) لا خلل برمجي — ومحرك التقييم يقيّم العجز بآخر سعر معروف بدلاً من التوقف، فقد تكون أرقام التكلفة لهذا الصنف أقل دقة حتى تُرحّل عملية الشراء الناقصة.");
        // The Arabic sentence swaps the comma and space between identifiers for the Arabic comma:
        // 12, 15 becomes 12، 15. The lambda returns a string by value, so replace edits a copy and
        // the finding keeps its text.
        case IntegrityCheck::duplicateVoucherNumber:
            return english ? QStringLiteral("Two or more posted vouchers of the same type share this number (voucher IDs: ") + arg("ids") + QStringLiteral("). This doesn't break any calculation, but it makes the number ambiguous on a printed document or when a customer quotes it back to you.")
                           : QStringLiteral("يتشارك مستندان مرحّلان أو أكثر من النوع نفسه هذا الرقم (معرّفات المستندات: ") + arg("ids").replace(QStringLiteral(", "), QStringLiteral("، ")) + QStringLiteral("). لا يُخل هذا بأي احتساب، لكنه يجعل الرقم ملتبساً على مستند مطبوع أو حين يذكره لك عميل.");
        case IntegrityCheck::orphanedBillAllocation:
            return english ? QStringLiteral("Allocation #") + arg("allocation") + QStringLiteral(" (from voucher #") + arg("voucher") + QStringLiteral(") references bill reference #") + arg("bill") + QStringLiteral(", which doesn't exist. The Outstanding Receivables/Payables report silently skips this allocation, so a bill it was meant to partially settle may show more outstanding than it should.")
                           : QStringLiteral("التخصيص رقم ") + arg("allocation") + QStringLiteral(" (من المستند رقم ") + arg("voucher") + QStringLiteral(") يشير إلى مرجع الفاتورة رقم ") + arg("bill") + QStringLiteral(" وهو غير موجود. يتخطى تقرير الذمم المدينة والدائنة القائمة هذا التخصيص بصمت، فقد تظهر فاتورة كان يُفترض أن يسوّيها جزئياً بمبلغ قائم أكبر مما ينبغي.");
        case IntegrityCheck::auditLogChain:
            return english ? QStringLiteral("Each compliance log entry is supposed to hash-chain to the one before it. Somewhere in that chain, an entry's recomputed hash no longer matches what was stored, or a link to the previous entry is missing — meaning a log entry (or the record it describes) was altered after the fact outside the app's own write path. There is no automatic fix for this one: it needs a human to establish what actually happened.")
                           : QStringLiteral("يُفترض أن يرتبط كل قيد في سجل الالتزام بالقيد الذي يسبقه عبر سلسلة تجزئة. في مكان ما من تلك السلسلة، لم تعد التجزئة المُعاد احتسابها لأحد القيود تطابق ما هو مخزّن، أو أن الرابط إلى القيد السابق مفقود — ما يعني أن قيداً في السجل عُدّل لاحقاً خارج مسار الكتابة الخاص بالتطبيق. لا يوجد إصلاح تلقائي لهذه الحالة: تحتاج إلى إنسان يحدد ما حدث فعلاً.");
        case IntegrityCheck::postedVoucherRecord: {
            // What the log recorded against what the books hold now.
            const QString problem = arg("problem");
            // Filled by exactly one branch below with the sentence specific to the problem. Each
            // ends in a space, because the closing words are appended to it directly.
            QString what;
            if (problem == QLatin1String("unrecorded")) {
                what = english ? QStringLiteral("The books hold this voucher as posted, but the audit trail has no record of it being posted or reversed. ")
                               : QStringLiteral("تحتفظ الدفاتر بهذا المستند مرحّلاً، لكن سجل التدقيق لا يتضمن أي قيد بترحيله أو عكسه. ");
            } else if (problem == QLatin1String("notPosted")) {
                what = english ? QStringLiteral("The audit trail records this voucher as posted, but the books no longer hold it as posted. ")
                               : QStringLiteral("يسجّل سجل التدقيق هذا المستند مرحّلاً، لكن الدفاتر لم تعد تحتفظ به مرحّلاً. ");
            } else if (problem == QLatin1String("gone")) {
                what = english ? QStringLiteral("The audit trail records this voucher (ID ") + arg("id") + QStringLiteral(") as posted, but it is no longer in the books, nor are its lines. ")
                               : QStringLiteral("يسجّل سجل التدقيق هذا المستند (المعرّف ") + arg("id") + QStringLiteral(") مرحّلاً، لكنه لم يعد في الدفاتر ولا بنوده. ");
            } else if (problem == QLatin1String("number")) {
                // The arguments recorded and stored hold voucher numbers here and totals in the
                // last branch. Numbers are quoted and left as they are: a voucher numbered 1234500
                // sent through amount would read 12,345.00 with two decimal places.
                what = english ? QStringLiteral("It was posted as ") + u'"' + arg("recorded") + u'"' + QStringLiteral(", but the books now number it ") + u'"' + arg("stored") + QStringLiteral("\". ")
                               : QStringLiteral("رُحّل بالرقم \"") + arg("recorded") + QStringLiteral("\"، لكن الدفاتر ترقّمه الآن \"") + arg("stored") + QStringLiteral("\". ");
            } else {
                // An unknown problem ends up here too, as it does in the title; recorded and
                // stored are then formatted as money if they are whole numbers.
                what = english ? QStringLiteral("It was posted with a total of ") + amount("recorded") + QStringLiteral(", but its lines in the books now total ") + amount("stored") + QStringLiteral(". ")
                               : QStringLiteral("رُحّل بمجموع ") + amount("recorded") + QStringLiteral("، لكن مجموع بنوده في الدفاتر الآن ") + amount("stored") + QStringLiteral(". ");
            }
            // Shared by the five problems, since the conclusion is the same whichever one was
            // found: what says how the two sides differ, and this part says where that points and
            // what to compare. The ternary needs its brackets because + binds tighter than the
            // conditional operator.
            return what + (english ? QStringLiteral("A posted voucher never changes inside the app: a correction is a reversing voucher, and each posting and reversal is recorded. So the books were changed outside the app after the fact, even if the stored balances were made to agree. There is no automatic fix: compare the books with the latest backup in Backup & Restore (Ctrl+Alt+B) to establish what actually happened.")
                                   : QStringLiteral("لا يتغير المستند المرحّل داخل التطبيق أبداً: التصحيح يكون بمستند عكسي، ويُسجَّل كل ترحيل وكل عكس. لذا عُدّلت الدفاتر خارج التطبيق لاحقاً، حتى لو جُعلت الأرصدة المخزّنة متفقة. لا يوجد إصلاح تلقائي: قارن الدفاتر بآخر نسخة احتياطية من النسخ الاحتياطي والاستعادة (Ctrl+Alt+B) لتحديد ما حدث فعلاً."));
        }
    }
    // As in integrityTitle, a value without a case gives empty text, so a new check has to be
    // added to both switches.
    return {};
}
