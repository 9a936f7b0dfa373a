#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/app_database.h"

#include <QWidget>

#include <vector>

class AppContext;
class CompanyScope;
class DueRecurringVoucherTile;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// Recurring voucher templates: the ones due now, each with its Post button, every template with
// a switch for its active flag, and the form that creates a template. Nothing posts by itself.
class RecurringVouchersScreen : public QWidget {
    Q_OBJECT

public:
    RecurringVouchersScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~RecurringVouchersScreen() override;

    bool isLoaded() const { return currencies_.isLoaded() && templates_.isLoaded(); }
    QPushButton* newButton() const { return new_; }
    // The create form while shown ("createTemplateForm"), else none.
    QWidget* form() const { return form_; }
    // Each template row as "name / subtitle", in order.
    QStringList rowTexts() const;
    // The template ids of the due tiles, in order.
    std::vector<std::int64_t> dueTemplateIds() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    // The due tiles shown, in order.
    std::vector<DueRecurringVoucherTile*> dueTiles() const;
    void showList();
    void showRows();
    void openForm();
    // Takes the form away; the focus goes to New Template when the keyboard was working in it.
    void closeForm(bool keyboardInForm);
    void watchDue();

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<RecurringVoucherTemplate>> templates_;
    WatchedValue<std::vector<RecurringVoucherTemplate>> due_;
    QObject* dueWatchOwner_ = nullptr;
    StyledLabel* title_;
    StyledLabel* explanation_;
    QPushButton* new_;
    QVBoxLayout* formSlot_;
    QWidget* form_ = nullptr;
    QWidget* list_;
    QVBoxLayout* rows_;
    KeptRowFocus keptFocus_;
};
