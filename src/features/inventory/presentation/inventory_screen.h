#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/stock_items_table.h"
#include "data/db/tables/units_table.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class AppContext;
class BelowReorderPanel;
class CompanyScope;
class CreateGodownForm;
class CreateStockItemForm;
class CreateUnitForm;
class KeyboardRow;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StockItemDetailPanel;
class StyledLabel;
class TransferStockForm;

// The stock workspace: the stock items with their cached quantities on the left and one side
// panel at a time on the right (a masters form, an item's detail, a transfer, physical counts,
// manufacturing, or the items at or below their reorder level). Every write happens in a panel;
// the screen lays them out, switches between them and keeps which item is selected.
class InventoryScreen : public QWidget {
    Q_OBJECT

public:
    enum class PanelMode {
        empty, createUnit, createGodown, createStockItem, viewStockItem, transferStock, physicalStock, manufacturing, belowReorder
    };

    InventoryScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~InventoryScreen() override;

    bool isLoaded() const { return items_.isLoaded() && units_.isLoaded(); }
    PanelMode panelMode() const { return mode_; }
    std::optional<std::int64_t> selectedId() const { return selectedId_; }
    const std::vector<StockItem>& items() const { return *items_; }

    // Switching to another mode builds its panel afresh; the mode already shown keeps its panel.
    void openPanel(PanelMode mode);
    void selectItem(std::int64_t stockItemId);

    // The header button that opens `mode` (none for empty and viewStockItem).
    QPushButton* button(PanelMode mode) const;
    // "name | quantity symbol", with " *" after the selected row.
    QStringList itemRowTexts() const;
    KeyboardRow* itemRow(std::int64_t stockItemId) const;
    bool showsEmptyList() const;
    bool showsHint() const;
    QWidget* panel() const { return panel_; }
    CreateUnitForm* unitForm() const;
    CreateGodownForm* godownForm() const;
    CreateStockItemForm* itemForm() const;
    StockItemDetailPanel* detailPanel() const;
    TransferStockForm* transferForm() const;
    BelowReorderPanel* belowReorderPanel() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void closeOnRow(std::optional<std::int64_t> stockItemId);
    void closeOnNeighbour();
    void markOpenChip();
    void retranslate();
    void showBody();
    void showList();
    void showPanel(bool rebuild);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<StockItem>> items_;
    WatchedValue<std::vector<Unit>> units_;
    std::map<std::int64_t, Unit> unitMap_;
    PanelMode mode_ = PanelMode::empty;
    PanelMode builtMode_ = PanelMode::empty;
    std::optional<std::int64_t> selectedId_;
    // The rows all share one name and are told apart by their item's id.
    KeptRowFocus keptFocus_{KeptRowFocus::byProperty("stockItemId")};
    bool isFocusPending_ = true;

    StyledLabel* title_;
    std::map<PanelMode, QPushButton*> buttons_;
    QStackedWidget* body_;
    QWidget* loading_;
    QWidget* failure_ = nullptr;
    QWidget* content_;
    QScrollArea* listArea_;
    QVBoxLayout* rows_;
    std::map<std::int64_t, KeyboardRow*> rowById_;
    StyledLabel* emptyList_;
    QScrollArea* panelArea_;
    QWidget* panel_ = nullptr;
    StyledLabel* hint_ = nullptr;
};
