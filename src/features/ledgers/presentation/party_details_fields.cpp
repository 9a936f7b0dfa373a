/*
 * Builds the party and tax sections of a ledger form and turns their controls back into a
 * PartyDetailsInput. The constructor fills the controls from the initial input, shows the section
 * that the nature calls for, connects the change signals and sets the texts last. From then on a
 * change runs emitInput, which reads all the controls anew through input() and hands the result to
 * the callback. The same string names key fields_, boxes_, the reads in input() and the label
 * table in retranslate, so a name changed in one place must change in the others too.
 */
#include "features/ledgers/presentation/party_details_fields.h"

#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/audit/json_text.h"
#include "data/db/sql/enum_traits.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Blank text counts as no value: "  " gives nullopt, while " Main St " gives "Main St" with its
// inner space kept.
std::optional<QString> emptyToNull(const QLineEdit* field) {
    const QString trimmed = field->text().trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// A rate as typed with Western digits and a point; anything else is no rate.
std::optional<double> parseRate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const QChar c : trimmed) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+') return std::nullopt;
    }
    bool ok = false;
    // The filter looks at single characters only, so "1.2.3" or a lone "-" gets this far and is
    // turned down here through ok. "15" and "+15" both give 15.0.
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The dynamic property gives style rules something to select on. It is set before the frame is
// first shown, so it is in place when the style is first applied.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    return line;
}

}  // namespace

void followThemeText(QCheckBox* box) {
    // A rule of its own: the style-sheet style manages check boxes' palettes and would put back the
    // colours a box was first polished with. Set again whenever the theme changes.
    followUiScope(box, [box] {
        // name() yields the colour as "#rrggbb", a form the style sheet can read.
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(AppTheme::of(box).scheme().onSurface.name()));
    });
}

// The nature decides only which section is visible, and only here, so a form whose nature changes
// needs a new widget. The controls get their first values before any signal is connected, so
// filling them does not call onChanged.
PartyDetailsFields::PartyDetailsFields(std::optional<LedgerNature> nature, const std::vector<Ledger>& ledgers,
                                       std::optional<std::int64_t> ownLedgerId, std::int64_t decimalPlaces,
                                       PartyDetailsInput initial, std::function<void(const PartyDetailsInput&)> onChanged,
                                       QWidget* parent)
    : QWidget(parent), initial_(std::move(initial)), decimalPlaces_(decimalPlaces), onChanged_(std::move(onChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The parameter has been moved from by now, so the rest of the body must read the member.
    const PartyDetailsInput& in = initial_;
    // Shows a missing value as empty text, which emptyToNull turns back into a missing value on
    // reading.
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };

    // Every control exists whatever the nature, so that values typed under one section survive
    // while another is shown.
    partySection_ = new QWidget(this);
    auto* party = new QVBoxLayout(partySection_);
    party->setContentsMargins(0, 0, 0, 0);
    party->setSpacing(10);
    party->addWidget(divider(partySection_));
    partyHeading_ = new StyledLabel(TextStyles::bodyStrong(), partySection_);
    party->addWidget(partyHeading_);
    billWise_ = new QCheckBox(partySection_);
    billWise_->setChecked(in.maintainBillWise);
    party->addWidget(billWise_);
    // Puts two fields side by side, sharing the width by their stretches: address 2 and city 1 get
    // about two thirds and one third. addField has to run before boxes_ is read, because
    // operator[] on a name not yet there would insert a null box.
    const auto pair = [&](const QString& a, const QString& textA, int stretchA, const QString& b, const QString& textB,
                          int stretchB) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        addField(a, textA);
        addField(b, textB);
        row->addWidget(boxes_[a], stretchA);
        row->addWidget(boxes_[b], stretchB);
        party->addLayout(row);
    };
    const auto single = [&](const QString& name, const QString& value) {
        addField(name, value);
        party->addWidget(boxes_[name]);
    };
    pair(QStringLiteral("vat"), text(in.vatRegistrationNumber), 1, QStringLiteral("cr"), text(in.commercialRegistrationNumber), 1);
    single(QStringLiteral("legalName"), text(in.buyerLegalName));
    pair(QStringLiteral("address"), text(in.addressLine1), 2, QStringLiteral("city"), text(in.city), 1);
    pair(QStringLiteral("buildingNumber"), text(in.buildingNumber), 1, QStringLiteral("district"), text(in.district), 2);
    single(QStringLiteral("nationalId"), text(in.nationalId));
    pair(QStringLiteral("phone"), text(in.phoneNumber), 1, QStringLiteral("email"), text(in.email), 1);
    // The limit is kept in minor units but edited in major ones: with two decimal places, 150000
    // is shown as an amount of 1500. input() converts back with the same decimalPlaces_, so the
    // two must stay in step.
    pair(QStringLiteral("creditLimit"),
         in.creditLimitMinor ? Money(*in.creditLimitMinor, decimalPlaces_, QString()).toPlainText() : QString(), 1,
         QStringLiteral("creditPeriod"), in.creditPeriodDays ? QString::number(*in.creditPeriodDays) : QString(), 1);
    zatca_ = new QCheckBox(partySection_);
    zatca_->setChecked(in.isZatcaApplicable);
    party->addWidget(zatca_);
    layout->addWidget(partySection_);

    taxSection_ = new QWidget(this);
    auto* tax = new QVBoxLayout(taxSection_);
    tax->setContentsMargins(0, 0, 0, 0);
    tax->setSpacing(10);
    tax->addWidget(divider(taxSection_));
    taxHeading_ = new StyledLabel(TextStyles::bodyStrong(), taxSection_);
    tax->addWidget(taxHeading_);
    auto* taxRow = new QHBoxLayout;
    taxRow->setSpacing(10);
    addField(QStringLiteral("taxRate"),
             in.taxRatePercent ? QString::fromStdString(JsonText::realText(*in.taxRatePercent)) : QString());
    taxRow->addWidget(boxes_[QStringLiteral("taxRate")], 1);
    taxLedger_ = new ChoiceBox(taxSection_);
    taxLedger_->setObjectName(QStringLiteral("taxLedger"));
    // The first item carries an invalid QVariant, which input() reads as "no ledger chosen". Its
    // text stays empty until retranslate sets it.
    taxLedger_->addItem(QString(), QVariant());
    taxLedger_->setQuietIndex(0);
    for (const Ledger& ledger : ledgers) {
        // Keeps a ledger from being picked as its own tax ledger. When ownLedgerId is empty the
        // comparison is false for every ledger, so the whole list is offered.
        if (ledger.id == ownLedgerId) continue;
        taxLedger_->addItem(ledger.name, QVariant::fromValue<qlonglong>(ledger.id));
    }
    if (in.taxLedgerId) {
        // The lookup value is a qlonglong, like the data stored with the items above. findData
        // gives -1 for a ledger that is not in the list, and the selection is then left alone.
        const int index = taxLedger_->findData(QVariant::fromValue<qlonglong>(*in.taxLedgerId));
        if (index >= 0) taxLedger_->setCurrentIndex(index);
    }
    // The two choice boxes are entered in boxes_ for their labels but not in fields_, so
    // field("taxLedger") returns nullptr.
    boxes_[QStringLiteral("taxLedger")] = new FormField(taxLedger_, taxSection_);
    taxRow->addWidget(boxes_[QStringLiteral("taxLedger")], 2);
    tax->addLayout(taxRow);
    vatTreatment_ = new ChoiceBox(taxSection_);
    vatTreatment_->setObjectName(QStringLiteral("vatTreatment"));
    vatTreatment_->addItem(QString(), QVariant());
    for (const VatTreatment treatment : enumValues<VatTreatment>()) {
        // Each item stores its enumIndex, and input() and retranslate cast that number straight
        // back to VatTreatment. This works only while enumIndex agrees with the enum's own values.
        vatTreatment_->addItem(QString(), static_cast<int>(enumIndex(treatment)));
    }
    // The "Not set" item takes row 0 and shifts the treatments down by one: a treatment with index
    // 2 sits in row 3.
    if (in.defaultVatTreatment) vatTreatment_->setCurrentIndex(static_cast<int>(enumIndex(*in.defaultVatTreatment)) + 1);
    boxes_[QStringLiteral("vatTreatment")] = new FormField(vatTreatment_, taxSection_);
    tax->addWidget(boxes_[QStringLiteral("vatTreatment")]);
    taxExplanation_ = new StyledLabel(TextStyles::secondary(), taxSection_);
    taxExplanation_->setWordWrap(true);
    tax->addWidget(taxExplanation_);
    layout->addWidget(taxSection_);

    // An empty nature equals none of these, so both flags stay false and, as for equity, the whole
    // widget is hidden rather than left as an empty gap.
    const bool isParty = nature == LedgerNature::asset || nature == LedgerNature::liability;
    const bool isTax = nature == LedgerNature::income || nature == LedgerNature::expense;
    partySection_->setVisible(isParty);
    taxSection_->setVisible(isTax);
    setVisible(isParty || isTax);

    // textEdited fires for the user's typing but not for setText, so text set from code does not
    // reach the callback. The signals of the check boxes and choice boxes below do fire when code
    // changes their state.
    for (auto& [name, field] : fields_) connect(field, &QLineEdit::textEdited, this, &PartyDetailsFields::emitInput);
    connect(billWise_, &QCheckBox::toggled, this, &PartyDetailsFields::emitInput);
    connect(zatca_, &QCheckBox::toggled, this, &PartyDetailsFields::emitInput);
    connect(taxLedger_, &QComboBox::currentIndexChanged, this, &PartyDetailsFields::emitInput);
    connect(vatTreatment_, &QComboBox::currentIndexChanged, this, &PartyDetailsFields::emitInput);
    retranslate();
}

// Registers the line edit and its labelled box under one name. Both start as children of this
// widget; once the box is in a section's layout, Qt makes it a child of that section, so hiding
// the section hides the field too.
QLineEdit* PartyDetailsFields::addField(const QString& name, const QString& text) {
    auto* field = new QLineEdit(text, this);
    field->setObjectName(name);
    fields_[name] = field;
    boxes_[name] = new FormField(field, this);
    return field;
}

// Gives nullptr for an unknown name. input() uses the result unchecked, so each name it reads must
// have been added in the constructor.
QLineEdit* PartyDetailsFields::field(const QString& name) const {
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

// isHidden tells whether the section itself was hidden. isVisible would also be false while the
// window or a parent is not on screen yet.
bool PartyDetailsFields::showsPartySection() const { return !partySection_->isHidden(); }
bool PartyDetailsFields::showsTaxSection() const { return !taxSection_->isHidden(); }

// Starts from a fresh PartyDetailsInput instead of changing initial_, so a member added to that
// type keeps its default here until a line is written for it.
PartyDetailsInput PartyDetailsFields::input() const {
    PartyDetailsInput out;
    out.maintainBillWise = billWise_->isChecked();
    out.isZatcaApplicable = zatca_->isChecked();
    out.taxRatePercent = parseRate(field(QStringLiteral("taxRate"))->text());
    if (taxLedger_->currentData().isValid()) out.taxLedgerId = taxLedger_->currentData().toLongLong();
    if (vatTreatment_->currentData().isValid()) out.defaultVatTreatment = static_cast<VatTreatment>(vatTreatment_->currentData().toInt());
    out.vatRegistrationNumber = emptyToNull(field(QStringLiteral("vat")));
    out.commercialRegistrationNumber = emptyToNull(field(QStringLiteral("cr")));
    out.buyerLegalName = emptyToNull(field(QStringLiteral("legalName")));
    out.addressLine1 = emptyToNull(field(QStringLiteral("address")));
    out.city = emptyToNull(field(QStringLiteral("city")));
    out.buildingNumber = emptyToNull(field(QStringLiteral("buildingNumber")));
    out.district = emptyToNull(field(QStringLiteral("district")));
    out.nationalId = emptyToNull(field(QStringLiteral("nationalId")));
    out.phoneNumber = emptyToNull(field(QStringLiteral("phone")));
    out.email = emptyToNull(field(QStringLiteral("email")));
    const QString limit = field(QStringLiteral("creditLimit"))->text();
    // A blank field leaves the limit unset, which differs from a typed 0.
    if (!limit.trimmed().isEmpty()) out.creditLimitMinor = Money::fromMajorUnitsText(limit, QString(), decimalPlaces_).minorUnits();
    bool isWhole = false;
    // "30" gives 30 days; blank text, "30.5" or "30 days" clears isWhole, and the period stays
    // unset.
    const qlonglong days = field(QStringLiteral("creditPeriod"))->text().trimmed().toLongLong(&isWhole);
    if (isWhole) out.creditPeriodDays = days;
    out.postalCode = initial_.postalCode;
    out.countryCode = initial_.countryCode;
    return out;
}

// Takes no arguments, so signals that carry a text, a bool or an index can all connect to it. The
// callback may be empty and is then skipped.
void PartyDetailsFields::emitInput() {
    if (onChanged_) onChanged_(input());
}

// Needs every control to exist, which is why the constructor calls it last. It changes item texts
// but neither selections nor item data, so a change of language does not look like an edit.
void PartyDetailsFields::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    partyHeading_->setText(l.text("Party details (optional)", "بيانات الجهة (اختياري)"));
    followThemeText(billWise_);
    followThemeText(zatca_);
    billWise_->setText(l.text("Maintain bill-by-bill (track each invoice separately)", "التتبع فاتورة بفاتورة (تتبع كل فاتورة على حدة)"));
    const std::pair<const char*, std::pair<QString, QString>> labels[] = {
        {"vat", {"VAT registration number", "الرقم الضريبي"}},
        {"cr", {"CR number", "رقم السجل التجاري"}},
        {"legalName", {"Legal name (for tax invoices)", "الاسم القانوني (للفواتير الضريبية)"}},
        {"address", {"Address", "العنوان"}},
        {"city", {"City", "المدينة"}},
        {"buildingNumber", {"Building number", "رقم المبنى"}},
        {"district", {"District", "الحي"}},
        {"nationalId", {"National ID", "رقم الهوية الوطنية"}},
        {"phone", {"Phone", "الهاتف"}},
        {"email", {"Email", "البريد الإلكتروني"}},
        {"creditLimit", {"Credit limit", "الحد الائتماني"}},
        {"creditPeriod", {"Credit period (days)", "فترة السماح (بالأيام)"}},
        {"taxRate", {"Tax rate %", "نسبة الضريبة ٪"}},
        {"taxLedger", {"Post tax to ledger", "ترحيل الضريبة إلى حساب"}},
        {"vatTreatment", {"Default VAT treatment", "المعاملة الضريبية الافتراضية"}},
    };
    // at() throws for a name that is not in the map, so a misspelt entry in the table shows up at
    // once instead of inserting a null box.
    for (const auto& [name, texts] : labels) boxes_.at(QString::fromLatin1(name))->setLabel(l.text(texts.first, texts.second));
    field(QStringLiteral("buildingNumber"))->setPlaceholderText(l.text("4 digits", "4 أرقام"));
    boxes_.at(QStringLiteral("nationalId"))
        ->setHint(l.text("For e-invoices of private healthcare or education to a citizen",
                         "لفواتير الخدمات الصحية أو التعليمية الخاصة للمواطنين"));
    // Lets every styled label in this box wrap, so that the long hint breaks into lines instead of
    // widening the form.
    for (auto* label : boxes_.at(QStringLiteral("nationalId"))->findChildren<StyledLabel*>()) label->setWordWrap(true);
    zatca_->setText(l.text("ZATCA e-invoicing applies to this party", "الفوترة الإلكترونية (زاتكا) تنطبق على هذه الجهة"));
    taxHeading_->setText(l.text("Automatic tax (optional)", "ضريبة تلقائية (اختياري)"));
    taxLedger_->setItemText(0, l.text("None", "بدون"));
    vatTreatment_->setItemText(0, l.text("Not set", "غير محددة"));
    // Starts at 1 because row 0 is the "Not set" item and holds no treatment. The label comes from
    // the item's data, not from its row number.
    for (int i = 1; i < vatTreatment_->count(); ++i) {
        vatTreatment_->setItemText(i, vatTreatmentLabel(l.language(), static_cast<VatTreatment>(vatTreatment_->itemData(i).toInt())));
    }
    taxExplanation_->setText(l.text(
        "When set, a Sales/Purchase voucher line on this ledger gets an automatic tax line added for it instead of the "
        "amount being typed and calculated by hand.",
        "عند تفعيلها، يحصل بند مبيعات أو مشتريات على هذا الحساب على سطر ضريبة تلقائي بدلاً من كتابة المبلغ وحسابه يدوياً."));
}

// The event still goes on to QWidget after the texts are refreshed, so the base class handling is
// kept.
bool PartyDetailsFields::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
