/*
 * Shows an existing ledger or group and saves changes to it. The owner passes in the current
 * record through setLedger() or setGroup(), again whenever it changes; values for display are
 * refreshed each time, while editable inputs are reloaded only when the id differs, so unsaved
 * edits survive. For a ledger the party details arrive separately, from a profile watch that is
 * restarted for each newly chosen ledger. Each save copies its input and the acting operator's id,
 * runs through the database's submit and reports failure through the messenger. Success only ends
 * the saving state, so new values reach the panel through its setters.
 */
#include "features/ledgers/presentation/ledger_detail_panels.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/ledger_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A label taking the free width, then its value.
QHBoxLayout* infoRow(StyledLabel* label, QWidget* value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(label, 1);
    row->addWidget(value);
    return row;
}

StyledLabel* smallLabel(QWidget* parent) { return new StyledLabel(TextStyles::labelSmall(), parent); }

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    return line;
}

// Without a messenger for this widget the message is not shown; the callers end their saving state
// either way.
void showSnackBar(const QWidget* widget, std::exception_ptr error) {
    if (AppMessenger* messenger = AppMessenger::of(widget)) {
        messenger->showMessage(friendlyErrorMessage(AppLocalizations::require(widget).language(), error));
    }
}

// Joins the two sources of the party form: billing, tax and VAT treatment values come from the
// ledger itself, the rest from its tax profile. Without a profile the remaining values keep the
// defaults of PartyDetailsInput, so the form can still open.
PartyDetailsInput inputFrom(const Ledger& ledger, const std::optional<PartyTaxProfile>& profile) {
    PartyDetailsInput in;
    in.maintainBillWise = ledger.maintainBillWise;
    in.taxRatePercent = ledger.taxRatePercent;
    in.taxLedgerId = ledger.taxLedgerId;
    in.defaultVatTreatment = ledger.defaultVatTreatment;
    if (!profile) return in;
    in.vatRegistrationNumber = profile->vatRegistrationNumber;
    in.commercialRegistrationNumber = profile->commercialRegistrationNumber;
    in.buyerLegalName = profile->buyerLegalName;
    in.addressLine1 = profile->addressLine1;
    in.city = profile->city;
    in.postalCode = profile->postalCode;
    in.buildingNumber = profile->buildingNumber;
    in.district = profile->district;
    in.nationalId = profile->nationalId;
    in.countryCode = profile->countryCode;
    in.isZatcaApplicable = profile->isZatcaApplicable;
    in.phoneNumber = profile->phoneNumber;
    in.email = profile->email;
    in.creditLimitMinor = profile->creditLimitMinor;
    in.creditPeriodDays = profile->creditPeriodDays;
    return in;
}

}  // namespace

// ---- Ledger panel ---------------------------------------------------------------------------------

LedgerDetailPanel::LedgerDetailPanel(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("ledgerDetailPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    heading_ = new StyledLabel(TextStyles::heading(), this);
    layout->addWidget(heading_);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ledgerName"));
    auto* nameBox = new FormField(name_, this);
    nameBox->setObjectName(QStringLiteral("ledgerNameBox"));
    layout->addWidget(nameBox);
    currencyLabel_ = smallLabel(this);
    currencyValue_ = new StyledLabel(TextStyles::body(), this);
    layout->addLayout(infoRow(currencyLabel_, currencyValue_));
    openingLabel_ = smallLabel(this);
    // A zero amount fills the place until setLedger() provides the real balance and currency; the
    // same goes for the current balance below.
    opening_ = new FigureText(Money(0, 2, QString()), this, std::nullopt, true);
    layout->addLayout(infoRow(openingLabel_, opening_));
    currentLabel_ = smallLabel(this);
    current_ = new FigureText(Money(0, 2, QString()), this, std::nullopt, true, true);
    layout->addLayout(infoRow(currentLabel_, current_));
    auto* nameActions = new QHBoxLayout;
    nameActions->addStretch();
    saveName_ = new QPushButton(this);
    saveName_->setObjectName(QStringLiteral("saveName"));
    saveName_->setAutoDefault(false);
    nameActions->addWidget(saveName_);
    layout->addLayout(nameActions);

    // Holds the party fields and their save button. It starts with the button alone and stays
    // hidden until onProfile() inserts the fields above it, so the details can't be saved from the
    // button before they have been loaded.
    partyBox_ = new QWidget(this);
    partyLayout_ = new QVBoxLayout(partyBox_);
    partyLayout_->setContentsMargins(0, 0, 0, 0);
    partyLayout_->setSpacing(10);
    auto* detailActions = new QHBoxLayout;
    detailActions->addStretch();
    saveDetails_ = new QPushButton(partyBox_);
    saveDetails_->setObjectName(QStringLiteral("saveDetails"));
    saveDetails_->setAutoDefault(false);
    detailActions->addWidget(saveDetails_);
    partyLayout_->addLayout(detailActions);
    partyBox_->hide();
    layout->addWidget(partyBox_);
    layout->addStretch();

    connect(name_, &QLineEdit::returnPressed, this, &LedgerDetailPanel::saveName);
    connect(saveName_, &QPushButton::clicked, this, &LedgerDetailPanel::saveName);
    connect(saveDetails_, &QPushButton::clicked, this, &LedgerDetailPanel::saveDetails);
    retranslate();
}

void LedgerDetailPanel::setLedger(const Ledger& ledger, const std::vector<LedgerGroup>& groups,
                                  const std::vector<Ledger>& ledgers, const std::map<std::int64_t, Currency>& currencies,
                                  const std::optional<Currency>& base) {
    // Must be worked out before ledger_ is replaced, or the ids would always match. hasLedger_
    // covers the first call, when ledger_ doesn't yet hold a real ledger.
    const bool isOther = !hasLedger_ || ledger.id != ledger_.id;
    ledger_ = ledger;
    hasLedger_ = true;
    ledgers_ = ledgers;
    const auto currency = currencies.find(ledger.currencyId);
    currencyValue_->setText(currency == currencies.end() ? QStringLiteral("—") : currency->second.isoCode);
    // Goes to the party fields, where the credit limit follows the ledger's currency. An unknown
    // currency shows a dash and counts as having two places. The balances below use the base
    // currency instead.
    ledgerDecimalPlaces_ = currency == currencies.end() ? 2 : currency->second.decimalPlaces;
    opening_->setMoney(chartMoney(ledger.openingBalanceMinor, base));
    current_->setMoney(chartMoney(ledger.currentBalanceMinor, base));
    // Cleared first so that a ledger whose group isn't in the list doesn't keep the nature of the
    // one shown before.
    nature_.reset();
    for (const LedgerGroup& group : groups) {
        if (group.id == ledger.groupId) nature_ = group.natureType;
    }
    // For the same ledger the currency and balances above are already up to date, and stopping
    // here keeps a half-typed name and edited party details. Only another ledger replaces the name
    // and restarts the watch.
    if (!isOther) return;
    name_->setText(ledger.name);
    watchProfile();
}

void LedgerDetailPanel::watchProfile() {
    // The old watch must go before the new one starts: onProfile() takes whatever arrives as
    // belonging to ledger_, so a late profile of the previous ledger would fill this one's form.
    // On the first call both pointers are null, which delete accepts.
    delete profileWatch_;
    profileWatch_ = nullptr;
    delete fields_;
    fields_ = nullptr;
    partyBox_->hide();
    // The party fields are built for a nature, so a ledger without a known group shows only its
    // name, currency and balances.
    if (!nature_) return;
    // The watch lives on a context of its own, so that choosing another ledger ends it.
    profileWatch_ = new QObject(this);
    scope_.ledgers().watchPartyProfile(
        profileWatch_, ledger_.id, [this](std::optional<PartyTaxProfile> profile) { onProfile(profile); },
        [this](std::exception_ptr) {
            // A failed load leaves the party section out; the name and balances stay.
            delete fields_;
            // The null pointer also tells onProfile() to build the fields again if a profile
            // arrives after the failure.
            fields_ = nullptr;
            partyBox_->hide();
        });
}

void LedgerDetailPanel::onProfile(const std::optional<PartyTaxProfile>& profile) {
    // Typed but unsaved values survive a re-delivery of the same ledger's profile.
    if (inputLoadedFor_ == ledger_.id && fields_) return;
    // Reached on the first delivery after watchProfile() or after a failed load, since both clear
    // fields_. Later deliveries for the same ledger stop above, so input_ isn't overwritten while
    // it is being edited.
    input_ = inputFrom(ledger_, profile);
    inputLoadedFor_ = ledger_.id;
    delete fields_;
    // Passes the ledger's own id, where the form for a new ledger has none to give. The callback
    // keeps input_ in step with the fields, and saveDetails() reads input_ rather than the
    // widgets.
    fields_ = new PartyDetailsFields(nature_, ledgers_, ledger_.id, ledgerDecimalPlaces_, input_,
                                     [this](const PartyDetailsInput& in) { input_ = in; }, partyBox_);
    fields_->setObjectName(QStringLiteral("party-") + QString::number(ledger_.id));
    // Index 0 puts the fields above the save button, which has been in this layout since the
    // constructor.
    partyLayout_->insertWidget(0, fields_);
    partyBox_->show();
}

void LedgerDetailPanel::saveName() {
    // Return in the name field gets here even while the button is disabled, so the flag is what
    // prevents a second rename.
    if (isSavingName_) return;
    const QString name = name_->text().trimmed();
    // A blank or unchanged name ends here without a message. The comparison is with the name last
    // given to setLedger(), after trimming, so adding only spaces around it counts as no change.
    if (name.isEmpty() || name == ledger_.name) return;
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    if (!operatorId) return;
    setSavingName(true);
    const LedgerRepository& ledgers = scope_.ledgers();
    const std::int64_t id = ledger_.id;
    const std::int64_t acting = *operatorId;
    // The id and name are copies, so choosing another ledger while this runs still renames the one
    // it was started for. The comma drops the result of the rename and returns true, because
    // submit<bool> expects a value.
    scope_.database().submit<bool>(
        this, [&ledgers, id, name, acting] { return ledgers.renameLedger(id, name, acting), true; },
        [this](bool) { setSavingName(false); },
        [this](std::exception_ptr error) {
            // The typed name stays in the field, so the user can correct it and try again.
            showSnackBar(this, error);
            setSavingName(false);
        });
}

void LedgerDetailPanel::saveDetails() {
    if (isSavingDetails_) return;
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    if (!operatorId) return;
    setSavingDetails(true);
    const LedgerRepository& ledgers = scope_.ledgers();
    const std::int64_t id = ledger_.id;
    const std::int64_t acting = *operatorId;
    // A snapshot of the form at the time of the click; edits made during the save change input_
    // but not what is being written.
    const PartyDetailsInput input = input_;
    scope_.database().submit<bool>(
        this, [&ledgers, input, id, acting] { return ledgers.updatePartyDetails(input, id, acting), true; },
        [this](bool) { setSavingDetails(false); },
        [this](std::exception_ptr error) {
            showSnackBar(this, error);
            setSavingDetails(false);
        });
}

// The name and the details each have their own flag and button, so saving one doesn't lock the
// other. The flag comes before retranslate(), which picks the "Saving…" caption from it.
void LedgerDetailPanel::setSavingName(bool saving) {
    isSavingName_ = saving;
    saveName_->setEnabled(!saving);
    retranslate();
}

void LedgerDetailPanel::setSavingDetails(bool saving) {
    isSavingDetails_ = saving;
    saveDetails_->setEnabled(!saving);
    retranslate();
}

// Changes captions only. The name, currency code and balances belong to setLedger(), so a language
// change leaves a half-typed name alone.
void LedgerDetailPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    heading_->setText(l.text("Ledger", "حساب"));
    // The box isn't kept as a member and is found by its object name. The name must match the one
    // set in the constructor, because the result is used without a null check.
    findChild<FormField*>(QStringLiteral("ledgerNameBox"))->setLabel(l.text("Name", "الاسم"));
    currencyLabel_->setText(l.text("Currency", "العملة"));
    openingLabel_->setText(l.text("Opening balance", "الرصيد الافتتاحي"));
    currentLabel_->setText(l.text("Current balance", "الرصيد الحالي"));
    const QString saving = l.text("Saving…", "جارٍ الحفظ…");
    saveName_->setText(isSavingName_ ? saving : l.text("Save name", "حفظ الاسم"));
    saveDetails_->setText(isSavingDetails_ ? saving : l.text("Save details", "حفظ التفاصيل"));
}

bool LedgerDetailPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

// ---- Group panel ----------------------------------------------------------------------------------

GroupDetailPanel::GroupDetailPanel(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("groupDetailPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    heading_ = new StyledLabel(TextStyles::heading(), this);
    layout->addWidget(heading_);
    name_ = new StyledLabel(TextStyles::bodyStrong(), this);
    layout->addWidget(name_);
    natureLabel_ = smallLabel(this);
    natureValue_ = new StyledLabel(TextStyles::body(), this);
    layout->addLayout(infoRow(natureLabel_, natureValue_));
    parentLabel_ = smallLabel(this);
    parentValue_ = new StyledLabel(TextStyles::body(), this);
    layout->addLayout(infoRow(parentLabel_, parentValue_));

    // Groups the divider, explanation, check boxes and button in one widget, so setGroup() can
    // hide the whole editable part with a single call.
    flags_ = new QWidget(this);
    auto* flags = new QVBoxLayout(flags_);
    flags->setContentsMargins(0, 0, 0, 0);
    flags->setSpacing(10);
    flags->addWidget(divider(flags_));
    explanation_ = new StyledLabel(TextStyles::secondary(), flags_);
    explanation_->setWordWrap(true);
    flags->addWidget(explanation_);
    current_ = new QCheckBox(flags_);
    current_->setObjectName(QStringLiteral("isCurrent"));
    flags->addWidget(current_);
    cashOrBank_ = new QCheckBox(flags_);
    cashOrBank_->setObjectName(QStringLiteral("isCashOrBank"));
    flags->addWidget(cashOrBank_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    save_ = new QPushButton(flags_);
    save_->setObjectName(QStringLiteral("saveFlags"));
    save_->setAutoDefault(false);
    actions->addWidget(save_);
    flags->addLayout(actions);
    layout->addWidget(flags_);
    layout->addStretch();

    connect(save_, &QPushButton::clicked, this, &GroupDetailPanel::save);
    retranslate();
}

void GroupDetailPanel::setGroup(const LedgerGroup& group, const std::vector<LedgerGroup>& groups) {
    // Compared before group_ is replaced, as in setLedger(). A fresh copy of the same group leaves
    // the check boxes alone, so ticks not yet saved are kept; another group loads its own.
    const bool isOther = !hasGroup_ || group.id != group_.id;
    group_ = group;
    groups_ = groups;
    hasGroup_ = true;
    if (isOther) {
        current_->setChecked(group.isCurrent);
        cashOrBank_->setChecked(group.isCashOrBank);
    }
    // An asset group shows both check boxes, a liability group only the first, and for other
    // natures the section disappears together with its save button.
    flags_->setVisible(group.natureType == LedgerNature::asset || group.natureType == LedgerNature::liability);
    cashOrBank_->setVisible(group.natureType == LedgerNature::asset);
    retranslate();
}

void GroupDetailPanel::save() {
    // Before the first setGroup() there is no group id to save under.
    if (isSaving_ || !hasGroup_) return;
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    if (!operatorId) return;
    setSaving(true);
    const LedgerRepository& ledgers = scope_.ledgers();
    const std::int64_t id = group_.id;
    // The box may be hidden and still ticked, so a group that isn't an asset sends false whatever
    // its state.
    const bool isCashOrBank = group_.natureType == LedgerNature::asset && cashOrBank_->isChecked();
    const bool isCurrent = current_->isChecked();
    const std::int64_t acting = *operatorId;
    // Works like the saves of the ledger panel: the values are copied, so a switch to another
    // group during the save doesn't redirect it. After a failure the ticks stay as the user set
    // them.
    scope_.database().submit<bool>(
        this, [&ledgers, id, isCashOrBank, isCurrent, acting] { return ledgers.updateGroupFlags(id, isCashOrBank, isCurrent, acting), true; },
        [this](bool) { setSaving(false); },
        [this](std::exception_ptr error) {
            showSnackBar(this, error);
            setSaving(false);
        });
}

void GroupDetailPanel::setSaving(bool saving) {
    isSaving_ = saving;
    save_->setEnabled(!saving);
    retranslate();
}

// Runs for a language change, a new group and each change of the saving state. It doesn't touch
// the ticks, so none of these loses an unsaved choice.
void GroupDetailPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    heading_->setText(l.text("Group", "مجموعة"));
    natureLabel_->setText(l.text("Nature", "الطبيعة"));
    parentLabel_->setText(l.text("Parent", "المجموعة الأم"));
    explanation_->setText(l.text(
        "These two flags feed Ratio Analysis and the Cash & Bank Summary report — never inferred from the group's name, "
        "so set them explicitly if this group holds current assets/liabilities or cash/bank ledgers.",
        "يغذي هذان الخياران تحليل النسب وتقرير ملخص النقد والبنك — ولا يُستنتجان أبداً من اسم المجموعة، لذا حدّدهما صراحة "
        "إذا كانت هذه المجموعة تضم أصولاً أو خصوماً متداولة أو حسابات نقد وبنوك."));
    current_->setText(group_.natureType == LedgerNature::liability ? l.text("Current liability", "التزام متداول")
                                                                    : l.text("Current asset", "أصل متداول"));
    cashOrBank_->setText(l.text("Cash or bank", "نقد أو بنك"));
    followThemeText(current_);
    followThemeText(cashOrBank_);
    save_->setText(isSaving_ ? l.text("Saving…", "جارٍ الحفظ…") : l.text("Save", "حفظ"));
    // The constructor calls this before a group is set. The captions above are needed by then, but
    // the values below come from group_ and must wait.
    if (!hasGroup_) return;
    name_->setText(ledgerGroupDisplayName(l.language(), group_));
    natureValue_->setText(ledgerNatureLabel(l.language(), group_.natureType));
    // The top-level text stands unless a group in the list has the parent's id, so it also appears
    // when the parent isn't among groups_.
    QString parent = l.text("None (top-level)", "بدون (مستوى أعلى)");
    for (const LedgerGroup& group : groups_) {
        if (group_.parentGroupId == group.id) parent = ledgerGroupDisplayName(l.language(), group);
    }
    parentValue_->setText(parent);
}

bool GroupDetailPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
