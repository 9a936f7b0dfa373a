#pragma once

#include "data/db/enums.h"

#include <QWidget>

#include <optional>

class AppContext;
class CompanyScope;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StyledLabel;
class WorkspaceController;

// The searchable menu of every destination, in seven sections with their shortcut texts: the side
// panel of the wide window and the content of the narrow window's drawer. It hides what the role
// may not open, filters its labels by what is typed, and carries the language and theme switches.
class GatewaySidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 260;

    GatewaySidebar(AppContext& context, CompanyScope& scope, WorkspaceController& workspace, QWidget* parent);

    void setRole(std::optional<OperatorRole> role);
    // As new: no search text, the list at its top.
    void reset();

    QLineEdit* searchField() const { return search_; }
    // The sections shown, each as its title followed by its item labels.
    QList<QStringList> shownSections() const;
    // The item row with this label, or none when it is not shown.
    QWidget* item(const QString& label) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    AppContext& context_;
    CompanyScope& scope_;
    WorkspaceController& workspace_;
    std::optional<OperatorRole> role_;
    QString query_;

    StyledLabel* product_;
    StyledLabel* company_;
    QLineEdit* search_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QToolButton* language_;
    StyledLabel* languageCode_;
    QToolButton* theme_;
    QList<QStringList> shown_;
    QHash<QString, QWidget*> items_;
};
