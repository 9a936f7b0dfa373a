/*
 * Pins the exact English and Arabic sentences that friendlyErrorMessage() gives for the program's
 * errors. A test gets its exception either by building one through thrown() and its wrappers, or
 * by provoking SQLite on a temporary company file. The exception travels as an exception_ptr, so
 * errors of unrelated types fit one table, and expectSentences() asks for both languages and
 * compares whole strings. That comparison also shows that the developer text inside an exception
 * stays out of the sentence. Tests that work on a file must bring it into the wanted state before
 * the call that is meant to fail.
 */
#include "core/platform/secret_store.h"
#include "data/repositories/zatca/zatca_csr.h"
#include "core/errors/friendly_error_message.h"

#include "data/db/app_database.h"
#include "data/db/sql/sql_errors.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/stock_transfer_repository.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/zatca/zatca_api_exception.h"
#include "data/repositories/zatca/zatca_chain_conflict_exception.h"
#include "data/repositories/zatca/zatca_onboarding_exception.h"
#include "support/permissions_apply.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A QString built from a narrow literal is read as UTF-8, so the Arabic texts depend on this file
// being saved in that encoding.
const QString genericEnglish = "Something went wrong. Please try again.";
const QString genericArabic = "حدث خطأ. حاول مرة أخرى.";
// Shared by the closed-year test and by the read-only file test, where a closed year must keep
// this sentence even though its file cannot be written either.
const QString closedEnglish = "This year is closed and cannot be changed. Return to the open year to make entries.";
const QString closedArabic = "هذه السنة مقفلة ولا يمكن تغييرها. عد إلى السنة المفتوحة لإدخال القيود.";

// An exception_ptr can hold a thrown value of whatever type, even a bare int, or nothing at all,
// so one table can mix typed refusals, plain strings and null.
struct SentenceCase {
    std::exception_ptr error;
    QString english;
    QString arabic;
};

// Uses EXPECT, not ASSERT, so one wrong sentence does not hide the others. The cases have no
// names; the number in a failure is the position in the braces, counted from 0.
void expectSentences(const std::vector<SentenceCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The same pointer is told twice, once per language, so telling an error must not use it
        // up.
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, cases[i].error), cases[i].english) << "case " << i;
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, cases[i].error), cases[i].arabic) << "case " << i;
    }
}

// E is deduced from the argument's static type, and that is the type a catch clause will see. Pass
// the concrete exception: one handed over through a base reference would be sliced to the base and
// told as something else.
template <class E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// Midnight at the start of the day, for exceptions that carry dates. The sentences show just the
// date, day first and without leading zeros: day(2024, 7, 1) reads 1/7/2024.
QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0)); }

// Some values an exception carries reach the sentence and some do not. The typed number 42, the
// bill number and the limits of the year are told; the difference of 5 and the amounts set against
// the bill are left out. For REV-0001 only the reserved prefix is told.
TEST(FriendlyErrorMessageTest, TellsTheAccountingEnginesRefusals) {
    // In the date case 1 August 2025 lies after a year that ends on 30 June 2025, and the sentence
    // gives the year's limits rather than the refused date. In the permission case English weaves
    // the action into the sentence, while Arabic sets it in brackets after a general wording.
    expectSentences({
        {thrown(UnbalancedVoucherException(BigInt(5))),
         "Dr and Cr must match before you can post it.",
         "يجب أن يتساوى المدين والدائن قبل الترحيل."},
        {thrown(ReservedVoucherNumberException("REV-0001")),
         "Voucher numbers starting with REV- are kept for reversals. Choose another number.",
         "أرقام المستندات التي تبدأ بـ REV- محجوزة لقيود العكس. اختر رقمًا آخر."},
        {thrown(VoucherNumberRequiredException()),
         "Enter a voucher number.",
         "أدخل رقم المستند."},
        {thrown(DuplicateVoucherNumberException(VoucherType::payment, "42")),
         "The number 42 is already used. Choose another number.",
         // The typed number in an isolate of its own, so it reads as typed in the Arabic sentence.
         "الرقم \u2066" "42\u2069 مستخدم من قبل. اختر رقمًا آخر."},
        {thrown(VoucherDateOutsideFiscalYearException(day(2025, 8, 1), FiscalPeriod{day(2024, 7, 1), day(2025, 6, 30)})),
         "The date is outside this fiscal year, which runs from 1/7/2024 to 30/6/2025. Choose a date inside it.",
         "التاريخ خارج هذه السنة المالية، وهي من 1/7/2024 إلى 30/6/2025. اختر تاريخًا داخلها."},
        {thrown(BillAllocationRefusedException("INV-0007", BigInt(1000), BigInt(-1500))),
         "More is set against bill INV-0007 than it has open. Put the rest on its own line, on account or against another bill.",
         "المبلغ المخصوم من الفاتورة INV-0007 أكبر من المفتوح منها. ضع الباقي في سطر مستقل، على الحساب أو مقابل فاتورة أخرى."},
        {thrown(PermissionDeniedException(GuardedAction::postVouchers, OperatorRole::viewer)),
         "Your role (Viewer) does not allow you to post vouchers.",
         "دورك (مشاهد) لا يسمح بهذا الإجراء (ترحيل المستندات)."},
    });
}

// The kind of refusal picks the sentence, and for notEnoughStock the length of the shortfall list
// picks between two wordings. Exactly one shortfall is told with its figures; with another count
// only the number of locations is told.
TEST(FriendlyErrorMessageTest, TellsStockLineRefusalsByKindAndShortfalls) {
    using Shortfalls = QList<StockShortfall>;
    // A shortfall is written as needed, then available: {12, -3} gives "12 needed, -3 available",
    // so a negative balance is shown as it is and not raised to 0. Two entries give "2 locations",
    // and no list at all gives "0 locations". The transfer exception has the same order: 3 wanted,
    // 2 available.
    expectSentences({
        {thrown(StockLineRefusedException(StockLineRefusal::notAStockVoucher)),
         "This type of voucher does not move stock. Remove the stock lines.",
         "هذا النوع من المستندات لا يحرّك المخزون. احذف سطور المخزون."},
        {thrown(StockLineRefusedException(StockLineRefusal::wrongDirection)),
         "Stock comes in on a purchase or a credit note and goes out on a sale or a debit note.",
         "يدخل المخزون في المشتريات أو الإشعار الدائن، ويخرج في المبيعات أو الإشعار المدين."},
        {thrown(StockLineRefusedException(StockLineRefusal::notEnoughStock, Shortfalls{{BigInt(5), BigInt(0)}})),
         "There is not enough stock at that location on that date: 5 needed, 0 available. Enter the purchase first, or allow selling before stock is entered in Company Settings.",
         "لا يوجد مخزون كافٍ في ذلك الموقع في ذلك التاريخ: المطلوب 5، والمتوفر 0. أدخل الشراء أولًا، أو اسمح بالبيع قبل إدخال المخزون من إعدادات الشركة."},
        {thrown(StockLineRefusedException(StockLineRefusal::notEnoughStock, Shortfalls{{BigInt(12), BigInt(-3)}})),
         "There is not enough stock at that location on that date: 12 needed, -3 available. Enter the purchase first, or allow selling before stock is entered in Company Settings.",
         "لا يوجد مخزون كافٍ في ذلك الموقع في ذلك التاريخ: المطلوب 12، والمتوفر -3. أدخل الشراء أولًا، أو اسمح بالبيع قبل إدخال المخزون من إعدادات الشركة."},
        {thrown(StockLineRefusedException(StockLineRefusal::notEnoughStock, Shortfalls{{BigInt(5), BigInt(0)}, {BigInt(2), BigInt(1)}})),
         "There is not enough stock at 2 locations on that date. Enter the purchases first, or allow selling before stock is entered in Company Settings.",
         "لا يوجد مخزون كافٍ في 2 مواقع في ذلك التاريخ. أدخل المشتريات أولًا، أو اسمح بالبيع قبل إدخال المخزون من إعدادات الشركة."},
        {thrown(StockLineRefusedException(StockLineRefusal::notEnoughStock)),
         "There is not enough stock at 0 locations on that date. Enter the purchases first, or allow selling before stock is entered in Company Settings.",
         "لا يوجد مخزون كافٍ في 0 مواقع في ذلك التاريخ. أدخل المشتريات أولًا، أو اسمح بالبيع قبل إدخال المخزون من إعدادات الشركة."},
        {thrown(InsufficientStockAtLocationException(BigInt(3), BigInt(2))),
         "Only 2 available at this location, cannot transfer 3.",
         "المتوفر في هذا الموقع 2 فقط، لا يمكن تحويل 3."},
    });
}

TEST(FriendlyErrorMessageTest, HandsRefusalsToTheirSentences) {
    expectSentences({
        {thrown(RefusedState("developer text", RefusalReason::eosbAwaitingApproval, {"Sara"})),
         "An end-of-service accrual for Sara is waiting for approval. Approve or reject that first.",
         "استحقاق مكافأة نهاية الخدمة للموظف «Sara» بانتظار الموافقة. وافق عليه أو ارفضه أولًا."},
        {thrown(RefusedArgument("developer text", RefusalReason::eInvoiceLineNeedsDescription, {"3"}, QStringLiteral("description"))),
         "Line 3 needs a description.",
         "السطر 3 يحتاج إلى وصف."},
    });
}

// Covers the kinds of gateway failure without messages first, then the messages the authority
// sends along, which are added after the sentence in the language they came in.
TEST(FriendlyErrorMessageTest, TellsGatewayFailuresWithTheAuthoritysMessages) {
    // The status is 400 for each kind, even for serverError and unreachable, so the sentences
    // compared below can only differ through the failure kind. The empty default list stands for
    // an answer without messages and must add nothing, not even a blank.
    const auto gateway = [](ZatcaApiFailure failure, QStringList messages = {}) {
        return thrown(ZatcaApiException(failure, 400, std::move(messages), "developer text"));
    };
    expectSentences({
        {gateway(ZatcaApiFailure::invalidRequest),
         "ZATCA refused the request.",
         "رفضت الهيئة الطلب."},
        {gateway(ZatcaApiFailure::unauthorized),
         "ZATCA did not accept this company's certificate. The onboarding may need to be renewed.",
         "لم تقبل الهيئة شهادة هذه الشركة. قد يحتاج الربط إلى تجديد."},
        {gateway(ZatcaApiFailure::serverError),
         "ZATCA's service returned an error. Try again shortly.",
         "أعادت خدمة الهيئة خطأ. حاول مرة أخرى بعد قليل."},
        {gateway(ZatcaApiFailure::unreachable),
         "ZATCA could not be reached. Check the internet connection and try again.",
         "تعذّر الوصول إلى هيئة الزكاة والضريبة والجمارك. تحقق من اتصال الإنترنت وحاول مرة أخرى."},
        {gateway(ZatcaApiFailure::unexpectedResponse),
         "ZATCA returned a response that could not be read.",
         "أعادت الهيئة ردًّا تعذّرت قراءته."},
    });
    // Two messages, so that both joints are tested: one blank between the sentence and the first
    // message, then "; " between the messages, giving "again. A; B". The pointer is kept because
    // both languages are asked for it further down.
    const auto withMessages = gateway(ZatcaApiFailure::unreachable, {"A", "B"});
    // The gateway's structured messages arrive as their "code: message" texts.
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english,
                                   thrown(ZatcaApiException::withMessages(ZatcaApiFailure::invalidRequest, 400,
                                                                          {{"BR-01", "Bad"}, {"X", ""}}, "developer text"))),
              "ZATCA refused the request. BR-01: Bad; X: ");
    // The 4 the exception carries is not told; the user only learns that the number was taken and
    // what to do next.
    expectSentences({{thrown(ZatcaChainConflictException(4)),
                      "Another e-invoice took the next number at the same moment. Generate this invoice again.",
                      "أخذت فاتورة إلكترونية أخرى الرقم التالي في اللحظة نفسها. أنشئ هذه الفاتورة مرة أخرى."}});
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, withMessages),
              "ZATCA could not be reached. Check the internet connection and try again. A; B");
    // Checks the tail alone, as the full Arabic sentence for unreachable is already compared in
    // the table above. What matters here is that the messages follow it untranslated and with the
    // same separators as in English.
    EXPECT_TRUE(friendlyErrorMessage(AppLanguage::arabic, withMessages).endsWith(QString::fromUtf8("وحاول مرة أخرى. A; B")));
}

// Builds an onboarding failure with only the details its kind needs. The defaults mean absent, so
// a call that leaves out the document or the environment tests what the sentence does without it.
// Arguments are positional: to reach the messages, the problems, document and environment must be
// written out, as {} or std::nullopt.
std::exception_ptr make(ZatcaOnboardingFailure failure, QList<ZatcaCsrProblem> problems = {},
                        std::optional<ZatcaComplianceDocument> document = std::nullopt,
                        std::optional<ZatcaApiEnvironment> environment = std::nullopt, QStringList authorityMessages = {}) {
    return thrown(ZatcaOnboardingException("developer text", failure, std::move(problems), document, environment,
                                           std::move(authorityMessages)));
}

// The environment fills the otherEnvironment sentence and the document fills the two compliance
// check sentences; the remaining kinds have fixed texts. Both check kinds are run over the two
// document families and the three document types, six rows each.
TEST(FriendlyErrorMessageTest, TellsOnboardingFailures) {
    // The first field of ZatcaComplianceDocument is true for a simplified document and false for a
    // standard one. Where the detail is absent its place stays empty and the text around it is
    // kept, which gives "onboarding with ." and two blanks in "for the  did not". These rows pin
    // that the missing optional is tolerated.
    expectSentences({
        {make(ZatcaOnboardingFailure::otherEnvironment, {}, std::nullopt, ZatcaApiEnvironment::production),
         "This company is already onboarding with Production. Remove that onboarding before starting another.",
         "هذه الشركة في ربط قائم مع بيئة الإنتاج. أزل ذلك الربط قبل بدء ربط آخر."},
        {make(ZatcaOnboardingFailure::otherEnvironment, {}, std::nullopt, ZatcaApiEnvironment::simulation),
         "This company is already onboarding with Simulation. Remove that onboarding before starting another.",
         "هذه الشركة في ربط قائم مع بيئة المحاكاة. أزل ذلك الربط قبل بدء ربط آخر."},
        {make(ZatcaOnboardingFailure::otherEnvironment, {}, std::nullopt, ZatcaApiEnvironment::developerPortal),
         "This company is already onboarding with Developer portal (testing only). Remove that onboarding before starting another.",
         "هذه الشركة في ربط قائم مع بوابة المطورين (للاختبار فقط). أزل ذلك الربط قبل بدء ربط آخر."},
        {make(ZatcaOnboardingFailure::otherEnvironment),
         "This company is already onboarding with . Remove that onboarding before starting another.",
         "هذه الشركة في ربط قائم مع . أزل ذلك الربط قبل بدء ربط آخر."},
        {make(ZatcaOnboardingFailure::notStarted),
         "This company has not started ZATCA onboarding.",
         "لم تبدأ هذه الشركة الربط مع زاتكا."},
        {make(ZatcaOnboardingFailure::badOtp),
         "The OTP from the Fatoora portal is six digits.",
         "رمز التحقق من بوابة فاتورة مكوّن من ستة أرقام."},
        {make(ZatcaOnboardingFailure::complianceCertificateRefused),
         "ZATCA did not issue a compliance certificate. Check the OTP has not expired or been used, and that the details match the Fatoora portal.",
         "لم تصدر زاتكا شهادة الامتثال. تأكد أن رمز التحقق لم تنته صلاحيته ولم يُستخدم، وأن البيانات تطابق بوابة فاتورة."},
        {make(ZatcaOnboardingFailure::complianceCertificateIncomplete),
         "The compliance certificate request did not complete.",
         "لم يكتمل طلب شهادة الامتثال."},
        {make(ZatcaOnboardingFailure::productionCertificateRefused),
         "ZATCA did not issue a production certificate.",
         "لم تصدر زاتكا شهادة الإنتاج."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete, {}, ZatcaComplianceDocument{true, ZatcaDocumentType::invoice}),
         "The compliance check for the simplified tax invoice did not complete.",
         "لم يكتمل فحص الامتثال لمستند: الفاتورة الضريبية المبسطة."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete, {}, ZatcaComplianceDocument{true, ZatcaDocumentType::creditNote}),
         "The compliance check for the simplified credit note did not complete.",
         "لم يكتمل فحص الامتثال لمستند: الإشعار الدائن للفاتورة المبسطة."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete, {}, ZatcaComplianceDocument{true, ZatcaDocumentType::debitNote}),
         "The compliance check for the simplified debit note did not complete.",
         "لم يكتمل فحص الامتثال لمستند: الإشعار المدين للفاتورة المبسطة."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete, {}, ZatcaComplianceDocument{false, ZatcaDocumentType::invoice}),
         "The compliance check for the standard tax invoice did not complete.",
         "لم يكتمل فحص الامتثال لمستند: الفاتورة الضريبية."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete, {}, ZatcaComplianceDocument{false, ZatcaDocumentType::creditNote}),
         "The compliance check for the standard credit note did not complete.",
         "لم يكتمل فحص الامتثال لمستند: الإشعار الدائن للفاتورة الضريبية."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete, {}, ZatcaComplianceDocument{false, ZatcaDocumentType::debitNote}),
         "The compliance check for the standard debit note did not complete.",
         "لم يكتمل فحص الامتثال لمستند: الإشعار المدين للفاتورة الضريبية."},
        {make(ZatcaOnboardingFailure::complianceCheckIncomplete),
         "The compliance check for the  did not complete.",
         "لم يكتمل فحص الامتثال لمستند: ."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused, {}, ZatcaComplianceDocument{true, ZatcaDocumentType::invoice}),
         "ZATCA refused the simplified tax invoice in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: الفاتورة الضريبية المبسطة."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused, {}, ZatcaComplianceDocument{true, ZatcaDocumentType::creditNote}),
         "ZATCA refused the simplified credit note in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: الإشعار الدائن للفاتورة المبسطة."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused, {}, ZatcaComplianceDocument{true, ZatcaDocumentType::debitNote}),
         "ZATCA refused the simplified debit note in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: الإشعار المدين للفاتورة المبسطة."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused, {}, ZatcaComplianceDocument{false, ZatcaDocumentType::invoice}),
         "ZATCA refused the standard tax invoice in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: الفاتورة الضريبية."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused, {}, ZatcaComplianceDocument{false, ZatcaDocumentType::creditNote}),
         "ZATCA refused the standard credit note in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: الإشعار الدائن للفاتورة الضريبية."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused, {}, ZatcaComplianceDocument{false, ZatcaDocumentType::debitNote}),
         "ZATCA refused the standard debit note in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: الإشعار المدين للفاتورة الضريبية."},
        {make(ZatcaOnboardingFailure::complianceCheckRefused),
         "ZATCA refused the  in the compliance check.",
         "رفضت زاتكا في فحص الامتثال مستند: ."},
    });
}

// Tells each details problem on its own, then all of them in one failure. Both halves use the same
// table, so a changed sentence is corrected in one place.
TEST(FriendlyErrorMessageTest, TellsEveryOnboardingDetailsProblem) {
    // Holds the bare problem and not a ready exception, unlike SentenceCase, because the problems
    // are also gathered into one list for the joined sentence.
    struct ProblemCase {
        ZatcaCsrProblem problem;
        QString english;
        QString arabic;
    };
    const std::vector<ProblemCase> problems = {
        {ZatcaCsrProblem::commonName,
         "Common name is required: the name or asset tag of this solution unit.",
         "الاسم الشائع مطلوب: اسم هذه الوحدة أو رقم أصلها."},
        {ZatcaCsrProblem::vatNumber,
         "The VAT registration number must be 15 digits, beginning and ending with 3.",
         "رقم التسجيل الضريبي يجب أن يكون 15 رقمًا يبدأ بـ 3 وينتهي بـ 3."},
        {ZatcaCsrProblem::egsSerial,
         "The EGS serial number must be in the form 1-manufacturer|2-model|3-serial.",
         "الرقم التسلسلي للوحدة يجب أن يكون بالشكل 1-المصنّع|2-الطراز|3-الرقم."},
        {ZatcaCsrProblem::invoiceTypeShape,
         "The invoice type must be four digits of 0 or 1, for example 1100 for standard and simplified.",
         "نوع الفواتير يجب أن يكون أربع خانات من 0 أو 1، مثل 1100 للضريبية والمبسطة."},
        {ZatcaCsrProblem::invoiceTypeNone,
         "The invoice type says this unit issues no invoices at all, so there is nothing for the certificate to stamp.",
         "نوع الفواتير يقول إن هذه الوحدة لا تصدر أي فاتورة، فلا شيء تختمه الشهادة."},
        {ZatcaCsrProblem::country,
         "The country must be a two-letter code, such as SA.",
         "الدولة يجب أن تكون رمزًا من حرفين، مثل SA."},
        {ZatcaCsrProblem::taxpayerName,
         "The taxpayer name is required.",
         "اسم المكلّف مطلوب."},
        {ZatcaCsrProblem::organizationUnit,
         "The organization unit is required.",
         "الوحدة التنظيمية مطلوبة."},
        {ZatcaCsrProblem::location,
         "The location is required.",
         "الموقع مطلوب."},
        {ZatcaCsrProblem::industry,
         "The industry is required.",
         "النشاط مطلوب."},
        {ZatcaCsrProblem::vatGroupUnit,
         "This is a VAT group registration, so the organization unit must be the 10-digit TIN of the group member being onboarded.",
         "هذا تسجيل مجموعة ضريبية، فيجب أن تكون الوحدة التنظيمية الرقم المميز المكوّن من 10 أرقام لعضو المجموعة الجاري ربطه."},
    };
    // Ties the table to the enum: a problem added to ZatcaCsrProblem without a row here stops the
    // test at this point. Only the counts are compared, now 11 rows, so each problem must have
    // exactly one row for the check to mean anything.
    ASSERT_EQ(problems.size(), enumCount<ZatcaCsrProblem>());
    // These three lists grow in step, so the entry at one position is the same problem in each.
    // The joined comparison at the end relies on that.
    QList<ZatcaCsrProblem> all;
    QStringList allEnglish;
    QStringList allArabic;
    for (const auto& c : problems) {
        // A list of one problem gives that problem's sentence alone, with no blank before or after
        // it.
        const auto error = make(ZatcaOnboardingFailure::detailsInvalid, {c.problem});
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, error), c.english);
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, error), c.arabic);
        all.append(c.problem);
        allEnglish.append(c.english);
        allArabic.append(c.arabic);
    }
    // Several problems are told in list order, joined by one blank.
    std::reverse(all.begin(), all.end());
    // The texts must be turned round together with the problems, or the expected order no longer
    // matches. After this the failure starts with vatGroupUnit and ends with commonName, so a
    // teller that followed the table's order instead of the list's would fail.
    std::reverse(allEnglish.begin(), allEnglish.end());
    std::reverse(allArabic.begin(), allArabic.end());
    // One exception now carries all the problems, and its expected text is the single sentences
    // from the table joined, so this step adds no wording of its own.
    const auto several = make(ZatcaOnboardingFailure::detailsInvalid, all);
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, several), allEnglish.join(u' '));
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, several), allArabic.join(u' '));
}

// Fixes how three parts meet: the sentence or sentences for the failure, one blank, and the
// authority's messages joined by "; ".
TEST(FriendlyErrorMessageTest, AppendsTheAuthoritysMessagesToOnboardingSentences) {
    const auto badOtp = make(ZatcaOnboardingFailure::badOtp, {}, std::nullopt, std::nullopt, {"Invalid OTP", "Retry"});
    // The messages are added as received, with no full stop at the end: "Invalid OTP" and "Retry"
    // become "Invalid OTP; Retry".
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, badOtp), "The OTP from the Fatoora portal is six digits. Invalid OTP; Retry");
    // No problems listed: the sentence is empty and only the authority's messages remain.
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, make(ZatcaOnboardingFailure::detailsInvalid)), "");
    // The blank before the messages is added even when the sentence is empty, so the result is "
    // X" and not "X". With neither problems nor messages, as in the check above, the text is
    // wholly empty.
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, make(ZatcaOnboardingFailure::detailsInvalid, {}, std::nullopt, std::nullopt, {"X"})), " X");
    // Problems are joined by a blank, unlike messages, since each is a full sentence that ends in
    // its own full stop.
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english,
                                   make(ZatcaOnboardingFailure::detailsInvalid,
                                        {ZatcaCsrProblem::vatNumber, ZatcaCsrProblem::country})),
              "The VAT registration number must be 15 digits, beginning and ending with 3. "
              "The country must be a two-letter code, such as SA.");
}

// A closed year is known by SQLite's refusal to write, so the test first gets a genuine refusal
// and then tries the same words in other wrappings.
TEST(FriendlyErrorMessageTest, WritesToAClosedYearAreToldAsSuch) {
    TempFolders temp;
    // Opened without the read-only flag and used once, so that the company's file is there before
    // it is opened again as a closed year.
    AppDatabase::forFile(temp.folders(), "company_0a1b2c3d")->customSelect("SELECT 1");
    // The third argument opens the books for reading only. The failed CREATE TABLE below is what
    // proves it.
    const auto closedYear = AppDatabase::forFile(temp.folders(), "company_0a1b2c3d", true);
    std::exception_ptr sqliteRefusal;
    try {
        closedYear->customStatement("CREATE TABLE closed_year_probe (x INTEGER)");
    } catch (const DatabaseException&) {
        // The pointer keeps the exception alive after the handler ends, so it can be told later,
        // outside the catch block.
        sqliteRefusal = std::current_exception();
    }
    // Must stop the test: a null pointer would go on to the table and be told with the generic
    // sentence, which hides the real cause, a write that went through.
    ASSERT_TRUE(sqliteRefusal) << "a read-only file accepted a write";

    // Besides the real exception, the words "readonly database" are enough inside a
    // std::exception, a QString, a std::string or a plain C string. The last row deduces const
    // char*, as a literal passed by value decays to a pointer. The match depends on case:
    // "Readonly Database" gets the generic sentence in the last test.
    expectSentences({
        {sqliteRefusal, closedEnglish, closedArabic},
        {thrown(std::runtime_error("SqliteException: attempt to write a readonly database (code 8)")), closedEnglish, closedArabic},
        {thrown(QStringLiteral("attempt to write a readonly database")), closedEnglish, closedArabic},
        {thrown(std::string("readonly database")), closedEnglish, closedArabic},
        {std::make_exception_ptr("disk is a readonly database"), closedEnglish, closedArabic},
    });
}

// What a company file's own state stops, trying again cannot mend: each is told with what to do,
// from the failure SQLite really gives for it.
// What `action` throws; a failure of the test when it throws nothing.
std::exception_ptr failureOf(const std::function<void()>& action) {
    try {
        // The action runs to its end here, with its local handles and guards destroyed during
        // unwinding, before the handler takes the exception. Files and locks it held through them
        // are given up when the next step starts.
        action();
    } catch (...) {
        return std::current_exception();
    }
    // ASSERT cannot be used in a function that returns a value, so the failure is only recorded
    // and the test goes on. The null returned then gets the generic sentence, and the table
    // reports a second failure for that case.
    ADD_FAILURE() << "nothing failed";
    return std::exception_ptr();
}

// Each case brings about one fault in the company file and keeps the exception that comes of it;
// the sentences are compared together at the end. The cases share one file path, so they must run
// one after another, each from fresh books.
TEST(FriendlyErrorMessageTest, TellsWhatIsWrongWithTheCompanyFileAndWhatToDo) {
    TempFolders temp;
    const QString name = QStringLiteral("company_0a1b2c3d");
    // Has to be the same file that AppDatabase::forFile() opens for this name. The raw helpers
    // below work on this path directly, and with another path they would lock or damage a file the
    // books never read.
    const QString path = QDir(temp.folders().documents).filePath(name + QStringLiteral(".sqlite"));
    const auto freshBooks = [&] {
        // Clears every file in the folder, not just the database, because SQLite may keep a
        // journal beside it and the case before may have left the file damaged. The insert after
        // it makes sure a real currencies table is there to lock, overwrite or read.
        for (const QString& file : QDir(temp.folders().documents).entryList(QDir::Files)) QDir(temp.folders().documents).remove(file);
        auto books = AppDatabase::forFile(temp.folders(), name);
        books->currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
        return books;
    };
    // Goes to SQLite directly, past AppDatabase, to put the file in a state the program's own
    // opening would not give it. The path is captured by reference and is read at each call.
    const auto rawExecute = [&path](const char* sql) {
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    };
    // ReadWrite matters: QFile would empty the file if it were opened with WriteOnly alone, and
    // here the bytes around the written range must survive. A failed ASSERT leaves only this
    // lambda, not the test. The bytes are flushed when the QFile goes out of scope, before the
    // books are opened again.
    const auto overwrite = [&path](qint64 at, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(at);
        file.write(bytes);
    };

    const std::exception_ptr diskFull = failureOf([&] {
        auto books = freshBooks();
        // SQLite does not lower this limit below the file's present size, so it means no further
        // growth on this connection. The blob of 200000 bytes needs about 49 pages of 4096 bytes,
        // so the next statement fails as on a full disk without filling one.
        books->customSelect(QStringLiteral("PRAGMA max_page_count = 1"));
        books->customStatement(QStringLiteral("CREATE TABLE filler AS SELECT randomblob(200000) AS x"));
    });
    const std::exception_ptr lockedElsewhere = failureOf([&] {
        auto books = freshBooks();
        // Shortens the wait for a lock to 20 milliseconds, so the refused insert comes back soon
        // instead of after the usual timeout.
        books->onWorker([&] { books->connection().setBusyTimeout(20); });
        sqlite3* other = nullptr;
        sqlite3_open(path.toUtf8().constData(), &other);
        // BEGIN IMMEDIATE takes the write lock at once, without a write, so the insert through the
        // books meets a file held by a second connection.
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The insert is expected to throw, so the closing hangs on a guard. Closing the connection
        // rolls its open transaction back and frees the lock. The guard is declared after the
        // books and therefore runs before they are destroyed.
        const auto release = qScopeGuard([other] { sqlite3_close(other); });
        books->currencies().insert(CurrenciesCompanion::insert("USD", "$"));
    });
    const std::exception_ptr malformed = failureOf([&] {
        // The books are a temporary here and are let go at the end of this statement, before the
        // page is overwritten. The root page is asked for because its number depends on the
        // schema.
        const std::int64_t root = freshBooks()->customSelect(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'currencies'"))
                                      .at(0).at(0).integer();
        // SQLite counts pages from 1, so page n starts at (n - 1) * 4096: root page 3 would start
        // at byte 8192. Page 1 holds the file header and the schema table, so it is left whole;
        // the file still opens as a database and fails only when the table is read.
        overwrite((root - 1) * 4096, QByteArray(4096, '\xA5'));
        AppDatabase::forFile(temp.folders(), name)->currencies().select();
    });
    const std::exception_ptr notADatabase = failureOf([&] {
        // Lets the books go before the file is changed beneath them.
        freshBooks().reset();
        // Writes over the start of the file, where SQLite keeps the signature it knows a database
        // by. This gives a different error from the spoiled table page above, though both are told
        // as a damaged file.
        overwrite(0, QByteArray(4096, 'x'));
        AppDatabase::forFile(temp.folders(), name)->currencies().select();
    });
    const std::exception_ptr newer = failureOf([&] {
        freshBooks().reset();
        // The number is stored in the file itself, so it outlasts the raw connection and is found
        // when the books are opened next. That opening must refuse the file rather than work on
        // it.
        rawExecute("PRAGMA user_version = 36");
        AppDatabase::forFile(temp.folders(), name)->currencies().select();
    });

    const QString damagedEnglish = "The company file is damaged, so it cannot be read. Restore it from a backup.";
    const QString damagedArabic = "ملف الشركة تالف، فلا يمكن قراءته. استعده من نسخة احتياطية.";
    // The first two faults can pass, so they end in "try again"; the damaged and the newer file
    // need another step, a backup or an update. None of the five may fall back to the generic
    // sentence.
    expectSentences({
        {diskFull, "The disk is full, so this was not saved. Free some space on the disk, then try again.",
         "القرص ممتلئ، فلم يُحفظ هذا. وفّر بعض المساحة على القرص، ثم حاول مرة أخرى."},
        {lockedElsewhere,
         "The company file is in use by another program, or by Kelvaro open a second time, so this could not be done. "
         "Close it there, then try again.",
         "ملف الشركة مستخدم في برنامج آخر، أو في كلفارو مفتوحًا مرة ثانية، فتعذّر إتمام ذلك. أغلقه هناك، ثم حاول مرة أخرى."},
        {malformed, damagedEnglish, damagedArabic},
        {notADatabase, damagedEnglish, damagedArabic},
        {newer, "The company file was made by a newer version of Kelvaro. Update Kelvaro first.",
         "ملف الشركة أُنشئ بإصدار أحدث من كلفارو. حدّث كلفارو أولًا."},
    });
}

// A file or folder the system will not let the program write is told as such, from the failure
// SQLite really gives, and not as a closed year or a passing fault; a closed year stays a closed
// year even when its file is read-only as well.
TEST(FriendlyErrorMessageTest, TellsAFileOrFolderThatCannotBeWrittenAsSuch) {
    TempFolders temp;
    const QString name = QStringLiteral("company_0a1b2c3d");
    const QString documents = temp.folders().documents;
    const QString path = QDir(documents).filePath(name + QStringLiteral(".sqlite"));
    // Makes the file while writing is still allowed. Without it the later failures would come from
    // creating a file and not from changing one.
    AppDatabase::forFile(temp.folders(), name)->currencies().insert(CurrenciesCompanion::insert("SAR", "SR"));
    // The execute right is kept because on Unix a folder cannot be entered without it. The test
    // wants a folder that can be reached but not written.
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    const QFile::Permissions writable = readOnly | QFile::WriteOwner;

    std::exception_ptr fileReadOnly;
    std::exception_ptr closedAndReadOnly;
    std::exception_ptr folderReadOnly;
    {
        QFile::setPermissions(path, QFile::ReadOwner);
        // Set before the failing calls, so the rights come back however the block is left, and the
        // folder case below starts with a writable file. The PermissionsApply object is made after
        // the change and, being declared last, is destroyed before the rights are restored.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); });
        const PermissionsApply permissions;
        fileReadOnly = failureOf([&] {
            AppDatabase::forFile(temp.folders(), name)->currencies().insert(CurrenciesCompanion::insert("USD", "$"));
        });
        // The same insert on the same read-only file as above; only the closed-year flag differs.
        // The two sentences therefore show that the flag outranks the rights on the file.
        closedAndReadOnly = failureOf([&] {
            AppDatabase::forFile(temp.folders(), name, true)->currencies().insert(CurrenciesCompanion::insert("USD", "$"));
        });
    }
    {
        QFile::setPermissions(documents, readOnly);
        const auto restore = qScopeGuard([&] { QFile::setPermissions(documents, writable); });
        const PermissionsApply permissions;
        // Uses a company name that has no file yet, so opening it has to create one in the folder.
        // The existing company would not do, since its file is already there. A select is enough,
        // as the failure comes before any row is read.
        folderReadOnly = failureOf([&] { AppDatabase::forFile(temp.folders(), "company_1a2b3c4d")->currencies().select(); });
    }

    expectSentences({
        {fileReadOnly,
         "The company file cannot be written: it is set to read only, or this user may not change it. Nothing was saved. "
         "Allow changes to the file, then try again.",
         "لا يمكن الكتابة في ملف الشركة: فهو للقراءة فقط، أو لا يُسمح لهذا المستخدم بتغييره. لم يُحفظ شيء. اسمح بتغيير الملف، ثم حاول مرة أخرى."},
        {closedAndReadOnly, closedEnglish, closedArabic},
        {folderReadOnly,
         "The folder that holds the company files cannot be written, so nothing was saved. Allow changes to the Documents folder, "
         "then try again.",
         "لا يمكن الكتابة في المجلد الذي يحفظ ملفات الشركات، فلم يُحفظ شيء. اسمح بالتغيير في مجلد المستندات، ثم حاول مرة أخرى."},
    });
}

// The failure kind alone picks the sentence, and the wording says in each case that nothing was
// changed.
TEST(FriendlyErrorMessageTest, TellsWhyTheSavedSecretsCouldNotBeUsed) {
    // The developer text holds a file path on purpose: the full comparison fails if that path
    // reaches the user in either language.
    const auto secrets = [](SecretStoreFailure failure) {
        return thrown(SecretStoreException(failure, "developer text naming /home/user/file"));
    };
    // The last row is a certificate request refused outside onboarding. It carries the same
    // problems and must be told with the same sentences, joined by one blank, as a detailsInvalid
    // failure.
    expectSentences({
        {secrets(SecretStoreFailure::wrongPassphrase),
         "That passphrase does not open the saved e-invoicing secrets. Nothing was changed. Enter the passphrase chosen when they were first saved.",
         "عبارة المرور هذه لا تفتح أسرار الفوترة الإلكترونية المحفوظة. لم يتغير شيء. أدخل عبارة المرور التي اخترتها عند حفظها أول مرة."},
        {secrets(SecretStoreFailure::locked),
         "The saved e-invoicing secrets stay locked until their passphrase is entered. Nothing was changed.",
         "تبقى أسرار الفوترة الإلكترونية المحفوظة مقفلة حتى تُدخل عبارة المرور. لم يتغير شيء."},
        {secrets(SecretStoreFailure::damaged),
         "The file of saved e-invoicing secrets is damaged or was changed outside Kelvaro, so it was not used. Nothing was changed.",
         "ملف أسرار الفوترة الإلكترونية المحفوظة تالف أو تغيّر خارج كلفارو، فلم يُستخدم. لم يتغير شيء."},
        {secrets(SecretStoreFailure::unavailable),
         "The saved e-invoicing secrets could not be reached. Nothing was changed. Try again.",
         "تعذّر الوصول إلى أسرار الفوترة الإلكترونية المحفوظة. لم يتغير شيء. حاول مرة أخرى."},
        {thrown(ZatcaCsrException({ZatcaCsrProblem::taxpayerName, ZatcaCsrProblem::industry})),
         "The taxpayer name is required. The industry is required.", "اسم المكلّف مطلوب. النشاط مطلوب."},
    });
}

// Has neither std::exception as a base nor a text, so it can only be caught by a handler that
// takes everything.
struct NotAStandardException {};

// Also marks where the special cases end: a text without the words "readonly database", or with
// other capitals, stays generic, and so does an exception whose text names a column. Null must be
// answered too, although std::rethrow_exception may not be given a null pointer.
TEST(FriendlyErrorMessageTest, EverythingElseGetsTheGenericSentence) {
    expectSentences({
        {nullptr, genericEnglish, genericArabic},
        {thrown(42), genericEnglish, genericArabic},
        {thrown(NotAStandardException{}), genericEnglish, genericArabic},
        {thrown(QStringLiteral("something broke")), genericEnglish, genericArabic},
        {std::make_exception_ptr("Readonly Database"), genericEnglish, genericArabic},
        {thrown(std::runtime_error("boom")), genericEnglish, genericArabic},
        {thrown(InvalidDataException("Invalid data in CurrenciesCompanion: isoCode")), genericEnglish, genericArabic},
    });
    // The reference overload tells the same sentences as the pointer one.
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, VoucherNumberRequiredException()), "Enter a voucher number.");
    // The error is passed as an object that was never thrown, which checks the generic fallback of
    // this overload in the second language.
    EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, std::runtime_error("x")), genericArabic);
}

}  // namespace
