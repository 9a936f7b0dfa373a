/*
 * Turns a statement line into a voucher of two opposite lines and posts it. The constructor builds
 * the form and starts suggestNumber(), whose answer arrives later and fills the number field.
 * post() checks the input, submits a copy of the voucher, and then either closes the dialog or
 * explains the refusal under the fields. posting_ blocks a second post and closing while the job
 * runs, and refreshButtons() turns that state, the chosen account and a duplicate already warned
 * about into the look of the buttons.
 */
#include "features/reconciliation/presentation/quick_voucher_dialog.h"

#include "core/errors/friendly_error_message.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/providers/company_scope.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_repository.h"
#include "features/reconciliation/presentation/reconciliation_texts.h"
#include "features/vouchers/presentation/posting_warnings.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace {

// Takes a pointer to a member so that one helper serves both the warning and the danger colour,
// read from the theme at the time of the call.
StyledLabel::StylePicker coloured(QColor AppSemanticColors::* colour) {
    return [colour](const AppTheme& t) { return t.typography().body.withColor(t.semantic().*colour); };
}

}  // namespace

std::vector<Ledger> QuickVoucherDialog::accountsOffered(const std::vector<Ledger>& ledgers, const std::vector<LedgerGroup>& groups,
                                                        std::int64_t bankLedgerId) {
    // Indexes the groups by id first, so each ledger needs one lookup instead of a search through
    // the groups.
    std::map<std::int64_t, LedgerNature> natures;
    for (const LedgerGroup& group : groups) natures[group.id] = group.natureType;
    std::vector<Ledger> offered;
    for (const Ledger& ledger : ledgers) {
        if (ledger.id == bankLedgerId) continue;
        const auto nature = natures.find(ledger.groupId);
        // A ledger whose group is not in the list has no known nature and is left out. With group
        // 1 as income, ledger 10 in group 1 is offered, while ledger 11 in an unlisted group 9 is
        // not.
        if (nature == natures.end()) continue;
        if (nature->second == LedgerNature::income || nature->second == LedgerNature::expense) offered.push_back(ledger);
    }
    return offered;
}

// parent must not be null: the direction, theme and language are all read from it.
QuickVoucherDialog::QuickVoucherDialog(CompanyScope& scope, std::int64_t bankLedgerId, BankStatementLine line,
                                       std::optional<Currency> baseCurrency, const std::vector<Ledger>& ledgers,
                                       const std::vector<LedgerGroup>& groups, QWidget* parent)
    : QDialog(parent),
      scope_(scope),
      bankLedgerId_(bankLedgerId),
      line_(std::move(line)),
      baseCurrency_(std::move(baseCurrency)),
      accounts_(accountsOffered(ledgers, groups, bankLedgerId)) {
    setObjectName(QStringLiteral("quickVoucherDialog"));
    // A window takes the program's direction, not its parent's: the dialog reads as the screen does.
    setLayoutDirection(parent->layoutDirection());
    const AppTheme& theme = AppTheme::of(parent);
    // Qt does not pass a parent widget's own palette and font on to a separate window by default,
    // so both are set here from the parent's theme.
    setPalette(theme.palette());
    setFont(theme.typography().body.font());
    const AppLocalizations& l = AppLocalizations::require(parent);
    const QString title = l.text("Create a voucher for this statement line", "إنشاء مستند لسطر كشف الحساب");
    setWindowTitle(title);
    setMinimumWidth(420);
    setMaximumWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    auto* heading = new StyledLabel(title, TextStyles::heading(), this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    // Without a base currency there is no decimal place to apply, so the bare minor units are
    // shown: 12550 stands for 125.50 with two decimals but reads 12550 here. post() refuses to run
    // in that case.
    const QString amount = baseCurrency_ ? Money(line_.amountMinor, baseCurrency_->decimalPlaces, baseCurrency_->symbol).format()
                                         : QString::fromStdString(line_.amountMinor.str());
    const QString date = reconciliation_text::day(line_.date);
    // In the Arabic text, U+2066 opens a left-to-right isolate and U+2069 closes it, so the two
    // must stay paired around the amount and the date.
    explanation_ = new StyledLabel(
        l.isEnglish() ? QStringLiteral("The bank recorded ") + amount + QStringLiteral(" on ") + date +
                            QStringLiteral(" that the ledger has no voucher for. Posting one here records it against the bank ledger and "
                                           "the account you choose.")
                      // Isolated, so that a minus stays before its figure inside the Arabic sentence.
                      : QStringLiteral("سجّل البنك ") + QChar(0x2066) + amount + QChar(0x2069) + QStringLiteral(" بتاريخ ") + QChar(0x2066) +
                            date + QChar(0x2069) +
                            QStringLiteral(" دون مستند مقابل في الدفاتر. إنشاء مستند هنا يقيّده على الحساب البنكي والحساب الذي تختاره."),
        TextStyles::body(), this);
    explanation_->setObjectName(QStringLiteral("explanation"));
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);

    // Either account_ or noAccounts_ is created and the other stays null, which is why later code
    // tests these pointers before using them.
    if (!accounts_.empty()) {
        account_ = new ChoiceBox(this);
        account_->setObjectName(QStringLiteral("account"));
        // The ledger id travels as the item's data, and post() reads it back from there, so names
        // need not be unique.
        for (const Ledger& ledger : accounts_) account_->addItem(ledger.name, QVariant::fromValue(ledger.id));
        // A combo box selects its first item when one is added. Clearing that makes the user
        // choose the account, and Post stays disabled until then.
        account_->setCurrentIndex(-1);
        auto* field = new FormField(account_, this);
        field->setLabel(l.text("Account to post against", "الحساب المقابل"));
        layout->addWidget(field);
        // Connected only after the box is filled and cleared: refreshButtons() uses cancel_ and
        // post_, which are still null at this point.
        connect(account_, &QComboBox::currentIndexChanged, this, [this] { refreshButtons(); });
    } else {
        noAccounts_ = new StyledLabel(l.text("No income or expense accounts exist to post against yet.",
                                             "لا توجد حسابات إيرادات أو مصروفات للترحيل عليها بعد."),
                                      coloured(&AppSemanticColors::warning), this);
        noAccounts_->setObjectName(QStringLiteral("noAccounts"));
        noAccounts_->setWordWrap(true);
        layout->addWidget(noAccounts_);
    }

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("voucherNumber"));
    auto* numberField = new FormField(number_, this);
    numberField->setLabel(l.text("Voucher Number", "رقم المستند"));
    layout->addWidget(numberField);
    // The bank's description is only a starting value; post() takes whatever the field holds at
    // that time.
    narration_ = new QLineEdit(line_.description, this);
    narration_->setObjectName(QStringLiteral("narration"));
    auto* narrationField = new FormField(narration_, this);
    narrationField->setLabel(l.text("Narration", "البيان"));
    layout->addWidget(narrationField);

    error_ = new StyledLabel(coloured(&AppSemanticColors::danger), this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    cancel_ = new QPushButton(l.text("Cancel", "إلغاء"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setProperty("variant", QStringLiteral("outlined"));
    // Keeps Cancel from taking over as the default button when it has the focus, so Enter still
    // means Post.
    cancel_->setAutoDefault(false);
    actions->addWidget(cancel_);
    post_ = new QPushButton(this);
    post_->setObjectName(QStringLiteral("post"));
    post_->setDefault(true);
    actions->addWidget(post_);
    layout->addLayout(actions);
    // reject() is virtual, so this reaches the override below and is ignored while a post is
    // running.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(post_, &QPushButton::clicked, this, &QuickVoucherDialog::post);

    // Post was created without a text, and this first call gives it one and sets its enabled
    // state.
    refreshButtons();
    if (account_) account_->setFocus(Qt::OtherFocusReason);
    suggestNumber();
}

// QDialog also sends Escape and the window's close button through here, so one test covers them
// all. Code that wants to close the dialog this way has to clear posting_ first.
void QuickVoucherDialog::reject() {
    if (!posting_) QDialog::reject();
}

// The sign decides: -500 is money out and gives a payment, 500 gives a receipt. Zero counts as a
// receipt.
VoucherType QuickVoucherDialog::voucherType() const { return line_.amountMinor < 0 ? VoucherType::payment : VoucherType::receipt; }

QString QuickVoucherDialog::explanationText() const { return explanation_->text(); }
// isHidden() reports only an explicit hide, so the error can be read even before the dialog itself
// is on screen, where isVisible() would still be false.
QString QuickVoucherDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }
QString QuickVoucherDialog::noAccountsText() const { return noAccounts_ ? noAccounts_->text() : QString(); }

void QuickVoucherDialog::refreshButtons() {
    const AppLocalizations& l = AppLocalizations::require(this);
    cancel_->setEnabled(!posting_);
    // Covers only the account and the running post. A missing number is left to post(), which can
    // explain it in a sentence.
    post_->setEnabled(!posting_ && account_ && account_->currentIndex() >= 0);
    if (posting_) {
        post_->setText(l.text("Matching…", "جارٍ المطابقة…"));
    } else if (acknowledgedDuplicate_) {
        post_->setText(l.text("Post anyway", "الترحيل على أي حال"));
    } else {
        post_->setText(l.text("Post voucher", "ترحيل المستند"));
    }
}

// An empty text hides the label, and errorText() relies on that. The dialog is resized because the
// sentence takes or frees room.
void QuickVoucherDialog::showError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    adjustSize();
}

// The type is worked out before the job starts, so the job does not read the dialog. A failed
// proposal is not reported: the field stays as it is for the user to fill, and suggested_ is set
// either way.
void QuickVoucherDialog::suggestNumber() {
    AppDatabase& db = scope_.database();
    const VoucherType type = voucherType();
    db.submit<QString>(
        this, [&db, type] { return VoucherNumbering(db).next(type); },
        [this](QString proposal) {
            suggested_ = true;
            // A number typed meanwhile stays as typed.
            if (number_->text().isEmpty()) number_->setText(proposal);
        },
        [this](std::exception_ptr) { suggested_ = true; });
}

void QuickVoucherDialog::post() {
    const std::optional<std::int64_t> operatorId = scope_.actingOperatorId();
    // Checked again although the button is disabled without an account, because a missing operator
    // or base currency does not disable it. These cases end silently.
    if (posting_ || !operatorId || !account_ || account_->currentIndex() < 0 || !baseCurrency_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString number = number_->text().trimmed();
    // The number is trimmed first, so one made of spaces counts as missing.
    if (number.isEmpty()) {
        showError(l.text("A voucher number is required.", "رقم المستند مطلوب."));
        return;
    }
    // Set before refreshButtons(), which reads it to disable both buttons. The error of an earlier
    // attempt is cleared at the same time.
    posting_ = true;
    showError(QString());
    refreshButtons();

    const QString narrationText = narration_->text().trimmed();
    // A blank narration is stored as absent, not as an empty text.
    const std::optional<QString> narration = narrationText.isEmpty() ? std::nullopt : std::optional<QString>(narrationText);
    const std::int64_t currencyId = baseCurrency_->id;
    // The two lines carry the same amount with opposite signs, so they add up to zero: a statement
    // line of -500 puts -500 on the bank and 500 on the chosen account. The duplicate warning is
    // acknowledged only if an earlier attempt has shown it.
    NewVoucher voucher{
        .voucherType = voucherType(),
        .voucherNumber = number,
        .voucherDate = QDateTime(line_.date, QTime(0, 0)),
        .narration = narration,
        // Money in is a debit of the bank; the chosen account takes the other side.
        .lines = {VoucherLineInput{.ledgerId = bankLedgerId_, .amountMinor = line_.amountMinor, .currencyId = currencyId,
                                   .narration = narration, .lineOrder = 0},
                  VoucherLineInput{.ledgerId = account_->currentData().toLongLong(), .amountMinor = -line_.amountMinor,
                                   .currencyId = currencyId, .lineOrder = 1}},
        .operatorId = *operatorId,
        .acknowledgeDuplicateWarning = acknowledgedDuplicate_.has_value(),
    };
    VoucherRepository& vouchers = scope_.vouchers();
    // The job works on its own copy of the voucher, so it does not depend on the fields. It
    // returns the number so that the success callback has it to keep.
    scope_.database().submit<QString>(
        this,
        [&vouchers, voucher, number] {
            vouchers.postVoucher(voucher);
            return number;
        },
        [this](QString posted) {
            posting_ = false;
            // Stored before accept(), because the caller may read postedNumber() as soon as the
            // dialog closes.
            postedNumber_ = posted;
            accept();
        },
        [this](std::exception_ptr error) {
            // Cleared before the error is sorted out, since both refreshButtons() and the reject()
            // of the approval case depend on it.
            posting_ = false;
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                // Rethrowing is how the stored exception is told apart by type; the catch-all has
                // to stay last.
                std::rethrow_exception(error);
            } catch (const PermissionDeniedException&) {
                showError(l.text("Your role cannot post vouchers.", "صلاحيتك لا تسمح بترحيل المستندات."));
            } catch (const PossibleDuplicateVoucherException& duplicate) {
                const QString earlier = duplicate.warning().conflictingVoucherNumber;
                // Remembering the earlier number makes the button read "Post anyway", and the next
                // press sends the acknowledgement. The fields are left as they were.
                acknowledgedDuplicate_ = earlier;
                showError(l.isEnglish() ? QStringLiteral("This looks like voucher ") + earlier +
                                              QStringLiteral(", posted for the same amount. If it is a second, separate charge, post it anyway.")
                                        : QStringLiteral("يبدو هذا مثل المستند ") + earlier +
                                              QStringLiteral(" المرحَّل بالمبلغ نفسه. إن كان خصمًا ثانيًا مستقلًا فرحّله على أي حال."));
            } catch (const ApprovalRequiredException& held) {
                // Held for approval is not posted: the dialog closes without a number once the notice is read.
                QPointer<QuickVoucherDialog> self(this);
                // The callback may run after the dialog is gone, hence the guarded pointer.
                showSubmittedForApproval(this, held, [self] {
                    if (self) self->reject();
                });
            } catch (...) {
                showError(friendlyErrorMessage(l.language(), error));
            }
            // Brings the buttons back after a refusal, so the user can correct the fields and try
            // again.
            refreshButtons();
        });
}
