/*
 * Draws six ratios as bordered boxes, each with a title, an explanation and a figure at the end.
 * The repository computes the ratios on the database's worker, and drawBody() only formats the
 * answer. Ratios arrive as optional values, and ratioText() turns a missing one into words instead
 * of a number. The figures are collected while the boxes are built, because their common width is
 * known only once the last one exists.
 */
#include "features/reports/presentation/ratio_analysis_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace report_parts;

namespace {

// The rule names the object because QLabel inherits QFrame: a bare QFrame selector would also draw
// a border round the labels inside the box. The colour is written with its alpha, so a translucent
// outline stays translucent.
QFrame* bordered(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ratioBox"));
    box->setStyleSheet(QStringLiteral("QFrame#ratioBox { border: 1px solid %1; border-radius: 10px; }")
                           .arg(AppTheme::of(parent).scheme().outline.name(QColor::HexArgb)));
    return box;
}

}  // namespace

RatioAnalysisView::RatioAnalysisView(AppContext& context, CompanyScope& scope, QWidget* parent) : ReportViewBase(context, scope, parent) {
    setObjectName(QStringLiteral("ratioAnalysisView"));
    // The query captures the repository alone, so nothing of the view is read on the worker.
    ReportsRepository& reports = scope.reports();
    ratios_ = watchReport<RatioAnalysisResult>([&reports] { return reports.ratioAnalysis(); });
}

// 1.5 with an empty suffix gives "1.50", and 37.5 with "%" gives "37.50%". A missing value returns
// before the suffix is added, so no percent sign follows the words. The number is written with a
// decimal point and western digits in either language, as QString::number ignores the locale.
QString RatioAnalysisView::ratioText(const AppLocalizations& l, const std::optional<double>& value, const QString& suffix) {
    if (!value) return l.text(QStringLiteral("Not available"), QStringLiteral("غير متاح"));
    return QString::number(*value, 'f', 2) + suffix;
}

// The currency is ignored, since ratios and percentages carry none, so this report is drawn even
// when no base currency is set up.
void RatioAnalysisView::drawBody(QVBoxLayout* layout, const std::optional<Currency>&) {
    const AppLocalizations& l = l10n();
    const WatchedValue<RatioAnalysisResult>& result = ratios_->value();
    if (showState(result, layout)) return;
    auto* list = new QWidget(layout->parentWidget());
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);

    // One missing side is enough for the notice, because both ratios divide current assets by
    // current liabilities. The boxes below are drawn all the same.
    if (!result->hasCurrentAssetGroups || !result->hasCurrentLiabilityGroups) {
        QFrame* notice = bordered(list);
        auto* noticeLayout = new QVBoxLayout(notice);
        noticeLayout->setContentsMargins(14, 12, 14, 12);
        const QString text = l.text(
            QStringLiteral("Current Ratio and Quick Ratio need at least one asset group and one liability group marked \"Current\" "
                           "(Ledgers → select a group → tick Current asset/liability). Until then they show as not available, rather "
                           "than a number that would be guessed."),
            QStringLiteral("تحتاج النسبة المتداولة والنسبة السريعة إلى مجموعة أصول واحدة ومجموعة خصوم واحدة على الأقل مُعلّمة كـ\"متداولة\" "
                           "(الحسابات ← اختر مجموعة ← فعّل أصل/التزام متداول). وإلى أن يتم ذلك تظهران كغير متاحة بدلاً من رقم مُخمَّن."));
        auto* label = new StyledLabel(text, TextStyles::body(), notice);
        label->setObjectName(QStringLiteral("currentGroupsNotice"));
        label->setWordWrap(true);
        noticeLayout->addWidget(label);
        column->addWidget(notice);
    }

    // In both arrays index 0 is the English text and index 1 the Arabic one, the order in which
    // they are handed to l.text() below.
    struct Tile {
        std::optional<double> value;
        const char* title[2];
        const char* explanation[2];
        const char* suffix;
    };
    const Tile tiles[] = {
        {result->currentRatio, {"Current Ratio", "النسبة المتداولة"},
         {"Current assets ÷ current liabilities — can this company cover what it owes soon?",
          "الأصول المتداولة ÷ الخصوم المتداولة — هل تستطيع الشركة تغطية ما عليها قريباً؟"}, ""},
        {result->quickRatio, {"Quick Ratio", "النسبة السريعة"},
         {"(Current assets − stock) ÷ current liabilities — the same test, without counting on selling stock.",
          "(الأصول المتداولة − المخزون) ÷ الخصوم المتداولة — الاختبار نفسه دون الاعتماد على بيع المخزون."}, ""},
        {result->debtToEquityRatio, {"Debt-to-Equity", "الدين إلى حقوق الملكية"},
         {"Total liabilities ÷ total equity — how much of the business is financed by debt vs. owners.",
          "إجمالي الخصوم ÷ إجمالي حقوق الملكية — ما نسبة تمويل النشاط بالدين مقابل تمويل الملاك."}, ""},
        {result->grossMarginPercent, {"Gross Profit Margin", "هامش الربح الإجمالي"},
         {"(Income − cost of goods sold) ÷ income — profit before overheads, as a percentage.",
          "(الإيرادات − تكلفة البضاعة المباعة) ÷ الإيرادات — الربح قبل المصروفات العامة، كنسبة مئوية."}, "%"},
        {result->netMarginPercent, {"Net Profit Margin", "هامش صافي الربح"},
         {"Net profit ÷ income — what share of every unit of revenue is actual profit.",
          "صافي الربح ÷ الإيرادات — كم يمثل الربح الفعلي من كل وحدة إيراد."}, "%"},
        {result->returnOnEquityPercent, {"Return on Equity", "العائد على حقوق الملكية"},
         {"Net profit ÷ total equity — how hard the owners' own money is working.",
          "صافي الربح ÷ إجمالي حقوق الملكية — مدى كفاءة عمل أموال الملاك."}, "%"},
    };
    std::vector<StyledLabel*> figures;
    for (const Tile& tile : tiles) {
        // The texts are narrow literals with Arabic and signs beyond Latin-1, so they are decoded
        // as UTF-8. The suffix is only ever empty or a percent sign, for which Latin-1 is enough.
        const QString title = l.text(QString::fromUtf8(tile.title[0]), QString::fromUtf8(tile.title[1]));
        const QString value = ratioText(l, tile.value, QString::fromLatin1(tile.suffix));
        QFrame* box = bordered(list);
        // The property is what rowTexts() in the base collects, so each box counts as one row, for
        // example "Quick Ratio | 1.25". The explanation is left out of it.
        box->setProperty("rowText", title + QStringLiteral(" | ") + value);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(14, 10, 14, 10);
        boxLayout->setSpacing(16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledLabel(title, [](const AppTheme& t) {
            TextStyle s = t.textTheme().bodyMedium;
            s.weight = 600;
            return s;
        }, box));
        auto* explanation = new StyledLabel(l.text(QString::fromUtf8(tile.explanation[0]), QString::fromUtf8(tile.explanation[1])),
                                            TextStyles::labelSmall(), box);
        // Wrapping lets a long explanation grow downwards instead of pushing the figure out of a
        // narrow window.
        explanation->setWordWrap(true);
        texts->addWidget(explanation);
        // The texts hold the only stretch, so they take the spare width and the figure keeps just
        // the width it asks for.
        boxLayout->addLayout(texts, 1);
        auto* figure = new StyledLabel(value, [](const AppTheme& t) {
            TextStyle s = t.typography().figure;
            s.weight = 600;
            return s;
        }, box);
        // AlignAbsolute stops Qt from mirroring the alignment in a right-to-left layout, where
        // AlignRight alone would mean the left edge.
        figure->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        boxLayout->addWidget(figure);
        figures.push_back(figure);
        column->addWidget(box);
    }
    // The figures end by their last digit on one line, at the right in either direction: each is as
    // wide as the widest of them.
    int widest = 0;
    // This is a second pass because the widest figure may come last. Hints of 40, 52 and 70 pixels
    // give all three a minimum of 70; the words for a missing value count like the numbers.
    for (const StyledLabel* figure : figures) widest = std::max(widest, figure->sizeHint().width());
    for (StyledLabel* figure : figures) figure->setMinimumWidth(widest);
    // The stretch takes the spare height, so the boxes stay together at the top.
    column->addStretch();
    layout->addWidget(scrolling(list, layout->parentWidget()), 1);
}
