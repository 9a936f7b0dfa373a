/*
 * Shows the recurring voucher templates of a company, with those due today on top, and lets the
 * user create templates and switch them on or off. Database watches feed the currencies, ledgers,
 * templates and due list; a change in any but the ledgers rebuilds the whole list through
 * showList(), which carries the keyboard focus across. The creation form sits in a slot of its own
 * outside that list, so a rebuild doesn't disturb a half-filled form. The form writes through the
 * repository and then asks the screen to close it, and the new template reaches the list by way of
 * the watches. Failures appear where they arise: in the form, in the list, or through the
 * context's error reporter for a switch.
 */
#include "features/vouchers/presentation/recurring_vouchers_screen.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/user_edits.h"
#include "data/db/sql/table_watch.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "features/hr/presentation/hr_context.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "features/vouchers/presentation/voucher_form_support.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The order is that of the choices in the form, which preselects index 1, monthly. Moving entries
// here also changes that default.
constexpr RecurrenceFrequency kFrequencies[] = {RecurrenceFrequency::weekly, RecurrenceFrequency::monthly,
                                                RecurrenceFrequency::quarterly, RecurrenceFrequency::yearly};

// The switch has no default case, so a compiler that checks enum switches can point out a new
// frequency. The empty text at the end is reached only by a value outside the four.
QString frequencyLabel(const AppLocalizations& l, RecurrenceFrequency frequency) {
    switch (frequency) {
    case RecurrenceFrequency::weekly: return l.text("Weekly", "أسبوعي");
    case RecurrenceFrequency::monthly: return l.text("Monthly", "شهري");
    case RecurrenceFrequency::quarterly: return l.text("Quarterly", "ربع سنوي");
    case RecurrenceFrequency::yearly: return l.text("Yearly", "سنوي");
    }
    return {};
}

// The box takes the field's current parent as its own, so the field must have been created with
// its parent before it is passed in. Callers put the returned box in their layout, not the bare
// field.
QWidget* labelled(QWidget* field, const QString& label) {
    auto* box = new FormField(field, field->parentWidget());
    box->setLabel(label);
    return box;
}

// The form that creates a template: name, type, frequency, first due date, narration and at least
// two ledger lines that must balance before Create is enabled.
class CreateTemplateForm : public QFrame {
public:
    // `onClose` learns whether the keyboard was working in the form, so that it can keep it in the tab.
    CreateTemplateForm(CompanyScope& scope, Currency base, std::vector<Ledger> ledgers, QDateTime now, std::function<void(bool)> onClose,
                       QWidget* parent)
        : QFrame(parent), scope_(scope), base_(std::move(base)), ledgers_(std::move(ledgers)), dueDate_(now), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("createTemplateForm"));
        // The rule names the form by its object name because a plain QFrame selector would also
        // match child widgets derived from QFrame, such as labels, and draw the border around each
        // of them.
        setStyleSheet(QStringLiteral("QFrame#createTemplateForm { border: 1px solid %1; border-radius: 8px; }")
                          .arg(AppTheme::of(parent).scheme().primary.name()));
        const AppLocalizations& l = AppLocalizations::require(parent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);

        auto* first = new QHBoxLayout;
        name_ = new QLineEdit(this);
        name_->setObjectName(QStringLiteral("templateName"));
        first->addWidget(labelled(name_, l.text("Template name", "اسم القالب")), 2);
        type_ = new ChoiceBox(this);
        type_->setObjectName(QStringLiteral("voucherType"));
        // Adds the types by counting through the enum from 0 to receiptNote, so each entry's index
        // equals its enum value. Preselecting payment by its enum value below depends on that. A
        // type added after receiptNote isn't offered until the bound is moved.
        for (int i = 0; i <= int(VoucherType::receiptNote); ++i) {
            type_->addItem(voucherTypeLabel(l.language(), VoucherType(i)), i);
        }
        type_->setCurrentIndex(int(VoucherType::payment));
        first->addWidget(labelled(type_, l.text("Voucher type", "نوع المستند")), 1);
        frequency_ = new ChoiceBox(this);
        frequency_->setObjectName(QStringLiteral("frequency"));
        for (RecurrenceFrequency f : kFrequencies) frequency_->addItem(frequencyLabel(l, f), int(f));
        frequency_->setCurrentIndex(1);
        first->addWidget(labelled(frequency_, l.text("Repeats", "التكرار")), 1);
        layout->addLayout(first);

        auto* second = new QHBoxLayout;
        date_ = hr_ui::dateField(now.date(), QStringLiteral("nextDueDate"), this);
        // A picked day is stored as midnight local time at its start, whatever time of day
        // dueDate_ held before.
        connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& day) { dueDate_ = QDateTime(day, QTime(0, 0)); });
        second->addWidget(labelled(date_, l.text("Next due date", "تاريخ الاستحقاق التالي")), 1);
        narration_ = new QLineEdit(this);
        narration_->setObjectName(QStringLiteral("narration"));
        second->addWidget(labelled(narration_, l.text("Narration (optional)", "البيان (اختياري)")), 2);
        layout->addLayout(second);

        layout->addWidget(new StyledLabel(l.text("Lines", "البنود"), TextStyles::bodyStrong(), this));
        // Holds only the line rows. Being a layout of its own, it lets addLine() append a row at
        // any time and still have it appear above the Add line button and the balance.
        lines_ = new QVBoxLayout;
        layout->addLayout(lines_);
        auto* add = new QPushButton(withLeadingPlus(l.text("Add line", "إضافة بند")), this);
        add->setObjectName(QStringLiteral("addLine"));
        add->setProperty("variant", QStringLiteral("text"));
        add->setAutoDefault(false);
        connect(add, &QPushButton::clicked, this, [this] { addLine(); });
        layout->addWidget(add, 0, Qt::AlignLeading);
        balance_ = new StyledLabel(TextStyles::body(), this);
        balance_->setObjectName(QStringLiteral("balance"));
        layout->addWidget(balance_);
        error_ = new StyledLabel(TextStyles::danger(), this);
        error_->setObjectName(QStringLiteral("error"));
        error_->setWordWrap(true);
        error_->hide();
        layout->addWidget(error_);
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        auto* cancel = new QPushButton(l.text("Cancel", "إلغاء"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        cancel->setAutoDefault(false);
        // The form doesn't remove itself: it tells the screen to, and says whether it had the
        // keyboard so that the focus can be put somewhere sensible.
        connect(cancel, &QPushButton::clicked, this, [this] { onClose_(holdsFocus()); });
        actions->addWidget(cancel);
        create_ = new QPushButton(this);
        create_->setObjectName(QStringLiteral("create"));
        create_->setAutoDefault(false);
        connect(create_, &QPushButton::clicked, this, [this] { create(); });
        actions->addWidget(create_);
        layout->addLayout(actions);
        // The lines watch themselves as they are added.
        onUserEdits(this, this, [this] { setError({}); });
        // Starts with the two lines a voucher needs at the least, one debit and one credit. This
        // has to come after balance_ and create_ are made, because adding a line refreshes both.
        addLine();
        addLine();
        // Gives Create its first caption, as the button was made without one, and works out
        // whether it is enabled. With no amounts entered yet it starts disabled.
        setSubmitting(false);
    }

    // Puts the cursor in the name field the first time the form is shown. The flag is then
    // cleared, so that coming back to the tab later doesn't pull the focus away from the field the
    // user was in.
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        if (focusPending_) name_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }

private:
    // The controls of one ledger line. The pointers don't own anything: the row is a child of the
    // form and the rest live inside the row, so deleting the row ends them all. The entry has to
    // leave lineRows_ before that happens.
    struct Line {
        QWidget* row;
        ChoiceBox* ledger;
        QPushButton* debit;
        QPushButton* credit;
        QLineEdit* amount;
        QPushButton* remove;
    };

    // Appends an empty line and refreshes the form. The side alternates with the number of lines
    // present: the first line starts as debit, the second as credit, the third as debit again. The
    // user can switch it afterwards.
    void addLine() {
        const AppLocalizations& l = AppLocalizations::require(this);
        const bool isDebit = lineRows_.size() % 2 == 0;
        Line line{};
        line.row = new QWidget(this);
        line.row->setObjectName(QStringLiteral("line"));
        auto* row = new QHBoxLayout(line.row);
        row->setContentsMargins(0, 0, 0, 0);
        line.ledger = new ChoiceBox(line.row);
        line.ledger->setObjectName(QStringLiteral("ledger"));
        for (const Ledger& ledger : ledgers_) line.ledger->addItem(ledger.name, QVariant::fromValue<qint64>(ledger.id));
        // No ledger is preselected, so that a line can't be posted to the first one by oversight.
        // create() refuses while any line is still without a choice.
        line.ledger->setCurrentIndex(-1);
        row->addWidget(labelled(line.ledger, l.text("Ledger", "الحساب")), 2);
        // A button group is exclusive by default, so exactly one of Dr and Cr is checked once the
        // first is set below. The balance relies on this, as it reads only the debit button and
        // takes every other line as credit.
        auto* sides = new QButtonGroup(line.row);
        line.debit = new QPushButton(l.text("Dr", "مدين"), line.row);
        line.debit->setObjectName(QStringLiteral("debit"));
        line.credit = new QPushButton(l.text("Cr", "دائن"), line.row);
        line.credit->setObjectName(QStringLiteral("credit"));
        for (QPushButton* side : {line.debit, line.credit}) {
            side->setCheckable(true);
            side->setAutoDefault(false);
            side->setProperty("variant", QStringLiteral("segment"));
            sides->addButton(side);
            row->addWidget(side, 0, Qt::AlignBottom);
        }
        (isDebit ? line.debit : line.credit)->setChecked(true);
        // Connected after the initial side is set, so building the line doesn't trigger it.
        // Switching sides toggles two buttons and refreshes twice; the second pass sees the final
        // state.
        connect(sides, &QButtonGroup::buttonToggled, this, [this] { refreshBalance(); });
        line.amount = new QLineEdit(line.row);
        line.amount->setObjectName(QStringLiteral("amount"));
        line.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(line.amount, &QLineEdit::textChanged, this, [this] { refreshBalance(); });
        row->addWidget(labelled(line.amount, l.text("Amount", "المبلغ")), 1);
        line.remove = new QPushButton(QStringLiteral("✕"), line.row);
        line.remove->setObjectName(QStringLiteral("removeLine"));
        line.remove->setToolTip(l.text("Remove line", "حذف البند"));
        line.remove->setProperty("variant", QStringLiteral("text"));
        line.remove->setAutoDefault(false);
        // The handler captures the row widget rather than an index or a reference to the Line,
        // since both would go stale when other lines are added or removed. It looks the position
        // up when clicked.
        QWidget* rowWidget = line.row;
        connect(line.remove, &QPushButton::clicked, this, [this, rowWidget] {
            // Keeps the two-line minimum even if the click arrives when the button should already
            // be hidden.
            if (lineRows_.size() <= 2) return;
            // A refusal may have been about the line removed: it goes with it, as with any other edit.
            setError({});
            // The keyboard working in the line goes to the same control of the line that takes its
            // place, or of the line before it when the last went (its amount where that control is
            // hidden now), rather than along the window's chain out of the lines.
            QWidget* focused = window()->focusWidget();
            // Remembers the focused control by its object name, which is the same in every line,
            // and has to do so before the row is hidden, as hiding moves the focus on.
            const QString keyboardOn = focused && rowWidget->isAncestorOf(focused) ? focused->objectName() : QString();
            const auto at = std::find_if(lineRows_.begin(), lineRows_.end(), [rowWidget](const Line& l) { return l.row == rowWidget; });
            const auto index = static_cast<std::size_t>(std::distance(lineRows_.begin(), at));
            lineRows_.erase(at);
            // The click being handled comes from a button inside this row, so the row can't be
            // deleted on the spot. Hiding it closes the gap at once and deleteLater() frees it
            // when control is back in the event loop.
            rowWidget->hide();
            rowWidget->deleteLater();
            refreshLines();
            if (keyboardOn.isEmpty()) return;
            // After the erase the same index names the line that moved up. Removing index 1 of
            // three leaves index 1, the former third line; removing index 2 gives min(2, 1) = 1,
            // the line before. At least two lines remain, so size() - 1 can't wrap around.
            const Line& neighbour = lineRows_[std::min(index, lineRows_.size() - 1)];
            screen_parts::focusSameControlIn(neighbour.row, keyboardOn, neighbour.amount);
        });
        row->addWidget(line.remove, 0, Qt::AlignBottom);
        lines_->addWidget(line.row);
        lineRows_.push_back(line);
        onUserEdits(line.row, this, [this] { setError({}); });
        refreshLines();
    }

    // Remove buttons show only from three lines on: adding a third reveals them on all three, and
    // going back to two hides them again. Call this after lineRows_ has changed, since it also
    // recomputes the balance from the lines that are left.
    void refreshLines() {
        for (const Line& line : lineRows_) line.remove->setVisible(lineRows_.size() > 2);
        refreshBalance();
    }

    // The amount in minor units of the base currency. Text that can't be parsed, such as an empty
    // field, counts as zero, so the totals can be refreshed while the user is still typing.
    BigInt amountOf(const Line& line) const {
        return Money::tryParseMinorUnits(line.amount->text(), base_.decimalPlaces).value_or(BigInt(0));
    }

    // Both sides must be equal and above zero. Debits of 60 and 40 against a credit of 100 pass; a
    // fresh form with 0 on both sides is equal too, but is turned down by the second test.
    bool isBalanced() const {
        BigInt debit = 0, credit = 0;
        for (const Line& line : lineRows_) (line.debit->isChecked() ? debit : credit) += amountOf(line);
        return debit == credit && debit > 0;
    }

    // Runs on every change of an amount, a side or the number of lines. It shows either that the
    // lines balance or both totals, so the user can see the difference, and it sets whether Create
    // can be pressed. Its test must stay the same as that of isBalanced().
    void refreshBalance() {
        BigInt debit = 0, credit = 0;
        for (const Line& line : lineRows_) (line.debit->isChecked() ? debit : credit) += amountOf(line);
        const AppSemanticColors& colors = AppTheme::of(this).semantic();
        if (debit == credit && debit > 0) {
            balance_->setText(AppLocalizations::require(this).text("Balanced", "متوازن"));
            balance_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.success.name()));
        } else {
            balance_->setText(QStringLiteral("Debit ") + Money(debit, base_.decimalPlaces, base_.symbol).format() +
                              QStringLiteral(" · Credit ") + Money(credit, base_.decimalPlaces, base_.symbol).format());
            balance_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.danger.name()));
        }
        // Only the balance and a running save decide this. A missing name or ledger leaves the
        // button enabled, because create() answers those with a message that says what is missing.
        create_->setEnabled(!submitting_ && isBalanced());
    }

    // Marks a save as running or finished. The flag is set before the refresh, which reads it to
    // disable Create for as long as the save lasts.
    void setSubmitting(bool submitting) {
        submitting_ = submitting;
        const AppLocalizations& l = AppLocalizations::require(this);
        create_->setText(submitting ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
        refreshBalance();
    }

    // True only for a control inside the form. With no focused widget in the application it is
    // false.
    bool holdsFocus() const { return isAncestorOf(QApplication::focusWidget()); }

    // An empty text clears the message and hides its label, so that it takes no room in the form.
    void setError(const QString& text) {
        error_->setText(text);
        error_->setVisible(!text.isEmpty());
    }

    // Checks the form, then hands the save to the database and returns. The result comes back
    // later in one of the two callbacks: success closes the form, failure makes it usable again
    // with everything still filled in. Each failed check returns before anything is changed except
    // the error message.
    void create() {
        // Repeats the conditions that enable the button, so that a second call during a save can't
        // create the template twice.
        if (submitting_ || !isBalanced()) return;
        const AppLocalizations& l = AppLocalizations::require(this);
        const QString name = name_->text().trimmed();
        if (name.isEmpty()) return setError(l.text("Template name is required", "اسم القالب مطلوب"));
        for (const Line& line : lineRows_) {
            if (!line.ledger->currentData().isValid()) return setError(l.text("Select a ledger for every line", "اختر حساباً لكل بند"));
        }
        // Disabling the pressed Create passes the focus on along the window's chain, past the
        // form's end and out of the tab; where the keyboard was is remembered for the answer.
        keyboardHere_ = holdsFocus();
        setSubmitting(true);
        setError({});
        std::vector<RecurringVoucherLineInput> inputs;
        for (const Line& line : lineRows_) {
            const BigInt amount = amountOf(line);
            // The side is carried by the sign: debits are positive and credits negative, so the
            // lines of a balanced template add up to zero. With two decimal places, 150.00 on each
            // side becomes 15000 and -15000. All lines are in the base currency.
            inputs.push_back({.ledgerId = line.ledger->currentData().toLongLong(),
                              .amountMinor = line.debit->isChecked() ? amount : BigInt(-amount),
                              .currencyId = base_.id});
        }
        const QString narration = narration_->text().trimmed();
        const auto frequency = RecurrenceFrequency(frequency_->currentData().toInt());
        const auto type = VoucherType(type_->currentData().toInt());
        const QDateTime due = dueDate_;
        RecurringVoucherRepository& repo = scope_.recurringVouchers();
        // The work captures copies of everything read from the fields, so it touches no widget and
        // later edits don't affect what is saved. A blank narration is passed as none rather than
        // as empty text.
        scope_.database().submit<std::int64_t>(
            this,
            [&repo, frequency, inputs, name, narration, due, type] {
                return repo.create(frequency, inputs, name, narration.isEmpty() ? std::nullopt : std::optional<QString>(narration), due,
                                   type);
            },
            [this](std::int64_t) { onClose_(keyboardHere_); },
            [this](std::exception_ptr error) {
                setSubmitting(false);
                // Create must be enabled again before this, as a disabled button can't take the
                // focus. The focus is given back only if the form had it when the save began and
                // it isn't in the form now.
                if (keyboardHere_ && !holdsFocus()) create_->setFocus(Qt::OtherFocusReason);
                QString message;
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    // An exception that isn't a std::exception leaves the message empty, and the
                    // user then sees only the general part of the text.
                    message = QString::fromUtf8(e.what());
                } catch (...) {
                }
                setError(AppLocalizations::require(this).text("Could not save: ", "تعذّر الحفظ: ") + message);
            });
    }

    CompanyScope& scope_;
    Currency base_;
    std::vector<Ledger> ledgers_;
    QDateTime dueDate_;
    std::function<void(bool)> onClose_;
    QLineEdit* name_;
    ChoiceBox* type_;
    ChoiceBox* frequency_;
    QDateEdit* date_;
    QLineEdit* narration_;
    QVBoxLayout* lines_;
    std::vector<Line> lineRows_;
    StyledLabel* balance_;
    StyledLabel* error_;
    QPushButton* create_;
    bool submitting_ = false;
    bool focusPending_ = true;
    bool keyboardHere_ = false;
};

}  // namespace

// Builds the fixed parts of the page once, subscribes to the data and draws the list for the first
// time. The title, explanation and button get their texts from retranslate(), which also serves
// later language changes.
RecurringVouchersScreen::RecurringVouchersScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("recurringVouchersScreen"));
    // The page margin lies inside the scroll area, so that its scroll bar stands at the window's
    // edge as on every other page, clear of the form's card.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 0, 24, 0);
    auto* titles = new QVBoxLayout;
    title_ = new StyledLabel(TextStyles::heading(), this);
    titles->addWidget(title_);
    explanation_ = new StyledLabel(TextStyles::secondary(), this);
    explanation_->setWordWrap(true);
    titles->addWidget(explanation_);
    header->addLayout(titles, 1);
    new_ = new QPushButton(this);
    new_->setObjectName(QStringLiteral("newTemplate"));
    new_->setAutoDefault(false);
    header->addWidget(new_, 0, Qt::AlignTop);
    layout->addLayout(header);
    // The form and the templates scroll as one page: a form taller than the window (Arabic wraps
    // more) then pushes the list down instead of squeezing it to a sliver with a scroll bar of
    // its own.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page's fields and rows take Tab, and the area scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 0, 24, 24);
    pageLayout->setSpacing(12);
    // An empty place above the list where openForm() puts the form. It lies outside rows_, which
    // showList() clears.
    formSlot_ = new QVBoxLayout;
    pageLayout->addLayout(formSlot_);
    list_ = new QWidget(page);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(list_, 1);
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);

    connect(new_, &QPushButton::clicked, this, &RecurringVouchersScreen::openForm);
    const auto refresh = [this] { showList(); };
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refresh), currencies_.onError(refresh));
    // Ledgers aren't shown in the list, so a change to them needs no redraw. openForm() reads the
    // latest ones when it is called.
    scope_.ledgers().watchLedgers(this, ledgers_.onResult([] {}), ledgers_.onError([] {}));
    scope_.recurringVouchers().watchAll(this, templates_.onResult(refresh), templates_.onError(refresh));
    scope_.recurringVouchers().watchDueToday(this, due_.onResult(refresh), due_.onError(refresh));
    retranslate();
    showList();
}

RecurringVouchersScreen::~RecurringVouchersScreen() = default;

// The texts of the template rows in display order. Items without a widget, such as the stretch at
// the end, and widgets without a rowText property are skipped.
QStringList RecurringVouchersScreen::rowTexts() const {
    QStringList texts;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* row = rows_->itemAt(i)->widget(); row && row->property("rowText").isValid()) texts << row->property("rowText").toString();
    }
    return texts;
}

// Finds the tiles by looking through the layout instead of keeping a second list that would have
// to follow each rebuild. The pointers are good only until the next showList().
std::vector<DueRecurringVoucherTile*> RecurringVouchersScreen::dueTiles() const {
    std::vector<DueRecurringVoucherTile*> tiles;
    for (int i = 0; i < rows_->count(); ++i) {
        if (auto* tile = qobject_cast<DueRecurringVoucherTile*>(rows_->itemAt(i)->widget())) tiles.push_back(tile);
    }
    return tiles;
}

std::vector<std::int64_t> RecurringVouchersScreen::dueTemplateIds() const {
    std::vector<std::int64_t> ids;
    for (const DueRecurringVoucherTile* tile : dueTiles()) ids.push_back(tile->templateId());
    return ids;
}

// Does nothing while a form is already open, or until the currencies and ledgers are loaded and a
// base currency exists. The form keeps its own ledgers and currency, so later changes to them
// don't alter the choices in an open form.
void RecurringVouchersScreen::openForm() {
    if (form_ || !currencies_.isLoaded() || !ledgers_.isLoaded()) return;
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    if (!base) return;
    form_ = new CreateTemplateForm(scope_, *base, *ledgers_, scope_.clock()(), [this](bool keyboardInForm) { closeForm(keyboardInForm); }, this);
    formSlot_->addWidget(form_);
}

// Called from the form's own button handler or save callback, so the form is hidden now and
// deleted later. Clearing form_ straight away lets New Template open another one.
void RecurringVouchersScreen::closeForm(bool keyboardInForm) {
    if (form_) {
        form_->hide();
        form_->deleteLater();
    }
    form_ = nullptr;
    // The keyboard stays in the tab, on the button that opens the next form.
    if (keyboardInForm) new_->setFocus(Qt::OtherFocusReason);
}

void RecurringVouchersScreen::showList() {
    // The keyboard working in the list stays where it was through the rebuild: on the same
    // template's switch, or on the Post of the due tile in the place of the one it was on (the one
    // before it when the last went, New Template once none is due). A tile whose Post is disabled
    // while it posts still counts as the keyboard's place.
    for (const DueRecurringVoucherTile* tile : dueTiles()) {
        if (tile->holdsKeyboard()) keptFocus_.hold(list_, tile->postButton());
    }
    keptFocus_.remember(list_, new_);
    // The focus has to be recorded before this, as the rows that hold it are taken down here.
    // showRows() then builds new ones from the current data.
    hr_ui::clearLayout(rows_);
    showRows();
    // Only while the tab is in front: a tab behind keeps its hands off the keyboard.
    if (isVisible()) keptFocus_.restore(list_, new_);
    else keptFocus_.forget();
}

// Fills the emptied list. Currencies come first because a due tile can't be built without the base
// currency, so an error, a pending load or a missing base currency there ends the method early.
// After that the due list and the templates are handled separately: if one fails, its error is
// shown and the other still appears.
void RecurringVouchersScreen::showRows() {
    const AppLocalizations& l = AppLocalizations::require(this);
    if (currencies_.error()) {
        rows_->addWidget(new ErrorState(currencies_.error(), list_));
        return;
    }
    if (!currencies_.isLoaded()) {
        rows_->addWidget(new ProgressRing(list_), 0, Qt::AlignCenter);
        return;
    }
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    if (!base) {
        auto* empty = new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), list_);
        empty->setAlignment(Qt::AlignCenter);
        rows_->addWidget(empty, 1);
        return;
    }
    if (due_.error()) {
        rows_->addWidget(new ErrorState(due_.error(), list_));
    } else if (due_.isLoaded() && !due_->empty()) {
        rows_->addWidget(new StyledLabel(l.text(QStringLiteral("Due (%1)").arg(due_->size()), QStringLiteral("مستحقة (%1)").arg(due_->size())),
                                         TextStyles::bodyStrong(), list_));
        for (const RecurringVoucherTemplate& tmpl : *due_) {
            rows_->addWidget(new DueRecurringVoucherTile(context_, scope_, tmpl, *base, list_));
        }
    }
    rows_->addWidget(new StyledLabel(l.text("All Templates", "كل القوالب"), TextStyles::bodyStrong(), list_));
    if (templates_.error()) {
        rows_->addWidget(new ErrorState(templates_.error(), list_));
    } else if (!templates_.isLoaded()) {
        rows_->addWidget(new ProgressRing(list_), 0, Qt::AlignCenter);
    } else if (templates_->empty()) {
        rows_->addWidget(new StyledLabel(l.text("No recurring templates yet", "لا توجد قوالب متكررة بعد"), TextStyles::secondary(), list_));
    }
    // The switches stand in a column of their own at the row ends: it is headed once, and each
    // switch carries the flag and its template's name for a screen reader.
    const QString activeText = l.text("Active", "نشط");
    if (templates_.isLoaded() && !templates_->empty()) screen_parts::addSwitchColumnHeading(rows_, list_, activeText);
    // Until the templates are loaded the loop runs over an empty list and adds no rows.
    for (const RecurringVoucherTemplate& tmpl : templates_.isLoaded() ? *templates_ : std::vector<RecurringVoucherTemplate>{}) {
        auto* row = new QWidget(list_);
        const QString subtitle = voucherTypeLabel(l.language(), tmpl.voucherType) + QStringLiteral(" · ") +
                                 frequencyLabel(l, tmpl.frequency) + QStringLiteral(" · next due ") +
                                 tmpl.nextDueDate.date().toString(QStringLiteral("yyyy-MM-dd"));
        // Keeps the row's visible text as one string for rowTexts(), so it doesn't have to be
        // gathered from the labels.
        row->setProperty("rowText", tmpl.name + QStringLiteral(" / ") + subtitle);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 4, 4, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new StyledLabel(tmpl.name, TextStyles::body(), row));
        texts->addWidget(new StyledLabel(subtitle, TextStyles::secondary(), row));
        rowLayout->addLayout(texts, 1);
        auto* active = new QCheckBox(row);
        // The id makes the name unique among the switches, and the same template gets the same
        // name again after a rebuild.
        active->setObjectName(QStringLiteral("active-%1").arg(tmpl.id));
        active->setChecked(tmpl.isActive);
        active->setAccessibleName(activeText + QStringLiteral(": ") + tmpl.name);
        followThemeText(active);
        const std::int64_t id = tmpl.id;
        const bool stored = tmpl.isActive;
        // clicked is emitted for the user's action but not by setChecked(), so neither filling the
        // row nor undoing a failed change writes to the database.
        connect(active, &QCheckBox::clicked, this, [this, id, stored, active](bool isActive) {
            RecurringVoucherRepository& repo = scope_.recurringVouchers();
            scope_.database().submit<bool>(
                active, [&repo, id, isActive] { return repo.setActive(isActive, id), true; },
                [](bool) {},
                [this, active, stored](std::exception_ptr error) {
                    // The box changed as soon as it was clicked. If saving fails it goes back to
                    // the value the row was built with, and the error is reported.
                    active->setChecked(stored);
                    context_.uncaughtErrors().report(error);
                });
        });
        rowLayout->addWidget(active);
        rows_->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top of the page.
    rows_->addStretch();
}

// Sets the texts of the parts that outlive a rebuild. The list isn't touched here; its rows get
// their texts when showRows() builds them.
void RecurringVouchersScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Recurring Vouchers", "المستندات المتكررة"));
    explanation_->setText(l.text("A template for a voucher you post again and again — rent, a loan installment, a subscription. Nothing here "
                                 "posts on its own; a template only ever posts when you tap Post.",
                                 "قالب لمستند تُرحّله مراراً — إيجار، قسط قرض، اشتراك. لا شيء هنا يُرحّل من تلقاء نفسه؛ القالب لا يُرحّل إلا "
                                 "عندما تضغط ترحيل."));
    new_->setText(withLeadingPlus(l.text("New Template", "قالب جديد")));
}

// When the UI scope changes, the fixed texts are set again and the list is rebuilt, since its rows
// keep the wording they were made with. The event is still passed on to QWidget.
bool RecurringVouchersScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        showList();
    }
    return QWidget::event(event);
}
