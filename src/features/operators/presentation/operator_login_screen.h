#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/operators_table.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class AppContext;
class AppLocalizations;
class CompanyScope;
class QPushButton;
class QLineEdit;
class QVBoxLayout;
class StyledLabel;

// The sign-in of the open company: pick your name, type your PIN. A company without any active
// operator gets the form that creates its first owner instead. Everything works from the keyboard.
class OperatorLoginScreen : public QWidget {
    Q_OBJECT

public:
    OperatorLoginScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    enum class Mode { loading, failed, createFirst, grid, pin };
    Mode mode() const { return mode_; }
    QList<QWidget*> operatorCards() const { return cards_; }
    // The field and button of the mode shown (PIN entry or first-operator form).
    QLineEdit* field(const QString& name) const;
    QPushButton* button(const QString& name) const;
    QString errorText() const;

    // The initial shown on an operator's card: the first character of the trimmed name, or "?".
    static QString initialOf(const QString& name);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Esc steps back: from the PIN to the names, from anywhere else to the company list, as
    // Ctrl+Alt+O (switch company) does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Gives `control` the keyboard now if the page is shown, else when it next is.
    void focusWhenShown(QWidget* control);
    void rebuild();
    void showGrid();
    void showPinEntry(const Operator& op);
    void showCreateFirst();
    void showFailure();
    void backToGrid();
    void backToCompanies();
    void givePinBack();
    void signIn();
    void createFirst();
    void setBusy(bool busy);
    void setError(const QString& text);
    void retranslate();
    void clearArea();

    // The texts of the area shown, worded again whenever the language changes.
    struct Translator {
        QPointer<QObject> target;
        std::function<void(const AppLocalizations&)> apply;
    };

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Operator>> operators_;
    std::optional<Operator> selected_;
    Mode mode_ = Mode::loading;
    bool busy_ = false;
    QString error_;

    StyledLabel* company_;
    QWidget* area_;
    QVBoxLayout* areaLayout_;
    QList<QWidget*> cards_;
    QPointer<QWidget> focusOnShow_;
    std::vector<Translator> translators_;
};
