/*
 * Answers a parsed question about vouchers. showVoucherQueryResults submits a read that fills a
 * VoucherQueryAnswer with the matches and one display currency, and the completion callback passes
 * that answer to showResultsDialog. Amounts stay in minor units until amountText formats them
 * while the lines are built. The question is copied into the callbacks, so the caller's own object
 * may be gone by the time the read ends.
 */
#include "features/shell/presentation/command_palette/command_palette.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/register_results.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct VoucherQueryAnswer {
    std::vector<VoucherMatch> matches;
    // The base currency, else the first; none in a company without currencies.
    std::optional<Currency> displayCurrency;
};

// Without a currency the number of decimal places is unknown, so the bare minor units are printed:
// 12345 stands for 123.45 with two decimal places, but is shown as 12345 here.
QString amountText(const BigInt& minor, const std::optional<Currency>& currency) {
    if (!currency) return bigIntToString(minor);
    return Money(minor, currency->decimalPlaces, currency->symbol).format();
}

QWidget* matchLine(const AppLocalizations& l, const VoucherMatch& match, const std::optional<Currency>& currency,
                   QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("voucherMatch"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new StyledLabel(voucherTypeLabel(l.language(), match.voucherType) + QStringLiteral(" — ") + match.voucherNumber,
                                     TextStyles::body(), line));
    // The day is taken after conversion to local time, so a value held as 22:30 UTC shows the
    // following day at UTC+3.
    QString subtitle = leftToRightRun(match.voucherDate.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    if (match.isPendingApproval) subtitle += QStringLiteral(" · ") + l.text("Held for approval", "بانتظار الاعتماد");
    texts->addWidget(new StyledLabel(subtitle, TextStyles::secondary(), line));
    // The stretch gives the spare width to the texts, which pushes the amount to the far edge of
    // the line.
    row->addLayout(texts, 1);
    row->addWidget(new StyledLabel(amountText(match.amountMinor, currency), TextStyles::bodyStrong(), line));
    return line;
}

void showResultsDialog(QWidget* host, const SemanticQueryResult& question, const VoucherQueryAnswer& answer) {
    const AppLocalizations& l = AppLocalizations::require(host);
    auto* dialog = new QDialog(host);
    dialog->setObjectName(QStringLiteral("voucherQueryResults"));
    // open() below returns at once and nobody keeps the pointer, so closing has to free the
    // dialog; if the host is destroyed first, it goes as the host's child.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(literal_text::windowTitle(question.summary));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(new StyledLabel(question.summary, TextStyles::heading(), dialog));
    if (answer.matches.empty()) {
        layout->addWidget(new StyledLabel(l.text("No matching vouchers found.", "لا توجد مستندات مطابقة."), TextStyles::body(), dialog));
    } else {
        auto* scroll = new QScrollArea(dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        // The lines are text alone: the list is a Tab stop of its own, drawn with the ring, so that
        // the keyboard can scroll it.
        scroll->setProperty("keyboardScrolled", true);
        scroll->setWidgetResizable(true);
        auto* list = new QWidget(scroll);
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 8, 0);
        for (const VoucherMatch& match : answer.matches) lines->addWidget(matchLine(l, match, answer.displayCurrency, list));
        lines->addStretch();
        scroll->setWidget(list);
        // Measured after the lines are added. A list 200 pixels high gives a minimum of 208, while
        // one of 900 is capped at 360 and scrolls.
        scroll->setMinimumHeight(qMin(360, list->sizeHint().height() + 8));
        layout->addWidget(scroll, 1);
    }
    auto* close = new QPushButton(l.text("Close", "إغلاق"), dialog);
    close->setObjectName(QStringLiteral("closeResults"));
    close->setAutoDefault(true);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(close);
    layout->addLayout(actions);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // 480 pixels of content plus the 24 pixel margin on both sides, 528 in all.
    dialog->setFixedWidth(480 + 48);
    dialog->open();
    // Starts the keyboard on Close, so that Enter dismisses the results without tabbing past the
    // list.
    close->setFocus();
}

}  // namespace

void showVoucherQueryResults(AppContext& context, CompanyScope& scope, QWidget* host, const SemanticQueryResult& question) {
    // The callbacks hold the scope by pointer and the context by reference, so both must outlive
    // the read.
    CompanyScope* books = &scope;
    QPointer<QWidget> shownOn(host);
    scope.database().submit<VoucherQueryAnswer>(
        host,
        [books, question] {
            VoucherQueryAnswer answer;
            answer.matches = books->reports().vouchersMatching(question.amountOver, question.amountMinor,
                                                               question.pendingOnly, question.voucherType);
            const std::vector<Currency> currencies = books->currencies().currencies();
            // The first currency flagged as base wins, otherwise the first in the list. An empty
            // list leaves displayCurrency unset, which amountText accepts.
            const auto base = std::find_if(currencies.begin(), currencies.end(), [](const Currency& c) { return c.isBaseCurrency; });
            if (base != currencies.end()) {
                answer.displayCurrency = *base;
            } else if (!currencies.empty()) {
                answer.displayCurrency = currencies.front();
            }
            return answer;
        },
        [shownOn, question](VoucherQueryAnswer answer) {
            if (shownOn) showResultsDialog(shownOn, question, answer);
        },
        [&context](std::exception_ptr error) { context.uncaughtErrors().report(error); });
}
