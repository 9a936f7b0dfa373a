/*
 * Turns the exceptions a posting can end with into localized text, dialogs and acknowledgement
 * flags. A caller hands the caught error to postingWarningText; when that yields a text,
 * confirmPostingWarning asks the user, and after a yes accepting gives the flags for the next try.
 * An error that means the voucher waits for approval goes to showSubmittedForApproval instead.
 * Nothing is kept between calls, so the caller holds the error and the flags and does the posting
 * itself. The dialogs open without blocking, so an answer arrives through the callback, after the
 * call has returned.
 */
#include "features/vouchers/presentation/posting_warning_kit.h"

#include "core/money/money.h"
#include "core/widgets/styled_label.h"
#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/intelligence/commercial_warnings.h"
#include "data/repositories/approval_required_exception.h"
#include "l10n/app_localizations.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Drops the time of day: 5 March 2025, 14:30 gives 2025-03-05, in the date's own time zone.
QString day(const QDateTime& date) { return date.date().toString(QStringLiteral("yyyy-MM-dd")); }

// Amounts arrive in the currency's smallest unit, so 12550 with two decimal places is shown as
// 125.50 with the symbol.
QString amount(const BigInt& minor, const Currency& currency) { return Money(minor, currency.decimalPlaces, currency.symbol).format(); }

// Every language other than English gets the Arabic text. Both strings are already built by the
// time one is chosen.
QString pick(AppLanguage language, const QString& english, const QString& arabic) {
    return language == AppLanguage::english ? english : arabic;
}

// A modal dialog with a title, a body and the given buttons, each closing it with its own code.
QDialog* dialogWith(QWidget* parent, const QString& title, const QString& body, const QString& cancelText, const QString& acceptText) {
    // Returned unopened: the caller connects what it needs and then calls open(). As the dialog
    // deletes itself on closing, the pointer must not be kept past that.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("postingNotice"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(new StyledLabel(title, TextStyles::heading(), dialog));
    auto* text = new StyledLabel(body, TextStyles::body(), dialog);
    text->setObjectName(QStringLiteral("body"));
    text->setWordWrap(true);
    // A wrapped label can shrink to a narrow, tall column, and this width prevents that.
    text->setMinimumWidth(380);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // An empty text leaves the button out and makes the dialog a plain notice, though Escape still
    // closes it as rejected.
    if (!cancelText.isEmpty()) {
        auto* cancel = new QPushButton(cancelText, dialog);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        buttons->addWidget(cancel);
    }
    auto* accept = new QPushButton(acceptText, dialog);
    accept->setObjectName(QStringLiteral("accept"));
    accept->setDefault(true);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    return dialog;
}

}  // namespace

// Finds the kind of error by rethrowing it, so `error` must not be null. An empty result tells the
// caller that this is none of the three warnings handled here and that there is no question to
// ask.
std::optional<PostingWarningText> postingWarningText(AppLanguage language, std::exception_ptr error, const Currency& currency) {
    try {
        std::rethrow_exception(error);
    } catch (const PossibleDuplicateVoucherException& e) {
        // Both values go into a single arg call, which fills %1 and %2 together, so a percent sign
        // inside a voucher number is not taken for a placeholder.
        const auto& w = e.warning();
        return PostingWarningText{
            pick(language, QStringLiteral("Possible duplicate"), QStringLiteral("احتمال تكرار")),
            pick(language,
                 QStringLiteral("This looks like voucher %1, posted on %2 — same ledgers, same amounts, within 48 hours. Post this one anyway?")
                     .arg(w.conflictingVoucherNumber, day(w.conflictingVoucherDate)),
                 QStringLiteral("يبدو أن هذا هو المستند %1 المُرحّل بتاريخ %2 — نفس الحسابات ونفس المبالغ وخلال ٤٨ ساعة. هل تريد ترحيله على أي حال؟")
                     .arg(w.conflictingVoucherNumber, day(w.conflictingVoucherDate)))};
    } catch (const CreditLimitWarningException& e) {
        const auto& w = e.warning();
        const QString title = pick(language, QStringLiteral("Credit limit"), QStringLiteral("الحد الائتماني"));
        // One exception type carries two reasons, and the limit comes first: a customer who is
        // over the limit and also has a poor score is told about only the limit.
        if (w.exceedsLimit) {
            const QString exposure = amount(w.potentialExposureMinor, currency);
            // A limit that is absent is printed as zero, so the sentence is complete either way.
            const QString limit = amount(w.creditLimitMinor.value_or(BigInt(0)), currency);
            return PostingWarningText{
                title, pick(language,
                            QStringLiteral("%1 would owe %2 after this sale, above their credit limit of %3. Post it anyway?")
                                .arg(w.customerName, exposure, limit),
                            QStringLiteral("سيصبح على %1 مبلغ %2 بعد هذا البيع، وهو أعلى من حده الائتماني البالغ %3. هل تريد الترحيل رغم ذلك؟")
                                .arg(w.customerName, exposure, limit))};
        }
        // Reached only when the limit is not exceeded, which leaves the payment score as the
        // reason. An absent score reads as 0 out of 100.
        const QString score = QString::number(w.paymentScore.value_or(0));
        return PostingWarningText{
            title, pick(language,
                        QStringLiteral("%1 has a payment score of %2 out of 100, based on how late they have paid before. Post this sale anyway?")
                            .arg(w.customerName, score),
                        QStringLiteral("درجة السداد لدى %1 هي %2 من 100، بناءً على تأخره في السداد سابقًا. هل تريد ترحيل هذا البيع رغم ذلك؟")
                            .arg(w.customerName, score))};
    } catch (const DuplicateSupplierInvoiceException& e) {
        const auto& m = e.match();
        return PostingWarningText{
            pick(language, QStringLiteral("Possible duplicate supplier invoice"), QStringLiteral("فاتورة مورد مكررة محتملة")),
            pick(language,
                 QStringLiteral("This looks like purchase %1, dated %2, from the same supplier. Post this one anyway?")
                     .arg(m.matchedVoucherNumber, day(m.matchedDate)),
                 QStringLiteral("يبدو هذا مثل مستند الشراء %1 بتاريخ %2 من المورد نفسه. هل تريد ترحيل هذا رغم ذلك؟")
                     .arg(m.matchedVoucherNumber, day(m.matchedDate)))};
    } catch (...) {
        return std::nullopt;
    }
}

// Works on its own copy and sets one flag, leaving the others as they came: with duplicateWarning
// already true, a credit warning returns both set. Any other error returns the flags unchanged.
PostingAcknowledgements accepting(PostingAcknowledgements acknowledgements, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PossibleDuplicateVoucherException&) {
        acknowledgements.duplicateWarning = true;
    } catch (const CreditLimitWarningException&) {
        acknowledgements.creditWarning = true;
    } catch (const DuplicateSupplierInvoiceException&) {
        acknowledgements.duplicateInvoiceWarning = true;
    } catch (...) {
    }
    return acknowledgements;
}

// Calls onAnswer when the dialog finishes, with true only for "Post anyway"; Cancel and Escape
// both give false, so the caller can always end its waiting state.
void confirmPostingWarning(QWidget* parent, const PostingWarningText& warning, std::function<void(bool)> onAnswer) {
    const AppLocalizations& l = AppLocalizations::require(parent);
    QDialog* dialog = dialogWith(parent, warning.title, warning.body, l.text("Cancel", "إلغاء"), l.text("Post anyway", "ترحيل على أي حال"));
    // The callback is moved into the connection, which lives as long as the dialog, so whatever it
    // captures must stay valid until the dialog has closed.
    QObject::connect(dialog, &QDialog::finished, dialog, [onAnswer = std::move(onAnswer)](int result) { onAnswer(result == QDialog::Accepted); });
    dialog->open();
}

void showSubmittedForApproval(QWidget* parent, std::exception_ptr approvalRequired) {
    // These zeros never reach the user, since an error of any other type returns before the text
    // is built.
    std::int64_t requestId = 0;
    std::int64_t tiers = 0;
    try {
        std::rethrow_exception(approvalRequired);
    } catch (const ApprovalRequiredException& e) {
        requestId = e.approvalRequestId();
        tiers = e.requiredTierCount();
    } catch (...) {
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(parent);
    // The count goes in first and the request number second: 2 tiers and request 41 read "2
    // approval(s)" and "request #41".
    const QString body =
        l.text(QStringLiteral("This voucher exceeds the configured approval threshold. It has not been posted — %1 approval(s) are required "
                              "first. Find it under Approvals (request #%2).")
                   .arg(tiers)
                   .arg(requestId),
               QStringLiteral("يتجاوز هذا المستند حد الاعتماد المُعد. لم يُرحّل — يلزم %1 اعتماد أولاً. تجده ضمن الاعتمادات (الطلب رقم %2).")
                   .arg(tiers)
                   .arg(requestId));
    // The empty cancel text leaves OK alone. No one listens for the result, as the request already
    // exists and there is nothing to decide.
    dialogWith(parent, l.text("Submitted for approval", "أُرسل للاعتماد"), body, QString(), l.text("OK", "حسناً"))->open();
}
