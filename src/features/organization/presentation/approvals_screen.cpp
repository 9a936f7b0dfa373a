/*
 * Shows the vouchers waiting for approval and the approval thresholds, and lets the user decide
 * the first and set the second. Four watched lists (currencies, pending requests, thresholds,
 * operators) each call rebuild on a new result, and it throws the column away and draws it again
 * from what has arrived so far. Only the threshold form survives a redraw, so that typed text is
 * not lost. Decisions and thresholds are written as database jobs whose answers restore the
 * buttons and show errors; the lists themselves change only through the watches. Since a redraw
 * can happen at any moment, focus is saved around it and cards are held by guarded pointers.
 */
#include "features/organization/presentation/approvals_screen.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/money/digit_count.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/approval_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/threshold_unreachable_exception.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A whole number with an optional sign, of any size; none for anything else. Arabic-Indic digits
// count as they do in every other amount field.
std::optional<BigInt> wholeNumber(const QString& text) {
    // Digits are converted first and the spaces around them dropped after, so " ٥٠٠ " is read as
    // 500.
    return signedWholeNumber(Money::westernNumerals(text).trimmed());
}

// Gives the raw text of an error to put after a translated opening. Something thrown that is not a
// std::exception has no text and becomes "?".
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

// takeAt hands over the item, so it is deleted here. Its widget is hidden at once but deleted
// later, because a redraw may start from a signal of that very widget. Until the event loop gets
// to it, the widget is still found among the children, which is why cards and thresholdTexts skip
// hidden ones.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

ApprovalsScreen::ApprovalsScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("approvalsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page's fields and buttons take Tab, and the area scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the width of the area, so long notes wrap instead of running out to the
    // side.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 20, 24, 24);
    column_->setSpacing(12);
    scroll->setWidget(content);
    layout->addWidget(scroll);

    // The column has to exist before the watches start, because their handlers redraw into it. The
    // lists arrive in no fixed order, so rebuild has to cope with each of them still missing.
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { rebuild(); }), currencies_.onError([this] { rebuild(); }));
    scope_.approvals().watchPending(this, pending_.onResult([this] { rebuild(); }));
    scope_.approvals().watchThresholds(this, thresholds_.onResult([this] { rebuild(); }));
    scope_.operators().watchOperators(this, operators_.onResult([this] { rebuild(); }), operators_.onError([this] { rebuild(); }));
    // The first draw shows a progress ring if the currencies have not arrived yet.
    rebuild();
}

ApprovalsScreen::~ApprovalsScreen() = default;

std::vector<QWidget*> ApprovalsScreen::cards() const {
    std::vector<QWidget*> found;
    for (QFrame* frame : findChildren<QFrame*>()) {
        if (frame->objectName().startsWith(QStringLiteral("request-")) && frame->isVisibleTo(this)) found.push_back(frame);
    }
    // The order of the children need not be the order on the page, so the cards are sorted by
    // their vertical position, which is meaningful once the layout has placed them.
    std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return found;
}

QStringList ApprovalsScreen::thresholdTexts() const {
    QStringList texts;
    for (QWidget* entry : findChildren<QWidget*>(QStringLiteral("threshold"))) {
        if (entry->isVisibleTo(this)) texts << entry->property("entryText").toString();
    }
    return texts;
}

// Null as long as no form has been built, which rebuild accepts.
QWidget* ApprovalsScreen::voucherTypeField() const { return form_ ? form_->findChild<QWidget*>(QStringLiteral("voucherType")) : nullptr; }

// Draws the whole column again. The order matters: remember the focus, take the form out, clear
// the rest, add the new widgets, and restore the focus last, when the widgets that are to receive
// it exist.
void ApprovalsScreen::rebuild() {
    QWidget* content = column_->parentWidget();
    keptFocus_.remember(content, voucherTypeField());
    // The guard runs at every return of this method, the early ones included. It has to stay a
    // named variable: a temporary would run at once, before anything is redrawn.
    const auto refocus = qScopeGuard([this, content] {
        // Only while the tab is in front: a tab behind keeps its hands off the keyboard.
        if (isVisible() && pending_.isLoaded()) keptFocus_.restore(content, voucherTypeField());
        else keptFocus_.forget();
    });
    // The form keeps what is typed in it across redraws.
    if (form_) column_->removeWidget(form_);
    // The form must be out of the column by now, because everything still in it is deleted.
    clearLayout(column_);
    const AppLocalizations& l = AppLocalizations::require(this);
    // An error is looked at before the loaded state; otherwise a list that failed before its first
    // result would show the progress ring for good.
    if (currencies_.error()) {
        column_->addWidget(new ErrorState(currencies_.error(), content));
        return;
    }
    if (!currencies_.isLoaded()) {
        column_->addWidget(new ProgressRing(content), 0, Qt::AlignCenter);
        return;
    }
    // Amounts on the cards need a currency, and below this point the code takes the first one of
    // the list, so an empty list has to end here.
    if (currencies_->empty()) {
        auto* empty = new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), content);
        empty->setAlignment(Qt::AlignCenter);
        column_->addWidget(empty, 1);
        return;
    }
    // The first currency stands in if none is marked as base. If several are marked, the first
    // marked one is used. The pointer goes into currencies_ and is used only during this redraw.
    const Currency* base = &currencies_->front();
    for (const Currency& currency : *currencies_) {
        if (currency.isBaseCurrency) {
            base = &currency;
            break;
        }
    }
    column_->addWidget(new StyledLabel(l.text("Pending Approvals", "الاعتمادات المعلّقة"), TextStyles::heading(), content));
    // Requests and thresholds each have their own ring, so one section can be used while the other
    // is still loading.
    if (!pending_.isLoaded()) {
        column_->addWidget(new ProgressRing(content), 0, Qt::AlignCenter);
    } else if (pending_->empty()) {
        column_->addWidget(new StyledLabel(l.text("Nothing awaiting approval right now.", "لا يوجد شيء بانتظار الاعتماد حالياً."),
                                           TextStyles::secondary(), content));
    } else {
        for (const ApprovalRequest& request : *pending_) column_->addWidget(card(request, *base));
    }
    auto* divider = new QFrame(content);
    divider->setProperty("divider", true);
    column_->addWidget(divider);
    column_->addWidget(new StyledLabel(l.text("Approval Thresholds", "حدود الاعتماد"), TextStyles::heading(), content));
    auto* note = new StyledLabel(l.text("A voucher type with no threshold here posts immediately, same as before this feature existed.",
                                        "نوع المستند الذي لا حدّ له هنا يُرحّل فوراً، تماماً كما كان قبل وجود هذه الميزة."),
                                 TextStyles::secondary(), content);
    note->setWordWrap(true);
    column_->addWidget(note);
    if (!thresholds_.isLoaded()) {
        column_->addWidget(new ProgressRing(content), 0, Qt::AlignCenter);
    } else if (thresholds_->empty()) {
        column_->addWidget(new StyledLabel(l.text("No thresholds configured yet.", "لم تُضبط أي حدود بعد."), TextStyles::secondary(), content));
    } else {
        for (const ApprovalThreshold& threshold : *thresholds_) {
            auto* entry = new QWidget(content);
            entry->setObjectName(QStringLiteral("threshold"));
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 2, 0, 2);
            lines->setSpacing(0);
            // The amount is written as the plain stored number, without decimal places: 50000 with
            // two tiers gives "Threshold: 50000 minor units — 2 tier(s)".
            const QString title = voucherTypeLabel(l.language(), threshold.voucherType);
            // The same English line in both languages, apart from the inactive mark.
            const QString line = QStringLiteral("Threshold: ") + bigIntToString(threshold.thresholdAmountMinor) +
                                 QStringLiteral(" minor units — ") + QString::number(threshold.requiredTierCount) +
                                 QStringLiteral(" tier(s)") + (threshold.isActive ? QString() : l.text(" (inactive)", " (غير نشط)"));
            lines->addWidget(new StyledLabel(title, TextStyles::body(), entry));
            lines->addWidget(new StyledLabel(line, TextStyles::secondary(), entry));
            // thresholdTexts reads the entry from this property, so it does not have to look for
            // the two labels.
            entry->setProperty("entryText", title + QStringLiteral(" / ") + line);
            column_->addWidget(entry);
        }
    }
    // Built on the first full redraw and put back on later ones. It is null again only after a
    // change of language, and then a new one is made here.
    if (!form_) form_ = buildForm();
    column_->addWidget(form_);
    form_->show();
    column_->addStretch();
}

// Builds the card of one request. Nothing on it is updated later from the lists: when the
// operators arrive or a request changes, rebuild makes a new card. The object names given here are
// the ones cards and decide search for.
QWidget* ApprovalsScreen::card(const ApprovalRequest& request, const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* frame = new QFrame(column_->parentWidget());
    frame->setObjectName(QStringLiteral("request-%1").arg(request.id));
    // The rule is tied to the frame's own name. Labels are QFrames too in Qt, so a plain QFrame
    // rule would draw a border around each of them.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                             .arg(frame->objectName(), AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(new StyledLabel(voucherTypeLabel(l.language(), request.voucherType) + QStringLiteral(" — ") + request.voucherNumber,
                                   TextStyles::bodyStrong(), frame),
                   1);
    // The amount is shown in the base currency: 12345 minor units with two decimal places stand
    // for 123.45.
    top->addWidget(new FigureText(Money(request.magnitudeMinor, base.decimalPlaces, base.symbol), frame));
    layout->addLayout(top);

    // The number, such as #7, is shown until the operators are loaded, and stays if the requester
    // is not among them.
    QString requester = QStringLiteral("#") + QString::number(request.requestedByOperatorId);
    std::optional<OperatorRole> role;
    const std::optional<std::int64_t> signedIn = scope_.actingOperatorId();
    if (operators_.isLoaded()) {
        // One pass finds both the requester's name and the role of the signed-in operator. They
        // can be the same person, so the loop does not stop at the first match.
        for (const Operator& op : *operators_) {
            if (op.id == request.requestedByOperatorId) requester = op.name;
            if (signedIn && op.id == *signedIn) role = op.role;
        }
    }
    // The requester is filled in last. A name that happens to contain "%2" is then left as it is,
    // where an earlier place would let the next number land inside it.
    layout->addWidget(new StyledLabel(l.text(QStringLiteral("Approval %1 of %2, entered by %3"), QStringLiteral("الموافقة %1 من %2، أدخله %3"))
                                          .arg(request.currentTier)
                                          .arg(request.requiredTierCount)
                                          .arg(requester),
                                      TextStyles::secondary(), frame));
    // Without a known role nobody may decide, which also covers the time before the operators are
    // loaded. The comparison relies on OperatorRole being declared from the lowest role to the
    // highest; reordering the enum would change who may approve.
    const bool allowed = role && (!request.minimumApproverRole || *role >= *request.minimumApproverRole);
    if (request.minimumApproverRole && !allowed) {
        const QString label = operatorRoleLabel(l.language(), *request.minimumApproverRole);
        auto* warning = new StyledLabel(l.text("Requires at least the " + label + " role to decide.",
                                               "يتطلب اتخاذ القرار دور " + label + " على الأقل."),
                                        [](const AppTheme& t) {
                                            TextStyle s = t.typography().secondary;
                                            s.color = t.semantic().warning;
                                            return s;
                                        },
                                        frame);
        layout->addWidget(warning);
    }
    // Hidden until a decision fails; decide finds it by its name inside the card.
    auto* error = new StyledLabel(TextStyles::danger(), frame);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    layout->addWidget(error);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* reject = new QPushButton(l.text("Reject", "رفض"), frame);
    reject->setObjectName(QStringLiteral("reject"));
    reject->setProperty("variant", QStringLiteral("text"));
    auto* approve = new QPushButton(l.text("Approve", "اعتماد"), frame);
    approve->setObjectName(QStringLiteral("approve"));
    for (QPushButton* button : {reject, approve}) {
        button->setAutoDefault(false);
        button->setEnabled(allowed);
        actions->addWidget(button);
    }
    layout->addLayout(actions);
    // The request is copied into the handler because pending_ may hold a new list by the time of
    // the click. The frame can be a plain pointer here: the button belongs to it and cannot be
    // clicked after it is gone.
    connect(approve, &QPushButton::clicked, this, [this, request, frame] { decide(request, true, frame); });
    connect(reject, &QPushButton::clicked, this, [this, request, frame] { decide(request, false, frame); });
    return frame;
}

// Asks for confirmation and an optional comment, then records the decision in a database job. It
// returns as soon as the dialog is open; the rest happens in the handlers, when the card may
// already have been replaced.
void ApprovalsScreen::decide(const ApprovalRequest& request, bool approve, QWidget* card) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString action = approve ? l.text("Approve", "اعتماد") : l.text("Reject", "رفض");
    auto* dialog = new ConfirmDialog(approve ? l.text("Approve this voucher?", "اعتماد هذا المستند؟")
                                             : l.text("Reject this voucher?", "رفض هذا المستند؟"),
                                     l.text("Cancel", "إلغاء"), action, this);
    dialog->setObjectName(QStringLiteral("approvalCommentDialog"));
    auto* comment = new QLineEdit(dialog);
    comment->setObjectName(QStringLiteral("comment"));
    auto* field = new FormField(comment, dialog);
    field->setLabel(l.text("Comment (optional)", "تعليق (اختياري)"));
    // This relies on how ConfirmDialog is built: its layout must be a QVBoxLayout, as the cast is
    // not checked, and position 1 puts the field after the first item.
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(1, field);
    // Enter in the comment accepts the dialog and so records the decision, just as the button
    // does.
    connect(comment, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A redraw while the question is open deletes the card and turns this pointer null. The
    // handler below then records nothing.
    QPointer<QWidget> target(card);
    // Only the decision's own button records it: Esc or closing the window must never approve.
    auto taken = std::make_shared<bool>(false);
    connect(dialog, &QDialog::accepted, this, [this, request, approve, comment, target, taken] {
        const QString text = comment->text().trimmed();
        // One dialog records one decision, however many ways it was accepted.
        if (!target || *taken) return;
        *taken = true;
        // The card's parts are looked up only now, after the check that the card still exists.
        auto* approveButton = target->findChild<QPushButton*>(QStringLiteral("approve"));
        auto* rejectButton = target->findChild<QPushButton*>(QStringLiteral("reject"));
        auto* error = target->findChild<QLabel*>(QStringLiteral("error"));
        // Disabling the pressed button while the decision is recorded passes the keyboard on along
        // the window's chain: where it was is kept for the card's redraw or the answer.
        QPushButton* pressed = approve ? approveButton : rejectButton;
        // The focus must be noted before the two buttons are disabled, since disabling the focused
        // one moves it away.
        keptFocus_.hold(column_->parentWidget(), pressed);
        const AppLocalizations& l = AppLocalizations::require(this);
        approveButton->setEnabled(false);
        rejectButton->setEnabled(false);
        approveButton->setText(l.text("Deciding…", "جارٍ التسجيل…"));
        error->hide();
        // The operator is read when the decision is confirmed, not when the dialog opened, and
        // passed to the job by value.
        const std::optional<std::int64_t> operatorId = scope_.actingOperatorId();
        ApprovalRepository& approvals = scope_.approvals();
        const std::int64_t id = request.id;
        const ApprovalDecision decision = approve ? ApprovalDecision::approved : ApprovalDecision::rejected;
        // The answers hold plain pointers to the buttons and the label of the card. They are valid
        // only as long as the card lives, so the card, and not the screen, is given as the
        // receiver.
        scope_.database().submit<bool>(
            target, [&approvals, id, text, decision, operatorId] {
                // A missing operator is raised inside the job, so it reaches the same failure
                // handler as a refusal and needs no separate path for restoring the buttons.
                if (!operatorId) throw std::runtime_error("No operator is signed in");
                approvals.decide(id, text, decision, *operatorId);
                return true;
            },
            [this, approveButton, rejectButton](bool) {
                const AppLocalizations& l = AppLocalizations::require(this);
                // The buttons are restored after a success too, because this handler does not
                // remove the card. That is left to the watched list of requests.
                approveButton->setText(l.text("Approve", "اعتماد"));
                approveButton->setEnabled(true);
                rejectButton->setEnabled(true);
            },
            [this, approveButton, rejectButton, error, pressed](std::exception_ptr failure) {
                const AppLocalizations& l = AppLocalizations::require(this);
                approveButton->setText(l.text("Approve", "اعتماد"));
                approveButton->setEnabled(true);
                // Both buttons are enabled before the focus is set below, because a disabled
                // button would not take it.
                rejectButton->setEnabled(true);
                // Refused, the card stays: the keyboard goes back to the button pressed, by its refusal.
                keptFocus_.forget();
                // In a tab that is not in front the focus is left alone, as in rebuild.
                if (isVisible()) pressed->setFocus(Qt::OtherFocusReason);
                QString sentence;
                try {
                    std::rethrow_exception(failure);
                } catch (const ApprovalRefusedException& refused) {
                    // Trying to approve one's own voucher gets its own explanation. The other
                    // refusals are all told as a missing role.
                    sentence = refused.refusal() == ApprovalRefusal::ownVoucher
                                   ? l.text("You submitted this voucher, so another manager or owner has to approve it. You can still "
                                            "reject it to withdraw it.",
                                            "أنت من قدّم هذا المستند، لذا يجب أن يعتمده مدير أو مالك آخر. يمكنك رفضه لسحبه.")
                                   : l.text("Only a manager or an owner can approve a voucher.", "لا يعتمد المستند إلا مدير أو مالك.");
                } catch (...) {
                    // Other failures show their raw text after the translated opening, for example
                    // "Could not record this decision: No operator is signed in".
                    sentence = l.text("Could not record this decision: ", "تعذّر تسجيل هذا القرار: ") + errorText(failure);
                }
                error->setText(sentence);
                error->show();
            });
    });
    dialog->open();
    // The focus is set after open, so that typing goes straight into the comment and not to the
    // control the dialog would choose itself.
    comment->setFocus(Qt::OtherFocusReason);
}

// Builds the form without keeping pointers to its fields: saveThreshold and voucherTypeField find
// them by object name, so a renamed field has to be renamed there as well.
QWidget* ApprovalsScreen::buildForm() {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* form = new QWidget(column_->parentWidget());
    form->setObjectName(QStringLiteral("thresholdForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 8, 0, 0);
    auto* error = new StyledLabel(TextStyles::danger(), form);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    layout->addWidget(error);
    auto* row = new QHBoxLayout;
    auto* type = new ChoiceBox(form);
    type->setObjectName(QStringLiteral("voucherType"));
    for (const VoucherType value : enumValues<VoucherType>()) {
        // The enum value is stored as an int beside the label. The preselection below and
        // saveThreshold use the same conversion, so the order of the entries does not matter.
        type->addItem(voucherTypeLabel(l.language(), value), static_cast<int>(value));
    }
    type->setCurrentIndex(type->findData(static_cast<int>(VoucherType::payment)));
    auto* typeBox = new FormField(type, form);
    typeBox->setLabel(l.text("Voucher type", "نوع المستند"));
    row->addWidget(typeBox, 2);
    auto* amount = new QLineEdit(form);
    amount->setObjectName(QStringLiteral("thresholdAmount"));
    // The hint only suggests a keyboard to input methods and keeps nothing out; what was typed is
    // checked in saveThreshold.
    amount->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* amountBox = new FormField(amount, form);
    amountBox->setLabel(l.text("Threshold (minor units)", "الحد (بالوحدات الصغرى)"));
    row->addWidget(amountBox, 2);
    // Starts at 1, the lowest number of tiers that saveThreshold accepts.
    auto* tiers = new QLineEdit(QStringLiteral("1"), form);
    tiers->setObjectName(QStringLiteral("tiers"));
    tiers->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* tiersBox = new FormField(tiers, form);
    tiersBox->setLabel(l.text("Tiers", "المستويات"));
    tiersBox->setMaximumWidth(110);
    row->addWidget(tiersBox);
    auto* save = new QPushButton(l.text("Save", "حفظ"), form);
    save->setObjectName(QStringLiteral("save"));
    save->setAutoDefault(false);
    row->addWidget(save, 0, Qt::AlignBottom);
    layout->addLayout(row);
    // The button and Enter in either field lead to the same method, so it has to guard itself
    // against a second call.
    connect(save, &QPushButton::clicked, this, &ApprovalsScreen::saveThreshold);
    connect(amount, &QLineEdit::returnPressed, this, &ApprovalsScreen::saveThreshold);
    connect(tiers, &QLineEdit::returnPressed, this, &ApprovalsScreen::saveThreshold);
    return form;
}

void ApprovalsScreen::saveThreshold() {
    auto* save = form_->findChild<QPushButton*>(QStringLiteral("save"));
    // The disabled button doubles as the busy mark: Enter in a field still arrives while a save is
    // running and is dropped here.
    if (!save->isEnabled()) return;
    auto* error = form_->findChild<QLabel*>(QStringLiteral("error"));
    const AppLocalizations& l = AppLocalizations::require(this);
    const std::optional<BigInt> amount = wholeNumber(form_->findChild<QLineEdit*>(QStringLiteral("thresholdAmount"))->text());
    const std::optional<BigInt> tiers = wholeNumber(form_->findChild<QLineEdit*>(QStringLiteral("tiers"))->text());
    // Both numbers can be of any size at first. The amount stays so and only has to be above 0;
    // the tiers must be at least 1 and fit into 64 bits. An amount of 1 with 1 tier passes, while
    // an amount of 0, a tier count of 0 or a text such as "abc" ends here, before anything is
    // blocked.
    if (!amount || !tiers || *amount <= 0 || *tiers < 1 || !toInt64IfFits(*tiers)) {
        error->setText(l.text("Enter a positive threshold amount and at least 1 tier", "أدخل مبلغ حد موجباً ومستوى واحداً على الأقل"));
        error->show();
        return;
    }
    const auto type = static_cast<VoucherType>(form_->findChild<ChoiceBox*>(QStringLiteral("voucherType"))->currentData().toInt());
    save->setEnabled(false);
    save->setText(l.text("Saving…", "جارٍ الحفظ…"));
    error->hide();
    ApprovalRepository& approvals = scope_.approvals();
    // The check above has already shown that the number fits, so the optional has a value here.
    const std::int64_t tierCount = *toInt64IfFits(*tiers);
    const BigInt threshold = *amount;
    // The form is the receiver because the answers use its button and label, and a change of
    // language replaces the form. The comma in the job drops what setThreshold returns and gives
    // true, the result type the job was declared with.
    scope_.database().submit<bool>(
        form_, [&approvals, tierCount, threshold, type] { return approvals.setThreshold(tierCount, threshold, type), true; },
        [this, save](bool) {
            // The typed values stay in the form after a success. The new threshold shows up in the
            // list through the watch, which redraws around the form.
            save->setEnabled(true);
            save->setText(AppLocalizations::require(this).text("Save", "حفظ"));
        },
        [this, save, error](std::exception_ptr failure) {
            const AppLocalizations& l = AppLocalizations::require(this);
            save->setEnabled(true);
            save->setText(l.text("Save", "حفظ"));
            try {
                std::rethrow_exception(failure);
            } catch (const ThresholdUnreachableException& unreachable) {
                // Both numbers come from the exception: with 3 tiers asked for and 2 people able
                // to approve, the sentence says that it asks for 3 approvals and the company has
                // 2.
                error->setText(l.text(QStringLiteral("This asks for %1 approvals, each from a different manager or owner, and the company "
                                                     "has %2. Lower the number, or add an operator who can approve."),
                                      QStringLiteral("هذا يطلب %1 موافقات، كل منها من مدير أو مالك مختلف، وفي الشركة %2. خفّض العدد، أو "
                                                     "أضف مستخدمًا يستطيع الموافقة."))
                                   .arg(unreachable.requiredTierCount())
                                   .arg(unreachable.eligibleApprovers()));
            } catch (...) {
                error->setText(l.text("Could not save: ", "تعذّر الحفظ: ") + errorText(failure));
            }
            error->show();
        });
}

bool ApprovalsScreen::event(QEvent* event) {
    // The form's labels are of the language it was built in: a new one is built for a new language.
    if (event->type() == kUiScopeChangedEvent && form_) {
        form_->hide();
        form_->deleteLater();
        // The pointer must be cleared before rebuild. Otherwise the old form, already marked for
        // deletion, would be put back into the column instead of a new one being built. What was
        // typed in the old form is lost.
        form_ = nullptr;
        rebuild();
    }
    // The base class gets the event in any case, so its normal handling goes on.
    return QWidget::event(event);
}
