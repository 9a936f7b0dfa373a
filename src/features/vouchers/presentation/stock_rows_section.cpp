/*
 * Shows a voucher's stock lines as editable cards and turns the filled ones into posting inputs.
 * Each card's chosen item and godown live as ids in its row, and the drop-downs are refilled from
 * those ids whenever the masters, language or theme change. A user's pick writes the id back, and
 * reading the section checks the touched rows and signs their quantities. Row records are owned by
 * the list while their widgets belong to the Qt parent tree, so removal has to deal with both. At
 * least one row remains after construction, removal and reset.
 */
#include "features/vouchers/presentation/stock_rows_section.h"

#include "core/money/digit_count.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/date_field.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The expiry field's lowest value stands for "no expiry date".
const QDate kNoExpiry(1999, 12, 31);

// Digits with an optional sign and nothing else: 1.5, 1,000 and letters are not quantities.
std::optional<BigInt> wholeQuantity(const QString& typed) {
    // The result is empty when the text is not a whole number. A sign gets through here, so -3
    // parses and is turned away later by the above-zero check in read.
    return signedWholeNumber(Money::westernNumerals(typed).trimmed());
}

}  // namespace

// One card's widgets and choices. The pointers do not own: box is the ancestor of the other
// widgets, so deleting it deletes them too.
struct StockRowsSection::Row {
    QFrame* box = nullptr;
    ChoiceBox* item = nullptr;
    FormField* itemField = nullptr;
    QPushButton* remove = nullptr;
    ChoiceBox* godown = nullptr;
    FormField* godownField = nullptr;
    QLineEdit* quantity = nullptr;
    FormField* quantityField = nullptr;
    QLineEdit* rate = nullptr;
    FormField* rateField = nullptr;
    QWidget* batchLine = nullptr;
    QLineEdit* batch = nullptr;
    FormField* batchField = nullptr;
    QDateEdit* expiry = nullptr;
    FormField* expiryField = nullptr;
    // The ids, not the drop-downs' current entries, are what read posts. Empty means nothing
    // chosen.
    std::optional<std::int64_t> itemId;
    std::optional<std::int64_t> godownId;

    // Spaces count as empty. The expiry date is not looked at: its line shows only once an item is
    // chosen, and the item alone already makes the row touched.
    bool isUntouched() const {
        return !itemId && !godownId && quantity->text().trimmed().isEmpty() && rate->text().trimmed().isEmpty() &&
               batch->text().trimmed().isEmpty();
    }
};

StockRowsSection::StockRowsSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stockRows"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout;
    title_ = new StyledLabel(TextStyles::bodyStrong(), this);
    header->addWidget(title_, 1);
    add_ = new QPushButton(this);
    add_->setObjectName(QStringLiteral("addStockRow"));
    add_->setProperty("variant", QStringLiteral("text"));
    // In a dialog an auto-default button can be pressed by Enter in a field, which would add a row
    // by accident.
    add_->setAutoDefault(false);
    connect(add_, &QPushButton::clicked, this, [this] {
        addRow();
        rows_.back()->item->setFocus(Qt::OtherFocusReason);
    });
    header->addWidget(add_);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);
    empty_ = new StyledLabel(TextStyles::secondary(), this);
    empty_->setObjectName(QStringLiteral("noStockItems"));
    empty_->setWordWrap(true);
    layout->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    layout->addLayout(rowsLayout_);
    // The first row comes after the title, button, empty notice and row layout, because addRow
    // ends in refresh, which writes to them.
    addRow();
    refresh();
}

StockRowsSection::~StockRowsSection() = default;

// These accessors use at(), so an index outside the rows, negative ones included, throws
// std::out_of_range.
QComboBox* StockRowsSection::itemBox(int row) const { return rows_.at(row)->item; }
QComboBox* StockRowsSection::godownBox(int row) const { return rows_.at(row)->godown; }
QLineEdit* StockRowsSection::quantityField(int row) const { return rows_.at(row)->quantity; }
QLineEdit* StockRowsSection::rateField(int row) const { return rows_.at(row)->rate; }
QLineEdit* StockRowsSection::batchField(int row) const { return rows_.at(row)->batch; }
QDateEdit* StockRowsSection::expiryField(int row) const { return rows_.at(row)->expiry; }
QPushButton* StockRowsSection::removeButton(int row) const { return rows_.at(row)->remove; }

// May be called again with fresh lists. The loaded flag is set even for empty lists, which lets
// refresh tell "still loading" from "no items exist".
void StockRowsSection::setMasters(std::vector<StockItem> items, std::vector<Godown> godowns) {
    items_ = std::move(items);
    godowns_ = std::move(godowns);
    mastersLoaded_ = true;
    for (auto& row : rows_) {
        // A choice stays while its item or location is still on offer.
        if (row->itemId && std::none_of(items_.begin(), items_.end(), [&](const StockItem& i) { return i.id == *row->itemId; })) {
            // Left in place, a vanished id would show as nothing chosen while read went on posting
            // it.
            row->itemId.reset();
        }
        if (row->godownId && std::none_of(godowns_.begin(), godowns_.end(), [&](const Godown& g) { return g.id == *row->godownId; })) {
            row->godownId.reset();
        }
    }
    refresh();
}

// Drops the typed rows but keeps the masters, so the fresh row offers its choices at once. Each
// box is hidden first because deleteLater acts only when control returns to the event loop, and
// the old card would stay on screen until then.
void StockRowsSection::reset() {
    while (!rows_.empty()) {
        rows_.back()->box->hide();
        rows_.back()->box->deleteLater();
        rows_.pop_back();
    }
    addRow();
    refresh();
}

void StockRowsSection::addRow() {
    auto owned = std::make_unique<Row>();
    Row& row = *owned;
    row.box = new QFrame(this);
    row.box->setObjectName(QStringLiteral("stockRow"));
    auto* box = new QVBoxLayout(row.box);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(6);

    auto* first = new QHBoxLayout;
    row.item = new ChoiceBox(row.box);
    row.item->setObjectName(QStringLiteral("stockItem"));
    row.itemField = new FormField(row.item, row.box);
    first->addWidget(row.itemField, 1);
    row.remove = new QPushButton(QStringLiteral("✕"), row.box);
    row.remove->setObjectName(QStringLiteral("removeStockRow"));
    row.remove->setProperty("variant", QStringLiteral("text"));
    row.remove->setAutoDefault(false);
    row.remove->setFixedWidth(32);
    first->addWidget(row.remove, 0, Qt::AlignBottom);
    box->addLayout(first);

    auto* second = new QHBoxLayout;
    row.godown = new ChoiceBox(row.box);
    row.godown->setObjectName(QStringLiteral("godown"));
    row.godownField = new FormField(row.godown, row.box);
    second->addWidget(row.godownField, 1);
    row.quantity = new QLineEdit(row.box);
    row.quantity->setObjectName(QStringLiteral("stockQuantity"));
    row.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row.quantityField = new FormField(row.quantity, row.box);
    second->addWidget(row.quantityField, 1);
    row.rate = new QLineEdit(row.box);
    row.rate->setObjectName(QStringLiteral("stockRate"));
    row.rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row.rateField = new FormField(row.rate, row.box);
    second->addWidget(row.rateField, 1);
    box->addLayout(second);

    row.batchLine = new QWidget(row.box);
    auto* third = new QHBoxLayout(row.batchLine);
    third->setContentsMargins(0, 0, 0, 0);
    row.batch = new QLineEdit(row.batchLine);
    row.batch->setObjectName(QStringLiteral("batchNumber"));
    row.batchField = new FormField(row.batch, row.batchLine);
    third->addWidget(row.batchField, 1);
    row.expiry = new DateField(kNoExpiry, QStringLiteral("expiryDate"), row.batchLine);
    // The day before the field's usual first day stands for no expiry.
    row.expiry->setMinimumDate(kNoExpiry);
    // The minimum has to be lowered before this: a date edit keeps its date within its range and
    // would not take an earlier day.
    row.expiry->setDate(kNoExpiry);
    row.expiryField = new FormField(row.expiry, row.batchLine);
    third->addWidget(row.expiryField, 1);
    box->addWidget(row.batchLine);

    // The handlers keep this address. It stays good when the list grows or shrinks, since the list
    // moves the owning pointers and not the rows themselves.
    Row* at = &row;
    // activated comes from a user's pick, not from setCurrentIndex, so refilling the box does not
    // write to the id. The row is refreshed because the item decides whether the batch line shows.
    connect(row.item, QOverload<int>::of(&QComboBox::activated), this, [this, at](int index) {
        const QVariant id = at->item->itemData(index);
        at->itemId = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
        refreshRow(*at);
    });
    // Nothing else in the row depends on the godown, so no refresh is needed.
    connect(row.godown, QOverload<int>::of(&QComboBox::activated), this, [at](int index) {
        const QVariant id = at->godown->itemData(index);
        at->godownId = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    });
    connect(row.remove, &QPushButton::clicked, this, [this, at] { removeRow(at); });

    rowsLayout_->addWidget(row.box);
    // The row joins the list before the refresh, which then fills it and recounts: going from one
    // row to two shows the remove button on both.
    rows_.push_back(std::move(owned));
    refresh();
}

// Runs inside the clicked signal of a button within the box, so the box must go by deleteLater;
// deleting it directly would destroy the sender during its own signal.
void StockRowsSection::removeRow(Row* row) {
    // The only row cannot go; it can only be left untouched.
    if (rows_.size() <= 1) return;
    const auto it = std::find_if(rows_.begin(), rows_.end(), [row](const auto& held) { return held.get() == row; });
    if (it == rows_.end()) return;
    (*it)->box->hide();
    (*it)->box->deleteLater();
    // This frees the row, so neither the pointer passed in nor the iterator may be used
    // afterwards.
    rows_.erase(it);
    refresh();
    // Hiding the card can take the focus away from it, so the keyboard is put on the last
    // remaining row.
    rows_.back()->item->setFocus(Qt::OtherFocusReason);
}

void StockRowsSection::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Stock Items", "أصناف المخزون"));
    add_->setText(l.text("Add item", "إضافة صنف"));
    // While the masters are loading, neither the rows nor the notice show; with an empty item list
    // the notice takes the rows' place.
    const bool none = mastersLoaded_ && items_.empty();
    add_->setEnabled(mastersLoaded_ && !none);
    empty_->setText(l.text("No stock items yet — create one from Masters first.",
                           "لا توجد أصناف مخزون بعد — أنشئ صنفاً من البيانات الرئيسية أولاً."));
    empty_->setVisible(none);
    for (auto& row : rows_) {
        // Cards are hidden rather than removed, so text typed in them survives.
        row->box->setVisible(mastersLoaded_ && !none);
        // The selector names the card so that labels and other frames inside it do not get the
        // border too. The colour is read from the theme on each refresh.
        row->box->setStyleSheet(QStringLiteral("QFrame#stockRow { border: 1px solid %1; border-radius: 8px; }")
                                    .arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
        row->remove->setVisible(rows_.size() > 1);
        refreshRow(*row);
    }
}

// Safe to repeat: it rewrites labels and choices from the masters and the row's ids, and leaves
// the typed quantity, rate, batch and date alone.
void StockRowsSection::refreshRow(Row& row) {
    const AppLocalizations& l = AppLocalizations::require(this);
    row.itemField->setLabel(l.text("Stock item", "الصنف"));
    row.godownField->setLabel(l.text("Godown", "المستودع"));
    row.quantityField->setLabel(l.text("Quantity", "الكمية"));
    row.rateField->setLabel(l.text("Rate/unit", "السعر/الوحدة"));
    row.batchField->setLabel(l.text("Batch number", "رقم الدفعة"));
    row.expiryField->setLabel(l.text("Expiry date", "تاريخ الصلاحية"));
    row.remove->setToolTip(l.text("Remove", "حذف"));
    // A date edit shows this text in place of the date when it stands at its minimum, here
    // kNoExpiry.
    row.expiry->setSpecialValueText(l.text("None", "بدون"));
    {
        // No empty entry: a new row shows nothing chosen until the user picks.
        const QSignalBlocker quietItems(row.item);
        row.item->clear();
        for (const StockItem& item : items_) row.item->addItem(item.name, QVariant::fromValue<qlonglong>(item.id));
        // Filling an empty box makes its first entry current. Without the explicit -1, a new row
        // would show an item although its id is empty, and read would refuse it.
        row.item->setCurrentIndex(row.itemId ? row.item->findData(QVariant::fromValue<qlonglong>(*row.itemId)) : -1);
        const QSignalBlocker quietGodowns(row.godown);
        row.godown->clear();
        for (const Godown& godown : godowns_) row.godown->addItem(godown.name, QVariant::fromValue<qlonglong>(godown.id));
        row.godown->setCurrentIndex(row.godownId ? row.godown->findData(QVariant::fromValue<qlonglong>(*row.godownId)) : -1);
    }
    // A batch typed for an item kept in batches stays with the row when another item is chosen.
    const auto item = std::find_if(items_.begin(), items_.end(), [&](const StockItem& i) { return row.itemId && i.id == *row.itemId; });
    row.batchLine->setVisible(item != items_.end() && item->maintainBatches);
}

// Choices are checked for all touched rows before any number, so a missing godown in the third row
// is reported ahead of a bad quantity in the first. With no touched rows the result has neither
// lines nor refusal. On a refusal over numbers, lines may already hold earlier rows, so callers
// must test refusal first.
StockRowsReading StockRowsSection::read(int direction, std::int64_t decimalPlaces) const {
    StockRowsReading reading;
    std::vector<const Row*> taken;
    for (const auto& row : rows_) {
        if (!row->isUntouched()) taken.push_back(row.get());
    }
    for (const Row* row : taken) {
        if (!row->itemId || !row->godownId) {
            reading.refusal = BilingualText{"Select a stock item and godown for every inventory row (or remove it)",
                                            "اختر صنفاً ومستودعاً لكل سطر مخزون (أو احذف السطر)"};
            return reading;
        }
    }
    for (const Row* row : taken) {
        const std::optional<BigInt> quantity = wholeQuantity(row->quantity->text());
        const std::optional<BigInt> rate = Money::tryParseMinorUnits(row->rate->text(), decimalPlaces);
        // A rate of 0 is accepted, a quantity of 0 is not. The emptiness tests come first because
        // the values are dereferenced after them.
        if (!quantity || *quantity <= 0 || !rate || *rate < 0) {
            reading.refusal = BilingualText{"Enter each stock quantity as a whole number above zero, and each rate as an amount such as 50 or 50.25.",
                                            "أدخل كمية كل صنف عددًا صحيحًا أكبر من صفر، وسعره مبلغًا مثل 50 أو 50.25."};
            return reading;
        }
        const QString batch = row->batch->text().trimmed();
        // With direction -1 and 2 decimal places, a quantity of 3 at 50.25 becomes -3 and 5025:
        // the rate is scaled to minor units, the quantity is not. A blank batch and the kNoExpiry
        // date are passed as no value; another date becomes local midnight of that day.
        reading.lines.push_back({.stockItemId = *row->itemId,
                                 .godownId = *row->godownId,
                                 .quantityMinor = *quantity * direction,
                                 .rateMinor = *rate,
                                 .batchNumber = batch.isEmpty() ? std::nullopt : std::optional<QString>(batch),
                                 .expiryDate = row->expiry->date() == kNoExpiry ? std::nullopt
                                                                               : std::optional<QDateTime>(QDateTime(row->expiry->date(), QTime(0, 0)))});
    }
    return reading;
}

bool StockRowsSection::event(QEvent* event) {
    // Texts and colours are set in code, so they must be set again when the scope changes.
    if (event->type() == kUiScopeChangedEvent) refresh();
    return QWidget::event(event);
}
