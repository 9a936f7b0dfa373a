/*
 * Draws the warning strip for a company year opened read-only and swaps that year for the
 * company's active one on request. Visibility and wording both come from the scope's state through
 * refresh(), which runs once at construction and again on each UI scope change. A click on the
 * button looks up the active year, opens its database and hands both to the active company
 * controller; a failure on the way is reported and leaves the current year in place.
 */
#include "features/shell/presentation/closed_year_banner.h"

#include "app/app_context.h"
#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_repository.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// The date is moved to local time before its time of day is dropped, so the day can differ from
// the stored one: 2024-12-31 22:00 UTC reads as 2025-01-01 at UTC+3.
QString day(const QDateTime& date) { return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

// A padlock in the warning colour.
class LockMark : public QWidget {
public:
    explicit LockMark(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor warning = AppTheme::of(this).semantic().warning;
        p.setPen(QPen(warning, 1.6));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half circle.
        // Its ends lie at the rectangle's middle, y = 1.5 + 9 / 2 = 6, where the two straight
        // lines take over down to the body at 7.5.
        p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
        p.drawLine(QPointF(4, 6), QPointF(4, 7.5));
        p.drawLine(QPointF(12, 6), QPointF(12, 7.5));
        p.setBrush(warning);
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    }
};

}  // namespace

ClosedYearBanner::ClosedYearBanner(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("closedYearBanner"));
    setAccessibleName(QStringLiteral("closedYearBanner"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(8);
    layout->addWidget(new LockMark(this));
    text_ = new StyledLabel(TextStyles::body(), this);
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
    return_ = new QPushButton(this);
    return_->setObjectName(QStringLiteral("returnToOpenYear"));
    return_->setProperty("variant", QStringLiteral("text"));
    layout->addWidget(return_);
    connect(return_, &QPushButton::clicked, this, &ClosedYearBanner::returnToOpenYear);
    // Must come last, since refresh() writes to both the label and the button.
    refresh();
}

// Asks whether the banner itself is hidden, not whether the window is on screen. The check matters
// because refresh() leaves the old wording in the label when it hides the banner.
QString ClosedYearBanner::text() const { return isVisibleTo(parentWidget()) ? text_->text() : QString(); }

void ClosedYearBanner::returnToOpenYear() {
    const ActiveCompanyState& state = scope_.state();
    const std::int64_t companyId = state.companyId.value();
    FiscalYear year;
    std::unique_ptr<AppDatabase> database;
    try {
        // Refused when the open year's file is missing or empty: the closed year stays shown.
        year = context_.companies().getActiveFiscalYear(companyId);
        // Both steps that can throw come before setActive(), so a failure changes nothing in the
        // active company.
        database = context_.companies().openFiscalYear(year);
    } catch (...) {
        return context_.uncaughtErrors().report(std::current_exception());
    }
    // Ownership of the database moves from the unique_ptr to the shared_ptr given to the
    // controller.
    context_.activeCompany().setActive(companyId, state.companyName.value_or(QString()),
                                       std::shared_ptr<AppDatabase>(database.release()),
                                       FiscalPeriod{year.startDate, year.endDate}, year.id);
}

void ClosedYearBanner::refresh() {
    const ActiveCompanyState& state = scope_.state();
    setVisible(state.isReadOnly);
    if (!state.isReadOnly) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // A state without a period still gets the sentence, only without the dates.
    const QString period = state.period ? dateRangeText(day(state.period->firstDay), day(state.period->lastDay)) : QString();
    text_->setText(l.text("You are looking at the closed year ", "أنت تطّلع على السنة المقفلة ") + period +
                   l.text(". Nothing in it can be changed.", ". لا يمكن تغيير أي شيء فيها."));
    return_->setText(l.text("Return to the open year", "العودة إلى السنة المفتوحة"));
    // Announced as soon as it shows, like a live region.
    QAccessibleEvent announce(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
}

bool ClosedYearBanner::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) refresh();
    return QWidget::event(event);
}

void ClosedYearBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppTheme& theme = AppTheme::of(this);
    p.fillRect(rect(), withOpacity(theme.semantic().warning, 0.08));
    // One pixel along the bottom edge, drawn over the faint fill.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme.semantic().warning);
}
