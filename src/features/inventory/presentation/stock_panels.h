#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/godowns_table.h"
#include "data/db/tables/stock_items_table.h"
#include "data/db/tables/units_table.h"
#include "data/inventory/godown_quantities.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class AppContext;
class ChoiceBox;
class CompanyScope;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// Moves a quantity of one item from one location to another, dated now. The repository checks
// that the source holds enough from today on; the form shows no stock figures.
class TransferStockForm : public QWidget {
    Q_OBJECT

public:
    TransferStockForm(CompanyScope& scope, std::function<void()> onTransferred, QWidget* parent);

    // The items offered; the item chosen stays while it is still offered.
    void setItems(const std::vector<StockItem>& items);

    ChoiceBox* itemBox() const { return item_; }
    ChoiceBox* fromBox() const { return from_; }
    ChoiceBox* toBox() const { return to_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* referenceField() const { return reference_; }
    QPushButton* transferButton() const { return transfer_; }
    QString messageText() const;
    // The one sentence shown in place of the form, or empty while the form is shown.
    QString notice() const;

private:
    void rebuild();
    void transfer();
    void setTransferring(bool transferring);
    void showMessage(const QString& text);

    CompanyScope& scope_;
    std::function<void()> onTransferred_;
    QString messageText_;
    std::vector<StockItem> items_;
    WatchedValue<std::vector<Godown>> godowns_;
    std::optional<std::int64_t> itemId_;
    std::optional<std::int64_t> fromId_;
    std::optional<std::int64_t> toId_;
    bool transferring_ = false;
    bool focusPending_ = true;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    StyledLabel* notice_ = nullptr;
    ChoiceBox* item_ = nullptr;
    ChoiceBox* from_ = nullptr;
    ChoiceBox* to_ = nullptr;
    QLineEdit* quantity_;
    QLineEdit* reference_;
    StyledLabel* message_ = nullptr;
    QPushButton* transfer_ = nullptr;
};

// One stock item: its unit, costing method and quantities, what each location holds, and what may
// change after creation (name, reorder level, batch tracking), with deletion while nothing refers
// to it.
class StockItemDetailPanel : public QWidget {
    Q_OBJECT

public:
    StockItemDetailPanel(AppContext& context, CompanyScope& scope, std::function<void()> onDeleted, QWidget* parent);

    // Another item resets the fields; the same item coming back changed keeps what is typed.
    void setItem(const StockItem& item, const std::optional<Unit>& unit);

    std::int64_t itemId() const { return item_.id; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* reorderField() const { return reorder_; }
    QCheckBox* batchesBox() const { return batches_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* confirmDeleteButton() const { return confirmDelete_; }
    QPushButton* cancelDeleteButton() const { return cancelDelete_; }
    bool isConfirming() const { return confirming_; }
    bool isSaving() const { return saving_; }
    QString messageText() const;
    // "label | value" of each information row, then of each location row.
    QStringList infoTexts() const;
    QStringList locationTexts() const;
    bool isBreakdownLoaded() const { return breakdown_.isLoaded(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showItem();
    void showBreakdown();
    void reloadBreakdown();
    void save();
    void remove();
    void setConfirming(bool confirming);
    void setSaving(bool saving);

    AppContext& context_;
    CompanyScope& scope_;
    std::function<void()> onDeleted_;
    StockItem item_;
    std::optional<Unit> unit_;
    bool hasItem_ = false;
    bool saving_ = false;
    bool confirming_ = false;
    bool focusPending_ = true;
    WatchedValue<GodownQuantities> breakdown_;
    WatchedValue<std::vector<Godown>> godowns_;
    QObject* breakdownContext_ = nullptr;
    QLineEdit* name_;
    QVBoxLayout* info_;
    QCheckBox* batches_;
    QLineEdit* reorder_;
    QVBoxLayout* locations_;
    QPushButton* save_;
    QWidget* deleteRow_;
    QPushButton* delete_;
    QWidget* confirmRow_;
    QPushButton* cancelDelete_;
    QPushButton* confirmDelete_;
    StyledLabel* message_;
};

// The items at or below their reorder level, from the cached quantities, recomputed after every
// change of the books. Choosing one opens its detail.
class BelowReorderPanel : public QWidget {
    Q_OBJECT

public:
    BelowReorderPanel(CompanyScope& scope, std::function<void(std::int64_t)> onPick, QWidget* parent);

    void setUnits(const std::map<std::int64_t, Unit>& units);
    bool isLoaded() const { return items_.isLoaded(); }
    QStringList rowTexts() const;

private:
    void reload();
    void show();

    CompanyScope& scope_;
    std::function<void(std::int64_t)> onPick_;
    std::map<std::int64_t, Unit> units_;
    WatchedValue<std::vector<StockItem>> items_;
    QVBoxLayout* rows_;
};
