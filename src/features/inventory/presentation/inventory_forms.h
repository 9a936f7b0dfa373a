#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/godowns_table.h"
#include "data/db/tables/units_table.h"

#include <QWidget>

#include <functional>
#include <vector>

class ChoiceBox;
class CompanyScope;
class FormField;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class StyledLabel;

// The inventory screen's form for a new unit: a name and a symbol, both required.
class CreateUnitForm : public QWidget {
    Q_OBJECT

public:
    CreateUnitForm(CompanyScope& scope, std::function<void()> onCreated, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* symbolField() const { return symbol_; }
    QPushButton* createButton() const { return create_; }
    QString messageText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void create();
    void setCreating(bool creating);

    CompanyScope& scope_;
    std::function<void()> onCreated_;
    bool creating_ = false;
    bool focusPending_ = true;
    QLineEdit* name_;
    QLineEdit* symbol_;
    StyledLabel* message_;
    QPushButton* create_;
};

// The form for a new location (godown), with an optional parent among the existing ones.
class CreateGodownForm : public QWidget {
    Q_OBJECT

public:
    CreateGodownForm(CompanyScope& scope, std::function<void()> onCreated, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    ChoiceBox* parentBox() const { return parent_; }
    QPushButton* createButton() const { return create_; }
    QString messageText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showParents();
    void create();
    void setCreating(bool creating);

    CompanyScope& scope_;
    std::function<void()> onCreated_;
    WatchedValue<std::vector<Godown>> godowns_;
    bool creating_ = false;
    bool focusPending_ = true;
    QLineEdit* name_;
    QStackedWidget* parentSlot_;
    QWidget* parentFailure_ = nullptr;
    ChoiceBox* parent_;
    StyledLabel* message_;
    QPushButton* create_;
};

// The form for a new stock item: name, unit, costing method, opening quantity and value, the
// location of the opening stock, batch tracking and a reorder level. It needs a unit first.
class CreateStockItemForm : public QWidget {
    Q_OBJECT

public:
    // `onCreated` is given the new item's id.
    CreateStockItemForm(CompanyScope& scope, std::function<void(std::int64_t)> onCreated, QWidget* parent);

    // The units offered; the unit chosen stays while it is still offered.
    void setUnits(const std::vector<Unit>& units);

    QLineEdit* nameField() const { return name_; }
    ChoiceBox* unitBox() const { return unit_; }
    ChoiceBox* costingBox() const { return costing_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* valueField() const { return value_; }
    ChoiceBox* locationBox() const { return location_; }
    QCheckBox* batchesBox() const { return batches_; }
    QLineEdit* reorderField() const { return reorder_; }
    QPushButton* createButton() const { return create_; }
    QString messageText() const;
    bool showsNoUnitText() const;
    bool showsNoLocationNote() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLocations();
    void create();
    void setCreating(bool creating);

    CompanyScope& scope_;
    std::function<void(std::int64_t)> onCreated_;
    WatchedValue<std::vector<Godown>> godowns_;
    WatchedValue<std::vector<Currency>> currencies_;
    bool creating_ = false;
    bool focusPending_ = true;
    QStackedWidget* body_;
    StyledLabel* noUnit_;
    QWidget* form_;
    QLineEdit* name_;
    ChoiceBox* unit_;
    ChoiceBox* costing_;
    QLineEdit* quantity_;
    QLineEdit* value_;
    StyledLabel* noLocation_;
    FormField* locationField_;
    ChoiceBox* location_;
    QCheckBox* batches_;
    QLineEdit* reorder_;
    StyledLabel* message_;
    QPushButton* create_;
};
