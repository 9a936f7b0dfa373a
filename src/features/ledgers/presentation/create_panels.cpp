/*
 * Builds the chart's two entry forms, one for a ledger group and one for a ledger. The setters
 * bring in the lists to choose from, the widgets collect the input, and create() checks it, copies
 * it and hands the repository call to the database's submit. A successful save calls onClose_ with
 * the new id, while Cancel calls it with nullopt; a failed save unlocks the form and shows the
 * error inside it. In both forms isBusy_ blocks a second submit, and retranslate() does more than
 * switch language, since it also updates captions and visibility after a choice or a change of
 * busy state.
 */
#include "features/ledgers/presentation/create_panels.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/ledger_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The returned layout has no parent yet; the caller must add it to its own layout, which then owns
// it. Auto-default is turned off on both buttons so that in a dialog the Enter key isn't claimed
// by one of them: the name fields connect returnPressed to create() themselves.
QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* create) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(create);
    cancel->setAutoDefault(false);
    create->setAutoDefault(false);
    cancel->setProperty("variant", QStringLiteral("text"));
    return row;
}

}  // namespace

// ---- New group ------------------------------------------------------------------------------------

CreateGroupPanel::CreateGroupPanel(CompanyScope& scope, std::function<void(std::optional<std::int64_t>)> onClose, QWidget* parent)
    : QWidget(parent), scope_(scope), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("createGroupPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    heading_ = new StyledLabel(TextStyles::heading(), this);
    layout->addWidget(heading_);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("groupName"));
    nameBox_ = new FormField(name_, this);
    layout->addWidget(nameBox_);
    nature_ = new ChoiceBox(this);
    nature_->setObjectName(QStringLiteral("groupNature"));
    // Items start without text and carry only the enum index as data. retranslate() writes the
    // labels and chosenNature() casts the data back, so the choice never depends on the language
    // shown.
    for (const LedgerNature nature : enumValues<LedgerNature>()) nature_->addItem(QString(), static_cast<int>(enumIndex(nature)));
    natureField_ = new FormField(nature_, this);
    layout->addWidget(natureField_);
    parent_ = new ChoiceBox(this);
    parent_->setObjectName(QStringLiteral("groupParent"));
    parentField_ = new FormField(parent_, this);
    layout->addWidget(parentField_);
    current_ = new QCheckBox(this);
    current_->setObjectName(QStringLiteral("isCurrent"));
    layout->addWidget(current_);
    cashOrBank_ = new QCheckBox(this);
    cashOrBank_->setObjectName(QStringLiteral("isCashOrBank"));
    layout->addWidget(cashOrBank_);
    errorLabel_ = new StyledLabel(TextStyles::danger(), this);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);
    cancel_ = new QPushButton(this);
    create_ = new QPushButton(this);
    create_->setObjectName(QStringLiteral("createGroup"));
    layout->addLayout(buttonRow(cancel_, create_));
    layout->addStretch();

    // Connected only after the items are in, because adding the first item already moves the
    // current index and would run this before the panel is ready. The parents are refilled first,
    // since retranslate() then walks the new rows. currentIndexChanged also fires when code
    // changes the box, so a nature set by a program updates the parents too.
    connect(nature_, &QComboBox::currentIndexChanged, this, [this] {
        fillParents();
        retranslate();
    });
    connect(name_, &QLineEdit::returnPressed, this, &CreateGroupPanel::create);
    connect(create_, &QPushButton::clicked, this, &CreateGroupPanel::create);
    connect(cancel_, &QPushButton::clicked, this, [this] { onClose_(std::nullopt); });
    // The parent box must hold its "None" row before the first retranslate(), which sets the text
    // of row 0.
    fillParents();
    retranslate();
}

LedgerNature CreateGroupPanel::chosenNature() const { return static_cast<LedgerNature>(nature_->currentData().toInt()); }

// The chosen parent is remembered by id, because fillParents() empties the box. With group 7
// chosen, a new list that still has 7 under this nature selects it again; if it is gone, findData
// gives -1 and the choice falls back to row 0, "None".
void CreateGroupPanel::setGroups(const std::vector<LedgerGroup>& groups) {
    groups_ = groups;
    const QVariant chosen = parent_->currentData();
    fillParents();
    const int index = parent_->findData(chosen);
    parent_->setCurrentIndex(index >= 0 ? index : 0);
}

// The parents offered follow the nature; choosing another nature resets the parent to none.
void CreateGroupPanel::fillParents() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // Clearing and refilling move the current index several times; the blocker keeps those steps
    // from reaching listeners.
    const QSignalBlocker blocker(parent_);
    parent_->clear();
    // "None" is the first row and holds an invalid QVariant. create() tells it from a real group
    // by isValid(), and retranslate() counts on it being row 0 and on groups starting at row 1.
    parent_->addItem(l.text("None (top-level)", "بدون (مستوى أعلى)"), QVariant());
    for (const LedgerGroup& group : groups_) {
        if (group.natureType != chosenNature()) continue;
        parent_->addItem(ledgerGroupDisplayName(l.language(), group), QVariant::fromValue<qlonglong>(group.id));
    }
    parent_->setCurrentIndex(0);
}

void CreateGroupPanel::create() {
    // Disabling the button is not enough to stop a second submit, because Return in the name field
    // also leads here.
    if (isBusy_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_->text().trimmed();
    // A name of spaces only is trimmed to nothing and refused. The check comes before setBusy(),
    // so the form stays open for correction.
    if (name.isEmpty()) return setError(l.text("Name is required", "الاسم مطلوب"));
    setBusy(true);
    setError({});
    const LedgerNature nature = chosenNature();
    // A hidden check box keeps its tick. If it was ticked under asset and the nature then became
    // liability, the tick is still there, so the nature decides whether it counts.
    const bool isCashOrBank = nature == LedgerNature::asset && cashOrBank_->isChecked();
    const bool isCurrent = current_->isChecked();
    const std::optional<std::int64_t> parentId =
        parent_->currentData().isValid() ? std::optional<std::int64_t>(parent_->currentData().toLongLong()) : std::nullopt;
    const LedgerRepository& ledgers = scope_.ledgers();
    // The input is captured by value, so edits made while the save runs don't alter what is
    // stored. On success the panel stays busy and leaves the next step to onClose_; only a failure
    // unlocks it.
    scope_.database().submit<std::int64_t>(
        this,
        [&ledgers, isCashOrBank, isCurrent, name, nature, parentId] {
            return ledgers.createGroup(isCashOrBank, isCurrent, name, nature, parentId);
        },
        [this](std::int64_t created) { onClose_(created); },
        [this](std::exception_ptr error) {
            setBusy(false);
            // Looked up afresh, since the language may have changed between the submit and its
            // failure.
            const AppLocalizations& l = AppLocalizations::require(this);
            setError(l.text("Could not create group. ", "تعذّر إنشاء المجموعة. ") + friendlyErrorMessage(l.language(), error));
        });
}

void CreateGroupPanel::setBusy(bool busy) {
    // The flag is set before retranslate(), which reads it to choose between "Create" and
    // "Creating…".
    isBusy_ = busy;
    create_->setEnabled(!busy);
    retranslate();
}

// An empty text clears the error and hides the label, so it takes up no room. The copy in error_
// is what errorText() returns.
void CreateGroupPanel::setError(const QString& text) {
    error_ = text;
    errorLabel_->setText(text);
    errorLabel_->setVisible(!text.isEmpty());
}

void CreateGroupPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    heading_->setText(l.text("New ledger group", "مجموعة حسابات جديدة"));
    nameBox_->setLabel(l.text("Name", "الاسم"));
    natureField_->setLabel(l.text("Nature", "الطبيعة"));
    // Only the text of each row changes; its data and the selection stay, so switching language
    // doesn't lose the choice.
    for (int i = 0; i < nature_->count(); ++i) {
        nature_->setItemText(i, ledgerNatureLabel(l.language(), static_cast<LedgerNature>(nature_->itemData(i).toInt())));
    }
    parentField_->setLabel(l.text("Parent group (optional)", "المجموعة الأم (اختياري)"));
    parent_->setItemText(0, l.text("None (top-level)", "بدون (مستوى أعلى)"));
    // Names are replaced in place by looking up each row's id in groups_. Calling fillParents()
    // here instead would reset the chosen parent to "None" on every language change or failed
    // save.
    for (int i = 1; i < parent_->count(); ++i) {
        for (const LedgerGroup& group : groups_) {
            if (group.id == parent_->itemData(i).toLongLong()) parent_->setItemText(i, ledgerGroupDisplayName(l.language(), group));
        }
    }
    const LedgerNature nature = chosenNature();
    // An asset group shows both flags, a liability group only the first one under its own caption,
    // and any other nature neither.
    current_->setVisible(nature == LedgerNature::asset || nature == LedgerNature::liability);
    current_->setText(nature == LedgerNature::liability ? l.text("Current liability", "التزام متداول")
                                                        : l.text("Current asset", "أصل متداول"));
    cashOrBank_->setVisible(nature == LedgerNature::asset);
    cashOrBank_->setText(l.text("Cash or bank", "نقد أو بنك"));
    followThemeText(current_);
    followThemeText(cashOrBank_);
    cancel_->setText(l.text("Cancel", "إلغاء"));
    create_->setText(isBusy_ ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
}

// Takes the focus on the first showing only, so hiding and showing the panel again doesn't pull
// the cursor back to the name.
void CreateGroupPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!focusPending_) return;
    focusPending_ = false;
    name_->setFocus(Qt::OtherFocusReason);
}

bool CreateGroupPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

// ---- New ledger -----------------------------------------------------------------------------------

CreateLedgerPanel::CreateLedgerPanel(AppContext& context, CompanyScope& scope, std::function<void(std::optional<std::int64_t>)> onClose,
                                     QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("createLedgerPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    message_ = new StyledLabel(TextStyles::secondary(), this);
    message_->setWordWrap(true);
    message_->hide();
    layout->addWidget(message_);

    // Everything but message_ lives inside form_, so retranslate() can hide the whole form at once
    // and leave the message in its place.
    form_ = new QWidget(this);
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    heading_ = new StyledLabel(TextStyles::heading(), form_);
    form->addWidget(heading_);
    name_ = new QLineEdit(form_);
    name_->setObjectName(QStringLiteral("ledgerName"));
    nameBox_ = new FormField(name_, form_);
    form->addWidget(nameBox_);
    group_ = new ChoiceBox(form_);
    group_->setObjectName(QStringLiteral("ledgerGroup"));
    groupField_ = new FormField(group_, form_);
    form->addWidget(groupField_);
    currency_ = new ChoiceBox(form_);
    currency_->setObjectName(QStringLiteral("ledgerCurrency"));
    currencyField_ = new FormField(currency_, form_);
    form->addWidget(currencyField_);
    // Starts at "0" so that a ledger without an opening balance needs no typing here.
    opening_ = new QLineEdit(QStringLiteral("0"), form_);
    opening_->setObjectName(QStringLiteral("openingBalance"));
    openingBox_ = new FormField(opening_, form_);
    form->addWidget(openingBox_);
    openingHelp_ = new StyledLabel(TextStyles::labelSmall(), form_);
    openingHelp_->setWordWrap(true);
    form->addWidget(openingHelp_);
    // An empty slot that holds the place between the opening help and the error;
    // rebuildPartyFields() puts its widget here, so a rebuild doesn't move it to the end of the
    // form.
    fieldsLayout_ = new QVBoxLayout;
    fieldsLayout_->setContentsMargins(0, 0, 0, 0);
    form->addLayout(fieldsLayout_);
    errorLabel_ = new StyledLabel(TextStyles::danger(), form_);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    form->addWidget(errorLabel_);
    cancel_ = new QPushButton(form_);
    create_ = new QPushButton(form_);
    create_->setObjectName(QStringLiteral("createLedger"));
    form->addLayout(buttonRow(cancel_, create_));
    layout->addWidget(form_);
    layout->addStretch();

    // activated fires only for a choice made by the user, so refilling the box in setData()
    // doesn't overwrite chosenGroupId_. retranslate() follows because the opening help depends on
    // the side of the new group.
    connect(group_, &QComboBox::activated, this, [this] {
        chosenGroupId_ = group_->currentData().toLongLong();
        rebuildPartyFields();
        retranslate();
    });
    // The reset is needed because rebuildPartyFields() compares only the group id and would
    // otherwise keep the fields built for the old currency. The captions don't depend on this
    // choice, as the opening balance is labelled with the base currency.
    connect(currency_, &QComboBox::activated, this, [this] {
        chosenCurrencyId_ = currency_->currentData().toLongLong();
        fieldsBuiltFor_.reset();  // the credit limit follows the currency's places
        rebuildPartyFields();
    });
    connect(name_, &QLineEdit::returnPressed, this, &CreateLedgerPanel::create);
    connect(create_, &QPushButton::clicked, this, &CreateLedgerPanel::create);
    connect(cancel_, &QPushButton::clicked, this, [this] { onClose_(std::nullopt); });
    // The lists are still empty here, so the panel starts with the message about creating a group
    // and a hidden form until setData() brings both lists.
    retranslate();
}

// Can be called again with fresh lists: the choices are kept as ids, not rows, so they survive a
// reordering.
void CreateLedgerPanel::setData(const std::vector<LedgerGroup>& groups, const std::vector<Ledger>& ledgers,
                                const std::vector<Currency>& currencies) {
    groups_ = groups;
    ledgers_ = ledgers;
    currencies_ = currencies;
    if (!chosenGroupId_ && !groups_.empty()) chosenGroupId_ = groups_.front().id;
    // The default is the base currency, not the first in the list. The dereference needs
    // baseCurrencyOf to find one in a non-empty list.
    if (!chosenCurrencyId_ && !currencies_.empty()) chosenCurrencyId_ = baseCurrencyOf(currencies_)->id;

    const AppLocalizations& l = AppLocalizations::require(this);
    {
        const QSignalBlocker blockGroups(group_);
        group_->clear();
        for (const LedgerGroup& group : groups_) {
            group_->addItem(ledgerGroupDisplayName(l.language(), group), QVariant::fromValue<qlonglong>(group.id));
        }
        // If the chosen group has left the list, findData gives -1 and the box shows no selection.
        // chosenGroupId_ keeps the old id, but chosenGroup() no longer finds it, so create() asks
        // for a group.
        group_->setCurrentIndex(chosenGroupId_ ? group_->findData(QVariant::fromValue<qlonglong>(*chosenGroupId_)) : -1);
        const QSignalBlocker blockCurrencies(currency_);
        currency_->clear();
        for (const Currency& currency : currencies_) currency_->addItem(currency.isoCode, QVariant::fromValue<qlonglong>(currency.id));
        currency_->setCurrentIndex(chosenCurrencyId_ ? currency_->findData(QVariant::fromValue<qlonglong>(*chosenCurrencyId_)) : -1);
    }
    // With a single currency there is nothing to choose, so the field is hidden; chosenCurrencyId_
    // still holds it for create().
    currencyField_->setVisible(currencies_.size() > 1);
    rebuildPartyFields();
    retranslate();
}

// An unset chosenGroupId_ equals no id, so nothing chosen and a group no longer listed both give
// nullopt.
std::optional<LedgerGroup> CreateLedgerPanel::chosenGroup() const {
    for (const LedgerGroup& group : groups_) {
        if (group.id == chosenGroupId_) return group;
    }
    return std::nullopt;
}

std::optional<Currency> CreateLedgerPanel::chosenCurrency() const {
    for (const Currency& currency : currencies_) {
        if (currency.id == chosenCurrencyId_) return currency;
    }
    // Unlike the group, a missing currency choice falls back to the base currency, which create()
    // counts on when it dereferences the result.
    return baseCurrencyOf(currencies_);
}

// The fields are built afresh from the form's input when the group changes, and kept otherwise.
void CreateLedgerPanel::rebuildPartyFields() {
    if (groups_.empty() || currencies_.empty()) return;
    const std::int64_t key = chosenGroupId_.value_or(0);
    // fieldsBuiltFor_ holds the group id the fields were made for. Keeping them on a match means a
    // new delivery of the lists doesn't disturb a field being edited.
    if (fields_ && fieldsBuiltFor_ == key) return;
    delete fields_;
    const std::optional<LedgerGroup> group = chosenGroup();
    const std::optional<Currency> currency = chosenCurrency();
    // input_ carries the values across rebuilds: it goes in as the starting values, and the
    // callback writes each reported change back. Without a known currency two decimal places are
    // used.
    fields_ = new PartyDetailsFields(group ? std::optional(group->natureType) : std::nullopt, ledgers_, std::nullopt,
                                     currency ? currency->decimalPlaces : 2, input_,
                                     [this](const PartyDetailsInput& in) { input_ = in; }, form_);
    fields_->setObjectName(QStringLiteral("new-ledger-party-fields-") + QString::number(key));
    fieldsLayout_->addWidget(fields_);
    fieldsBuiltFor_ = key;
}

QString CreateLedgerPanel::openingHelpText() const { return openingHelp_->text(); }

// isHidden() tells whether the label itself was hidden, so the text is reported even while the
// panel as a whole isn't on screen.
QString CreateLedgerPanel::messageText() const { return message_->isHidden() ? QString() : message_->text(); }

void CreateLedgerPanel::create() {
    if (isBusy_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_->text().trimmed();
    const std::optional<LedgerGroup> group = chosenGroup();
    if (name.isEmpty() || !group) return setError(l.text("Name and group are required", "الاسم والمجموعة مطلوبان"));
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    // Saving party details needs an acting operator. This returns before setBusy(), so the form
    // isn't left locked.
    if (!operatorId) return;
    setBusy(true);
    setError({});

    // The opening amount is read in the base currency's places, whatever the ledger's currency.
    const std::optional<Currency> base = baseCurrencyOf(currencies_);
    BigInt amount = Money::fromMajorUnitsText(opening_->text(), base ? base->symbol : QString(), base ? base->decimalPlaces : 2)
                        .minorUnits();
    // Amounts are stored with debit positive and credit negative. With two decimal places, 150 is
    // 15000 minor units; in a group that opens on credit it becomes -15000, and a typed -150
    // becomes 15000, a debit balance.
    if (opensOnCredit(group->natureType)) amount = -amount;
    const std::int64_t currencyId = chosenCurrency()->id;
    const std::int64_t groupId = group->id;
    const PartyDetailsInput input = input_;
    const std::int64_t acting = *operatorId;
    // Shared by the work and the failure callback, as separate copies would hide the new id from
    // the latter. Say the ledger is created as 42 and its details then fail: 42 lands in
    // createdLedgerId_, and the next press starts with 42 here and skips the creation.
    auto created = std::make_shared<std::optional<std::int64_t>>(createdLedgerId_);
    const LedgerRepository& ledgers = scope_.ledgers();
    scope_.database().submit<std::int64_t>(
        this,
        [&ledgers, created, currencyId, groupId, name, amount, input, acting] {
            if (!*created) *created = ledgers.createLedger(currencyId, groupId, name, amount);
            ledgers.updatePartyDetails(input, **created, acting);
            return **created;
        },
        [this](std::int64_t created) { onClose_(created); },
        [this, created](std::exception_ptr error) {
            // Still empty when the creation itself failed, so the next attempt creates the ledger
            // then.
            createdLedgerId_ = *created;
            setBusy(false);
            const AppLocalizations& l = AppLocalizations::require(this);
            setError(l.text("Could not create ledger. ", "تعذّر إنشاء الحساب. ") + friendlyErrorMessage(l.language(), error));
        });
}

void CreateLedgerPanel::setBusy(bool busy) {
    isBusy_ = busy;
    create_->setEnabled(!busy);
    retranslate();
}

void CreateLedgerPanel::setError(const QString& text) {
    error_ = text;
    errorLabel_->setText(text);
    errorLabel_->setVisible(!text.isEmpty());
}

void CreateLedgerPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const bool hasGroups = !groups_.empty();
    const bool hasCurrencies = !currencies_.empty();
    // When both lists are empty the missing group is named first. The text is set even if the
    // message is hidden; the next two lines decide which of message and form is seen.
    message_->setText(!hasGroups ? l.text("Create a ledger group first.", "أنشئ مجموعة حسابات أولاً.")
                                 : l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    message_->setVisible(!hasGroups || !hasCurrencies);
    form_->setVisible(hasGroups && hasCurrencies);
    heading_->setText(l.text("New ledger", "حساب جديد"));
    nameBox_->setLabel(l.text("Name", "الاسم"));
    groupField_->setLabel(l.text("Group", "مجموعة"));
    for (int i = 0; i < group_->count(); ++i) {
        for (const LedgerGroup& group : groups_) {
            if (group.id == group_->itemData(i).toLongLong()) group_->setItemText(i, ledgerGroupDisplayName(l.language(), group));
        }
    }
    currencyField_->setLabel(l.text("Currency", "العملة"));
    const std::optional<Currency> base = baseCurrencyOf(currencies_);
    // Names the base currency because create() reads the amount in its decimal places: with USD as
    // base the label reads "Opening balance (USD)" even for a ledger in another currency.
    openingBox_->setLabel(l.text("Opening balance (", "الرصيد الافتتاحي (") + (base ? base->isoCode : QString()) + u')');
    const std::optional<LedgerGroup> group = chosenGroup();
    // Must use the same test as the sign change in create(), or the help would promise the wrong
    // side. Without a group the debit text is shown.
    const bool onCredit = group && opensOnCredit(group->natureType);
    openingHelp_->setText(onCredit ? l.text("Entered as a credit balance, the usual side for this group. Put a minus in front for a debit balance.",
                                           "يُسجَّل رصيدًا دائنًا، وهو الجانب المعتاد لهذه المجموعة. ضع علامة ناقص قبل المبلغ ليُسجَّل رصيدًا مدينًا.")
                                  : l.text("Entered as a debit balance, the usual side for this group. Put a minus in front for a credit balance.",
                                           "يُسجَّل رصيدًا مدينًا، وهو الجانب المعتاد لهذه المجموعة. ضع علامة ناقص قبل المبلغ ليُسجَّل رصيدًا دائنًا."));
    cancel_->setText(l.text("Cancel", "إلغاء"));
    create_->setText(isBusy_ ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
}

void CreateLedgerPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!focusPending_) return;
    focusPending_ = false;
    name_->setFocus(Qt::OtherFocusReason);
}

bool CreateLedgerPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
