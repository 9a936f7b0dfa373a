#pragma once

#include "data/db/registry/app_registry_database.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppContext;
class DateField;
class FormField;
class QComboBox;
class QLineEdit;
class QPushButton;
class StyledLabel;

// The form that creates a company with its first fiscal year and opens it.
class CreateCompanyForm : public QWidget {
    Q_OBJECT

public:
    struct CurrencyChoice {
        QString code;
        QString symbol;
    };
    // The currencies offered, in this order.
    static const std::vector<CurrencyChoice>& currencyChoices();
    // The base currency proposed: the program serves Saudi companies.
    static inline const QString kDefaultCurrency = QStringLiteral("SAR");

    // The day before the same calendar date one year later (29 Feb 2024 gives 28 Feb 2025).
    static QDate lastDayOf(const QDate& start);

    CreateCompanyForm(AppContext& context, std::function<void()> onCancel, QWidget* parent);

    // The companies offered as parents: shown only while at least one exists.
    void setCompanies(const std::optional<std::vector<Company>>& companies);

    QLineEdit* nameField() const { return name_; }
    QComboBox* parentField() const { return parent_; }
    QComboBox* currencyField() const { return currency_; }
    DateField* startField() const { return startDate_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    QDate start() const { return start_; }
    void setStart(const QDate& start);
    QString endsText() const;
    QString errorText() const;
    bool isCreating() const { return creating_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void createCompany(const QDate& lastDay);
    void setError(const QString& text);

    AppContext& context_;
    std::function<void()> onCancel_;
    QDate start_;
    bool creating_ = false;
    QString error_;
    bool focusedOnce_ = false;

    StyledLabel* title_;
    QLineEdit* name_;
    FormField* nameField_;
    QComboBox* parent_;
    FormField* parentField_;
    QComboBox* currency_;
    FormField* currencyField_;
    DateField* startDate_;
    FormField* startField_;
    StyledLabel* ends_;
    StyledLabel* error_label_;
    QPushButton* cancel_;
    QPushButton* create_;
};
