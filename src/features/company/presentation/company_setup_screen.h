#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/registry/app_registry_database.h"

#include <QVariant>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class AppContext;
class CardGrid;
class CreateCompanyForm;
class ProgressRing;
class QFrame;
class QPushButton;
class StyledLabel;

// The company gateway: the window's content while no company fiscal year is open. It lists the
// companies as cards, opens the one picked in its open year, offers the way back to the company
// left last, and holds the form that creates a new company.
class CompanySetupScreen : public QWidget {
    Q_OBJECT

public:
    CompanySetupScreen(AppContext& context, QWidget* parent);

    // For tests and screenshots: what the screen shows.
    CardGrid* grid() const { return grid_; }
    CreateCompanyForm* form() const { return form_; }
    QPushButton* backButton() const { return back_; }
    bool isFormShown() const { return form_ != nullptr; }
    bool hasCompanies() const { return companies_.isLoaded(); }

    void openCompany(std::int64_t companyId);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void showCompanies();
    void showForm(bool shown);
    QWidget* companyCard(const Company& company);
    QWidget* newCompanyCard();
    // Gives the keyboard to the card whose "companyId" is `companyId` (an empty one on the new
    // company's card), or to the first card when there is no such card, unless a control of this
    // screen holds it already; nothing when no card is asked for.
    void focusCard(const std::optional<QVariant>& companyId);
    // The card of the company left last, if any.
    std::optional<QVariant> companyLeftLast() const;

    AppContext& context_;
    WatchedValue<std::vector<Company>> companies_;

    QPushButton* back_;
    StyledLabel* prompt_;
    ProgressRing* loading_;
    StyledLabel* failure_;
    CardGrid* grid_;
    QFrame* divider_;
    CreateCompanyForm* form_ = nullptr;
    QWidget* column_;
    // Until a card has taken the keyboard once, the screen gives it the card of the company left
    // last (the first card where that one is gone) as soon as the cards are shown.
    bool isFocusPending_ = true;
};
