/*
 * Builds three stock screens as Qt widgets: a form that moves stock between locations, a detail
 * panel for one item, and a list of items due for reordering. Reads and writes go to the company's
 * database as jobs that capture repositories and plain values, not widgets; their answers come
 * back as callbacks that redraw. Loaded data sits in WatchedValue members, and the drawing methods
 * test error first, then loading, then content, so those methods can run again whenever another
 * piece arrives. The detail panel and the reorder list also reload when the books revision
 * changes.
 */
#include "features/inventory/presentation/stock_panels.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/stock_transfer_repository.h"
#include "features/inventory/presentation/inventory_parts.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace inventory_parts;

namespace {

// A label and its value on one line: the label takes the free width.
QWidget* infoRow(const QString& label, const QString& value, QWidget* parent) {
    // The joined text is kept as a property on the row, so that the rowTexts() readers get one
    // string per row instead of searching its child labels.
    auto* row = new QWidget(parent);
    row->setProperty("rowText", label + QStringLiteral(" | ") + value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StyledLabel(label, TextStyles::labelMedium(), row), 1);
    auto* text = new StyledLabel(value, TextStyles::body(), row);
    // Trailing alignment follows the layout direction, so the value sits at the right in English
    // and at the left in a right-to-left layout.
    text->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(text);
    return row;
}

}  // namespace

// ---- Transfer ---------------------------------------------------------------------------------------

TransferStockForm::TransferStockForm(CompanyScope& scope, std::function<void()> onTransferred, QWidget* parent)
    : QWidget(parent), scope_(scope), onTransferred_(std::move(onTransferred)) {
    setObjectName(QStringLiteral("transferStockForm"));
    layout_ = panelLayout(this);
    // The typed fields outlive a rebuild of the choices around them.
    quantity_ = new QLineEdit(this);
    quantity_->setObjectName(QStringLiteral("transferQuantity"));
    reference_ = new QLineEdit(QStringLiteral("TRF-1"), this);
    reference_->setObjectName(QStringLiteral("transferReference"));
    // Both fields are children of the form but in no layout until rebuild() places them; if
    // visible, they would float over the notice or the progress ring.
    quantity_->hide();
    reference_->hide();
    const auto show = [this] { rebuild(); };
    // An answer and an error both end in rebuild(), which reads godowns_ again to decide what to
    // show. Until setItems() brings items, each rebuild stops at the notice asking for a stock
    // item.
    scope_.inventory().watchGodowns(this, godowns_.onResult(show), godowns_.onError(show));
    rebuild();
}

QString TransferStockForm::messageText() const { return message_ ? messageText_ : QString(); }

// The text is stored before it is shown, because message_ is null while a notice, an error or the
// ring stands in place of the form; rebuild() puts the stored text into the next label.
void TransferStockForm::showMessage(const QString& text) {
    messageText_ = text;
    if (message_) setMessage(message_, text);
}
QString TransferStockForm::notice() const { return notice_ ? notice_->text() : QString(); }

void TransferStockForm::setItems(const std::vector<StockItem>& items) {
    items_ = items;
    rebuild();
}

// Throws away the whole content widget and builds it anew from items_, godowns_ and the chosen
// ids. State that must survive lives in members of the form, not in the choice boxes: the ids, the
// message text, the transferring flag and the two typed fields.
void TransferStockForm::rebuild() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // Focus has to be read before the fields are reparented and hidden, since both steps take it
    // away.
    const bool hadFocus = quantity_->hasFocus() || reference_->hasFocus();
    // Back under the form before the old content goes: a Qt parent deletes its children, so fields
    // left inside would be destroyed together with their text.
    quantity_->setParent(this);
    reference_->setParent(this);
    quantity_->hide();
    reference_->hide();
    if (content_) {
        // Hidden at once because deleteLater() only acts when control is back in the event loop;
        // until then the old content would still take up room beside the new one.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout_->addWidget(content_);
    auto* layout = panelLayout(content_);
    // These pointers led into the old content. Null now means "not on screen", which notice(),
    // messageText(), showMessage(), setTransferring() and transfer() test before they touch a
    // widget.
    notice_ = nullptr;
    item_ = from_ = to_ = nullptr;
    message_ = nullptr;
    transfer_ = nullptr;
    const auto onlyText = [&](const QString& text) {
        notice_ = new StyledLabel(text, TextStyles::secondary(), content_);
        notice_->setObjectName(QStringLiteral("transferNotice"));
        notice_->setWordWrap(true);
        layout->addWidget(notice_);
        layout->addStretch();
    };
    // The checks run from the most basic need onwards: with no item there is nothing to move,
    // whatever the state of the locations. Each early return leaves transfer_ null, so transfer()
    // does nothing in these states.
    if (items_.empty()) return onlyText(l.text("Create a stock item first.", "أنشئ صنف مخزون أولاً."));
    if (godowns_.error()) {
        layout->addWidget(new ErrorState(godowns_.error(), content_));
        return;
    }
    if (!godowns_.isLoaded()) {
        layout->addWidget(new ProgressRing(content_), 0, Qt::AlignCenter);
        return;
    }
    const std::vector<Godown>& godowns = *godowns_;
    if (godowns.size() < 2) {
        return onlyText(l.text("Create at least two locations (Godowns) first.", "أنشئ موقعين (مستودعين) على الأقل أولاً."));
    }
    const auto has = [](const auto& list, std::optional<std::int64_t> id) {
        return id && std::any_of(list.begin(), list.end(), [&](const auto& row) { return row.id == *id; });
    };
    // A choice survives as long as its id is still in the list. Otherwise the item and the source
    // fall back to the first row and the destination to the last: with locations 4, 7 and 9 and
    // nothing chosen yet, the form starts as from 4 to 9.
    if (!has(items_, itemId_)) itemId_ = items_.front().id;
    if (!has(godowns, fromId_)) fromId_ = godowns.front().id;
    if (!has(godowns, toId_)) toId_ = godowns.back().id;

    addHeading(layout, content_)->setText(l.text("Transfer stock between locations", "تحويل المخزون بين المواقع"));
    // The chosen id is passed by reference to a member of the form, not to a local, so the handler
    // connected below may keep that reference after rebuild() returns.
    const auto choice = [&](const QString& name, const QString& label, auto& list, std::optional<std::int64_t>& chosen) {
        auto* box = new ChoiceBox(content_);
        box->setObjectName(name);
        for (const auto& row : list) box->addItem(row.name, QVariant::fromValue<qlonglong>(row.id));
        box->setCurrentIndex(box->findData(QVariant::fromValue<qlonglong>(*chosen)));
        // Connected only after the box is filled and set. The first addItem() already moves the
        // index to row 0, and a handler listening by then would replace the remembered choice with
        // the first row.
        connect(box, &QComboBox::currentIndexChanged, this, [box, &chosen] { chosen = box->currentData().toLongLong(); });
        auto* field = new FormField(box, content_);
        field->setLabel(label);
        layout->addWidget(field);
        return box;
    };
    item_ = choice(QStringLiteral("transferItem"), l.text("Stock item", "الصنف"), items_, itemId_);
    from_ = choice(QStringLiteral("transferFrom"), l.text("From location", "من موقع"), godowns, fromId_);
    to_ = choice(QStringLiteral("transferTo"), l.text("To location", "إلى موقع"), godowns, toId_);
    for (const auto& [field, label] : {std::pair{quantity_, l.text("Quantity", "الكمية")},
                                       std::pair{reference_, l.text("Reference number", "الرقم المرجعي")}}) {
        auto* box = new FormField(field, content_);
        box->setLabel(label);
        // Needed because the start of each rebuild hides the fields explicitly, and a widget
        // hidden that way stays hidden when its new parent is shown.
        field->show();
        layout->addWidget(box);
    }
    message_ = addMessage(layout, content_);
    setMessage(message_, messageText_);  // a message outlives a rebuild of the choices
    transfer_ = addActionButton(layout, content_, QStringLiteral("transferStock"));
    layout->addStretch();
    // The new button takes over the state of the old one: a rebuild during a running transfer must
    // not offer an enabled button again. This call also sets the button's text.
    setTransferring(transferring_);
    connect(transfer_, &QPushButton::clicked, this, &TransferStockForm::transfer);
    // quantity_ outlives the rebuilds while the button does not, so its connection would pile up;
    // the unique flag keeps it to one. The flag works with a member function as the slot, not with
    // a lambda.
    connect(quantity_, &QLineEdit::returnPressed, this, &TransferStockForm::transfer, Qt::UniqueConnection);
    // focusPending_ stays set through the notice, error and loading states, which return earlier,
    // so the first complete form takes the focus. Later rebuilds move it only if one of the typed
    // fields held it.
    if (focusPending_ || hadFocus) {
        focusPending_ = false;
        item_->setFocus(Qt::OtherFocusReason);
    }
}

void TransferStockForm::setTransferring(bool transferring) {
    // The flag is stored even when there is no button, so that a rebuild can apply it later.
    transferring_ = transferring;
    if (!transfer_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    transfer_->setEnabled(!transferring);
    transfer_->setText(transferring ? l.text("Transferring…", "جارٍ التحويل…") : l.text("Transfer", "تحويل"));
}

// Reached from the button and from Return in the quantity field. Return does not pass through the
// disabled button, so the guard on transferring_ is what stops a second submission while the first
// is running.
void TransferStockForm::transfer() {
    if (transferring_ || !transfer_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const std::optional<BigInt> quantity = parseWholeNumber(quantity_->text());
    if (!itemId_ || !fromId_ || !toId_) return showMessage(l.text("Select a stock item and both locations", "اختر صنفاً وكلا الموقعين"));
    // Unreadable text, 0 and negative numbers all end here with the same message, before anything
    // is submitted.
    if (!quantity || *quantity <= 0) return showMessage(l.text("Enter a positive quantity", "أدخل كمية موجبة"));
    setTransferring(true);
    showMessage({});
    // Nobody signed in is no operator the guard will accept: the refusal names the role.
    const std::int64_t operatorId = scope_.actingOperatorId().value_or(0);
    const StockTransferRepository& transfers = scope_.stockTransfers();
    const QDateTime now = scope_.clock()();
    // The values are copied into the job now, so edits made while it runs do not change what is
    // transferred. A failure enables the button again and shows the reason, leaving the typed text
    // in place; a success is handed to the owner's callback.
    scope_.database().submit<std::int64_t>(
        this,
        [&transfers, from = *fromId_, operatorId, quantity = *quantity, item = *itemId_, to = *toId_, now,
         reference = reference_->text().trimmed()] { return transfers.transfer(from, operatorId, quantity, item, to, now, reference); },
        [this](std::int64_t) { onTransferred_(); },
        [this](std::exception_ptr error) {
            setTransferring(false);
            showMessage(friendlyErrorMessage(AppLocalizations::require(this).language(), error));
        });
}

// ---- Item detail ------------------------------------------------------------------------------------

StockItemDetailPanel::StockItemDetailPanel(AppContext& context, CompanyScope& scope, std::function<void()> onDeleted, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), onDeleted_(std::move(onDeleted)) {
    setObjectName(QStringLiteral("stockItemDetailPanel"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    auto* layout = panelLayout(this);
    addHeading(layout, this)->setText(l.text("Stock Item", "صنف المخزون"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("detailName"));
    auto* nameBox = new FormField(name_, this);
    nameBox->setLabel(l.text("Name", "الاسم"));
    layout->addWidget(nameBox);
    // info_ and locations_ are empty slots in the fixed layout. showItem() and showBreakdown()
    // clear and refill them, while the input fields around them stay the same widgets.
    info_ = new QVBoxLayout;
    info_->setSpacing(6);
    layout->addLayout(info_);
    batches_ = addBatchesBox(layout, this, QStringLiteral("detailBatches"));
    reorder_ = addReorderField(layout, this, QStringLiteral("detailReorder"));
    layout->addWidget(new StyledLabel(l.text("By location", "حسب الموقع"), TextStyles::bodyStrong(), this));
    locations_ = new QVBoxLayout;
    locations_->setSpacing(6);
    layout->addLayout(locations_);
    save_ = addActionButton(layout, this, QStringLiteral("saveItem"));

    deleteRow_ = new QWidget(this);
    auto* deleteLayout = new QHBoxLayout(deleteRow_);
    deleteLayout->setContentsMargins(0, 0, 0, 0);
    delete_ = new QPushButton(l.text("Delete", "حذف"), deleteRow_);
    delete_->setObjectName(QStringLiteral("deleteItem"));
    delete_->setProperty("variant", QStringLiteral("text"));
    delete_->setProperty("tone", QStringLiteral("danger"));
    delete_->setAutoDefault(false);
    deleteLayout->addWidget(delete_);
    deleteLayout->addStretch();
    layout->addWidget(deleteRow_);
    confirmRow_ = new QWidget(this);
    auto* confirmLayout = new QHBoxLayout(confirmRow_);
    confirmLayout->setContentsMargins(0, 0, 0, 0);
    auto* question = new StyledLabel(l.text("Delete this stock item permanently?", "حذف هذا الصنف نهائياً؟"), TextStyles::danger(), confirmRow_);
    question->setWordWrap(true);
    confirmLayout->addWidget(question, 1);
    cancelDelete_ = new QPushButton(l.text("Cancel", "إلغاء"), confirmRow_);
    cancelDelete_->setObjectName(QStringLiteral("cancelDelete"));
    cancelDelete_->setProperty("variant", QStringLiteral("text"));
    cancelDelete_->setAutoDefault(false);
    confirmLayout->addWidget(cancelDelete_);
    confirmDelete_ = new QPushButton(l.text("Delete", "حذف"), confirmRow_);
    confirmDelete_->setObjectName(QStringLiteral("confirmDelete"));
    confirmDelete_->setProperty("variant", QStringLiteral("text"));
    confirmDelete_->setProperty("tone", QStringLiteral("danger"));
    confirmDelete_->setAutoDefault(false);
    confirmLayout->addWidget(confirmDelete_);
    layout->addWidget(confirmRow_);
    message_ = addMessage(layout, this);
    layout->addStretch();
    // The danger colour of the two delete buttons' labels, from the theme of the window.
    const QColor danger = AppTheme::of(parent).semantic().danger;
    for (QPushButton* button : {delete_, confirmDelete_}) button->setStyleSheet(QStringLiteral("color: %1;").arg(danger.name()));

    // Brings the widgets in line with the initial flags: without these calls both the delete row
    // and the confirmation row would show, and Save would not get its text here.
    setConfirming(false);
    setSaving(false);
    connect(name_, &QLineEdit::returnPressed, this, &StockItemDetailPanel::save);
    connect(reorder_, &QLineEdit::returnPressed, this, &StockItemDetailPanel::save);
    connect(save_, &QPushButton::clicked, this, &StockItemDetailPanel::save);
    // Deleting takes two steps. The clicked button disappears with its row, so focus must move on,
    // and it goes to Cancel so that a repeated key press does not confirm the deletion.
    connect(delete_, &QPushButton::clicked, this, [this] {
        setConfirming(true);
        cancelDelete_->setFocus(Qt::OtherFocusReason);
    });
    connect(cancelDelete_, &QPushButton::clicked, this, [this] {
        setConfirming(false);
        delete_->setFocus(Qt::OtherFocusReason);
    });
    connect(confirmDelete_, &QPushButton::clicked, this, &StockItemDetailPanel::remove);
    // clicked comes from the user's action and not from setChecked(), so neither the reset below
    // nor showItem() can start another write.
    connect(batches_, &QCheckBox::clicked, this, [this](bool checked) {
        // The box follows the stored row: it shows the new state when the changed row comes back.
        batches_->setChecked(item_.maintainBatches);
        const InventoryRepository& inventory = scope_.inventory();
        // The comma expression gives the job the bool result that this submit expects. After a
        // failure there is nothing to undo on screen, because the box was already set back to the
        // stored state.
        scope_.database().submit<bool>(
            this, [&inventory, checked, id = item_.id] { return inventory.setMaintainBatches(checked, id), true; }, [](bool) {},
            [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
    });
    // Location names and quantities load separately and may arrive in either order; both lead to
    // showBreakdown(), which waits until it has the two.
    const auto show = [this] { showBreakdown(); };
    scope_.inventory().watchGodowns(this, godowns_.onResult(show), godowns_.onError(show));
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { reloadBreakdown(); });
}

// isHidden() asks whether the label itself was hidden, not whether it is on screen, so the text
// can be read even while the whole panel is not shown.
QString StockItemDetailPanel::messageText() const { return message_->isHidden() ? QString() : message_->text(); }
QStringList StockItemDetailPanel::infoTexts() const { return screen_parts::rowTexts(info_); }
QStringList StockItemDetailPanel::locationTexts() const { return screen_parts::rowTexts(locations_); }

void StockItemDetailPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing takes the focus; when the panel is hidden and shown again, focus is
    // left alone.
    if (focusPending_) name_->setFocus(Qt::OtherFocusReason);
    focusPending_ = false;
}

// Takes a newly picked item as well as a fresh row of the current one. If item 5 comes back with a
// new quantity while a name is being typed, the information rows change but the typed name, the
// reorder text and an open confirmation stay.
void StockItemDetailPanel::setItem(const StockItem& item, const std::optional<Unit>& unit) {
    // Compared before item_ is overwritten, or the ids would always match. hasItem_ covers the
    // first call, when item_ holds no real row yet.
    const bool isOther = !hasItem_ || item.id != item_.id;
    item_ = item;
    unit_ = unit;
    hasItem_ = true;
    if (isOther) {
        name_->setText(item.name);
        reorder_->setText(item.reorderLevelMinor ? bigIntToString(*item.reorderLevelMinor) : QString());
        setConfirming(false);
        setMessage(message_, {});
        reloadBreakdown();
    }
    showItem();
}

void StockItemDetailPanel::showItem() {
    const AppLocalizations& l = AppLocalizations::require(this);
    screen_parts::clear(info_);
    const QString none = QStringLiteral("—");
    info_->addWidget(infoRow(l.text("Unit", "الوحدة"), unit_ ? unit_->symbol : none, this));
    info_->addWidget(infoRow(l.text("Costing method", "طريقة التكلفة"),
                             item_.costingMethod ? costingMethodLabel(l.language(), *item_.costingMethod) : l.text("Not set", "غير محدد"), this));
    info_->addWidget(infoRow(l.text("Opening qty", "الكمية الافتتاحية"), bigIntToString(item_.openingQtyMinor), this));
    info_->addWidget(infoRow(l.text("Current qty", "الكمية الحالية"), bigIntToString(item_.currentQtyMinor), this));
    const QSignalBlocker blocker(batches_);
    batches_->setChecked(item_.maintainBatches);
}

void StockItemDetailPanel::reloadBreakdown() {
    if (!hasItem_) return;
    // A new context per item: an answer still on its way for the previous item is dropped.
    delete breakdownContext_;
    breakdownContext_ = new QObject(this);
    // Emptied before the redraw, so the ring appears instead of figures that belong to the
    // previous item or to the books before the change.
    breakdown_ = WatchedValue<GodownQuantities>();
    showBreakdown();
    const StockTransferRepository& transfers = scope_.stockTransfers();
    const auto show = [this] { showBreakdown(); };
    scope_.database().submit<GodownQuantities>(
        breakdownContext_, [&transfers, id = item_.id] { return transfers.quantityByGodown(id); }, breakdown_.onResult(show),
        breakdown_.onError(show));
}

// Draws the state of two loads. The quantities decide first: their error or the ring is shown
// whatever the locations do. With quantities present but names still loading, the section stays
// empty until the names arrive and call this again.
void StockItemDetailPanel::showBreakdown() {
    screen_parts::clear(locations_);
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto line = [&](QWidget* widget) { locations_->addWidget(widget); };
    if (breakdown_.error()) {
        return line(new StyledLabel(friendlyErrorMessage(l.language(), breakdown_.error()), TextStyles::labelMedium(), this));
    }
    if (!breakdown_.isLoaded()) {
        auto* ring = new ProgressRing(this);
        ring->setFixedSize(16, 16);
        return line(ring);
    }
    if (godowns_.error()) return line(new StyledLabel(friendlyErrorMessage(l.language(), godowns_.error()), TextStyles::labelMedium(), this));
    if (!godowns_.isLoaded()) return;
    // Locations holding exactly zero are dropped, while negative quantities stay. Quantities 0, 5,
    // 12 and -4 are shown as 12, 5, -4; equal quantities keep the order of the entries.
    std::vector<GodownQuantities::Entry> entries;
    for (const auto& entry : breakdown_->entries()) {
        if (entry.second != 0) entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (entries.empty()) {
        auto* empty = new StyledLabel(l.text("No location movement recorded yet.", "لم تُسجّل أي حركة بين المواقع بعد."), TextStyles::labelMedium(), this);
        empty->setProperty("rowText", empty->text());
        return line(empty);
    }
    for (const auto& [godownId, quantity] : entries) {
        // A quantity may refer to a location that is not in the loaded list. It is still shown,
        // under its id, such as "Location #12", so that the stock does not vanish from the
        // breakdown.
        const auto found = std::find_if(godowns_->begin(), godowns_->end(), [&](const Godown& g) { return g.id == godownId; });
        const QString name = found != godowns_->end() ? found->name
                                                      : l.text(QStringLiteral("Location #"), QStringLiteral("الموقع رقم ")) + QString::number(godownId);
        line(infoRow(name, bigIntToString(quantity), this));
    }
}

// Exactly one of the two rows is set visible, so the first Delete button and the confirming one do
// not appear together.
void StockItemDetailPanel::setConfirming(bool confirming) {
    confirming_ = confirming;
    deleteRow_->setVisible(!confirming);
    confirmRow_->setVisible(confirming);
}

void StockItemDetailPanel::setSaving(bool saving) {
    saving_ = saving;
    const AppLocalizations& l = AppLocalizations::require(this);
    save_->setEnabled(!saving);
    save_->setText(saving ? l.text("Saving…", "جارٍ الحفظ…") : l.text("Save", "حفظ"));
}

// Writes only what differs from the stored row. item_ is not updated here: the next save compares
// with whatever row setItem() delivered last.
void StockItemDetailPanel::save() {
    if (saving_ || !hasItem_) return;
    const QString name = name_->text().trimmed();
    const QString levelText = reorder_->text().trimmed();
    // Text that is not a whole number means no level, so it clears the stored one.
    const std::optional<BigInt> level = levelText.isEmpty() ? std::nullopt : parseWholeNumber(levelText);
    // A blank name counts as unchanged, so clearing the field cannot store an empty name; a
    // changed level is still saved in that case.
    const bool nameChanged = !name.isEmpty() && name != item_.name;
    // Both sides are optional: a stored level of 10 and an empty field differ, which clears the
    // level, while an empty field and no stored level are equal.
    const bool levelChanged = level != item_.reorderLevelMinor;
    if (!nameChanged && !levelChanged) return;
    setSaving(true);
    const InventoryRepository& inventory = scope_.inventory();
    scope_.database().submit<bool>(
        this,
        [&inventory, id = item_.id, name, nameChanged, level, levelChanged] {
            // The two writes run in order within one job, so if renaming throws, the level is not
            // attempted and the error handler gets the exception.
            if (nameChanged) inventory.renameStockItem(name, id);
            if (levelChanged) inventory.setReorderLevel(level, id);
            return true;
        },
        [this](bool) { setSaving(false); },
        [this](std::exception_ptr error) {
            setSaving(false);
            context_.uncaughtErrors().report(error);
        });
}

void StockItemDetailPanel::remove() {
    const InventoryRepository& inventory = scope_.inventory();
    scope_.database().submit<bool>(
        this, [&inventory, id = item_.id] { return inventory.deleteStockItem(id), true; }, [this](bool) { onDeleted_(); },
        [this](std::exception_ptr error) {
            // Rethrowing is how the type behind an exception_ptr is found out. An item in use is
            // an expected refusal: the panel explains it and returns to the plain Delete button.
            // Other errors go to the common report, and the confirmation stays open.
            try {
                std::rethrow_exception(error);
            } catch (const StockItemInUseException&) {
                const AppLocalizations& l = AppLocalizations::require(this);
                setConfirming(false);
                setMessage(message_, l.text("This item is used in vouchers, orders, transfers, counts or manufacturing, so it cannot be deleted.",
                                            "هذا الصنف مستخدم في سندات أو طلبات أو تحويلات أو عمليات جرد أو تصنيع، لذا لا يمكن حذفه."));
                delete_->setFocus(Qt::OtherFocusReason);
            } catch (...) {
                context_.uncaughtErrors().report(error);
            }
        });
}

// ---- Below reorder level ----------------------------------------------------------------------------

BelowReorderPanel::BelowReorderPanel(CompanyScope& scope, std::function<void(std::int64_t)> onPick, QWidget* parent)
    : QWidget(parent), scope_(scope), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("belowReorderPanel"));
    rows_ = panelLayout(this);
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { reload(); });
    reload();
}

void BelowReorderPanel::setUnits(const std::map<std::int64_t, Unit>& units) {
    // Units and items arrive independently, and symbols are looked up while drawing, so new units
    // need a redraw but no new query.
    units_ = units;
    show();
}

QStringList BelowReorderPanel::rowTexts() const { return screen_parts::rowTexts(rows_); }

// Runs once from the constructor and again after each change of the books. Drawing is left to
// show(), which the answer or the error calls.
void BelowReorderPanel::reload() {
    const InventoryRepository& inventory = scope_.inventory();
    const auto refresh = [this] { show(); };
    scope_.database().submit<std::vector<StockItem>>(
        this, [&inventory] { return inventory.belowReorderLevel(); }, items_.onResult(refresh), items_.onError(refresh));
}

void BelowReorderPanel::show() {
    screen_parts::clear(rows_);
    if (items_.error()) return rows_->addWidget(new ErrorState(items_.error(), this));
    if (!items_.isLoaded()) return rows_->addWidget(new ProgressRing(this), 0, Qt::AlignCenter);
    const AppLocalizations& l = AppLocalizations::require(this);
    rows_->addWidget(new StyledLabel(l.text("Below reorder level", "دون حد إعادة الطلب"), TextStyles::bodyStrong(), this));
    if (items_->empty()) {
        auto* none = new StyledLabel(l.text("No stock item is at or below its reorder level.", "لا يوجد صنف مخزني عند حد إعادة الطلب أو دونه."),
                                     TextStyles::secondary(), this);
        none->setWordWrap(true);
        // Gives the empty notice a row text too, so that rowTexts() reports it like a normal row.
        none->setProperty("rowText", none->text());
        rows_->addWidget(none);
    }
    for (const StockItem& item : *items_) {
        const auto unit = units_.find(item.unitId);
        // An item whose unit is not in the map, for example because the units have not been set
        // yet, is still listed, with an empty symbol.
        const QString symbol = unit != units_.end() ? unit->second.symbol : QString();
        const QString onHand = quantityWithSymbol(item.currentQtyMinor, symbol);
        const QString level = quantityWithSymbol(item.reorderLevelMinor.value_or(0), symbol);
        const QString status = l.isEnglish() ? onHand + QStringLiteral(" on hand, reorder at ") + level
                                             : QStringLiteral("المتوفر ") + onHand + QStringLiteral("، وحد إعادة الطلب ") + level;
        auto* content = new QWidget(this);
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->addWidget(new StyledLabel(item.name, TextStyles::body(), content), 1);
        layout->addWidget(new StyledLabel(status, [](const AppTheme& t) { return t.textTheme().labelMedium.withColor(t.semantic().warning); }, content));
        // The id is copied into the handler, because items_ can be replaced by a later reload
        // while this row still exists.
        auto* row = new KeyboardRow(content, [this, id = item.id] { onPick_(id); }, false, this);
        row->setObjectName(QStringLiteral("belowReorderRow"));
        row->setProperty("rowText", item.name + QStringLiteral(" | ") + status);
        rows_->addWidget(row);
    }
    rows_->addStretch();
}
