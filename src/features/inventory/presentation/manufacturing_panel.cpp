/*
 * Records production runs and edits bills of materials in one form that switches between the two
 * modes. Stock locations, currencies and earlier runs arrive asynchronously; each answer is kept
 * in a member and redrawn from there, and rebuild() decides whether the form or a lone state view
 * is shown. The chosen item drives loadBom(), which replaces the component rows with the bill's
 * lines, unchanged in bill mode or scaled to the typed quantity in run mode. The main button reads
 * the rows through readRows(), submits the write and holds the form busy until an answer or a
 * refusal comes back. Both modes share the same rows, so a change of mode always loads them again.
 */
#include "features/inventory/presentation/manufacturing_panel.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centred_sentence.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/user_edits.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/stock_location_watch.h"
#include "features/inventory/presentation/stock_panel_parts.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using namespace stock_panel_parts;

namespace {

// Passed to addScrolledColumn as the width of the form's column.
constexpr int kColumnWidth = 760;

// Gives the sentence for a refusal, whether it was found by a check in this panel or thrown by the
// repository. The switch has no default, so a compiler that warns about unhandled enumerators will
// point here when a reason is added; a value outside the enum gives an empty string. The
// componentShort sentence ends in a colon because the shortfall lines are shown directly beneath
// it.
QString refusalSentence(const AppLocalizations& l, ManufacturingRefusal reason) {
    switch (reason) {
        case ManufacturingRefusal::noComponents: return l.text("Add at least one component.", "أضف مكوّناً واحداً على الأقل.");
        case ManufacturingRefusal::nonPositiveQuantity:
            return l.text("Quantities must be whole numbers above 0.", "يجب أن تكون الكميات أعداداً صحيحة أكبر من 0.");
        case ManufacturingRefusal::negativeAdditionalCost:
            return l.text("Enter labour and overhead as an amount of 0 or more.", "أدخل العمالة والمصاريف غير المباشرة كمبلغ يساوي 0 أو أكثر.");
        case ManufacturingRefusal::componentIsFinishedItem:
            return l.text("An item cannot be a component of itself.", "لا يمكن أن يكون الصنف مكوّناً لنفسه.");
        case ManufacturingRefusal::loop:
            return l.text("That would make the item part of its own cost through another item.", "هذا يجعل الصنف جزءاً من تكلفته عبر صنف آخر.");
        case ManufacturingRefusal::duplicateNumber:
            return l.text("That run number is already used. Choose another.", "رقم أمر الإنتاج هذا مستخدم مسبقاً. اختر رقماً آخر.");
        case ManufacturingRefusal::blankNumber: return l.text("Enter a run number.", "أدخل رقم أمر الإنتاج.");
        case ManufacturingRefusal::componentShort: return l.text("Not enough stock for this run:", "لا يوجد مخزون كافٍ لهذا الأمر:");
    }
    return {};
}

// Used by the panel's own quantity checks, so a bad number reads the same whether it is caught
// here or refused by the repository.
QString quantitiesSentence(const AppLocalizations& l) { return refusalSentence(l, ManufacturingRefusal::nonPositiveQuantity); }

// Quantities typed with Arabic-Indic digits count the same as the labour amount beside them does.
std::optional<BigInt> positiveWhole(const QString& text) {
    // The digits are converted before parsing, so "٣" is read as 3. Zero and negative numbers come
    // back as nullopt, the same as text that is no whole number, so callers have one failure to
    // handle.
    const std::optional<BigInt> value = readWholeNumber(Money::westernNumerals(text));
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

// The object name identifies the field to lookups by name and to style sheets; the parent owns the
// field.
QLineEdit* lineField(const QString& name, const QString& text, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}


}  // namespace

// Builds all widgets once and for both modes; later calls only show, hide, reword or refill them.
// The signals are connected after the initial values are set, so filling the boxes here starts no
// load. The items are the panel's own list and are not watched, unlike the locations, so names and
// choices come from the list handed in.
ManufacturingPanel::ManufacturingPanel(AppContext& context, CompanyScope& scope, std::vector<StockItem> items, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), items_(std::move(items)), runDate_(scope.clock()().date()) {
    setObjectName(QStringLiteral("manufacturingPanel"));
    // This must come first: the code below relies on it having given the panel a layout and a
    // scroll area as a direct child, which rebuild() looks up.
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(16, 16, 16, 24), ColumnPlacement::start);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    // A state shown alone (loading, a failure, a step to take first) takes the whole panel in
    // place of the scrolled column, so that it stands in the panel's middle as other empty views'
    // do rather than at the top of the column's start.
    state_ = new QWidget(this);
    stateLayout_ = new QVBoxLayout(state_);
    stateLayout_->setContentsMargins(16, 16, 16, 16);
    // The state view sits beside the scroll area in the panel's own layout, not inside the column,
    // and rebuild() shows one of the two at a time.
    layout()->addWidget(state_);
    form_ = new QWidget(column);
    outer->addWidget(form_);
    outer->addStretch();
    // Hidden until rebuild() finds the locations loaded and enough items to work with.
    form_->hide();
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    runMode_ = new QPushButton(form_);
    runMode_->setObjectName(QStringLiteral("runMode"));
    bomMode_ = new QPushButton(form_);
    bomMode_->setObjectName(QStringLiteral("bomMode"));
    // The group is exclusive by default, so exactly one of the two mode buttons stays checked.
    auto* group = new QButtonGroup(this);
    for (QPushButton* button : {runMode_, bomMode_}) {
        button->setCheckable(true);
        // Without this, a button inside a dialog could become the one that Enter presses.
        button->setAutoDefault(false);
        group->addButton(button);
        modes->addWidget(button);
    }
    runMode_->setChecked(true);
    modes->addStretch();
    layout->addLayout(modes);

    item_ = new ChoiceBox(form_);
    item_->setObjectName(QStringLiteral("itemMade"));
    // Ids are stored as qlonglong throughout this code. findData compares variants, so storing and
    // searching with the same type keeps the match exact on platforms where std::int64_t is a
    // different type from long long.
    for (const StockItem& stockItem : items_) item_->addItem(stockItem.name, QVariant::fromValue<qlonglong>(stockItem.id));
    itemField_ = new FormField(item_, form_);
    layout->addWidget(itemField_);

    // Shown in bill mode only: the batch size that the component quantities refer to.
    batchLine_ = new QWidget(form_);
    auto* batchLayout = new QVBoxLayout(batchLine_);
    batchLayout->setContentsMargins(0, 0, 0, 0);
    batch_ = lineField(QStringLiteral("batchQuantity"), QStringLiteral("1"), batchLine_);
    batchField_ = new FormField(batch_, batchLine_);
    batchLayout->addWidget(batchField_);
    layout->addWidget(batchLine_);

    // The fields that only a run has, grouped in one widget so that retranslate() can switch them
    // with a single call. The costs and the history are grouped in the same way further down.
    runLines_ = new QWidget(form_);
    auto* runLayout = new QVBoxLayout(runLines_);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->setSpacing(10);
    auto* firstLine = new QHBoxLayout;
    quantity_ = lineField(QStringLiteral("quantityMade"), QStringLiteral("1"), runLines_);
    quantityLabel_ = new FormField(quantity_, runLines_);
    firstLine->addWidget(quantityLabel_, 1);
    madeAt_ = new ChoiceBox(runLines_);
    madeAt_->setObjectName(QStringLiteral("madeAt"));
    madeAtField_ = new FormField(madeAt_, runLines_);
    firstLine->addWidget(madeAtField_, 2);
    runLayout->addLayout(firstLine);
    auto* secondLine = new QHBoxLayout;
    date_ = dayField(runDate_, runDate_, QStringLiteral("runDate"), runLines_);
    dateLabel_ = new FormField(date_, runLines_);
    secondLine->addWidget(dateLabel_, 1);
    // Starts empty on purpose: proposeNumber() fills an empty number once the history has loaded.
    runNumber_ = lineField(QStringLiteral("runNumber"), {}, runLines_);
    runNumberLabel_ = new FormField(runNumber_, runLines_);
    secondLine->addWidget(runNumberLabel_, 2);
    runLayout->addLayout(secondLine);
    bomHint_ = new StyledLabel(TextStyles::secondary(), runLines_);
    bomHint_->setObjectName(QStringLiteral("bomHint"));
    bomHint_->setWordWrap(true);
    bomHint_->hide();
    runLayout->addWidget(bomHint_);
    layout->addWidget(runLines_);

    componentsHeading_ = new StyledLabel(TextStyles::bodyStrong(), form_);
    layout->addWidget(componentsHeading_);
    // Holds the component rows that addRow() appends and retireRow() takes out. It is a bare
    // layout, so the row widgets are children of the form.
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    layout->addLayout(rowsLayout_);
    add_ = new QPushButton(form_);
    add_->setObjectName(QStringLiteral("addComponent"));
    add_->setProperty("variant", QStringLiteral("text"));
    add_->setAutoDefault(false);
    auto* addLine = new QHBoxLayout;
    addLine->addWidget(add_);
    addLine->addStretch();
    layout->addLayout(addLine);

    costLines_ = new QWidget(form_);
    auto* costLayout = new QVBoxLayout(costLines_);
    costLayout->setContentsMargins(0, 0, 0, 0);
    labour_ = lineField(QStringLiteral("labour"), {}, costLines_);
    // The hint only suits the on-screen keyboard; it does not validate, so recordRun() still has
    // to parse the text.
    labour_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    labourLabel_ = new FormField(labour_, costLines_);
    costLayout->addWidget(labourLabel_);
    narration_ = lineField(QStringLiteral("narration"), {}, costLines_);
    narrationLabel_ = new FormField(narration_, costLines_);
    costLayout->addWidget(narrationLabel_);
    layout->addWidget(costLines_);

    error_ = new StyledLabel(dangerStyle(), form_);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    // Sits right under the error line, which gives the heading for the shortfall lines listed
    // here.
    shortfalls_ = new QVBoxLayout;
    shortfalls_->setSpacing(2);
    layout->addLayout(shortfalls_);
    success_ = new StyledLabel(successStyle(), form_);
    success_->setObjectName(QStringLiteral("success"));
    success_->hide();
    layout->addWidget(success_);
    main_ = new QPushButton(form_);
    main_->setObjectName(QStringLiteral("mainAction"));
    main_->setAutoDefault(false);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(main_);
    layout->addLayout(actions);

    historyPart_ = new QWidget(form_);
    auto* historyLayout = new QVBoxLayout(historyPart_);
    historyLayout->setContentsMargins(0, 8, 0, 0);
    historyHeading_ = new StyledLabel(TextStyles::bodyStrong(), historyPart_);
    historyLayout->addWidget(historyHeading_);
    divider_ = new QFrame(historyPart_);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    historyLayout->addWidget(divider_);
    historyRows_ = new QVBoxLayout;
    historyRows_->setSpacing(4);
    historyLayout->addLayout(historyRows_);
    layout->addWidget(historyPart_);

    connect(runMode_, &QPushButton::clicked, this, [this] { setMode(false); });
    connect(bomMode_, &QPushButton::clicked, this, [this] { setMode(true); });
    connect(item_, &QComboBox::currentIndexChanged, this, &ManufacturingPanel::chooseItem);
    // An emptied box reports index -1, which must not overwrite the chosen location.
    connect(madeAt_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) madeAtLocation_ = madeAt_->itemData(index).toLongLong();
    });
    // textEdited fires for typing but not for setText, so only the user's own changes scale the
    // bill again. The answer replaces the rows, including lines changed by hand.
    connect(quantity_, &QLineEdit::textEdited, this, [this] { loadBom(); });
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        if (day.isValid()) runDate_ = day;
    });
    // A row added by hand starts without an item and takes its stock from the location where the
    // run is made.
    connect(add_, &QPushButton::clicked, this, [this] { addRow(std::nullopt, madeAtLocation_, {}); });
    // The mode is read at the moment of the click, so one button serves both actions without being
    // reconnected.
    connect(main_, &QPushButton::clicked, this, [this] { billOfMaterials_ ? saveBom() : recordRun(); });
    // A user who empties the number and leaves the field gets the proposal back.
    connect(runNumber_, &QLineEdit::editingFinished, this, &ManufacturingPanel::proposeNumber);
    // Any change to the books may add a run, so the history is read again on each one.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { loadHistory(); });
    // The component rows watch themselves as they are added.
    onUserEdits(form_, this, [this] { clearRefusal(); });

    // The wording and the mode's visibility are set before the first rebuild. No locations have
    // been asked for yet, so that rebuild shows the progress ring.
    retranslate();
    rebuild();
    // Results and errors both end in rebuild(), which reads the state from locations_ and picks
    // the view to show.
    watchStockLocations(scope_.database(), this, locations_.onResult([this] { rebuild(); }), locations_.onError([this] { rebuild(); }));
    // Nothing is redrawn when the currencies arrive: they are needed only when recordRun() parses
    // the labour amount.
    scope_.currencies().watchCurrencies(this, currencies_.onResult([] {}), currencies_.onError([] {}));
    loadHistory();
}

ManufacturingPanel::~ManufacturingPanel() = default;

// Chooses between a lone state view and the form, then refills the location choices without losing
// what was entered. It runs on each locations result and on each change of the UI scope, so it
// must be repeatable: selections are restored from the stored ids, not from the boxes.
void ManufacturingPanel::rebuild() {
    screen_parts::clear(stateLayout_);
    const AppLocalizations& l = AppLocalizations::require(this);
    // Limited to direct children so that a scroll area deeper inside the form cannot be picked up
    // by mistake.
    auto* scroll = findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    const auto alone = [this, scroll](QWidget* widget) {
        stateLayout_->addWidget(widget, 1, Qt::AlignCenter);
        state_->show();
        scroll->hide();
        form_->hide();
    };
    // The error is tested before the loading state, since a failed first read would otherwise
    // leave the ring turning.
    if (locations_.error()) return alone(new ErrorState(locations_.error(), state_));
    if (!locations_.isLoaded()) return alone(new ProgressRing(state_));
    // A run needs an item to make and a different one as component, hence two items, and a place
    // to make it in. Past this point locations_ is known to hold at least one entry, which front()
    // below depends on.
    if (items_.size() < 2 || locations_->empty()) {
        auto* placeholder = new CentredSentence(l.text("Create at least two stock items and a location first.",
                                                       "أنشئ صنفين على الأقل وموقعاً أولاً."),
                                                TextStyles::secondary(), state_);
        placeholder->setObjectName(QStringLiteral("placeholder"));
        return alone(placeholder);
    }
    state_->hide();
    scroll->show();
    form_->show();

    {
        // Clearing and refilling change the current index. Without the blocker, the first location
        // added to the emptied box would be selected and reported, overwriting madeAtLocation_
        // before it could be restored.
        const QSignalBlocker block(madeAt_);
        madeAt_->clear();
        bool listed = false;
        for (const Godown& godown : *locations_) {
            madeAt_->addItem(godown.name, QVariant::fromValue<qlonglong>(godown.id));
            if (madeAtLocation_ == godown.id) listed = true;
        }
        // Keeps the user's location while it still exists and otherwise falls back to the first.
        // With 5 chosen and a new list of 3 and 8, the choice becomes 3; with 3 and 5 it stays 5.
        if (!listed) madeAtLocation_ = locations_->front().id;
        madeAt_->setCurrentIndex(madeAt_->findData(QVariant::fromValue<qlonglong>(*madeAtLocation_)));
    }
    // The rows offer the same locations, so their boxes are rebuilt from the new list too.
    for (ComponentRow& row : rows_) fillRowChoices(row);
    // The first item is the default, set once. The signal is blocked because chooseItem() would
    // load the bill here and the step below would then load it a second time.
    if (!madeItem_) {
        madeItem_ = items_.front().id;
        const QSignalBlocker block(item_);
        item_->setCurrentIndex(0);
    }
    // The bill is loaded on the first showing of the form only. Later rebuilds, after a location
    // or the UI scope has changed, must leave alone the rows the user may have been editing.
    if (!bomLoadedOnce_) {
        bomLoadedOnce_ = true;
        loadBom();
    }
}

// Switches the form between a run (false) and a bill of materials (true). The rows are loaded
// again because the two modes show different quantities: a bill lists one batch, a run the amounts
// for the quantity typed.
void ManufacturingPanel::setMode(bool billOfMaterials) {
    runMode_->setChecked(!billOfMaterials);
    // The checked button of an exclusive group ignores being unchecked, so it is checking the
    // chosen one that moves the mark.
    bomMode_->setChecked(billOfMaterials);
    billOfMaterials_ = billOfMaterials;
    setMessage(success_, {});
    retranslate();
    loadBom();
}

// The rows are refilled at once so that the newly chosen item disappears from its own component
// choices, even before the answer of loadBom() replaces the rows.
void ManufacturingPanel::chooseItem(int index) {
    if (index < 0) return;
    madeItem_ = item_->itemData(index).toLongLong();
    for (ComponentRow& row : rows_) fillRowChoices(row);
    loadBom();
}

// Asks for the bill of the chosen item and replaces the component rows when the answer comes. It
// does nothing until an item has been chosen. If the read fails, the error is reported and the
// rows stay as they were.
void ManufacturingPanel::loadBom() {
    if (!madeItem_) return;
    // Copied so that the answer can be compared with the item chosen by then.
    const std::int64_t asked = *madeItem_;
    const ManufacturingRepository& manufacturing = scope_.manufacturing();
    scope_.database().submit<std::optional<Bom>>(
        this, [&manufacturing, asked] { return manufacturing.bomFor(asked); },
        [this, asked](std::optional<Bom> bom) {
            // An answer for an item no longer chosen is dropped, so a slow answer cannot fill the
            // rows of another item.
            if (madeItem_ != asked) return;
            // The rows are about to be replaced, so a refusal that spoke of the old ones goes as
            // well. The success message is left standing.
            setMessage(error_, {});
            showShortfalls({});
            // The mode is read when the answer arrives, not when it was asked for, so the rows fit
            // the mode then on screen. An item without a bill gets a batch of 1 and no rows.
            if (billOfMaterials_) {
                batch_->setText(bom ? bigIntToString(bom->batchQuantityMinor) : QStringLiteral("1"));
                setRows(bom ? bom->lines : std::vector<BomLine>{}, std::nullopt);
                return;
            }
            // Set only in run mode, where the hint tells whether the rows came from a bill;
            // retranslate() must follow to put that hint into words and show it.
            hasBom_ = bom.has_value();
            retranslate();
            // The quantity is also read now, so the latest typed value counts. For a bill with a
            // batch of 10 and "20" typed, scaledTo gets 20; with an empty field or "0" the rows
            // are left empty.
            const std::optional<BigInt> quantity = positiveWhole(quantity_->text());
            setRows(bom && quantity ? bom->scaledTo(*quantity) : std::vector<BomLine>{}, madeAtLocation_);
        },
        [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
}

// Replaces all rows. The loop ends because retireRow() takes the front row out of rows_ each time.
// Without a location, as in bill mode, the rows are added with none stored.
void ManufacturingPanel::setRows(const std::vector<BomLine>& lines, std::optional<std::int64_t> godownId) {
    while (!rows_.empty()) retireRow(rows_.front().widget);
    for (const BomLine& line : lines) addRow(line.componentItemId, godownId, bigIntToString(line.quantityMinor));
}

// Builds one component row, fills its choices and appends it to the form and to rows_. The row
// struct holds plain pointers; the widgets belong to row.widget, which belongs to the form.
void ManufacturingPanel::addRow(std::optional<std::int64_t> itemId, std::optional<std::int64_t> godownId, const QString& quantity) {
    const AppLocalizations& l = AppLocalizations::require(this);
    ComponentRow row;
    row.itemId = itemId;
    row.godownId = godownId;
    row.widget = new QWidget(form_);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.component = new ChoiceBox(row.widget);
    row.component->setObjectName(QStringLiteral("component"));
    auto* componentField = new FormField(row.component, row.widget);
    componentField->setLabel(l.text("Component", "المكوّن"));
    line->addWidget(componentField, 3);
    row.quantity = lineField(QStringLiteral("componentQuantity"), quantity, row.widget);
    row.quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* quantityField = new FormField(row.quantity, row.widget);
    quantityField->setLabel(l.text("Quantity", "الكمية"));
    line->addWidget(quantityField, 1);
    row.from = new ChoiceBox(row.widget);
    row.from->setObjectName(QStringLiteral("from"));
    row.fromField = new FormField(row.from, row.widget);
    row.fromField->setLabel(l.text("From", "من"));
    // The source location matters only for a run, so a row added in bill mode starts with it
    // hidden; retranslate() keeps it in step afterwards.
    row.fromField->setVisible(!billOfMaterials_);
    line->addWidget(row.fromField, 2);
    row.remove = new QPushButton(QStringLiteral("✕"), row.widget);
    row.remove->setObjectName(QStringLiteral("removeComponent"));
    row.remove->setToolTip(l.text("Delete", "حذف"));
    row.remove->setProperty("variant", QStringLiteral("text"));
    row.remove->setAutoDefault(false);
    line->addWidget(row.remove, 0, Qt::AlignBottom);
    // The widget's address identifies the row in the handlers below. A reference or an index would
    // go wrong, since adding or removing rows moves the structs inside rows_, while the widget
    // stays where it is.
    QWidget* key = row.widget;
    connect(row.component, &QComboBox::currentIndexChanged, this, [this, key](int index) {
        for (ComponentRow& r : rows_) {
            if (r.widget == key && index >= 0) r.itemId = r.component->itemData(index).toLongLong();
        }
    });
    // The choice is copied into the struct so that it survives a refill of the box, as the
    // component's is above.
    connect(row.from, &QComboBox::currentIndexChanged, this, [this, key](int index) {
        for (ComponentRow& r : rows_) {
            if (r.widget == key && index >= 0) r.godownId = r.from->itemData(index).toLongLong();
        }
    });
    // A refusal may have been about the row removed: it goes with it, as with any other edit.
    connect(row.remove, &QPushButton::clicked, this, [this, key] {
        retireRow(key);
        clearRefusal();
    });
    // Filled before the row joins rows_, from the ids stored in the struct.
    fillRowChoices(row);
    rowsLayout_->addWidget(row.widget);
    rows_.push_back(row);
    onUserEdits(row.widget, row.widget, [this] { clearRefusal(); });
}

// Rebuilds both choice boxes of a row and selects again from the ids in the struct. The signals
// stay blocked throughout: clearing and adding move the current index, and the handlers set in
// addRow() would write those passing values into the row.
void ManufacturingPanel::fillRowChoices(ComponentRow& row) {
    const AppLocalizations& l = AppLocalizations::require(this);
    {
        // The item made is never offered as its own component.
        const QSignalBlocker block(row.component);
        row.component->clear();
        row.component->setPlaceholderText(l.text("Component", "المكوّن"));
        for (const StockItem& stockItem : items_) {
            if (stockItem.id != madeItem_) row.component->addItem(stockItem.name, QVariant::fromValue<qlonglong>(stockItem.id));
        }
        // Index -1 shows the placeholder. It applies to a row without an item and also when
        // findData cannot find the stored one, as when that item has just become the item made.
        row.component->setCurrentIndex(row.itemId ? row.component->findData(QVariant::fromValue<qlonglong>(*row.itemId)) : -1);
    }
    const QSignalBlocker block(row.from);
    row.from->clear();
    if (!locations_.isLoaded()) return;
    for (const Godown& godown : *locations_) row.from->addItem(godown.name, QVariant::fromValue<qlonglong>(godown.id));
    const int at = row.godownId ? row.from->findData(QVariant::fromValue<qlonglong>(*row.godownId)) : -1;
    row.from->setCurrentIndex(at < 0 ? 0 : at);
}

// Takes a row out of the form and out of rows_ without deleting its widgets. A widget that matches
// no row changes nothing.
void ManufacturingPanel::retireRow(QWidget* rowWidget) {
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (it->widget != rowWidget) continue;
        // Kept, hidden, until the panel goes: a signal of the row may still be on its way.
        rowsLayout_->removeWidget(it->widget);
        it->widget->hide();
        // Copied before the erase, which invalidates the iterator; for the same reason the loop
        // returns straight after it.
        retired_.push_back(*it);
        rows_.erase(it);
        return;
    }
}

// Reads the runs afresh; result and failure are both stored in history_ and drawn by
// showHistory(). Called at construction and on each books revision.
void ManufacturingPanel::loadHistory() {
    const ManufacturingRepository& manufacturing = scope_.manufacturing();
    scope_.database().submit<std::vector<ProductionRunSummary>>(
        this, [&manufacturing] { return manufacturing.runs(); }, history_.onResult([this] { showHistory(); }),
        history_.onError([this] { showHistory(); }));
}

// Redraws the history from history_ alone, without a new read, so it can also be called when the
// UI scope changes and the texts and dates need forming again.
void ManufacturingPanel::showHistory() {
    screen_parts::clear(historyRows_);
    const AppLocalizations& l = AppLocalizations::require(this);
    if (history_.error()) return historyRows_->addWidget(new ErrorState(history_.error(), historyPart_));
    if (!history_.isLoaded()) return historyRows_->addWidget(new ProgressRing(historyPart_), 0, Qt::AlignHCenter);
    // Placed before the check for an empty list, so that books without any run still get a first
    // proposal, MFG-1.
    proposeNumber();
    if (history_->empty()) {
        auto* empty = new StyledLabel(l.text("No production runs recorded yet.", "لم يُسجَّل أي أمر إنتاج بعد."), TextStyles::secondary(),
                                      historyPart_);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        return historyRows_->addWidget(empty);
    }
    const QString dot = QStringLiteral(" · ");
    for (const ProductionRunSummary& summary : *history_) {
        const ProductionRun& run = summary.run;
        // A line reads like "MFG-3 · day · 10 × Table". Number and quantity are marked as
        // left-to-right so that they keep their order within Arabic text.
        const QString text = leftToRight(run.runNumber) + dot + dayText(run.runDate.date()) + dot +
                             leftToRight(bigIntToString(run.quantityMinor)) + QStringLiteral(" × ") + itemName(run.finishedItemId);
        auto* line = new StyledLabel(text, TextStyles::body(), historyPart_);
        // Keeps the plain text beside the shown one, without the invisible direction marks.
        line->setProperty("rowText", withoutDirectionMarks(text));
        // Ignoring the width hint stops a long item name from forcing the column wider.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        historyRows_->addWidget(line);
    }
}

// Fills the run number only when it is empty, so a number the user typed is never replaced. It
// counts runs and does not look at their numbers: with 4 runs loaded it offers MFG-5, which the
// user can still change.
void ManufacturingPanel::proposeNumber() {
    if (!runNumber_->text().isEmpty() || !history_.isLoaded()) return;
    runNumber_->setText(QStringLiteral("MFG-%1").arg(history_->size() + 1));
}

// Clears everything an earlier attempt left behind, success included. clearRefusal(), used when
// the user edits, leaves the success message alone.
void ManufacturingPanel::clearMessages() {
    setMessage(error_, {});
    showShortfalls({});
    setMessage(success_, {});
}

// Replaces the listed shortfalls; an empty vector simply clears them.
void ManufacturingPanel::showShortfalls(const std::vector<QString>& lines) {
    screen_parts::clear(shortfalls_);
    for (const QString& text : lines) {
        auto* line = new StyledLabel(text, dangerStyle(), form_);
        line->setObjectName(QStringLiteral("shortfall"));
        shortfalls_->addWidget(line);
    }
}

// The button is disabled and reworded by retranslate(), which reads busy_; each path that ends a
// write must call this with false, or the button stays disabled.
void ManufacturingPanel::setBusy(bool busy) {
    busy_ = busy;
    retranslate();
}

// Turns the component rows into input for either write. It returns nullopt after putting a
// sentence in the error line, so callers just stop. The first bad row decides the message.
std::optional<std::vector<RunComponentInput>> ManufacturingPanel::readRows() {
    const AppLocalizations& l = AppLocalizations::require(this);
    std::vector<const ComponentRow*> kept;
    for (const ComponentRow& row : rows_) {
        // A row with neither item nor quantity counts as not filled in and is skipped. A row with
        // a quantity but no item is kept and refused below, so that typed input is not dropped
        // silently.
        if (!row.itemId && row.quantity->text().trimmed().isEmpty()) continue;
        kept.push_back(&row);
    }
    const QString addOne = refusalSentence(l, ManufacturingRefusal::noComponents);
    if (kept.empty()) {
        setMessage(error_, addOne);
        return std::nullopt;
    }
    std::vector<RunComponentInput> read;
    for (const ComponentRow* row : kept) {
        if (!row->itemId) {
            setMessage(error_, addOne);
            return std::nullopt;
        }
        const std::optional<BigInt> quantity = positiveWhole(row->quantity->text());
        if (!quantity) {
            setMessage(error_, quantitiesSentence(l));
            return std::nullopt;
        }
        // A row without a location of its own takes the one where the run is made. The final 0 can
        // be reached only from saveBom(), which throws the location away; recordRun() returns
        // early when no location is set.
        read.push_back({*row->itemId, row->godownId.value_or(madeAtLocation_.value_or(0)), *quantity});
    }
    return read;
}

// Checks what can be judged from the form, then submits the run. A blank or used number, a loop or
// missing stock is not checked here; such refusals come back as exceptions and go through
// showRefusal().
void ManufacturingPanel::recordRun() {
    // The disabled button already prevents a second submit; busy_ guards the method itself as
    // well.
    if (busy_ || !madeItem_ || !madeAtLocation_) return;
    clearMessages();
    const AppLocalizations& l = AppLocalizations::require(this);
    const std::optional<BigInt> quantity = positiveWhole(quantity_->text());
    if (!quantity) return setMessage(error_, quantitiesSentence(l));
    // Stays without a value when the field is blank, so "no cost given" remains distinct from an
    // entered 0.
    std::optional<BigInt> additionalCost;
    const QString labour = labour_->text().trimmed();
    if (!labour.isEmpty()) {
        // The number of decimals decides what the typed amount means: at 2 places 12.50 is 1250
        // minor units, at 3 places 12500. The base currency's value is used when the currencies
        // are loaded and name one, and 2 otherwise.
        std::int64_t places = 2;
        if (currencies_.isLoaded()) {
            for (const Currency& currency : *currencies_) {
                if (currency.isBaseCurrency) {
                    places = currency.decimalPlaces;
                    break;
                }
            }
        }
        additionalCost = Money::tryParseMinorUnits(labour, places);
        if (!additionalCost || *additionalCost < 0) return setMessage(error_, refusalSentence(l, ManufacturingRefusal::negativeAdditionalCost));
    }
    // Read last among the checks, so a bad quantity or labour amount is reported before any fault
    // in the rows.
    const std::optional<std::vector<RunComponentInput>> components = readRows();
    if (!components) return;
    // Only after all checks have passed: the early returns above would otherwise leave the form
    // busy with no answer to release it.
    setBusy(true);
    // The work gets its own copy of these values, so edits made in the form while the write is
    // under way do not affect it. The run is dated at midnight of the chosen day.
    const NewProductionRun run{.runNumber = runNumber_->text().trimmed(),
                               .runDate = QDateTime(runDate_, QTime(0, 0)),
                               .finishedItemId = *madeItem_,
                               .quantityMinor = *quantity,
                               .finishedGodownId = *madeAtLocation_,
                               .components = *components,
                               .additionalCostMinor = additionalCost,
                               .narration = narration_->text(),
                               .operatorId = scope_.actingOperatorId().value_or(0)};
    const ManufacturingRepository& manufacturing = scope_.manufacturing();
    scope_.database().submit<std::int64_t>(
        this, [&manufacturing, run] { return manufacturing.recordRun(run); },
        [this, number = run.runNumber](std::int64_t) {
            const AppLocalizations& l = AppLocalizations::require(this);
            // The number comes from the captured copy, since the field itself is emptied just
            // below.
            setMessage(success_, l.text(QStringLiteral("Run ") + number + QStringLiteral(" recorded."),
                                        QStringLiteral("تم تسجيل أمر الإنتاج ") + number + QStringLiteral(".")));
            // The history read after this write proposes the next number.
            runNumber_->clear();
            labour_->clear();
            narration_->clear();
            setBusy(false);
            // The form stands filled for the next run: a second Enter on Record would record the
            // same run again, so the keyboard starts the next one at the item made, as a voucher
            // posted starts the next at its first line.
            if (window()->focusWidget() == main_) item_->setFocus(Qt::OtherFocusReason);
        },
        [this](std::exception_ptr error) {
            // The fields are not cleared on a refusal, so the user can correct the entry and try
            // again.
            showRefusal(error);
            setBusy(false);
        });
}

// Saves the rows as the bill for the chosen item, with the same guards and the same order of steps
// as recordRun(): clear messages, check, go busy, submit.
void ManufacturingPanel::saveBom() {
    if (busy_ || !madeItem_) return;
    clearMessages();
    const AppLocalizations& l = AppLocalizations::require(this);
    const std::optional<BigInt> batch = positiveWhole(batch_->text());
    if (!batch) return setMessage(error_, quantitiesSentence(l));
    const std::optional<std::vector<RunComponentInput>> components = readRows();
    if (!components) return;
    std::vector<BomLine> lines;
    // A bill says what goes into a batch, not where it is taken from, so the location in each
    // input is dropped.
    for (const RunComponentInput& c : *components) lines.push_back({c.stockItemId, c.quantityMinor});
    setBusy(true);
    const std::int64_t item = *madeItem_;
    const std::int64_t operatorId = scope_.actingOperatorId().value_or(0);
    const ManufacturingRepository& manufacturing = scope_.manufacturing();
    // The comma expression discards whatever saveBom gives and returns true, because submit is
    // used here with a result type of bool. A failure arrives as an exception, so the value itself
    // carries no meaning.
    scope_.database().submit<bool>(
        this, [&manufacturing, item, batch = *batch, lines, operatorId] { return manufacturing.saveBom(item, batch, lines, operatorId), true; },
        [this](bool) {
            setMessage(success_, AppLocalizations::require(this).text("Bill of materials saved.", "تم حفظ قائمة المواد."));
            setBusy(false);
        },
        [this](std::exception_ptr error) {
            showRefusal(error);
            setBusy(false);
        });
}

// Rethrows the stored exception to find out its type. A manufacturing refusal gets its own
// sentence and one line per short component; anything else gets the general friendly message.
void ManufacturingPanel::showRefusal(std::exception_ptr error) {
    const AppLocalizations& l = AppLocalizations::require(this);
    try {
        std::rethrow_exception(error);
    } catch (const ManufacturingRefusedException& e) {
        setMessage(error_, refusalSentence(l, e.reason()));
        std::vector<QString> lines;
        for (const ComponentShortfall& s : e.shortfalls()) {
            const QString needed = bigIntToString(s.neededMinor);
            const QString available = bigIntToString(s.availableMinor);
            // In English a line reads "Flour at Main store: needs 12, has 5". Names are isolated
            // so that one written in the other direction does not reorder the words and numbers
            // around it.
            lines.push_back(l.isEnglish() ? isolatedWhereRightToLeft(itemName(s.stockItemId)) + QStringLiteral(" at ") + locationName(s.godownId) +
                                                QStringLiteral(": needs ") + needed + QStringLiteral(", has ") + available
                                          : isolatedIn(l.language(), itemName(s.stockItemId)) + QStringLiteral(" في ") +
                                                isolatedIn(l.language(), locationName(s.godownId)) + QStringLiteral(": يحتاج ") + needed +
                                                QStringLiteral("، والمتوفر ") + available);
        }
        showShortfalls(lines);
    } catch (...) {
        setMessage(error_, friendlyErrorMessage(l.language(), error));
    }
    // The refusal and the button stand below the fields: bring them into sight once the new lines
    // are laid out, the button first and then the heading, so the heading wins when not all fits.
    screen_parts::revealOnceLaidOut({main_, error_}, 12);
}

// Searches the panel's own list, so an id that is not in it gives an empty name.
QString ManufacturingPanel::itemName(std::int64_t id) const {
    for (const StockItem& item : items_) {
        if (item.id == id) return item.name;
    }
    return {};
}

QString ManufacturingPanel::locationName(std::int64_t id) const {
    return locations_.isLoaded() ? locationNameIn(*locations_, id) : QString();
}

// One text per row, such as "Flour | 4 | Main store" for a run and "Flour | 4" in bill mode, where
// the location is hidden.
QStringList ManufacturingPanel::rowTexts() const {
    QStringList texts;
    for (const ComponentRow& row : rows_) {
        QStringList cells{row.component->currentIndex() >= 0 ? row.component->currentText() : QString(), row.quantity->text()};
        if (!billOfMaterials_) cells << row.from->currentText();
        texts << cells.join(QStringLiteral(" | "));
    }
    return texts;
}

// Runs when the user edits the form or a row: the refusal described input that has since changed.
void ManufacturingPanel::clearRefusal() {
    setMessage(error_, {});
    showShortfalls({});
}

QString ManufacturingPanel::errorText() const { return error_->text(); }

// Layout items that hold no label are skipped by the cast, which gives null for them.
QStringList ManufacturingPanel::shortfallTexts() const {
    QStringList texts;
    for (int i = 0; i < shortfalls_->count(); ++i) {
        if (auto* label = qobject_cast<StyledLabel*>(shortfalls_->itemAt(i)->widget())) texts << label->text();
    }
    return texts;
}

QString ManufacturingPanel::successText() const { return success_->text(); }
// isHidden tells whether the hint itself was hidden, not whether it is on screen, so the answer
// also holds while the panel has not been shown. placeholderText() relies on the same distinction.
QString ManufacturingPanel::bomHintText() const { return bomHint_->isHidden() ? QString() : bomHint_->text(); }

QStringList ManufacturingPanel::historyTexts() const { return screen_parts::rowTexts(historyRows_); }

QString ManufacturingPanel::placeholderText() const {
    auto* placeholder = state_->findChild<StyledLabel*>(QStringLiteral("placeholder"));
    return placeholder && !state_->isHidden() ? placeholder->text() : QString();
}

// Applies the wording together with what depends on mode, busy state and bill: button texts, the
// hint and which groups are visible. It is therefore called after a change to any of these, not
// just to the language, and it leaves typed text untouched.
void ManufacturingPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    runMode_->setText(l.text("Production run", "أمر إنتاج"));
    // The chosen mode is the filled button, the other an outline.
    for (QPushButton* button : {runMode_, bomMode_}) {
        // An invalid variant removes the dynamic property, which returns the button to its plain,
        // filled look.
        const QVariant variant = button->isChecked() ? QVariant() : QVariant(QStringLiteral("outlined"));
        if (button->property("variant") == variant) continue;
        button->setProperty("variant", variant);
        // A style sheet rule that depends on a property is not evaluated again when the property
        // changes; unpolishing and polishing forces it. Buttons whose variant is unchanged skipped
        // this above.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    bomMode_->setText(l.text("Bill of materials", "قائمة المواد"));
    itemField_->setLabel(l.text("Item made", "الصنف المُنتَج"));
    batchField_->setLabel(l.text("Makes this many", "الكمية الناتجة من الدفعة"));
    batchField_->setHint(l.text("The components below make one batch of this size, so no fractions are needed.",
                                "المكوّنات أدناه تكفي لدفعة واحدة بهذا الحجم، لذا لا حاجة إلى الكسور."));
    quantityLabel_->setLabel(l.text("Quantity made", "الكمية المنتَجة"));
    madeAtField_->setLabel(l.text("Made at", "مكان الإنتاج"));
    dateLabel_->setLabel(l.text("Run date", "تاريخ الإنتاج"));
    runNumberLabel_->setLabel(l.text("Run number", "رقم أمر الإنتاج"));
    // hasBom_ has no value until the first answer in run mode, and until then the hint stays
    // hidden, since nothing is known about the item's bill.
    if (hasBom_) {
        bomHint_->setText(*hasBom_ ? l.text("Filled from the bill of materials for this quantity. Change any line for this run.",
                                            "محسوبة من قائمة المواد لهذه الكمية. يمكنك تعديل أي بند لهذا الأمر.")
                                   : l.text("This item has no bill of materials. Add the components here, or save a bill of "
                                            "materials for it.",
                                            "لا توجد قائمة مواد لهذا الصنف. أضف المكوّنات هنا، أو احفظ قائمة مواد له."));
    }
    bomHint_->setVisible(hasBom_.has_value());
    componentsHeading_->setText(l.text("Components", "المكوّنات"));
    add_->setText(withLeadingPlus(l.text("Add component", "إضافة مكوّن")));
    labourLabel_->setLabel(l.text("Labour and overhead (optional)", "العمالة والمصاريف غير المباشرة (اختياري)"));
    labourLabel_->setHint(l.text("Added to the cost of what is made. The P&L shows it as production costs absorbed into stock.",
                                 "تُضاف إلى تكلفة ما يُنتَج، وتظهر في قائمة الدخل كتكاليف إنتاج محمّلة على المخزون."));
    narrationLabel_->setLabel(l.text("Narration (optional)", "ملاحظات (اختياري)"));
    main_->setEnabled(!busy_);
    main_->setText(busy_ ? l.text("Recording…", "جارٍ التسجيل…")
                         : billOfMaterials_ ? l.text("Save bill of materials", "حفظ قائمة المواد") : l.text("Record run", "تسجيل أمر الإنتاج"));
    historyHeading_->setText(l.text("Earlier runs", "أوامر الإنتاج السابقة"));
    // The line's colour is written into a style sheet from the current scheme, so it has to be set
    // again whenever the theme changes.
    divider_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
    batchLine_->setVisible(billOfMaterials_);
    runLines_->setVisible(!billOfMaterials_);
    costLines_->setVisible(!billOfMaterials_);
    historyPart_->setVisible(!billOfMaterials_);
    for (ComponentRow& row : rows_) row.fromField->setVisible(!billOfMaterials_);
}

// On a change of the UI scope, the wording, the choices or state view, and the history lines are
// formed again from data already held. Nothing is read anew, and the component rows keep their
// items and quantities because rebuild() loads the bill only once.
bool ManufacturingPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        rebuild();
        showHistory();
    }
    return QWidget::event(event);
}
