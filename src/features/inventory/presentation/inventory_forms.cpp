/*
 * Three forms that create a unit, a godown and a stock item. They share one course: create() trims
 * and checks the input, shows a message and stops if it is not acceptable, otherwise locks the
 * form and submits the work to the database. Success calls onCreated_ and leaves the form locked;
 * failure unlocks it and shows the error as a message. The lists the forms choose from can change
 * while a form is open, so the boxes are refilled in place and keep the current choice where it
 * still exists.
 */
#include "features/inventory/presentation/inventory_forms.h"

#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/user_edits.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "data/repositories/inventory_repository.h"
#include "features/inventory/presentation/inventory_parts.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace inventory_parts;

namespace {

// Returns the line edit, not the labelled box round it, because callers read and focus the edit;
// the box stays reachable through the layout.
QLineEdit* addField(QVBoxLayout* layout, QWidget* owner, const QString& objectName, const QString& label, const QString& text = {}) {
    auto* field = new QLineEdit(text, owner);
    field->setObjectName(objectName);
    auto* box = new FormField(field, owner);
    box->setLabel(label);
    layout->addWidget(box);
    return field;
}

// Works like addField() for a drop-down. A caller that has to hide the label together with the box
// asks for the surrounding field through fieldOut, as the opening location does.
ChoiceBox* addChoice(QVBoxLayout* layout, QWidget* owner, const QString& objectName, const QString& label, FormField** fieldOut = nullptr) {
    auto* box = new ChoiceBox(owner);
    box->setObjectName(objectName);
    auto* field = new FormField(box, owner);
    field->setLabel(label);
    layout->addWidget(field);
    if (fieldOut) *fieldOut = field;
    return box;
}

// Sets both the enabled state and the text, so the button's look cannot contradict whether it may
// be pressed.
void setCreateText(QPushButton* button, bool creating) {
    const AppLocalizations& l = AppLocalizations::require(button);
    button->setEnabled(!creating);
    button->setText(creating ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
}

}  // namespace

// ---- Unit -------------------------------------------------------------------------------------------

CreateUnitForm::CreateUnitForm(CompanyScope& scope, std::function<void()> onCreated, QWidget* parent)
    : QWidget(parent), scope_(scope), onCreated_(std::move(onCreated)) {
    setObjectName(QStringLiteral("createUnitForm"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    auto* layout = panelLayout(this);
    addHeading(layout, this)->setText(l.text("New unit", "وحدة جديدة"));
    name_ = addField(layout, this, QStringLiteral("unitName"), l.text("Name (e.g. Kilograms)", "الاسم (مثال: كيلوغرام)"));
    symbol_ = addField(layout, this, QStringLiteral("unitSymbol"), l.text("Symbol (e.g. Kg)", "الرمز (مثال: كجم)"));
    message_ = addMessage(layout, this);
    create_ = addActionButton(layout, this, QStringLiteral("createUnit"));
    layout->addStretch();
    // Also gives the button its first text, so it has to come after create_ is set.
    setCreating(false);
    connect(symbol_, &QLineEdit::returnPressed, this, &CreateUnitForm::create);
    connect(create_, &QPushButton::clicked, this, &CreateUnitForm::create);
    // A message about earlier input goes away as soon as the input is edited.
    onUserEdits(this, this, [this] { setMessage(message_, {}); });
}

// isHidden() asks about the label itself, not whether it can be seen on the screen, so the text is
// also reported while the form as a whole is not showing.
QString CreateUnitForm::messageText() const { return message_->isHidden() ? QString() : message_->text(); }

void CreateUnitForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The name takes the focus once. When the form is hidden and shown again, the focus is left
    // where it is.
    if (focusPending_) name_->setFocus(Qt::OtherFocusReason);
    focusPending_ = false;
}

void CreateUnitForm::setCreating(bool creating) {
    creating_ = creating;
    setCreateText(create_, creating);
}

void CreateUnitForm::create() {
    // Disabling the button is not enough to keep out a second unit, because Return in the symbol
    // field calls this directly.
    if (creating_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_->text().trimmed();
    const QString symbol = symbol_->text().trimmed();
    if (name.isEmpty() || symbol.isEmpty()) return setMessage(message_, l.text("Name and symbol are required", "الاسم والرمز مطلوبان"));
    // Comes after the checks, so refused input leaves the form ready for another try.
    setCreating(true);
    setMessage(message_, {});
    // The job holds this reference while it runs, so the repository has to outlive it. The texts
    // are copied into the job, which therefore never touches the widgets.
    const InventoryRepository& inventory = scope_.inventory();
    scope_.database().submit<std::int64_t>(
        this, [&inventory, name, symbol] { return inventory.createUnit(name, symbol); }, [this](std::int64_t) { onCreated_(); },
        [this](std::exception_ptr error) {
            // Only a failure unlocks the form. After success creating_ stays true, so a further
            // press or Return cannot create the same unit twice.
            setCreating(false);
            // The language is asked for again when the error arrives, rather than through the
            // reference taken when the form was sent.
            setMessage(message_, friendlyErrorMessage(AppLocalizations::require(this).language(), error));
        });
}

// ---- Location ---------------------------------------------------------------------------------------

CreateGodownForm::CreateGodownForm(CompanyScope& scope, std::function<void()> onCreated, QWidget* parent)
    : QWidget(parent), scope_(scope), onCreated_(std::move(onCreated)) {
    setObjectName(QStringLiteral("createGodownForm"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    auto* layout = panelLayout(this);
    addHeading(layout, this)->setText(l.text("New godown", "مستودع جديد"));
    name_ = addField(layout, this, QStringLiteral("godownName"), l.text("Name", "الاسم"));
    // The slot shows one of three pages: an empty one until the godowns arrive, the choice of
    // parent, or the failure. The order of the first two matters, because showParents() picks the
    // choice by its index 1.
    parentSlot_ = new QStackedWidget(this);
    auto* loading = new QWidget(parentSlot_);
    // With no height the waiting page leaves no visible hole under the name.
    loading->setFixedHeight(0);
    parentSlot_->addWidget(loading);
    auto* choice = new QWidget(parentSlot_);
    auto* choiceLayout = panelLayout(choice);
    parent_ = addChoice(choiceLayout, choice, QStringLiteral("godownParent"), l.text("Parent godown (optional)", "المستودع الأم (اختياري)"));
    parentSlot_->addWidget(choice);
    // The slot is as tall as the page it shows and never takes the form's spare height, which would
    // otherwise open gaps between the name, the parent's label and its drop-down.
    parentSlot_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(parentSlot_);
    message_ = addMessage(layout, this);
    create_ = addActionButton(layout, this, QStringLiteral("createGodown"));
    layout->addStretch();
    setCreating(false);
    connect(create_, &QPushButton::clicked, this, &CreateGodownForm::create);
    onUserEdits(this, this, [this] { setMessage(message_, {}); });
    const auto show = [this] { showParents(); };
    // Stands last because showParents() uses the slot and the drop-down built above.
    scope_.inventory().watchGodowns(this, godowns_.onResult(show), godowns_.onError(show));
}

QString CreateGodownForm::messageText() const { return message_->isHidden() ? QString() : message_->text(); }

void CreateGodownForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (focusPending_) name_->setFocus(Qt::OtherFocusReason);
    focusPending_ = false;
}

// Runs on every result or error of the godown list, also while the user is filling in the form, so
// it must not disturb what has been chosen.
void CreateGodownForm::showParents() {
    if (godowns_.error()) {
        // Repeated errors replace the page instead of piling up in the slot; on the first error
        // the pointer is expected to be null, and deleting null does nothing.
        delete parentFailure_;
        parentFailure_ = new ErrorState(godowns_.error(), parentSlot_);
        parentSlot_->addWidget(parentFailure_);
        parentSlot_->setCurrentWidget(parentFailure_);
        return;
    }
    if (!godowns_.isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // Read before clear(), which would take the choice with it.
    const QVariant chosen = parent_->currentData();
    // Refilling would otherwise send change signals as if the choice had been altered by hand.
    const QSignalBlocker blocker(parent_);
    parent_->clear();
    // The empty QVariant marks the entry for no parent; create() tells it from a real godown by
    // isValid().
    parent_->addItem(l.text("None (top-level)", "بدون (مستوى أعلى)"), QVariant());
    for (const Godown& godown : *godowns_) parent_->addItem(godown.name, QVariant::fromValue<qlonglong>(godown.id));
    // If godown 7 was chosen and is no longer in the list, findData() gives -1 and the choice
    // falls back to index 0, no parent. If it is still there, it stays chosen even at another
    // position.
    const int index = chosen.isValid() ? parent_->findData(chosen) : 0;
    parent_->setCurrentIndex(index >= 0 ? index : 0);
    // Also brings the choice back after an earlier failure page.
    parentSlot_->setCurrentIndex(1);
}

void CreateGodownForm::setCreating(bool creating) {
    creating_ = creating;
    setCreateText(create_, creating);
}

void CreateGodownForm::create() {
    if (creating_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return setMessage(message_, l.text("Name is required", "الاسم مطلوب"));
    // No parent is passed on as an empty optional rather than as an id such as 0. A drop-down that
    // has not been filled yet gives the same result.
    const std::optional<std::int64_t> parentId =
        parent_->currentData().isValid() ? std::optional<std::int64_t>(parent_->currentData().toLongLong()) : std::nullopt;
    // Locks the form before the work is submitted, so the guard at the top holds from that moment
    // until a failure arrives.
    setCreating(true);
    setMessage(message_, {});
    const InventoryRepository& inventory = scope_.inventory();
    scope_.database().submit<std::int64_t>(
        this, [&inventory, name, parentId] { return inventory.createGodown(name, parentId); }, [this](std::int64_t) { onCreated_(); },
        [this](std::exception_ptr error) {
            setCreating(false);
            setMessage(message_, friendlyErrorMessage(AppLocalizations::require(this).language(), error));
        });
}

// ---- Stock item -------------------------------------------------------------------------------------

CreateStockItemForm::CreateStockItemForm(CompanyScope& scope, std::function<void(std::int64_t)> onCreated, QWidget* parent)
    : QWidget(parent), scope_(scope), onCreated_(std::move(onCreated)) {
    setObjectName(QStringLiteral("createStockItemForm"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    auto* outer = panelLayout(this);
    // Holds two pages, the note that a unit is needed and the form. The note is added first and is
    // therefore current until setUnits() brings at least one unit.
    body_ = new QStackedWidget(this);
    outer->addWidget(body_);
    outer->addStretch();
    noUnit_ = new StyledLabel(l.text("Create a unit first.", "أنشئ وحدة أولاً."), TextStyles::secondary(), body_);
    noUnit_->setObjectName(QStringLiteral("noUnitText"));
    body_->addWidget(noUnit_);

    form_ = new QWidget(body_);
    auto* layout = panelLayout(form_);
    // The longest of the panels: a little closer than the others, so that with the taller Arabic
    // lines it still ends inside the panel of a window of ordinary height, Create uncut.
    layout->setSpacing(8);
    addHeading(layout, form_)->setText(l.text("New stock item", "صنف مخزون جديد"));
    name_ = addField(layout, form_, QStringLiteral("itemName"), l.text("Name", "الاسم"));
    unit_ = addChoice(layout, form_, QStringLiteral("itemUnit"), l.text("Unit", "الوحدة"));
    costing_ = addChoice(layout, form_, QStringLiteral("itemCosting"), l.text("Costing method (optional)", "طريقة التكلفة (اختياري)"));
    // LIFO and Standard are valued as FIFO anyway; only the two methods that differ are offered.
    costing_->addItem(l.text("Not set", "غير محدد"), QVariant());
    for (const CostingMethod method : {CostingMethod::fifo, CostingMethod::weightedAverage}) {
        // The method is stored as its number and cast back in create(), while the entry above
        // without data stands for no method.
        costing_->addItem(costingMethodLabel(l.language(), method), static_cast<int>(method));
    }
    // Quantity and value start at 0, so an item without opening stock can be created by filling in
    // the name alone once a unit is selected.
    quantity_ = addField(layout, form_, QStringLiteral("openingQuantity"), l.text("Opening quantity", "الكمية الافتتاحية"), QStringLiteral("0"));
    value_ = addField(layout, form_, QStringLiteral("openingValue"),
                      l.text("Opening value (total cost, base currency)", "القيمة الافتتاحية (إجمالي التكلفة بالعملة الأساسية)"), QStringLiteral("0"));
    noLocation_ = new StyledLabel(l.text("There is no location yet, so this opening stock will not belong to any location and cannot be counted.",
                                         "لا يوجد موقع بعد، لذا لن ينتمي هذا المخزون الافتتاحي إلى أي موقع ولا يمكن جرده."),
                                  TextStyles::secondary(), form_);
    noLocation_->setObjectName(QStringLiteral("noLocationNote"));
    noLocation_->setWordWrap(true);
    layout->addWidget(noLocation_);
    // The surrounding field is kept as well, because showLocations() hides label and drop-down
    // together and create() asks whether it is hidden.
    location_ = addChoice(layout, form_, QStringLiteral("openingLocation"), l.text("Opening stock location", "موقع المخزون الافتتاحي"), &locationField_);
    batches_ = addBatchesBox(layout, form_, QStringLiteral("itemBatches"));
    reorder_ = addReorderField(layout, form_, QStringLiteral("reorderLevel"));
    message_ = addMessage(layout, form_);
    create_ = addActionButton(layout, form_, QStringLiteral("createStockItem"));
    body_->addWidget(form_);
    setCreating(false);
    // Settles whether the note or the drop-down shows before the first answer about the godowns,
    // which counts as having no locations.
    showLocations();
    connect(create_, &QPushButton::clicked, this, &CreateStockItemForm::create);
    onUserEdits(form_, this, [this] { setMessage(message_, {}); });
    const auto show = [this] { showLocations(); };
    scope_.inventory().watchGodowns(this, godowns_.onResult(show), godowns_.onError(show));
    // Nothing on the form shows a currency, so the handlers are empty; create() reads the value
    // when it needs the decimal places.
    scope_.currencies().watchCurrencies(this, currencies_.onResult([] {}), currencies_.onError([] {}));
}

QString CreateStockItemForm::messageText() const { return message_->isHidden() ? QString() : message_->text(); }
bool CreateStockItemForm::showsNoUnitText() const { return body_->currentWidget() == noUnit_; }
// Asks whether the note itself is hidden, so the answer does not depend on the form being on the
// screen.
bool CreateStockItemForm::showsNoLocationNote() const { return !noLocation_->isHidden(); }

void CreateStockItemForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the note about units is showing there is no name field to focus, so the wish is kept
    // and setUnits() carries it out when the form appears.
    if (focusPending_ && body_->currentWidget() == form_) {
        name_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }
}

// Called with the whole list of units each time it changes. The chosen unit is found again by its
// id, so a renamed or moved unit stays chosen, and an empty list brings back the note.
void CreateStockItemForm::setUnits(const std::vector<Unit>& units) {
    const QVariant chosen = unit_->currentData();
    const QSignalBlocker blocker(unit_);
    unit_->clear();
    for (const Unit& unit : units) {
        unit_->addItem(unit.name + QStringLiteral(" (") + unit.symbol + QStringLiteral(")"), QVariant::fromValue<qlonglong>(unit.id));
    }
    const int index = chosen.isValid() ? unit_->findData(chosen) : -1;
    // A unit that has vanished, or no earlier choice, leads to the first entry. With an empty list
    // there is no entry to select, which create() catches by an index below 0.
    unit_->setCurrentIndex(index >= 0 ? index : 0);
    // Must be read before the page is switched on the next line.
    const bool wasEmpty = body_->currentWidget() == noUnit_;
    body_->setCurrentWidget(units.empty() ? static_cast<QWidget*>(noUnit_) : form_);
    // Takes the focus only on the change from note to form, and only while visible; if the form is
    // not visible yet, showEvent() does it later.
    if (wasEmpty && !units.empty() && isVisible() && focusPending_) {
        name_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }
}

// While the list loads or fails it counts as empty: the opening stock then belongs nowhere.
void CreateStockItemForm::showLocations() {
    const std::vector<Godown> none;
    const std::vector<Godown>& godowns = godowns_.isLoaded() ? *godowns_ : none;
    // Same refill as for the units: remember the id, block the signals, fill, then look the id up
    // again.
    const QVariant chosen = location_->currentData();
    const QSignalBlocker blocker(location_);
    location_->clear();
    for (const Godown& godown : godowns) location_->addItem(godown.name, QVariant::fromValue<qlonglong>(godown.id));
    const int index = chosen.isValid() ? location_->findData(chosen) : -1;
    // There is no entry for "no location" here, so as soon as godowns exist the first one is
    // preselected.
    location_->setCurrentIndex(index >= 0 ? index : 0);
    // Exactly one of the note and the drop-down is shown, both decided by the same test.
    noLocation_->setVisible(godowns.empty());
    locationField_->setVisible(!godowns.empty());
}

void CreateStockItemForm::setCreating(bool creating) {
    creating_ = creating;
    setCreateText(create_, creating);
}

// Parses and checks the whole input before anything is locked or submitted. Empty fields have a
// meaning of their own: no quantity or value counts as 0, and no reorder level means that none is
// set.
void CreateStockItemForm::create() {
    if (creating_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || unit_->currentIndex() < 0) {
        return setMessage(message_, l.text("Name and unit are required", "الاسم والوحدة مطلوبان"));
    }
    // Two decimal places are assumed until the currencies have arrived, or when none of them is
    // the base currency.
    std::int64_t decimals = 2;
    if (currencies_.isLoaded()) {
        if (const auto base = baseCurrencyOf(*currencies_)) decimals = base->decimalPlaces;
    }
    const QString quantityText = Money::westernNumerals(quantity_->text().trimmed());
    const std::optional<BigInt> quantity = quantityText.isEmpty() ? std::optional<BigInt>(0) : parseWholeNumber(quantityText);
    const QString valueText = value_->text().trimmed();
    // The amount is turned into whole minor units, so the decimal places matter: 1500.50 becomes
    // 150050 with two places and 1500500 with three.
    const std::optional<BigInt> value = valueText.isEmpty() ? std::optional<BigInt>(0) : Money::tryParseMinorUnits(valueText, decimals);
    const QString reorderText = Money::westernNumerals(reorder_->text().trimmed());
    // An empty optional arises both from an empty field and from text that is not a whole number,
    // so the check below also looks at the text.
    const std::optional<BigInt> reorder = reorderText.isEmpty() ? std::nullopt : parseWholeNumber(reorderText);
    // An empty reorder level passes, "0" passes, and "-3" or "abc" is refused. The tests for
    // absence stand before the dereferences and must stay there.
    if (!quantity || *quantity < 0 || !value || *value < 0 || (!reorderText.isEmpty() && (!reorder || *reorder < 0))) {
        return setMessage(message_, l.text("Enter the opening quantity and reorder level as whole numbers, and the opening value as an amount such as 1500 or 1500.50.",
                                           "أدخل الكمية الافتتاحية وحد إعادة الطلب أعدادًا صحيحة، والقيمة الافتتاحية مبلغًا مثل 1500 أو 1500.50."));
    }
    // A value spread over no units would have no cost per unit. The reverse is accepted: a
    // quantity of 5 with a value of 0 is stock that cost nothing.
    if (*quantity == 0 && *value > 0) {
        return setMessage(message_, l.text("An opening value needs an opening quantity.", "القيمة الافتتاحية تحتاج إلى كمية افتتاحية."));
    }
    const std::optional<CostingMethod> method =
        costing_->currentData().isValid() ? std::optional(static_cast<CostingMethod>(costing_->currentData().toInt())) : std::nullopt;
    // Without godowns the field is hidden and the opening stock is created without a location, as
    // the note on the form says.
    const std::optional<std::int64_t> location =
        locationField_->isHidden() || !location_->currentData().isValid() ? std::nullopt
                                                                           : std::optional<std::int64_t>(location_->currentData().toLongLong());
    // The check on currentIndex() above ensures that a unit is selected here.
    const std::int64_t unitId = unit_->currentData().toLongLong();
    const bool batches = batches_->isChecked();
    setCreating(true);
    setMessage(message_, {});
    const InventoryRepository& inventory = scope_.inventory();
    scope_.database().submit<std::int64_t>(
        this,
        [&inventory, method, batches, name, location, quantity = *quantity, value = *value, reorder, unitId] {
            // Quantity and value are both BigInt and stand side by side, so the compiler would not
            // notice if they were swapped.
            return inventory.createStockItem(method, batches, name, location, quantity, value, reorder, unitId);
        },
        [this](std::int64_t id) { onCreated_(id); },
        [this](std::exception_ptr error) {
            // As in the other forms, the input stays as typed after a failure, so it can be
            // corrected and sent again.
            setCreating(false);
            setMessage(message_, friendlyErrorMessage(AppLocalizations::require(this).language(), error));
        });
}
