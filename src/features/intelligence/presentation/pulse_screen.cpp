/*
 * Shows the financial health score, the components it is made of and those left out. recompute()
 * submits a job that runs the engine and gives back a score, or nothing when the engine throws;
 * the result or error lands in pulse_ and leads to rebuild(), which empties the body and fills it
 * again. rebuild() starts no computation, so it can run at any moment, even before the first
 * answer, when it shows a progress ring. The texts kept in members are cleared and refilled in the
 * same pass, so they follow what the widgets show.
 */
#include "features/intelligence/presentation/pulse_screen.h"

#include "app/app_context.h"
#include "core/localization/engine_message_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/intelligence/pulse_engine.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

constexpr int kColumnWidth = 900;

// A one-line label that cuts its text with an ellipsis when the room is too narrow, and keeps
// the whole text as its tool tip.
class ElidingLabel : public StyledLabel {
public:
    ElidingLabel(QString text, StylePicker picker, QWidget* parent) : StyledLabel(std::move(picker), parent), full_(std::move(text)) {
        // Ignored lets the layout make the label narrower than its text. With a policy that heeds
        // the size hint, a long text would claim its full width and push the table wider instead
        // of being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setToolTip(full_);
        elide();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        StyledLabel::resizeEvent(event);
        elide();
    }
    bool event(QEvent* event) override {
        const bool handled = StyledLabel::event(event);
        // A new font changes the width of the text without any resize, so the cut is made again.
        // The base class handles the event first.
        if (event->type() == QEvent::FontChange) elide();
        return handled;
    }

private:
    void elide() {
        // The floor of 40 is the minimum width set in the constructor. The cut always starts from
        // full_, so text lost in a narrow window comes back when it widens.
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 40));
        // Setting a label's text makes its layout measure again, which can bring another resize;
        // skipping an unchanged text keeps that from going round.
        if (shown != text()) setText(shown);
    }

    QString full_;
};

StyledLabel::StylePicker muted() { return TextStyles::secondary(); }

QString weightText(const AppLocalizations& l, double appliedWeight) {
    // The weight is a fraction of one, rounded to a whole percent: 0.125 gives 12.5 and shows as
    // 13%. Rounded weights need not add up to 100, as three equal thirds show 33% each.
    const QString percent = QString::number(std::llround(appliedWeight * 100)) + u'%';
    return l.text("Weight ", "الوزن ") + percent;
}

}  // namespace

PulseScreen::PulseScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("pulseScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new QVBoxLayout;
    body_->setSpacing(14);
    layout->addLayout(body_);
    layout->addStretch();
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, &PulseScreen::recompute);
    // Which components count depends on the role of whoever is signed in.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, &PulseScreen::recompute);
    recompute();
    // The first job has only been submitted at this point, so this fills the body for the time
    // until it answers.
    rebuild();
}

QString PulseScreen::componentLabel(const AppLocalizations& l, PulseComponent component) {
    // The component that breaks out takes the return after the switch; one added later without a
    // case would be labelled as payables health.
    switch (component) {
    case PulseComponent::liquidity: return l.text("Liquidity", "السيولة");
    case PulseComponent::profitability: return l.text("Profitability", "الربحية");
    case PulseComponent::receivablesHealth: return l.text("Receivables health", "سلامة الذمم المدينة");
    case PulseComponent::expenseControl: return l.text("Expense control", "ضبط المصروفات");
    case PulseComponent::bankReconciliation: return l.text("Bank reconciliation", "التسوية البنكية");
    case PulseComponent::inventoryHealth: return l.text("Inventory health", "سلامة المخزون");
    case PulseComponent::customerConcentration: return l.text("Customer concentration", "تركّز العملاء");
    case PulseComponent::payablesHealth: break;
    }
    return l.text("Payables health", "سلامة الذمم الدائنة");
}

QColor PulseScreen::bandColour(const AppTheme& theme, int score) {
    // The bounds belong to the upper band: 70 is success, 69 and 40 are warning, 39 is danger.
    if (score >= 70) return theme.semantic().success;
    if (score >= 40) return theme.semantic().warning;
    return theme.semantic().danger;
}

// Leaves the body alone, so whatever is shown stays until the answer or error arrives and calls
// rebuild(). The job captures the database, the guard and a copy of the clock rather than the
// screen, and reads the role when it runs. The database and the guard must outlive it.
void PulseScreen::recompute() {
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    const Clock clock = scope_.clock();
    db.submit<std::optional<PulseScore>>(
        this,
        [&db, &guard, clock]() -> std::optional<PulseScore> {
            // A score that cannot be worked out is said so in one sentence, never half shown.
            try {
                return PulseEngine::compute(db, guard.role(), clock);
            } catch (const std::exception&) {
                // An empty result is still a finished answer, which rebuild() tells apart from
                // having no answer yet.
                return std::nullopt;
            }
        },
        pulse_.onResult([this] { rebuild(); }), pulse_.onError([this] { rebuild(); }));
}

void PulseScreen::rebuild() {
    screen_parts::clear(body_);
    shownScore_.reset();
    scoreColour_ = QColor();
    message_.clear();
    headings_.clear();
    componentRows_.clear();
    excludedRows_.clear();
    QWidget* host = body_->parentWidget();
    const AppLocalizations& l = AppLocalizations::require(this);
    if (pulse_.error()) {
        auto* error = new ErrorState(pulse_.error(), host);
        message_ = error->message();
        return body_->addWidget(error);
    }
    if (!pulse_.isLoaded()) {
        body_->addSpacing(40);
        return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    }
    // Two values can be missing here. This one is the whole result, after a failed computation;
    // further down the result exists but its score may be absent, which gets another sentence and
    // still lists the components.
    if (!*pulse_) {
        message_ = l.text("Cannot be calculated yet", "لا يمكن احتسابه بعد");
        body_->addSpacing(40);
        return body_->addWidget(intelligence_ui::pageNotice(message_, host));
    }
    const PulseScore& pulse = **pulse_;
    const AppLanguage language = l.language();
    body_->addWidget(new StyledLabel(l.text("Financial health", "الصحة المالية"), TextStyles::heading(), host));
    auto* note = new StyledLabel(l.text("Calculated from your books. The same figures always give the same score.",
                                        "محسوبة من دفاترك. الأرقام نفسها تعطي الدرجة نفسها دائمًا."),
                                 muted(), host);
    note->setWordWrap(true);
    body_->addWidget(note);

    if (pulse.score) {
        const int score = *pulse.score;
        shownScore_ = score;
        scoreColour_ = bandColour(AppTheme::of(this), score);
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("pulseScore"));
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(0, 4, 0, 4);
        grid->setHorizontalSpacing(10);
        // The picker works out the colour from the theme it is handed, while scoreColour_ keeps
        // the one that held when the body was built.
        auto* number = new StyledLabel(QString::number(score), [score](const AppTheme& t) {
            TextStyle s = t.textTheme().displayMedium.withColor(bandColour(t, score));
            s.weight = 700;
            return s;
        }, row);
        number->setObjectName(QStringLiteral("scoreFigure"));
        grid->addWidget(number, 0, 0, Qt::AlignBaseline);
        grid->addWidget(new StyledLabel(l.text("out of 100", "من 100"), muted(), row), 0, 1, Qt::AlignBaseline);
        // An empty third column takes the spare width, so the words stay close to the number; the
        // baseline alignment sets both on one line despite their different sizes.
        grid->setColumnStretch(2, 1);
        body_->addWidget(row);
    } else {
        message_ = l.text("There is not enough recorded activity to score this company yet.",
                          "لا يوجد نشاط مُسجَّل كافٍ لتقييم هذه الشركة بعد.");
        body_->addWidget(intelligence_ui::pageNotice(message_, host));
    }

    const QList<PulseSubScore> excluded = pulse.excluded();
    // Fewer excluded than there are in total means some component counted. If all are excluded,
    // the heading and its table are left out rather than shown empty.
    if (excluded.size() < pulse.subScores.size()) {
        const QString heading = l.text("What makes up this score", "مكوّنات هذه الدرجة");
        headings_ << heading;
        body_->addSpacing(6);
        body_->addWidget(new StyledLabel(heading, TextStyles::bodyStrong(), host));
        auto* table = new QWidget(host);
        table->setObjectName(QStringLiteral("measuredComponents"));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(10);
        int r = 0;
        for (const PulseSubScore& sub : pulse.subScores) {
            // The test comes before the score is dereferenced below. A skipped component does not
            // advance r, so the table has no gaps.
            if (!sub.isMeasured()) continue;
            const QString label = componentLabel(l, sub.component);
            const QString score = QString::number(*sub.score);
            const QString weight = weightText(l, sub.appliedWeight);
            // Without evidence the cell gets an empty label and the row's text ends after its last
            // bar.
            const QString evidence = sub.evidence ? engineMessageText(language, *sub.evidence) : QString();
            grid->addWidget(new StyledLabel(label, TextStyles::body(), table), r, 0);
            auto* scoreLabel = new StyledLabel(score, TextStyles::bodyStrong(), table);
            // Figures end by their last digit on one line, at the right in either direction.
            scoreLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            grid->addWidget(scoreLabel, r, 1);
            grid->addWidget(new StyledLabel(weight, muted(), table), r, 2);
            grid->addWidget(new ElidingLabel(evidence, muted(), table), r, 3);
            componentRows_ << label + QStringLiteral(" | ") + score + QStringLiteral(" | ") + weight + QStringLiteral(" | ") + evidence;
            ++r;
        }
        // The evidence column takes the width the other three leave, and its labels cut their text
        // to fit.
        grid->setColumnStretch(3, 1);
        body_->addWidget(table);
    }
    if (!excluded.isEmpty()) {
        const QString heading = l.text("Not counted, and why", "غير محتسب، والسبب");
        headings_ << heading;
        body_->addSpacing(6);
        body_->addWidget(new StyledLabel(heading, TextStyles::bodyStrong(), host));
        auto* table = new QWidget(host);
        table->setObjectName(QStringLiteral("excludedComponents"));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(10);
        int r = 0;
        for (const PulseSubScore& sub : excluded) {
            const QString label = componentLabel(l, sub.component);
            const QString reason = sub.reason ? engineMessageText(language, *sub.reason) : QString();
            // A reason may wrap over several lines; aligning to the top keeps the component's name
            // beside the first of them.
            grid->addWidget(new StyledLabel(label, TextStyles::body(), table), r, 0, Qt::AlignTop);
            auto* reasonLabel = new StyledLabel(reason, muted(), table);
            reasonLabel->setWordWrap(true);
            grid->addWidget(reasonLabel, r, 1);
            excludedRows_ << label + QStringLiteral(" | ") + reason;
            ++r;
        }
        grid->setColumnStretch(1, 1);
        body_->addWidget(table);
    }
}

bool PulseScreen::event(QEvent* event) {
    // The engine's messages are put into words during rebuild(), so the score already held is
    // enough to show the body in a new scope.
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}
