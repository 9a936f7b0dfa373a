#pragma once

#include "core/widgets/watched_value.h"
#include "data/repositories/manufacturing_repository.h"

#include <QDate>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class AppContext;
class ChoiceBox;
class CompanyScope;
class FormField;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// Records a production run (what was made, where, when and from which components taken from
// which locations) or keeps the bill of materials of a finished item; in run mode it lists the
// runs recorded so far. In run mode the components are filled from the item's bill of materials
// scaled to the quantity typed, and follow every change of that quantity.
class ManufacturingPanel : public QWidget {
    Q_OBJECT

public:
    ManufacturingPanel(AppContext& context, CompanyScope& scope, std::vector<StockItem> items, QWidget* parent);
    ~ManufacturingPanel() override;

    // One editable component line.
    struct ComponentRow {
        QWidget* widget = nullptr;
        ChoiceBox* component = nullptr;
        QLineEdit* quantity = nullptr;
        FormField* fromField = nullptr;
        ChoiceBox* from = nullptr;
        QPushButton* remove = nullptr;
        std::optional<std::int64_t> itemId;
        std::optional<std::int64_t> godownId;
    };

    bool isLoaded() const { return locations_.isLoaded() || locations_.error(); }
    bool historyLoaded() const { return history_.isLoaded(); }
    bool isBillOfMaterialsMode() const { return billOfMaterials_; }

    QPushButton* runModeButton() const { return runMode_; }
    QPushButton* bomModeButton() const { return bomMode_; }
    ChoiceBox* itemBox() const { return item_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* batchField() const { return batch_; }
    ChoiceBox* madeAtBox() const { return madeAt_; }
    QDateEdit* dateField() const { return date_; }
    QLineEdit* runNumberField() const { return runNumber_; }
    QLineEdit* labourField() const { return labour_; }
    QLineEdit* narrationField() const { return narration_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* mainButton() const { return main_; }
    const std::vector<ComponentRow>& rows() const { return rows_; }
    // Each row as "component | quantity | from" (from is left out in bill-of-materials mode).
    QStringList rowTexts() const;
    QString errorText() const;
    QStringList shortfallTexts() const;
    QString successText() const;
    // The line saying whether the rows came from a bill of materials; empty until it is known.
    QString bomHintText() const;
    QStringList historyTexts() const;
    // The sentence shown in place of the panel when there is not enough to make anything with.
    QString placeholderText() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void rebuild();
    void setMode(bool billOfMaterials);
    void chooseItem(int index);
    void loadBom();
    void setRows(const std::vector<BomLine>& lines, std::optional<std::int64_t> godownId);
    void addRow(std::optional<std::int64_t> itemId, std::optional<std::int64_t> godownId, const QString& quantity);
    void fillRowChoices(ComponentRow& row);
    void retireRow(QWidget* rowWidget);
    void loadHistory();
    void showHistory();
    void proposeNumber();
    void clearMessages();
    void showShortfalls(const std::vector<QString>& lines);
    // A refusal and its shortfalls go once the user changes what they were about.
    void clearRefusal();
    void setBusy(bool busy);
    void recordRun();
    void saveBom();
    // The rows as (component, location, quantity), or nothing after showing why not.
    std::optional<std::vector<RunComponentInput>> readRows();
    void showRefusal(std::exception_ptr error);
    QString itemName(std::int64_t id) const;
    QString locationName(std::int64_t id) const;

    AppContext& context_;
    CompanyScope& scope_;
    std::vector<StockItem> items_;
    WatchedValue<std::vector<Godown>> locations_;
    WatchedValue<std::vector<ProductionRunSummary>> history_;
    WatchedValue<std::vector<Currency>> currencies_;

    bool billOfMaterials_ = false;
    std::optional<std::int64_t> madeItem_;
    std::optional<std::int64_t> madeAtLocation_;
    QDate runDate_;
    std::vector<ComponentRow> rows_;
    std::vector<ComponentRow> retired_;
    std::optional<bool> hasBom_;
    bool busy_ = false;
    bool bomLoadedOnce_ = false;

    QWidget* state_;
    QVBoxLayout* stateLayout_;
    QWidget* form_;
    QPushButton* runMode_;
    QPushButton* bomMode_;
    FormField* itemField_;
    ChoiceBox* item_;
    QWidget* batchLine_;
    FormField* batchField_;
    QLineEdit* batch_;
    QWidget* runLines_;
    FormField* quantityLabel_;
    QLineEdit* quantity_;
    FormField* madeAtField_;
    ChoiceBox* madeAt_;
    FormField* dateLabel_;
    QDateEdit* date_;
    FormField* runNumberLabel_;
    QLineEdit* runNumber_;
    StyledLabel* bomHint_;
    StyledLabel* componentsHeading_;
    QVBoxLayout* rowsLayout_;
    QPushButton* add_;
    QWidget* costLines_;
    FormField* labourLabel_;
    QLineEdit* labour_;
    FormField* narrationLabel_;
    QLineEdit* narration_;
    StyledLabel* error_;
    QVBoxLayout* shortfalls_;
    StyledLabel* success_;
    QPushButton* main_;
    QWidget* historyPart_;
    StyledLabel* historyHeading_;
    QFrame* divider_;
    QVBoxLayout* historyRows_;
};
