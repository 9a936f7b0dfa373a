/*
 * Draws one scrolling page: sentences that say what was added together and at which rates, then
 * the figures themselves. The constructor registers the computation with watchReport, and drawBody
 * later reads whatever summary_ holds and builds the widgets from it. No sums are done here: each
 * figure is shown as the summary carries it. An empty optional as the result stands for a company
 * without subsidiaries, which gets a sentence in place of figures.
 */
#include "features/reports/presentation/consolidated_summary_view.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_repository.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

using namespace report_parts;

ConsolidatedSummaryView::ConsolidatedSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent)
    : ReportViewBase(context, scope, parent) {
    setObjectName(QStringLiteral("consolidatedSummaryView"));
    const CompanyRepository& companies = context.companies();
    AppDatabase& books = scope.database();
    // The id is read once, when the view is built, and copied into the computation below, so each
    // recomputation asks about the same company. With no company open, 0 is used.
    const std::int64_t companyId = scope.state().companyId.value_or(0);
    // The repository and the database are captured by reference and used at each recomputation, so
    // both have to outlive the watch. The optional keeps "no subsidiaries" apart from a summary
    // whose figures happen to be zero.
    summary_ = watchReport<std::optional<ConsolidatedSummary>>([&companies, &books, companyId]() -> std::optional<ConsolidatedSummary> {
        if (companies.subsidiariesOf(companyId).empty()) return std::nullopt;
        return companies.consolidatedSummary(companyId, &books);
    });
}

QString ConsolidatedSummaryView::rateText(double rate) {
    // Six decimals with 'f' put a decimal point in every finite rate, and that point stops the
    // loop below before it reaches the digits of the whole part: 10 becomes "10.000000", then
    // "10.", then "10". A rate that rounds to zero at six decimals comes out as "0".
    QString text = QString::number(rate, 'f', 6);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// The checks run from the outside in: a base currency, then a result to read, then a summary
// inside that result. Each one that fails draws its own message and ends the drawing, so the code
// after them can dereference without asking again.
void ConsolidatedSummaryView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    if (!base) return showCentredText(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), layout);
    const WatchedValue<std::optional<ConsolidatedSummary>>& result = summary_->value();
    if (showState(result, layout)) return;
    if (!result->has_value()) {
        return showCentredText(
            l.text(QStringLiteral("This company has no subsidiaries. When a new company is created with this one as its parent, it is included here."),
                   QStringLiteral("لا توجد شركات تابعة لهذه الشركة. عند إنشاء شركة جديدة وتحديد هذه الشركة أمًّا لها، تُدرج هنا.")),
            layout);
    }
    // The first star reaches the watched result, the second the summary inside its optional. Both
    // were checked above, and the reference is used only during this drawing.
    const ConsolidatedSummary& s = **result;
    auto* list = new QWidget(layout->parentWidget());
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(6);
    // Adds one wrapped sentence to the column. The object name tells the kinds of sentence apart,
    // and the plain text is also kept in the "rowText" property, where it can be read without
    // knowing the label's type.
    const auto paragraph = [&](const QString& text, StyledLabel::StylePicker style, const QString& name) {
        auto* label = new StyledLabel(text, std::move(style), list);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setProperty("rowText", text);
        column->addWidget(label);
    };
    const QString count = QString::number(s.companiesIncluded);
    paragraph(l.text(QStringLiteral("Totals across %1 companies: this one and its subsidiaries. Each company's own statements are added "
                                    "together; nothing is eliminated between them.").arg(count),
                     QStringLiteral("مجاميع %1 من الشركات: هذه الشركة وشركاتها التابعة. تُجمع القوائم الخاصة بكل شركة معًا، ولا يُستبعد شيء بينها.")
                         .arg(count)),
              TextStyles::body(), QStringLiteral("totalsLine"));
    // Days stand in isolates in the Arabic sentences, where they otherwise read from day to year.
    const QString asOf = isolatedIn(l.language(), dateLabel(s.asOf));
    // The rule of translation and the rates used appear only when a subsidiary was in fact
    // translated. Otherwise the page goes straight from the totals sentence to what follows.
    if (!s.translatedSubsidiaries.empty()) {
        paragraph(l.text(QStringLiteral("Subsidiaries in another currency are translated as IAS 21 requires: assets, liabilities and equity at "
                                        "the closing rate on %1, income and expenses at the average of the rates in force during their fiscal year.")
                             .arg(asOf),
                         QStringLiteral("تُحوَّل الشركات التابعة التي تستخدم عملة أخرى وفق معيار IAS 21: الأصول والالتزامات وحقوق الملكية بسعر الإقفال في "
                                        "%1، والإيرادات والمصروفات بمتوسط الأسعار السارية خلال سنتها المالية.")
                             .arg(asOf)),
                  TextStyles::body(), QStringLiteral("translationLine"));
        for (const TranslatedSubsidiary& t : s.translatedSubsidiaries) {
            const QString closing = rateText(t.closingRate), date = isolatedIn(l.language(), dateLabel(t.closingDate)), average = rateText(t.averageRate);
            // All five values go into one arg call, which fills the places in a single pass. With
            // chained calls, a company name containing "%2" would have its own text replaced by
            // the next value.
            paragraph(l.text(QStringLiteral("%1 (%2): closing rate %3 from %4, average rate %5")
                                 .arg(isolatedWhereRightToLeft(t.name), t.currencyIsoCode, closing, date, average),
                             QStringLiteral("%1 (%2): سعر الإقفال %3 بتاريخ %4، ومتوسط السعر %5")
                                 .arg(isolatedIn(l.language(), t.name), t.currencyIsoCode, closing, date, average)),
                      TextStyles::secondary(), QStringLiteral("translatedSubsidiary"));
        }
    }
    // Names the subsidiaries missing from the figures below, in the theme's warning colour, before
    // the reader reaches those figures. The colour is picked from the theme handed to the
    // function, not fixed here.
    if (!s.notIncluded.isEmpty()) {
        const QString names = joinedWhereRightToLeft(s.notIncluded, QStringLiteral(", "));
        paragraph(l.text(QStringLiteral("Not included, because this company has no exchange rate for their currency on or before %1: %2. "
                                        "Record that currency's rate in this company to include them.").arg(asOf, names),
                         QStringLiteral("غير مدرجة، لأنه لا يوجد في هذه الشركة سعر صرف لعملتها في %1 أو قبله: %2. سجّل سعر تلك العملة في هذه الشركة لإدراجها.")
                             .arg(asOf, names)),
                  [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().warning); }, QStringLiteral("notIncludedLine"));
    }
    column->addSpacing(8);
    // One flag sets both of the line's last two switches, so a row is either plain or emphasised
    // in both respects. Only the net profit asks for it.
    const auto figureRow = [&](const QString& label, const BigInt& amount, bool bold) {
        column->addWidget(statementLine({label, money(amount), bold, bold}, list));
    };
    figureRow(l.text("Total Assets", "إجمالي الأصول"), s.totalAssetsMinor, false);
    figureRow(l.text("Stock-in-Hand", "المخزون المتوفر"), s.stockInHandMinor, false);
    figureRow(l.text("Total Liabilities & Equity", "إجمالي الخصوم وحقوق الملكية"), s.totalLiabilitiesAndEquityMinor, false);
    column->addWidget(divider(list));
    figureRow(l.text("Total Income", "إجمالي الإيرادات"), s.totalIncomeMinor, false);
    figureRow(l.text("Total Expenses", "إجمالي المصروفات"), s.totalExpensesMinor, false);
    figureRow(l.text("Net Profit", "صافي الربح"), s.netProfitMinor, true);
    // Shown on the same condition as the translation sentences above, so the row never appears
    // without the rates that explain it.
    if (!s.translatedSubsidiaries.empty()) {
        figureRow(l.text("Currency translation difference (other comprehensive income)", "فروق ترجمة العملات (الدخل الشامل الآخر)"),
                  s.currencyTranslationDifferenceMinor, false);
    }
    // The stretch takes the spare height, which keeps the rows together at the top when the page
    // is taller than its content.
    column->addStretch();
    layout->addWidget(scrolling(list, layout->parentWidget()), 1);
}
