/*
 * Turns the warnings that can stop a voucher from being posted into questions for the operator,
 * and shows the notice for a voucher held for approval. The concrete type of the warning exception
 * picks both the wording and, once the operator agrees, the acknowledgement flag to set, so the
 * type checks in the two functions have to cover the same kinds. Both dialogs open without
 * blocking, report back through a callback when they finish and delete themselves on closing. They
 * take their language from the parent widget.
 */
#include "features/vouchers/presentation/posting_warnings.h"

#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/literal_text.h"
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

// Converts to local time before dropping the time of day, so the operator sees their own calendar
// day: 22:30 UTC on 1 March reads as 2 March at UTC+3.
QString day(const QDateTime& date) { return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

// `minor` counts the currency's smallest unit and decimalPlaces says where the fraction begins:
// 12345 stands for 123.45 with two places and for 12.345 with three.
QString amount(const BigInt& minor, const Currency& currency) {
    return Money(minor, currency.decimalPlaces, currency.symbol).format();
}

StyledLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new StyledLabel(text, TextStyles::heading(), parent);
    label->setObjectName(QStringLiteral("title"));
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Works on a copy and only ever sets flags, so answers add up over repeated attempts: with
// duplicateWarning already set, accepting a credit limit warning gives a result that carries both.
// Each pointer cast yields null for another kind, and a warning of none of the three kinds leaves
// the flags as they were.
PostingAcknowledgements accepting(PostingAcknowledgements acknowledged, const PostingWarningException& warning) {
    PostingAcknowledgements next = acknowledged;
    if (dynamic_cast<const PossibleDuplicateVoucherException*>(&warning)) next.duplicateWarning = true;
    if (dynamic_cast<const CreditLimitWarningException*>(&warning)) next.creditWarning = true;
    if (dynamic_cast<const DuplicateSupplierInvoiceException*>(&warning)) next.duplicateInvoiceWarning = true;
    return next;
}

// Tries the kinds one after the other and returns from the first that matches. Every branch builds
// its English and Arabic sentences side by side, so a change of meaning has to be made in both.
PostingWarningText postingWarningText(AppLanguage language, const PostingWarningException& warning, const Currency& currency) {
    const bool en = language == AppLanguage::english;
    if (const auto* duplicate = dynamic_cast<const PossibleDuplicateVoucherException*>(&warning)) {
        const QString number = duplicate->warning().conflictingVoucherNumber;
        const QString date = day(duplicate->warning().conflictingVoucherDate);
        return en ? PostingWarningText{QStringLiteral("Possible duplicate"),
                                       QStringLiteral("This looks like voucher ") + number + QStringLiteral(", posted on ") + date +
                                           QStringLiteral(" — same ledgers, same amounts, within 48 hours. Post this one anyway?")}
                  : PostingWarningText{QStringLiteral("احتمال تكرار"),
                                       QStringLiteral("يبدو أن هذا هو المستند ") + number + QStringLiteral(" المُرحّل بتاريخ ") + date +
                                           QStringLiteral(" — نفس الحسابات ونفس المبالغ وخلال ٤٨ ساعة. هل تريد ترحيله على أي حال؟")};
    }
    if (const auto* credit = dynamic_cast<const CreditLimitWarningException*>(&warning)) {
        const CreditLimitWarning& w = credit->warning();
        const QString title = en ? QStringLiteral("Credit limit") : QStringLiteral("الحد الائتماني");
        // One exception type carries two different questions. The limit comes first, so a customer
        // who is over the limit and also has a poor payment score is asked about the limit alone.
        if (w.exceedsLimit) {
            const QString exposure = amount(w.potentialExposureMinor, currency);
            // The limit is optional in the warning; without one the text shows a zero amount.
            const QString limit = amount(w.creditLimitMinor.value_or(BigInt(0)), currency);
            // The English sentence opens with the customer's name. Isolating a right-to-left name
            // keeps it from disturbing the order of the words and figures that follow it.
            return {title, en ? isolatedWhereRightToLeft(w.customerName) + QStringLiteral(" would owe ") + exposure +
                                    QStringLiteral(" after this sale, above their credit limit of ") + limit + QStringLiteral(". Post it anyway?")
                              : QStringLiteral("سيصبح على ") + w.customerName + QStringLiteral(" مبلغ ") + exposure +
                                    QStringLiteral(" بعد هذا البيع، وهو أعلى من حده الائتماني البالغ ") + limit +
                                    QStringLiteral(". هل تريد الترحيل رغم ذلك؟")};
        }
        const QString score = QString::number(w.paymentScore.value_or(0));
        return {title, en ? isolatedWhereRightToLeft(w.customerName) + QStringLiteral(" has a payment score of ") + score +
                                QStringLiteral(" out of 100, based on how late they have paid before. Post this sale anyway?")
                          : QStringLiteral("درجة السداد لدى ") + w.customerName + QStringLiteral(" هي ") + score +
                                QStringLiteral(" من 100، بناءً على تأخره في السداد سابقًا. هل تريد ترحيل هذا البيع رغم ذلك؟")};
    }
    // The last kind is assumed rather than tested. The reference cast throws std::bad_cast for any
    // other warning, so a new kind needs its own branch above this line.
    const auto& invoice = dynamic_cast<const DuplicateSupplierInvoiceException&>(warning);
    const QString number = invoice.match().matchedVoucherNumber;
    const QString date = day(invoice.match().matchedDate);
    return en ? PostingWarningText{QStringLiteral("Possible duplicate supplier invoice"),
                                   QStringLiteral("This looks like purchase ") + number + QStringLiteral(", dated ") + date +
                                       QStringLiteral(", from the same supplier. Post this one anyway?")}
              : PostingWarningText{QStringLiteral("فاتورة مورد مكررة محتملة"),
                                   QStringLiteral("يبدو هذا مثل مستند الشراء ") + number + QStringLiteral(" بتاريخ ") + date +
                                       QStringLiteral(" من المورد نفسه. هل تريد ترحيل هذا رغم ذلك؟")};
}

QString submittedForApprovalText(AppLanguage language, const ApprovalRequiredException& held) {
    const QString count = QString::number(held.requiredTierCount());
    const QString request = QString::number(held.approvalRequestId());
    if (language == AppLanguage::english) {
        return QStringLiteral("This voucher exceeds the configured approval threshold. It has not been posted — ") + count +
               QStringLiteral(" approval(s) are required first. Find it under Approvals (request #") + request + QStringLiteral(").");
    }
    return QStringLiteral("يتجاوز هذا المستند حد الاعتماد المُعد. لم يُرحّل — يلزم ") + count +
           QStringLiteral(" اعتماد أولاً. تجده ضمن الاعتمادات (الطلب رقم ") + request + QStringLiteral(").");
}

// The dialog belongs to `parent` and is deleted once closed, so a caller that keeps the returned
// pointer must not use it after `onAnswer` has run.
QDialog* confirmPostingWarning(QWidget* parent, const PostingWarningException& warning, const Currency& currency,
                               std::function<void(bool)> onAnswer) {
    const AppLocalizations& l = AppLocalizations::require(parent);
    const PostingWarningText text = postingWarningText(l.language(), warning, currency);
    auto* dialog = new ConfirmDialog(text.body, l.text("Cancel", "إلغاء"), l.text("Post anyway", "ترحيل على أي حال"), parent);
    dialog->setObjectName(QStringLiteral("postingWarningDialog"));
    dialog->setWindowTitle(literal_text::windowTitle(text.title));
    // The title goes above the message by inserting at index 0 of the layout ConfirmDialog made.
    // The cast is unchecked and relies on that layout being a QVBoxLayout.
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(0, heading(text.title, dialog));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only the "Post anyway" button accepts; every other way out of the dialog is a no.
    QObject::connect(dialog, &QDialog::finished, parent, [onAnswer = std::move(onAnswer)](int result) {
        // An empty callback is allowed. With `parent` as the connection's context, no answer is
        // delivered once the parent is gone.
        if (onAnswer) onAnswer(result == QDialog::Accepted);
    });
    // open() returns at once and makes the dialog window-modal, so the answer arrives later
    // through the finished connection made above.
    dialog->open();
    return dialog;
}

// There is nothing to decide here, so the dialog's result is ignored and `onClosed` runs however
// the notice is closed. As above, the dialog deletes itself afterwards.
QDialog* showSubmittedForApproval(QWidget* parent, const ApprovalRequiredException& held, std::function<void()> onClosed) {
    const AppLocalizations& l = AppLocalizations::require(parent);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("submittedForApprovalDialog"));
    const AppTheme& theme = AppTheme::of(parent);
    dialog->setPalette(theme.palette());
    dialog->setFont(theme.typography().body.font());
    const QString title = l.text("Submitted for approval", "أُرسل للاعتماد");
    dialog->setWindowTitle(title);
    // Capping the width makes the long message wrap into a compact block instead of stretching the
    // dialog.
    dialog->setMaximumWidth(440);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(heading(title, dialog));
    auto* body = new StyledLabel(submittedForApprovalText(l.language(), held), TextStyles::body(), dialog);
    body->setObjectName(QStringLiteral("message"));
    body->setWordWrap(true);
    layout->addWidget(body);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* ok = new QPushButton(l.text("OK", "حسناً"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAutoDefault(true);
    actions->addWidget(ok);
    layout->addLayout(actions);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, parent, [onClosed = std::move(onClosed)](int) {
        if (onClosed) onClosed();
    });
    dialog->open();
    // Focus goes to OK after the dialog is opened, so that the keyboard can dismiss the notice
    // straight away.
    ok->setFocus(Qt::OtherFocusReason);
    return dialog;
}
