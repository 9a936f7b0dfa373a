#pragma once

#include "data/nlq/semantic_query_parser.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class AppContext;
class CompanyScope;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The keyboard user's way to every screen: one search field over the registered commands, in the
// registry's order. Enter runs the first match; when nothing matches, a question about vouchers
// is offered instead (start a voucher, or list vouchers).
class CommandPalette : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 420;

    // `host` is the shell: it places the palette and hosts the search results after it closes.
    CommandPalette(AppContext& context, CompanyScope& scope, QWidget* host);
    ~CommandPalette() override;

    QLineEdit* searchField() const { return search_; }
    // The labels of the lines shown now, in order (the suggestion's summary when it is shown).
    QStringList lineTexts() const;
    // The parsed question behind the suggestion line, when it is shown.
    const std::optional<SemanticQueryResult>& suggestion() const { return suggestion_; }

    // Enter: the first match, else the question, else nothing.
    void runFirst();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void invokeCommand(int index);
    void runQuestion(const SemanticQueryResult& question);
    void place();

    AppContext& context_;
    CompanyScope& scope_;
    QPointer<QWidget> host_;
    QPointer<QWidget> barrier_;
    QLineEdit* search_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* lines_;
    std::vector<int> shownCommands_;
    std::optional<SemanticQueryResult> suggestion_;
};

// Opens the palette over the window of `host` without blocking; it deletes itself on closing.
CommandPalette* showCommandPalette(AppContext& context, CompanyScope& scope, QWidget* host);

// Lists the vouchers a question asks for in a dialog over `host`, once they are read; nothing is
// shown when `host` has gone meanwhile, and a failed read reaches the uncaught-error notice.
void showVoucherQueryResults(AppContext& context, CompanyScope& scope, QWidget* host, const SemanticQueryResult& question);
