#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/intelligence/customer_collections.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <vector>

class AppContext;
class CompanyScope;
class QDialog;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
template <class T>
class ReportRecompute;

// Whom to chase first: one card per customer that owes money, highest collection priority
// first, each with its balances, payment score and trend, use of the credit limit, and a dialog
// that explains the priority. It reads the receivables again after every change of the books and
// changes nothing.
class CollectionsScreen : public QWidget {
    Q_OBJECT

public:
    CollectionsScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~CollectionsScreen() override;

    // The currencies and the receivables have answered.
    bool isLoaded() const;
    int computeCount() const;
    // What stands instead of the cards (the role's refusal, no currency, nobody owing), or empty.
    QString noticeText() const { return notice_; }
    // The sentence of a failed read, or empty.
    QString errorText() const;
    // Each card as it reads: the name, the badge, every figure as "label: value", the credit line,
    // joined by " | ", top to bottom.
    QStringList cardTexts() const { return cardTexts_; }
    // The "Why this priority" button of each card, top to bottom.
    QList<QPushButton*> whyButtons() const { return whyButtons_; }
    // The priority badge of each card, top to bottom.
    QList<QWidget*> priorityBadges() const { return badges_; }
    // The payment score figure of each card, top to bottom.
    QList<StyledLabel*> scoreLabels() const { return scores_; }
    const QList<CustomerCollections>& shownCustomers() const { return shown_; }

    // The lines of an open explanation dialog, top to bottom, each as "label | value" or a sentence.
    static QStringList dialogLines(const QDialog* dialog);
    // The dialog explaining one customer's priority, opened over `parent`.
    static QDialog* showPriorityDialog(const CustomerCollections& customer, const Currency& currency, QWidget* parent);

protected:
    bool event(QEvent* event) override;

private:
    struct Answer {
        bool denied = false;
        QList<CustomerCollections> customers;
    };

    void watch();
    void refresh();
    QWidget* card(const CustomerCollections& customer, const Currency& currency);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    ReportRecompute<Answer>* receivables_ = nullptr;
    int earlierComputes_ = 0;

    StyledLabel* title_;
    QVBoxLayout* body_;
    QWidget* errorView_ = nullptr;
    QString notice_;
    QStringList cardTexts_;
    QList<QPushButton*> whyButtons_;
    QList<QWidget*> badges_;
    QList<StyledLabel*> scores_;
    QList<CustomerCollections> shown_;
};
