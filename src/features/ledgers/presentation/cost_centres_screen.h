#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/cost_centres_table.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The cost centres: a flat list by name with a switch for each centre's active flag, and a form
// that adds one, optionally under another. Writes go through the cost-centre repository, whose
// guard refuses a viewer.
class CostCentresScreen : public QWidget {
    Q_OBJECT

public:
    CostCentresScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~CostCentresScreen() override;

    bool isLoaded() const { return centres_.isLoaded(); }
    QPushButton* newButton() const { return new_; }
    // The create form while open ("createCostCentreForm"), else none.
    QWidget* form() const { return form_; }
    // Each row as "name" or "name / Under parent", in order.
    QStringList rowTexts() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void showList();
    void openForm();
    // The form closed: with the cost centre it created, or none when cancelled.
    void closeForm(std::optional<std::int64_t> created);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<CostCentre>> centres_;
    StyledLabel* title_;
    StyledLabel* explanation_;
    QPushButton* new_;
    QVBoxLayout* formSlot_;
    QWidget* form_ = nullptr;
    QWidget* list_;
    QVBoxLayout* rows_;
    KeptRowFocus keptFocus_;
};
