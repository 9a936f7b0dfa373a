#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/app_database.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppContext;
class AppLocalizations;
class ChoiceBox;
class CompanyScope;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The form in which a sales or purchase order, a delivery or a receipt note is recorded: a number
// (the type's next free number is proposed), a date, an optional party, a narration and stock
// item lines. Posting clears the form for the next document of the same type; listing and
// fulfilment belong to the reference voucher browser.
class ReferenceVoucherEntryScreen : public QWidget {
    Q_OBJECT

public:
    ReferenceVoucherEntryScreen(AppContext& context, CompanyScope& scope, VoucherType type, QWidget* parent);
    ~ReferenceVoucherEntryScreen() override;

    bool isLoaded() const { return ledgers_.isLoaded() && items_.isLoaded() && godowns_.isLoaded(); }
    QLineEdit* numberField() const { return number_; }
    QPushButton* postButton() const { return post_; }
    QPushButton* addItemButton() const { return addItem_; }
    QString errorText() const;
    int lineCount() const { return int(rows_.size()); }

protected:
    bool event(QEvent* event) override;

private:
    struct LineRow {
        QWidget* box = nullptr;
        ChoiceBox* item = nullptr;
        ChoiceBox* godown = nullptr;
        QLineEdit* quantity = nullptr;
        QLineEdit* rate = nullptr;
        QPushButton* remove = nullptr;
    };

    void build();
    // The field in a labelled box whose label follows the language.
    QWidget* labelled(QWidget* field, const char* english, const char* arabic);
    void retranslate();
    void showState();
    void addRow();
    void removeRow(QWidget* box);
    void refreshRowChoices();
    void suggestNumber();
    void postVoucher();
    void setError(const QString& text);
    void setPosting(bool posting);

    AppContext& context_;
    CompanyScope& scope_;
    VoucherType type_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<StockItem>> items_;
    WatchedValue<std::vector<Godown>> godowns_;
    // Whether the keyboard was in the form when Post was pressed: the answer hands it back there.
    bool keyboardHere_ = false;
    QWidget* status_ = nullptr;
    QWidget* form_ = nullptr;
    StyledLabel* title_ = nullptr;
    QLineEdit* number_ = nullptr;
    QDateEdit* date_ = nullptr;
    ChoiceBox* party_ = nullptr;
    QLineEdit* narration_ = nullptr;
    StyledLabel* itemsHeader_ = nullptr;
    QPushButton* addItem_ = nullptr;
    StyledLabel* noItems_ = nullptr;
    QWidget* linesArea_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    StyledLabel* error_ = nullptr;
    QPushButton* post_ = nullptr;
    std::vector<LineRow> rows_;
    std::vector<std::function<void(const AppLocalizations&)>> labels_;
    bool posting_ = false;
    // The time of day a voucher takes until a day is picked, when it becomes local midnight.
    QDateTime voucherDate_;
};
