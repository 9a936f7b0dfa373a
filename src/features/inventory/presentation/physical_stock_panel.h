#pragma once

#include "core/widgets/watched_value.h"
#include "data/repositories/physical_stock_repository.h"

#include <QDate>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class AppContext;
class ChoiceBox;
class CompanyScope;
class CountGridModel;
class FormField;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTableView;
class QVBoxLayout;
class StyledLabel;

// Records a physical count of one location on one day: every stock item with what the books
// hold there at the end of that day, a counted quantity typed for any of them and the difference
// as it is typed; below, the earlier counts with what they found short and over. The book figures
// and the history are read again after every change of the books.
class PhysicalStockPanel : public QWidget {
    Q_OBJECT

public:
    PhysicalStockPanel(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~PhysicalStockPanel() override;

    // Whether the location list has arrived (the rest of the panel follows it).
    bool isLoaded() const { return locations_.isLoaded() || locations_.error(); }
    bool bookLinesLoaded() const { return bookLines_.isLoaded(); }
    bool historyLoaded() const { return history_.isLoaded(); }

    ChoiceBox* locationBox() const { return location_; }
    QDateEdit* dateField() const { return date_; }
    QLineEdit* countNumberField() const { return number_; }
    QLineEdit* narrationField() const { return narration_; }
    QTableView* grid() const { return grid_; }
    QPushButton* recordButton() const { return record_; }
    // Each item row as "name | in books | counted | difference".
    QStringList gridTexts() const;
    // The colour role of an item's difference: "danger", "success" or "plain".
    QString differenceTone(std::int64_t itemId) const;
    QString errorText() const;
    QString successText() const;
    // Each earlier count as "number · date · location | short and over".
    QStringList historyTexts() const;
    // The sentence shown in place of the panel when there is nothing to count at, else empty.
    QString hintText() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void rebuild();
    void watchBookLines(bool newKey);
    void loadHistory();
    void showBookLines();
    void showHistory();
    void proposeNumber();
    void chooseLocation(int index);
    void chooseDate(const QDate& day);
    void clearMessages();
    void record();
    QString locationName(std::int64_t id) const;

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Godown>> locations_;
    WatchedValue<std::vector<PhysicalStockBookLine>> bookLines_;
    WatchedValue<std::vector<PhysicalStockCountSummary>> history_;
    std::optional<std::int64_t> chosenLocation_;
    QDate countDate_;
    bool recording_ = false;
    QObject* bookWatch_ = nullptr;

    QVBoxLayout* stateLayout_;
    QWidget* state_;
    QWidget* form_;
    StyledLabel* heading_;
    FormField* locationLabel_;
    ChoiceBox* location_;
    FormField* dateLabel_;
    QDateEdit* date_;
    FormField* numberLabel_;
    QLineEdit* number_;
    FormField* narrationLabel_;
    QLineEdit* narration_;
    StyledLabel* explanation_;
    QStackedLayout* bookPages_;
    QWidget* bookState_;
    QVBoxLayout* bookStateLayout_;
    CountGridModel* model_;
    QTableView* grid_;
    StyledLabel* error_;
    StyledLabel* success_;
    QPushButton* record_;
    StyledLabel* historyHeading_;
    QFrame* divider_;
    QVBoxLayout* historyRows_;
};
