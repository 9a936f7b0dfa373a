#pragma once

#include "data/db/enums.h"
#include "features/operators/presentation/manage_operators_screen.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The window's content once an operator has signed in. For now it names the open company and
// offers what the operator may do so far: managing operators (owners only), changing one's own
// PIN, switching company and signing out, each also from the keyboard. The workspace with its
// tabs comes in its place.
class AppShell : public QWidget {
    Q_OBJECT

public:
    AppShell(AppContext& context, CompanyScope& scope, QWidget* parent);

    // The signed-in operator's role as stored now; none until the operators are read, or when the
    // operator is no longer active. A closed year opened to look at it makes everyone a viewer.
    std::optional<OperatorRole> currentRole() const { return role_; }

    QPushButton* manageOperatorsButton() const { return manageOperators_; }
    QPushButton* changePinButton() const { return changePin_; }
    QPushButton* signOutButton() const { return signOut_; }
    QPushButton* switchCompanyButton() const { return switchCompany_; }
    // The operator management screen while it is open and the role lets it show.
    ManageOperatorsScreen* manageOperatorsScreen() const { return manageScreen_; }
    // The sentence shown in place of a screen the role may not open, or empty.
    QString refusalText() const;

    void openManageOperators();

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void applyRole();

    AppContext& context_;
    CompanyScope& scope_;
    std::optional<OperatorRole> role_;
    bool isManageOpen_ = false;

    StyledLabel* company_;
    QPushButton* manageOperators_;
    QPushButton* changePin_;
    QPushButton* switchCompany_;
    QPushButton* signOut_;
    QVBoxLayout* body_;
    QPointer<ManageOperatorsScreen> manageScreen_;
    StyledLabel* refusal_;
};
