/*
 * Turns an exception into text for the user, in English or Arabic. The exception_ptr overload
 * rethrows to recover the type, passes standard exceptions to the other overload and treats thrown
 * strings as bare text. sentenceForException() then tries the known types in a fixed order, and
 * the first match gives the sentence; helpers that return an optional use an empty one to mean
 * "not mine, go on". What matches no type is searched for SQLite's read-only wording and otherwise
 * gets the generic sentence. The functions keep no state, so they depend only on their arguments.
 */
#include "core/errors/friendly_error_message.h"

#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "data/db/open_elsewhere.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/system_errors.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/company_file_missing_exception.h"
#include "data/repositories/year_close.h"
#include "data/refusal/refusal.h"
#include "data/refusal/refusal_message.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/stock_transfer_repository.h"
#include "data/repositories/zatca/zatca_api_exception.h"
#include "data/repositories/zatca/zatca_chain_conflict_exception.h"
#include "data/repositories/zatca/zatca_onboarding_exception.h"
#include "core/platform/secret_store.h"
#include "data/repositories/zatca/zatca_csr.h"
#include "data/repositories/zatca/zatca_format_error.h"
#include "data/repositories/zatca/zatca_gateway_address.h"

#include <sqlite3.h>

#include <optional>
#include <string>

namespace {

// The last resort: used when no type or text matches, when building a better sentence throws, and
// after some switches for a value outside their cases.
QString genericSentence(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("Something went wrong. Please try again.")
                                            : QStringLiteral("حدث خطأ. حاول مرة أخرى.");
}

// SQLite refuses writes to a database opened read-only, which is how a closed fiscal year is opened.
std::optional<QString> closedYearSentence(AppLanguage language, const QString& errorText) {
    // Recognised by wording, not by type, so it also works for thrown strings. SQLite's "attempt
    // to write a readonly database" matches; the search is case-sensitive. Other causes can carry
    // the same words, which is why companyFileSentence() is asked first for typed errors.
    if (!errorText.contains(QLatin1String("readonly database"))) return std::nullopt;
    return language == AppLanguage::english
               ? QStringLiteral("This year is closed and cannot be changed. Return to the open year to make entries.")
               : QStringLiteral("هذه السنة مقفلة ولا يمكن تغييرها. عد إلى السنة المفتوحة لإدخال القيود.");
}

// Why a company file was not taken for a backup or a restore.
QString backupRefusalSentence(AppLanguage language, BackupRefusal refusal) {
    const bool english = language == AppLanguage::english;
    // With no default label, a compiler can warn when a new refusal has no sentence.
    switch (refusal) {
    case BackupRefusal::missing:
        return english ? QStringLiteral("The file is not there any more.") : QStringLiteral("الملف لم يعد موجودًا.");
    case BackupRefusal::notADatabase:
        return english ? QStringLiteral("The file is not a database, or it is damaged.")
                       : QStringLiteral("الملف ليس قاعدة بيانات، أو أنه تالف.");
    case BackupRefusal::notACompanyFile:
        return english ? QStringLiteral("The file is a database, but not a Kelvaro company file.")
                       : QStringLiteral("الملف قاعدة بيانات، لكنه ليس ملف شركة من كلفارو.");
    case BackupRefusal::fromNewerVersion:
        return english ? QStringLiteral("The file was made by a newer version of Kelvaro. Update Kelvaro first.")
                       : QStringLiteral("الملف أُنشئ بإصدار أحدث من كلفارو. حدّث كلفارو أولًا.");
    case BackupRefusal::inUse:
        return english ? QStringLiteral("The file is open, in Kelvaro or another program. Choose a backup copy, or close it there first.")
                       : QStringLiteral("الملف مفتوح في كلفارو أو في برنامج آخر. اختر نسخة احتياطية، أو أغلقه هناك أولًا.");
    }
    // Reached only by a value that has no case above.
    return genericSentence(language);
}

// "1/7/2024": day, month and year without leading zeros.
QString calendarDay(const QDateTime& dateTime) {
    // The date is taken as the value holds it, with no conversion to another time zone, so a day
    // cannot shift on the way to the sentence.
    const QDate day = dateTime.date();
    // Day before month in both languages: the last day of December 2024 reads "31/12/2024".
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

// The first two refusals are about the kind of voucher and return at once. Only notEnoughStock
// leaves the switch, and only then are the shortfalls read.
QString stockLineSentence(AppLanguage language, const StockLineRefusedException& error) {
    const bool english = language == AppLanguage::english;
    switch (error.refusal()) {
        case StockLineRefusal::notAStockVoucher:
            return english ? QStringLiteral("This type of voucher does not move stock. Remove the stock lines.")
                           : QStringLiteral("هذا النوع من المستندات لا يحرّك المخزون. احذف سطور المخزون.");
        case StockLineRefusal::wrongDirection:
            return english ? QStringLiteral("Stock comes in on a purchase or a credit note and goes out on a sale or a debit note.")
                           : QStringLiteral("يدخل المخزون في المشتريات أو الإشعار الدائن، ويخرج في المبيعات أو الإشعار المدين.");
        case StockLineRefusal::notEnoughStock:
            break;
    }
    // Figures are given only for a single shortfall, where they are unambiguous; front() relies on
    // this test. With 10 needed and 4 available the English reads "10 needed, 4 available".
    if (error.shortfalls().size() == 1) {
        const QString needed = bigIntToString(error.shortfalls().front().needed);
        const QString available = bigIntToString(error.shortfalls().front().available);
        return english ? QStringLiteral("There is not enough stock at that location on that date: ") + needed + QStringLiteral(" needed, ") + available + QStringLiteral(" available. Enter the purchase first, or allow selling before stock is entered in Company Settings.")
                       : QStringLiteral("لا يوجد مخزون كافٍ في ذلك الموقع في ذلك التاريخ: المطلوب ") + needed + QStringLiteral("، والمتوفر ") + available + QStringLiteral(". أدخل الشراء أولًا، أو اسمح بالبيع قبل إدخال المخزون من إعدادات الشركة.");
    }
    // With several shortfalls only their number is told: three entries read "at 3 locations",
    // without the single quantities.
    const QString count = QString::number(error.shortfalls().size());
    return english ? QStringLiteral("There is not enough stock at ") + count + QStringLiteral(" locations on that date. Enter the purchases first, or allow selling before stock is entered in Company Settings.")
                   : QStringLiteral("لا يوجد مخزون كافٍ في ") + count + QStringLiteral(" مواقع في ذلك التاريخ. أدخل المشتريات أولًا، أو اسمح بالبيع قبل إدخال المخزون من إعدادات الشركة.");
}

// The accounting engine's refusals that carry data worth telling.
std::optional<QString> accountingSentence(AppLanguage language, const std::exception& error) {
    // Each test is a pointer dynamic_cast, which gives null for another type instead of throwing,
    // so the tests can follow one another until one fits. sentenceForException() calls this first,
    // so these sentences win over the later ones for a type that would match both.
    const bool english = language == AppLanguage::english;
    if (dynamic_cast<const UnbalancedVoucherException*>(&error)) {
        return english ? QStringLiteral("Dr and Cr must match before you can post it.")
                       : QStringLiteral("يجب أن يتساوى المدين والدائن قبل الترحيل.");
    }
    // The prefix is written into both sentences, so they must change together with the rule that
    // reserves it.
    if (dynamic_cast<const ReservedVoucherNumberException*>(&error)) {
        return english ? QStringLiteral("Voucher numbers starting with REV- are kept for reversals. Choose another number.")
                       : QStringLiteral("أرقام المستندات التي تبدأ بـ REV- محجوزة لقيود العكس. اختر رقمًا آخر.");
    }
    if (dynamic_cast<const VoucherNumberRequiredException*>(&error)) {
        return english ? QStringLiteral("Enter a voucher number.")
                       : QStringLiteral("أدخل رقم المستند.");
    }
    // The number is quoted so that the user can see which one clashed, and the sentence asks for
    // another instead of a retry, which would clash again.
    if (const auto* duplicate = dynamic_cast<const DuplicateVoucherNumberException*>(&error)) {
        const QString& number = duplicate->number();
        // A number such as INV-12 mixes Latin letters, a hyphen and digits, whose order can change
        // on screen inside right-to-left text. The Arabic sentence therefore passes it through
        // isolatedIn(); the English one runs left to right and takes it as it is.
        return english ? QStringLiteral("The number ") + number + QStringLiteral(" is already used. Choose another number.")
                       : QStringLiteral("الرقم ") + isolatedIn(AppLanguage::arabic, number) + QStringLiteral(" مستخدم من قبل. اختر رقمًا آخر.");
    }
    // Both ends of the year are shown, so the user can pick a valid date without looking it up. A
    // calendar year reads "from 1/1/2024 to 31/12/2024".
    if (const auto* outside = dynamic_cast<const VoucherDateOutsideFiscalYearException*>(&error)) {
        const QString firstDay = calendarDay(outside->period().firstDay);
        const QString lastDay = calendarDay(outside->period().lastDay);
        return english ? QStringLiteral("The date is outside this fiscal year, which runs from ") + firstDay + QStringLiteral(" to ") + lastDay + QStringLiteral(". Choose a date inside it.")
                       : QStringLiteral("التاريخ خارج هذه السنة المالية، وهي من ") + firstDay + QStringLiteral(" إلى ") + lastDay + QStringLiteral(". اختر تاريخًا داخلها.");
    }
    // Only the bill's reference is told, not the amounts. The way out is in the sentence: the
    // excess goes on a line of its own.
    if (const auto* allocation = dynamic_cast<const BillAllocationRefusedException*>(&error)) {
        const QString& reference = allocation->billReference();
        return english ? QStringLiteral("More is set against bill ") + reference + QStringLiteral(" than it has open. Put the rest on its own line, on account or against another bill.")
                       : QStringLiteral("المبلغ المخصوم من الفاتورة ") + reference + QStringLiteral(" أكبر من المفتوح منها. ضع الباقي في سطر مستقل، على الحساب أو مقابل فاتورة أخرى.");
    }
    // In English the action label runs on after "to", so guardedActionLabel() has to give words
    // that read as a verb phrase there. The Arabic sets it in brackets, where it need not fit the
    // grammar of the sentence.
    if (const auto* denied = dynamic_cast<const PermissionDeniedException*>(&error)) {
        const QString roleLabel = operatorRoleLabel(language, denied->role());
        const QString actionLabel = guardedActionLabel(language, denied->action());
        return english ? QStringLiteral("Your role (") + roleLabel + QStringLiteral(") does not allow you to ") + actionLabel + QStringLiteral(".")
                       : QStringLiteral("دورك (") + roleLabel + QStringLiteral(") لا يسمح بهذا الإجراء (") + actionLabel + QStringLiteral(").");
    }
    // A refused stock line has several reasons of its own, so its wording is left to
    // stockLineSentence().
    if (const auto* stock = dynamic_cast<const StockLineRefusedException*>(&error)) return stockLineSentence(language, *stock);
    // A transfer larger than its source holds is told with the figures: trying again cannot help.
    if (const auto* shortfall = dynamic_cast<const InsufficientStockAtLocationException*>(&error)) {
        // Both amounts are printed as bigIntToString() gives them, with no unit added. With 5 held
        // and 8 asked for the English reads "Only 5 available at this location, cannot transfer
        // 8."
        const QString available = bigIntToString(shortfall->availableMinor());
        const QString asked = bigIntToString(shortfall->askedMinor());
        return english ? QStringLiteral("Only ") + available + QStringLiteral(" available at this location, cannot transfer ") + asked + QStringLiteral(".")
                       : QStringLiteral("المتوفر في هذا الموقع ") + available + QStringLiteral(" فقط، لا يمكن تحويل ") + asked + QStringLiteral(".");
    }
    if (const auto* backup = dynamic_cast<const BackupRefusedException*>(&error)) return backupRefusalSentence(language, backup->refusal());
    // The sentence says that the year was not closed, so this exception fits only where closing a
    // year is what failed. A missing file met while opening a year has its own type, told in
    // companyFileSentence().
    if (dynamic_cast<const YearFileMissingException*>(&error)) {
        return english ? QStringLiteral("The file of this year is missing, so the year was not closed. Restore it from a backup first.")
                       : QStringLiteral("ملف هذه السنة مفقود، فلم تُقفل السنة. استعده من نسخة احتياطية أولًا.");
    }
    // Not a failure: the caller goes on to the other kinds of error.
    return std::nullopt;
}

// Shared by DiskFullException and by SQLite errors that isDiskFull() recognises, so a full disk
// reads the same whichever way it was noticed. It says that nothing was saved, which must hold
// wherever either is thrown.
QString diskFullSentence(AppLanguage language) {
    return language == AppLanguage::english
               ? QStringLiteral("The disk is full, so this was not saved. Free some space on the disk, then try again.")
               : QStringLiteral("القرص ممتلئ، فلم يُحفظ هذا. وفّر بعض المساحة على القرص، ثم حاول مرة أخرى.");
}

// Shared by CompanyFileInUseException and SQLite's busy code. Both mean that someone else holds
// the file, so the advice is to close it there before trying again.
QString inUseSentence(AppLanguage language) {
    return language == AppLanguage::english
               ? QStringLiteral("The company file is in use by another program, or by Kelvaro open a second time, so this could not be done. Close it there, then try again.")
               : QStringLiteral("ملف الشركة مستخدم في برنامج آخر، أو في كلفارو مفتوحًا مرة ثانية، فتعذّر إتمام ذلك. أغلقه هناك، ثم حاول مرة أخرى.");
}

// SQLite cannot make a file, or the files it keeps beside one, where the books are kept.
QString folderNotWritableSentence(AppLanguage language) {
    return language == AppLanguage::english
               ? QStringLiteral("The folder that holds the company files cannot be written, so nothing was saved. Allow changes to the Documents folder, then try again.")
               : QStringLiteral("لا يمكن الكتابة في المجلد الذي يحفظ ملفات الشركات، فلم يُحفظ شيء. اسمح بالتغيير في مجلد المستندات، ثم حاول مرة أخرى.");
}

// What the state of a company file stops, trying again cannot mend: each is told with what to do.
std::optional<QString> companyFileSentence(AppLanguage language, const std::exception& error) {
    // Goes from the particular to the general: the program's own exception types, then SQLite
    // errors told apart by finer tests, and last the primary result code. Moving a later test up
    // would hide the more exact sentence of an earlier one. An empty result lets the caller go on
    // to its remaining checks.
    const bool english = language == AppLanguage::english;
    if (const auto* missing = dynamic_cast<const CompanyFileMissingException*>(&error)) {
        // A file name is left-to-right text with dots and perhaps digits, so it is isolated in the
        // language of the sentence before it is placed between brackets.
        const QString file = isolatedIn(language, missing->fileName());
        // One exception type covers two states. An empty file exists but holds no books, so it is
        // not called missing; the remedy is the same for both.
        if (missing->isEmpty()) {
            return english ? QStringLiteral("This year's books file (") + file + QStringLiteral(") is empty, so it was not opened. Restore the file from a backup.")
                           : QStringLiteral("ملف دفاتر هذه السنة (") + file + QStringLiteral(") فارغ، فلم يُفتح. استعد الملف من نسخة احتياطية.");
        }
        return english ? QStringLiteral("This year's books file (") + file + QStringLiteral(") is missing, so it was not opened. Restore the file from a backup.")
                       : QStringLiteral("ملف دفاتر هذه السنة (") + file + QStringLiteral(") مفقود، فلم يُفتح. استعد الملف من نسخة احتياطية.");
    }
    // Told apart from damage because the file is sound: a newer program can read it, and restoring
    // a backup would be the wrong advice.
    if (dynamic_cast<const NewerSchemaException*>(&error)) {
        return english ? QStringLiteral("The company file was made by a newer version of Kelvaro. Update Kelvaro first.")
                       : QStringLiteral("ملف الشركة أُنشئ بإصدار أحدث من كلفارو. حدّث كلفارو أولًا.");
    }
    if (dynamic_cast<const DiskFullException*>(&error)) return diskFullSentence(language);
    if (dynamic_cast<const CompanyFileInUseException*>(&error)) return inUseSentence(language);
    if (dynamic_cast<const FolderNotWritableException*>(&error)) return folderNotWritableSentence(language);
    const auto* sqlite = dynamic_cast<const SqliteException*>(&error);
    // From here on only SQLite errors are looked at; the lines below may use the pointer freely.
    if (!sqlite) return std::nullopt;
    // Asked before the codes, because the switch below has no case for a full disk and would leave
    // the error to the generic sentence.
    if (isDiskFull(*sqlite)) return diskFullSentence(language);
    // Comes before the search for "readonly database" in sentenceForException(): a write-protected
    // file whose error carries those words would otherwise be told as a closed year. The pointer
    // is null for SQLite errors of another class, and the && then skips the call.
    if (const auto* system = dynamic_cast<const SqliteSystemException*>(sqlite); system && system->isFileWriteProtected()) {
        return english ? QStringLiteral("The company file cannot be written: it is set to read only, or this user may not change it. Nothing was saved. Allow changes to the file, then try again.")
                       : QStringLiteral("لا يمكن الكتابة في ملف الشركة: فهو للقراءة فقط، أو لا يُسمح لهذا المستخدم بتغييره. لم يُحفظ شيء. اسمح بتغيير الملف، ثم حاول مرة أخرى.");
    }
    // These are extended codes and have to be compared whole. SQLITE_READONLY_DIRECTORY is 1544,
    // and 1544 & 0xff is 8, plain SQLITE_READONLY; after the mask below it could no longer be told
    // from a write to a database opened read-only.
    if (sqlite->code() == SQLITE_READONLY_DIRECTORY || sqlite->code() == SQLITE_READONLY_CANTINIT) {
        return folderNotWritableSentence(language);
    }
    // The low byte of an extended code is its primary code, so one case covers a whole family.
    // SQLITE_BUSY_SNAPSHOT, for example, is 517, and 517 & 0xff is 5, which is SQLITE_BUSY.
    switch (sqlite->code() & 0xff) {
    // A file that cannot be opened is put down to the folder. A year's file that is missing or
    // empty has its own exception above and does not come this way when that is what was thrown.
    case SQLITE_CANTOPEN:
        return folderNotWritableSentence(language);
    case SQLITE_BUSY:
        return inUseSentence(language);
    // Damage inside a database and a file that is no database at all ask the same of the user, so
    // the two codes share one sentence.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return english ? QStringLiteral("The company file is damaged, so it cannot be read. Restore it from a backup.")
                       : QStringLiteral("ملف الشركة تالف، فلا يمكن قراءته. استعده من نسخة احتياطية.");
    // Plain SQLITE_READONLY ends here too. It is left unanswered on purpose of order: the caller's
    // text search then tells it as a closed year when the message has SQLite's wording.
    default:
        return std::nullopt;
    }
}

// An environment that was not given yields an empty label. The sentence for otherEnvironment
// places the label in its middle, so whoever throws that failure has to fill the environment in.
QString environmentLabel(AppLanguage language, const std::optional<ZatcaApiEnvironment>& environment) {
    if (!environment) return {};
    const bool english = language == AppLanguage::english;
    switch (*environment) {
        case ZatcaApiEnvironment::production:
            return english ? QStringLiteral("Production") : QStringLiteral("بيئة الإنتاج");
        case ZatcaApiEnvironment::simulation:
            return english ? QStringLiteral("Simulation") : QStringLiteral("بيئة المحاكاة");
        case ZatcaApiEnvironment::developerPortal:
            return english ? QStringLiteral("Developer portal (testing only)") : QStringLiteral("بوابة المطورين (للاختبار فقط)");
    }
    return {};
}

// Two properties choose among six labels: simplified or standard, and invoice, credit note or
// debit note. The English labels start in lower case because they stand inside a sentence, after
// "the".
QString documentLabel(AppLanguage language, const std::optional<ZatcaComplianceDocument>& document) {
    if (!document) return {};
    const bool english = language == AppLanguage::english;
    // A simplified credit note gives "simplified credit note", and the same type with isSimplified
    // false gives "standard credit note" from the other switch.
    if (document->isSimplified) {
        switch (document->type) {
            case ZatcaDocumentType::invoice:
                return english ? QStringLiteral("simplified tax invoice") : QStringLiteral("الفاتورة الضريبية المبسطة");
            case ZatcaDocumentType::creditNote:
                return english ? QStringLiteral("simplified credit note") : QStringLiteral("الإشعار الدائن للفاتورة المبسطة");
            case ZatcaDocumentType::debitNote:
                return english ? QStringLiteral("simplified debit note") : QStringLiteral("الإشعار المدين للفاتورة المبسطة");
        }
    } else {
        switch (document->type) {
            case ZatcaDocumentType::invoice:
                return english ? QStringLiteral("standard tax invoice") : QStringLiteral("الفاتورة الضريبية");
            case ZatcaDocumentType::creditNote:
                return english ? QStringLiteral("standard credit note") : QStringLiteral("الإشعار الدائن للفاتورة الضريبية");
            case ZatcaDocumentType::debitNote:
                return english ? QStringLiteral("standard debit note") : QStringLiteral("الإشعار المدين للفاتورة الضريبية");
        }
    }
    // A type with no case above falls out of either switch to this empty label.
    return {};
}

// Worded for this sentence; the onboarding form has its own, different texts for the same problems.
QString csrProblemSentence(AppLanguage language, ZatcaCsrProblem problem) {
    // Only words the problem; the values themselves are not looked at here. The limits named in
    // the texts, such as 15 digits or a two-letter code, must therefore be kept in step with the
    // check that reports the problem.
    const bool english = language == AppLanguage::english;
    switch (problem) {
        case ZatcaCsrProblem::commonName:
            return english ? QStringLiteral("Common name is required: the name or asset tag of this solution unit.")
                           : QStringLiteral("الاسم الشائع مطلوب: اسم هذه الوحدة أو رقم أصلها.");
        // States the length and both end digits in one sentence, because the problem does not say
        // which of them failed.
        case ZatcaCsrProblem::vatNumber:
            return english ? QStringLiteral("The VAT registration number must be 15 digits, beginning and ending with 3.")
                           : QStringLiteral("رقم التسجيل الضريبي يجب أن يكون 15 رقمًا يبدأ بـ 3 وينتهي بـ 3.");
        case ZatcaCsrProblem::egsSerial:
            return english ? QStringLiteral("The EGS serial number must be in the form 1-manufacturer|2-model|3-serial.")
                           : QStringLiteral("الرقم التسلسلي للوحدة يجب أن يكون بالشكل 1-المصنّع|2-الطراز|3-الرقم.");
        // Covers a value that is not written as four digits of 0 or 1. A value of the right form
        // that selects no invoices is a separate problem with its own sentence, since correcting
        // the form would not help there.
        case ZatcaCsrProblem::invoiceTypeShape:
            return english ? QStringLiteral("The invoice type must be four digits of 0 or 1, for example 1100 for standard and simplified.")
                           : QStringLiteral("نوع الفواتير يجب أن يكون أربع خانات من 0 أو 1، مثل 1100 للضريبية والمبسطة.");
        case ZatcaCsrProblem::invoiceTypeNone:
            return english ? QStringLiteral("The invoice type says this unit issues no invoices at all, so there is nothing for the certificate to stamp.")
                           : QStringLiteral("نوع الفواتير يقول إن هذه الوحدة لا تصدر أي فاتورة، فلا شيء تختمه الشهادة.");
        case ZatcaCsrProblem::country:
            return english ? QStringLiteral("The country must be a two-letter code, such as SA.")
                           : QStringLiteral("الدولة يجب أن تكون رمزًا من حرفين، مثل SA.");
        case ZatcaCsrProblem::taxpayerName:
            return english ? QStringLiteral("The taxpayer name is required.")
                           : QStringLiteral("اسم المكلّف مطلوب.");
        case ZatcaCsrProblem::organizationUnit:
            return english ? QStringLiteral("The organization unit is required.")
                           : QStringLiteral("الوحدة التنظيمية مطلوبة.");
        case ZatcaCsrProblem::location:
            return english ? QStringLiteral("The location is required.")
                           : QStringLiteral("الموقع مطلوب.");
        case ZatcaCsrProblem::industry:
            return english ? QStringLiteral("The industry is required.")
                           : QStringLiteral("النشاط مطلوب.");
        // Separate from a missing organization unit: here the field may well be filled in, but a
        // VAT group needs the member's TIN in it instead of a name.
        case ZatcaCsrProblem::vatGroupUnit:
            return english ? QStringLiteral("This is a VAT group registration, so the organization unit must be the 10-digit TIN of the group member being onboarded.")
                           : QStringLiteral("هذا تسجيل مجموعة ضريبية، فيجب أن تكون الوحدة التنظيمية الرقم المميز المكوّن من 10 أرقام لعضو المجموعة الجاري ربطه.");
    }
    return {};
}

// Keeps the order of the list and joins with one blank. A missing location and industry give "The
// location is required. The industry is required." An empty list gives an empty text. Used both
// for refused onboarding details and for a ZatcaCsrException, so the same problem reads alike in
// both.
QString csrProblemSentences(AppLanguage language, const QList<ZatcaCsrProblem>& problems) {
    QStringList sentences;
    for (const ZatcaCsrProblem problem : problems) sentences.append(csrProblemSentence(language, problem));
    return sentences.join(u' ');
}

// Gives only the program's own sentence. What ZATCA itself said is added afterwards by the caller
// through withAuthorityMessages(), so no case here needs to mention it.
QString onboardingSentence(AppLanguage language, const ZatcaOnboardingException& error) {
    const bool english = language == AppLanguage::english;
    switch (error.failure()) {
        // The braces give the label a scope of its own; without them the later case labels would
        // jump past its initialisation, which C++ does not allow.
        case ZatcaOnboardingFailure::otherEnvironment: {
            const QString environment = environmentLabel(language, error.environment());
            return english ? QStringLiteral("This company is already onboarding with ") + environment + QStringLiteral(". Remove that onboarding before starting another.")
                           : QStringLiteral("هذه الشركة في ربط قائم مع ") + environment + QStringLiteral(". أزل ذلك الربط قبل بدء ربط آخر.");
        }
        case ZatcaOnboardingFailure::notStarted:
            return english ? QStringLiteral("This company has not started ZATCA onboarding.")
                           : QStringLiteral("لم تبدأ هذه الشركة الربط مع زاتكا.");
        // Speaks of the form of the code only. A code of six digits that ZATCA turns down is told
        // under complianceCertificateRefused, where expiry and earlier use are named.
        case ZatcaOnboardingFailure::badOtp:
            return english ? QStringLiteral("The OTP from the Fatoora portal is six digits.")
                           : QStringLiteral("رمز التحقق من بوابة فاتورة مكوّن من ستة أرقام.");
        // Has no sentence of its own: each problem found in the details is told, one after
        // another.
        case ZatcaOnboardingFailure::detailsInvalid:
            return csrProblemSentences(language, error.problems());
        case ZatcaOnboardingFailure::complianceCertificateRefused:
            return english ? QStringLiteral("ZATCA did not issue a compliance certificate. Check the OTP has not expired or been used, and that the details match the Fatoora portal.")
                           : QStringLiteral("لم تصدر زاتكا شهادة الامتثال. تأكد أن رمز التحقق لم تنته صلاحيته ولم يُستخدم، وأن البيانات تطابق بوابة فاتورة.");
        // Incomplete differs from refused: the request did not run to its end, so the user is not
        // sent to check the OTP or the details.
        case ZatcaOnboardingFailure::complianceCertificateIncomplete:
            return english ? QStringLiteral("The compliance certificate request did not complete.")
                           : QStringLiteral("لم يكتمل طلب شهادة الامتثال.");
        // The failure concerns one document of the check, named by its label. For a simplified
        // invoice the English reads "The compliance check for the simplified tax invoice did not
        // complete."
        case ZatcaOnboardingFailure::complianceCheckIncomplete: {
            const QString document = documentLabel(language, error.document());
            return english ? QStringLiteral("The compliance check for the ") + document + QStringLiteral(" did not complete.")
                           : QStringLiteral("لم يكتمل فحص الامتثال لمستند: ") + document + QStringLiteral(".");
        }
        // Here ZATCA did answer and turned the document down. The reasons it gave follow this
        // sentence when the exception carries them.
        case ZatcaOnboardingFailure::complianceCheckRefused: {
            const QString document = documentLabel(language, error.document());
            return english ? QStringLiteral("ZATCA refused the ") + document + QStringLiteral(" in the compliance check.")
                           : QStringLiteral("رفضت زاتكا في فحص الامتثال مستند: ") + document + QStringLiteral(".");
        }
        // By this wording it is the production certificate that was withheld, not the compliance
        // one, so the OTP is not mentioned.
        case ZatcaOnboardingFailure::productionCertificateRefused:
            return english ? QStringLiteral("ZATCA did not issue a production certificate.")
                           : QStringLiteral("لم تصدر زاتكا شهادة الإنتاج.");
    }
    return {};
}

// Says what the user can do where something can be done: renew the onboarding, wait, or check the
// connection. A refused request and an unreadable response are only stated.
QString gatewaySentence(AppLanguage language, ZatcaApiFailure failure) {
    const bool english = language == AppLanguage::english;
    switch (failure) {
        case ZatcaApiFailure::invalidRequest:
            return english ? QStringLiteral("ZATCA refused the request.")
                           : QStringLiteral("رفضت الهيئة الطلب.");
        // Points to the onboarding, because it is the company's certificate that was turned down;
        // sending the same request again would not change that.
        case ZatcaApiFailure::unauthorized:
            return english ? QStringLiteral("ZATCA did not accept this company's certificate. The onboarding may need to be renewed.")
                           : QStringLiteral("لم تقبل الهيئة شهادة هذه الشركة. قد يحتاج الربط إلى تجديد.");
        // The service was reached and reported a fault of its own, so the advice is to wait. When
        // it could not be reached at all, the case below points to the internet connection
        // instead.
        case ZatcaApiFailure::serverError:
            return english ? QStringLiteral("ZATCA's service returned an error. Try again shortly.")
                           : QStringLiteral("أعادت خدمة الهيئة خطأ. حاول مرة أخرى بعد قليل.");
        case ZatcaApiFailure::unreachable:
            return english ? QStringLiteral("ZATCA could not be reached. Check the internet connection and try again.")
                           : QStringLiteral("تعذّر الوصول إلى هيئة الزكاة والضريبة والجمارك. تحقق من اتصال الإنترنت وحاول مرة أخرى.");
        case ZatcaApiFailure::unexpectedResponse:
            return english ? QStringLiteral("ZATCA returned a response that could not be read.")
                           : QStringLiteral("أعادت الهيئة ردًّا تعذّرت قراءته.");
    }
    return {};
}

// Why the saved e-invoicing secrets could not be used. None of these changed anything.
QString secretStoreSentence(AppLanguage language, SecretStoreFailure failure) {
    // The sentences promise that nothing was changed. Code that throws one of these failures must
    // therefore leave the stored secrets as they were, or the text becomes untrue.
    const bool english = language == AppLanguage::english;
    switch (failure) {
        // A passphrase was given and did not fit. When none was entered, the failure is locked,
        // and the text then does not speak of a wrong one.
        case SecretStoreFailure::wrongPassphrase:
            return english ? QStringLiteral("That passphrase does not open the saved e-invoicing secrets. Nothing was changed. Enter the passphrase chosen when they were first saved.")
                           : QStringLiteral("عبارة المرور هذه لا تفتح أسرار الفوترة الإلكترونية المحفوظة. لم يتغير شيء. أدخل عبارة المرور التي اخترتها عند حفظها أول مرة.");
        case SecretStoreFailure::locked:
            return english ? QStringLiteral("The saved e-invoicing secrets stay locked until their passphrase is entered. Nothing was changed.")
                           : QStringLiteral("تبقى أسرار الفوترة الإلكترونية المحفوظة مقفلة حتى تُدخل عبارة المرور. لم يتغير شيء.");
        // Does not tell damage from a change made by another program, and so names both. No
        // passphrase is asked for again, as another one would not help.
        case SecretStoreFailure::damaged:
            return english ? QStringLiteral("The file of saved e-invoicing secrets is damaged or was changed outside Kelvaro, so it was not used. Nothing was changed.")
                           : QStringLiteral("ملف أسرار الفوترة الإلكترونية المحفوظة تالف أو تغيّر خارج كلفارو، فلم يُستخدم. لم يتغير شيء.");
        // The only one of these failures whose sentence suggests trying again, since the store may
        // be back by then.
        case SecretStoreFailure::unavailable:
            return english ? QStringLiteral("The saved e-invoicing secrets could not be reached. Nothing was changed. Try again.")
                           : QStringLiteral("تعذّر الوصول إلى أسرار الفوترة الإلكترونية المحفوظة. لم يتغير شيء. حاول مرة أخرى.");
    }
    return genericSentence(language);
}

// A certificate or key holding a field far longer than its kind allows: trying again cannot help.
QString oversizedFieldSentence(AppLanguage language, ZatcaMaterial material) {
    // The material tells whether the certificate or the signing key was at fault, so the user
    // knows which of the two to look at.
    const bool english = language == AppLanguage::english;
    switch (material) {
        case ZatcaMaterial::certificate:
            return english ? QStringLiteral("The e-invoicing certificate holds a field far longer than certificates allow, so it was not used. Nothing was changed.")
                           : QStringLiteral("شهادة الفوترة الإلكترونية تحوي حقلًا أطول بكثير مما تسمح به الشهادات، فلم تُستخدم. لم يتغير شيء.");
        case ZatcaMaterial::signingKey:
            return english ? QStringLiteral("The e-invoicing signing key holds a field far longer than keys allow, so it was not used. Nothing was changed.")
                           : QStringLiteral("مفتاح توقيع الفوترة الإلكترونية يحوي حقلًا أطول بكثير مما تسمح به المفاتيح، فلم يُستخدم. لم يتغير شيء.");
    }
    return genericSentence(language);
}

// The authority's own messages follow the sentence, after one blank, joined by "; ".
QString withAuthorityMessages(const QString& sentence, const QStringList& messages) {
    // With no messages the sentence is returned untouched, without a trailing blank. With "A" and
    // "B" the text becomes "ZATCA refused the request. A; B". The messages are passed on in the
    // words and language they came in, not translated.
    if (messages.isEmpty()) return sentence;
    return sentence + u' ' + messages.join(QStringLiteral("; "));
}

// The order is part of the result, because the first match returns. Types that carry their own
// data come first, SQLite and file errors after them, and the search in the error's text last,
// since wording is the weakest evidence of a cause.
QString sentenceForException(AppLanguage language, const std::exception& error) {
    if (auto sentence = accountingSentence(language, error)) return *sentence;
    // Refusals of this family are worded by refusalMessage(), so a new one is given its text there
    // and needs no branch here.
    if (const auto* refusal = dynamic_cast<const Refusal*>(&error)) return refusalMessage(language, *refusal);
    if (const auto* onboarding = dynamic_cast<const ZatcaOnboardingException*>(&error)) {
        return withAuthorityMessages(onboardingSentence(language, *onboarding), onboarding->authorityMessages());
    }
    // The advice is to generate the invoice again, not just to send it again: the number it was
    // built with has been taken by the other one.
    if (dynamic_cast<const ZatcaChainConflictException*>(&error)) {
        return language == AppLanguage::english
                   ? QStringLiteral("Another e-invoice took the next number at the same moment. Generate this invoice again.")
                   : QStringLiteral("أخذت فاتورة إلكترونية أخرى الرقم التالي في اللحظة نفسها. أنشئ هذه الفاتورة مرة أخرى.");
    }
    // As with onboarding, the program's sentence comes first and the authority's own words after
    // it, so the user has a plain reading even when the messages are technical.
    if (const auto* gateway = dynamic_cast<const ZatcaApiException*>(&error)) {
        return withAuthorityMessages(gatewaySentence(language, gateway->failure()), gateway->authorityMessages());
    }
    if (const auto* secrets = dynamic_cast<const SecretStoreException*>(&error)) return secretStoreSentence(language, secrets->failure());
    // Worded by the same function as refused onboarding details, but without authority messages,
    // which are added only for onboarding and gateway errors.
    if (const auto* csr = dynamic_cast<const ZatcaCsrException*>(&error)) return csrProblemSentences(language, csr->problems());
    if (const auto* oversized = dynamic_cast<const ZatcaOversizedFieldError*>(&error)) {
        return oversizedFieldSentence(language, oversized->material());
    }
    // Has to stay ahead of the text search at the end, which would call some file and folder
    // errors a closed year.
    if (auto sentence = companyFileSentence(language, error)) return *sentence;
    // Quotes the address as the exception holds it, so the user can recognise the setting. main()
    // writes this sentence to the log in English when it applies the setting at start-up.
    if (const auto* address = dynamic_cast<const ZatcaGatewayAddressRefused*>(&error)) {
        return language == AppLanguage::english
                   ? QStringLiteral("The ZATCA gateway address \"") + address->address() +
                         QStringLiteral("\" is not an https address, so it is not used.")
                   : QStringLiteral("عنوان بوابة زاتكا \"") + address->address() +
                         QStringLiteral("\" ليس عنوان https، لذا لا يُستخدم.");
    }
    // The type told nothing, so only the text is left. what() is read as UTF-8 and serves for
    // matching alone: its technical wording does not reach the user.
    return closedYearSentence(language, QString::fromUtf8(error.what())).value_or(genericSentence(language));
}

// A thrown string has no type to go by, so the closed year is the one cause that can still be
// recognised. Any other text is dropped in favour of the generic sentence.
QString sentenceForText(AppLanguage language, const QString& text) {
    return closedYearSentence(language, text).value_or(genericSentence(language));
}

}  // namespace

// Building the sentence can itself throw, for instance when memory runs out. The catch-all turns
// that into the generic sentence, so a caller already handling one error is not handed a second
// one from the lookup.
QString friendlyErrorMessage(AppLanguage language, const std::exception& error) {
    try {
        return sentenceForException(language, error);
    } catch (...) {
        return genericSentence(language);
    }
}

QString friendlyErrorMessage(AppLanguage language, std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so this has to be tested first.
    if (!error) return genericSentence(language);
    try {
        // Rethrowing is the way to get at what an exception_ptr holds; the handlers below catch it
        // again at once.
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        // Caught by reference, so the object keeps its real type and the dynamic_casts in the
        // other overload can still recognise it. Catching by value would cut it down to a bare
        // std::exception and lead to the generic sentence.
        return friendlyErrorMessage(language, caught);
    } catch (const QString& text) {
        return sentenceForText(language, text);
    } catch (const std::string& text) {
        // std::string and QString do not derive from std::exception, so each needs its own
        // handler. The bytes are taken as UTF-8.
        return sentenceForText(language, QString::fromStdString(text));
    } catch (const char* text) {
        // A null pointer gives an empty QString, which matches nothing and so ends in the generic
        // sentence.
        return sentenceForText(language, QString::fromUtf8(text));
    } catch (...) {
        // Whatever else was thrown, such as an int, carries nothing that could be told.
        return genericSentence(language);
    }
}
