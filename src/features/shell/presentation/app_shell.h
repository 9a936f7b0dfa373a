#pragma once

#include <QWidget>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The window's content once an operator has signed in. For now it names the open company and
// offers signing out and switching company; the workspace with its tabs comes in its place.
class AppShell : public QWidget {
    Q_OBJECT

public:
    AppShell(AppContext& context, CompanyScope& scope, QWidget* parent);

    QPushButton* signOutButton() const { return signOut_; }
    QPushButton* switchCompanyButton() const { return switchCompany_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    AppContext& context_;
    CompanyScope& scope_;
    StyledLabel* company_;
    QPushButton* signOut_;
    QPushButton* switchCompany_;
};
