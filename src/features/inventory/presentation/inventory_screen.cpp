#include "features/inventory/presentation/inventory_screen.h"

#include "app/app_context.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/repositories/inventory_repository.h"
#include "features/inventory/presentation/inventory_forms.h"
#include "features/inventory/presentation/inventory_hosted_panels.h"
#include "features/inventory/presentation/inventory_parts.h"
#include "features/inventory/presentation/stock_panels.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

using Mode = InventoryScreen::PanelMode;

// The header buttons in their order, with their texts.
struct HeaderButton {
    Mode mode;
    const char* objectName;
    const char* english;
    const char* arabic;
};
const HeaderButton kHeaderButtons[] = {
    {Mode::belowReorder, "belowReorderButton", "Below reorder level", "دون حد إعادة الطلب"},
    {Mode::transferStock, "transferStockButton", "Transfer Stock", "تحويل مخزون"},
    {Mode::physicalStock, "physicalStockButton", "Physical Stock", "الجرد الفعلي"},
    {Mode::manufacturing, "manufacturingButton", "Manufacturing", "التصنيع"},
    {Mode::createGodown, "newGodownButton", "New Godown", "مستودع جديد"},
    {Mode::createUnit, "newUnitButton", "New Unit", "وحدة جديدة"},
    {Mode::createStockItem, "newStockItemButton", "New Stock Item", "صنف جديد"},
};

// One item's name at the leading side and its quantity at the trailing side, painted in one
// widget: a list of a thousand items builds a thousand of these instead of three times as many.
class ItemRowContent : public QWidget {
public:
    ItemRowContent(QString name, QString quantity, bool selected, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), quantity_(std::move(quantity)), selected_(selected) {
        setMinimumHeight(38);
    }

    QSize sizeHint() const override { return {200, 38}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            QColor background = theme.scheme().primary;
            background.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(background);
            painter.drawRoundedRect(rect(), 6, 6);
        }
        const QRect inner = rect().adjusted(10, 0, -10, 0);
        const TextStyle quantityStyle = theme.textTheme().labelMedium;
        painter.setFont(quantityStyle.font());
        const int quantityWidth = painter.fontMetrics().horizontalAdvance(quantity_);
        // The painter lays the texts out in the row's direction, so an Arabic quantity reads number
        // first and its unit after it; the alignments are absolute, the mirroring done here.
        painter.setLayoutDirection(layoutDirection());
        const Qt::Alignment trailing = QStyle::visualAlignment(layoutDirection(), Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter;
        const Qt::Alignment leading = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
        painter.setPen(quantityStyle.color);
        painter.drawText(inner, static_cast<int>(trailing), quantity_);
        const TextStyle nameStyle = theme.typography().body;
        painter.setFont(nameStyle.font());
        painter.setPen(nameStyle.color);
        const QRect nameRect = inner.adjusted(isRightToLeft() ? quantityWidth + 12 : 0, 0, isRightToLeft() ? 0 : -(quantityWidth + 12), 0);
        painter.drawText(nameRect, static_cast<int>(leading), painter.fontMetrics().elidedText(name_, Qt::ElideRight, nameRect.width()));
    }

private:
    QString name_;
    QString quantity_;
    bool selected_;
};

QScrollArea* scrollArea(QWidget* parent, const QString& name) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The items' rows and the panels' fields take Tab, and the area scrolls to each; it is no stop
    // of its own.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

}  // namespace

InventoryScreen::InventoryScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("inventoryScreen"));
    // The screen holds the keyboard itself where none of its controls takes it (its keys work from
    // there), but is never a Tab stop: it has no look of its own to show the focus by.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    title_ = new StyledLabel(TextStyles::heading(), this);
    header->addWidget(title_);
    header->addStretch();
    for (const HeaderButton& entry : kHeaderButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(entry.objectName));
        button->setAutoDefault(false);
        if (entry.mode == Mode::createStockItem) {
            button->setToolTip(QStringLiteral("Alt+C"));
        } else {
            button->setProperty("variant", QStringLiteral("text"));
        }
        connect(button, &QPushButton::clicked, this, [this, mode = entry.mode] { openPanel(mode); });
        header->addWidget(button);
        buttons_[entry.mode] = button;
    }
    layout->addLayout(header);

    body_ = new QStackedWidget(this);
    loading_ = new QWidget(body_);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new ProgressRing(loading_), 0, Qt::AlignCenter);
    body_->addWidget(loading_);

    content_ = new QWidget(body_);
    auto* columns = new QHBoxLayout(content_);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto* listColumn = new QWidget(content_);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listArea_ = scrollArea(listColumn, QStringLiteral("itemList"));
    auto* listBox = new QWidget(listArea_);
    rows_ = new QVBoxLayout(listBox);
    rows_->setContentsMargins(0, 0, 8, 0);
    rows_->setSpacing(2);
    rows_->addStretch();
    listArea_->setWidget(listBox);
    listLayout->addWidget(listArea_);
    emptyList_ = new StyledLabel(TextStyles::secondary(), listColumn);
    emptyList_->setAlignment(Qt::AlignCenter);
    listLayout->addWidget(emptyList_);
    columns->addWidget(listColumn, 3);
    auto* divider = new QFrame(content_);
    divider->setProperty("divider", QStringLiteral("vertical"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    columns->addWidget(divider);
    panelArea_ = scrollArea(content_, QStringLiteral("sidePanel"));
    columns->addWidget(panelArea_, 2);
    body_->addWidget(content_);
    layout->addWidget(body_, 1);

    // Alt+C from anywhere in the screen, a field holding the focus included; Ctrl+Alt+C is another key.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { openPanel(Mode::createStockItem); });
    connect(shortcut, &QShortcut::activatedAmbiguously, this, [this] { openPanel(Mode::createStockItem); });

    const auto refresh = [this] { showBody(); };
    scope_.inventory().watchStockItems(this, items_.onResult(refresh), items_.onError(refresh));
    scope_.inventory().watchUnits(this,
                                  units_.onResult([this] {
                                      unitMap_.clear();
                                      for (const Unit& unit : *units_) unitMap_.emplace(unit.id, unit);
                                      showBody();
                                  }),
                                  units_.onError(refresh));
    retranslate();
}

InventoryScreen::~InventoryScreen() = default;

QPushButton* InventoryScreen::button(PanelMode mode) const {
    const auto found = buttons_.find(mode);
    return found == buttons_.end() ? nullptr : found->second;
}

CreateUnitForm* InventoryScreen::unitForm() const { return qobject_cast<CreateUnitForm*>(panel_); }
CreateGodownForm* InventoryScreen::godownForm() const { return qobject_cast<CreateGodownForm*>(panel_); }
CreateStockItemForm* InventoryScreen::itemForm() const { return qobject_cast<CreateStockItemForm*>(panel_); }
StockItemDetailPanel* InventoryScreen::detailPanel() const { return qobject_cast<StockItemDetailPanel*>(panel_); }
TransferStockForm* InventoryScreen::transferForm() const { return qobject_cast<TransferStockForm*>(panel_); }
BelowReorderPanel* InventoryScreen::belowReorderPanel() const { return qobject_cast<BelowReorderPanel*>(panel_); }

QStringList InventoryScreen::itemRowTexts() const {
    QStringList texts;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* row = rows_->itemAt(i)->widget()) texts << row->property("rowText").toString();
    }
    return texts;
}

KeyboardRow* InventoryScreen::itemRow(std::int64_t stockItemId) const {
    const auto found = rowById_.find(stockItemId);
    return found == rowById_.end() ? nullptr : found->second;
}

bool InventoryScreen::showsEmptyList() const { return !emptyList_->isHidden(); }
bool InventoryScreen::showsHint() const { return hint_ && !hint_->isHidden(); }

void InventoryScreen::openPanel(PanelMode mode) {
    const bool rebuild = mode != mode_;
    mode_ = mode;
    showPanel(rebuild);
    markOpenChip();
}

// The chip of the open panel keeps its outline while the keyboard works inside the panel.
void InventoryScreen::markOpenChip() {
    for (const HeaderButton& entry : kHeaderButtons) {
        QPushButton* button = buttons_[entry.mode];
        const bool open = entry.mode == mode_ && entry.mode != Mode::createStockItem;
        if (button->property("open").toBool() == open) continue;
        button->setProperty("open", open);
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

void InventoryScreen::selectItem(std::int64_t stockItemId) {
    selectedId_ = stockItemId;
    const bool rebuild = mode_ != Mode::viewStockItem;
    mode_ = Mode::viewStockItem;
    showList();
    showPanel(rebuild);
    markOpenChip();
}

void InventoryScreen::showBody() {
    if (items_.error() || units_.error()) {
        delete failure_;
        failure_ = new ErrorState(items_.error() ? items_.error() : units_.error(), body_);
        body_->addWidget(failure_);
        body_->setCurrentWidget(failure_);
        return;
    }
    if (!isLoaded()) {
        body_->setCurrentWidget(loading_);
        return;
    }
    body_->setCurrentWidget(content_);
    showList();
    showPanel(false);
}

void InventoryScreen::showList() {
    if (!isLoaded()) return;
    // The row that holds the focus gets it back after the rows are built again; an item just
    // created takes it on its row once the list shows it, unless the user has gone on elsewhere
    // meanwhile. The screen holds it while no row is left.
    QWidget* box = listArea_->widget();
    keptFocus_.remember(box, this);
    const auto refocus = qScopeGuard([this, box] { keptFocus_.restore(box, this); });
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    rowById_.clear();
    int index = 0;
    for (const StockItem& item : *items_) {
        const auto unit = unitMap_.find(item.unitId);
        const QString quantity = bigIntToString(item.currentQtyMinor) + QLatin1Char(' ') + (unit != unitMap_.end() ? unit->second.symbol : QString());
        const bool selected = selectedId_ == item.id;
        auto* content = new ItemRowContent(item.name, quantity.trimmed(), selected, box);
        auto* row = new KeyboardRow(content, [this, id = item.id] { selectItem(id); }, false, box);
        row->setObjectName(QStringLiteral("stockItemRow"));
        row->setProperty("stockItemId", QVariant::fromValue<qint64>(item.id));
        row->setProperty("rowText", item.name + QStringLiteral(" | ") + quantity.trimmed() + (selected ? QStringLiteral(" *") : QString()));
        rows_->insertWidget(index++, row);
        rowById_[item.id] = row;
    }
    listArea_->setVisible(!items_->empty());
    emptyList_->setVisible(items_->empty());
}

void InventoryScreen::showPanel(bool rebuild) {
    if (!isLoaded()) return;
    const auto host = [this](QWidget* panel) {
        auto* frame = new QWidget(panelArea_);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(4, 4, 12, 4);
        panel->setParent(frame);
        layout->addWidget(panel);
        // The panel before may be the one whose callback runs now: it goes once that returns.
        if (QWidget* old = panelArea_->takeWidget()) {
            // Kept inside the window until it goes, for answers of its queries still on the way.
            old->setParent(this);
            old->hide();
            old->deleteLater();
        }
        panelArea_->setWidget(frame);
        panel_ = panel;
        builtMode_ = mode_;
    };
    // A panel done with its work closes, and the keyboard goes on from the button that opened it.
    const auto backToButton = [this] {
        QPushButton* opener = button(builtMode_);
        openPanel(Mode::empty);
        opener->setFocus(Qt::OtherFocusReason);
    };
    std::vector<Unit> units = *units_;
    if (rebuild || !panel_ || builtMode_ != mode_) {
        panel_ = nullptr;
        hint_ = nullptr;
        switch (mode_) {
        case Mode::empty: {
            auto* hint = new StyledLabel(AppLocalizations::require(this).text("Select a stock item,\nor create a new one.",
                                                                             "اختر صنفاً،\nأو أنشئ صنفاً جديداً."),
                                         TextStyles::secondary(), panelArea_);
            hint->setObjectName(QStringLiteral("emptyHint"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setMinimumHeight(240);
            host(hint);
            hint_ = hint;
            break;
        }
        case Mode::createUnit: host(new CreateUnitForm(scope_, backToButton, panelArea_)); break;
        case Mode::createGodown: host(new CreateGodownForm(scope_, backToButton, panelArea_)); break;
        case Mode::createStockItem:
            host(new CreateStockItemForm(scope_, [this](std::int64_t id) { closeOnRow(id); }, panelArea_));
            break;
        case Mode::viewStockItem: host(new StockItemDetailPanel(context_, scope_, [this] { closeOnNeighbour(); }, panelArea_)); break;
        case Mode::transferStock: host(new TransferStockForm(scope_, backToButton, panelArea_)); break;
        case Mode::physicalStock: host(makePhysicalStockPanel(context_, scope_, panelArea_)); break;
        case Mode::manufacturing: host(makeManufacturingPanel(context_, scope_, *items_, panelArea_)); break;
        case Mode::belowReorder:
            host(new BelowReorderPanel(scope_, [this](std::int64_t id) { selectItem(id); }, panelArea_));
            break;
        }
    }
    // The panels that follow the lists get the current ones.
    if (CreateStockItemForm* form = itemForm()) form->setUnits(units);
    if (TransferStockForm* form = transferForm()) form->setItems(*items_);
    if (BelowReorderPanel* below = belowReorderPanel()) below->setUnits(unitMap_);
    if (StockItemDetailPanel* detail = detailPanel()) {
        const auto found = std::find_if(items_->begin(), items_->end(), [this](const StockItem& item) { return item.id == selectedId_; });
        // The selected item is gone: the side panel shows nothing at all.
        detail->parentWidget()->setVisible(found != items_->end());
        if (found != items_->end()) {
            const auto unit = unitMap_.find(found->unitId);
            detail->setItem(*found, unit != unitMap_.end() ? std::optional(unit->second) : std::nullopt);
        }
    }
}

void InventoryScreen::closeOnRow(std::optional<std::int64_t> stockItemId) {
    openPanel(Mode::empty);
    // The screen holds the keyboard until the row is there; with no row to go to, the button
    // that creates the first item takes it.
    if (stockItemId) {
        setFocus(Qt::OtherFocusReason);
        keptFocus_.expect(QStringLiteral("stockItemRow-%1").arg(*stockItemId));
        keptFocus_.restore(listArea_->widget(), this);
        return;
    }
    buttons_[Mode::createStockItem]->setFocus(Qt::OtherFocusReason);
}

// The item shown was deleted: the keyboard goes to the row after it, or the one before it when it
// was the last.
void InventoryScreen::closeOnNeighbour() {
    const std::vector<StockItem>& items = *items_;
    const auto deleted = std::find_if(items.begin(), items.end(), [this](const StockItem& item) { return item.id == selectedId_; });
    std::optional<std::int64_t> neighbour;
    if (deleted != items.end() && std::next(deleted) != items.end()) {
        neighbour = std::next(deleted)->id;
    } else if (deleted != items.end() && deleted != items.begin()) {
        neighbour = std::prev(deleted)->id;
    } else if (deleted == items.end() && !items.empty()) {
        neighbour = items.front().id;
    }
    closeOnRow(neighbour);
}

void InventoryScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Stock Items", "أصناف المخزون"));
    for (const HeaderButton& entry : kHeaderButtons) buttons_[entry.mode]->setText(l.text(QString::fromUtf8(entry.english), QString::fromUtf8(entry.arabic)));
    emptyList_->setText(l.text("No stock items yet", "لا توجد أصناف مخزون بعد"));
}

bool InventoryScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // The panels are written in the language they were built in: build the one shown again.
        showList();
        showPanel(true);
    }
    return QWidget::event(event);
}

void InventoryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!isFocusPending_) return;
    isFocusPending_ = false;
    setFocus(Qt::OtherFocusReason);
}
