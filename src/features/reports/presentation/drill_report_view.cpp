/*
 * Frames a drill-down report as one column: a top line, a header, then either the list of rows or
 * a centred state, and a totals line. A derived view hands its reading of the books to watchBooks
 * and answers redraw() by calling one of the show functions, which swap the list and the state so
 * that one stands in the other's place. The header and totals lines are filled through their
 * layouts before showRows, which decides from their contents whether they show. Scroll bar and
 * direction events keep both lines aligned with the rows.
 */
#include "features/reports/presentation/drill_report_view.h"

#include "core/export/report_export_service.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "features/reports/presentation/cell_columns.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "features/reports/presentation/view_recompute.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

// The state and the list both have stretch 1, and one of them is hidden at a time, so the other
// gets all the height left over. The column set is made once here and outlives redraws, because
// kept rows still point to it.
DrillReportView::DrillReportView(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), columns_(std::make_shared<report_view::CellColumns>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(0);
    topBar_ = new QWidget(this);
    topBarLayout_ = new QHBoxLayout(topBar_);
    topBarLayout_->setContentsMargins(0, 0, 0, 8);
    topBarLayout_->setSpacing(8);
    layout->addWidget(topBar_);
    header_ = new QWidget(this);
    headerLayout_ = new QVBoxLayout(header_);
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    headerLayout_->setSpacing(0);
    layout->addWidget(header_);
    state_ = new QWidget(this);
    stateLayout_ = new QVBoxLayout(state_);
    stateLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state_, 1);
    list_ = new DrillList(this);
    layout->addWidget(list_, 1);
    list_->verticalScrollBar()->installEventFilter(this);
    footer_ = new QWidget(this);
    footerLayout_ = new QVBoxLayout(footer_);
    footerLayout_->setContentsMargins(0, 0, 0, 0);
    footerLayout_->setSpacing(0);
    layout->addWidget(footer_);
    topBar_->hide();
    header_->hide();
    footer_->hide();
    list_->hide();
}

DrillReportView::~DrillReportView() = default;

// Zero until watchBooks has been called, since the counter lives in the watcher.
int DrillReportView::recomputeCount() const { return recompute_ ? recompute_->count() : 0; }

// Finds the label by the object name that report_view::showSentence gives it. isHidden() asks
// about the state widget itself, so the sentence can be read even while the whole view is off
// screen.
QString DrillReportView::stateText() const {
    const auto* label = state_->findChild<StyledLabel*>(QStringLiteral("emptyText"));
    return label && !state_->isHidden() ? label->text() : QString();
}

void DrillReportView::watchBooks(std::function<void()> recompute) {
    recompute_ = new ViewRecompute(this, scope_, std::move(recompute));
}

// The names must hold at least one entry, as button 0 is checked without asking. Call it before
// addToolbar, whose stretch would otherwise push the segments to the far end.
QButtonGroup* DrillReportView::addSegments(const QStringList& objectNames, std::function<void(int)> onChoose) {
    auto* group = new QButtonGroup(this);
    for (int id = 0; id < objectNames.size(); ++id) {
        auto* segment = new QPushButton(topBar_);
        segment->setObjectName(objectNames[id]);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("variant", QStringLiteral("outlined"));
        connect(segment, &QPushButton::toggled, segment, [segment](bool checked) {
            segment->setProperty("variant", checked ? QString() : QStringLiteral("outlined"));
            // A style sheet rule that depends on a property is matched again only when the widget
            // is polished again.
            segment->style()->unpolish(segment);
            segment->style()->polish(segment);
        });
        group->addButton(segment, id);
        topBarLayout_->addWidget(segment);
    }
    // idClicked comes from clicks and not from setChecked, so this first choice does not run
    // onChoose.
    group->button(0)->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, std::move(onChoose));
    return group;
}

void DrillReportView::addToolbar(std::function<ReportTable()> buildTable) {
    buildTable_ = std::move(buildTable);
    topBarLayout_->addStretch();
    setExports(ReportExportService::toolbarExports(this));
}

// Makes the toolbar anew from the stored buildTable_, so it belongs after addToolbar, which sets
// that function. On the first call toolbar_ is null and the delete does nothing.
void DrillReportView::setExports(ReportExportToolbar::Exports exports) {
    delete toolbar_;
    toolbar_ = new ReportExportToolbar(buildTable_, std::move(exports), topBar_);
    // Only as wide as its buttons, so it sits at the far end of the line.
    toolbar_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    topBarLayout_->addWidget(toolbar_);
}

// Leaves the top line alone, since showTopBarOver needs it shown and the other callers hide it.
void DrillReportView::resetState() {
    // The rows go with the data they were made from.
    list_->setRows(0, nullptr, nullptr);
    screen_parts::clear(stateLayout_);
    state_->show();
    list_->hide();
    header_->hide();
    footer_->hide();
}

void DrillReportView::showLoading() {
    resetState();
    topBar_->hide();
    report_view::showLoading(stateLayout_, state_);
}

void DrillReportView::showError(std::exception_ptr error) {
    resetState();
    topBar_->hide();
    report_view::showError(stateLayout_, state_, std::move(error));
}

void DrillReportView::showSentence(const QString& sentence) {
    resetState();
    topBar_->hide();
    report_view::showSentence(stateLayout_, state_, sentence);
}

void DrillReportView::showTopBarOver(const QString& sentence) {
    resetState();
    topBar_->show();
    report_view::showSentence(stateLayout_, state_, sentence, TextStyles::labelMedium());
}

// Does not go through resetState: that would empty the list first and leave no built rows for
// `rowKey` to keep.
void DrillReportView::showRows(int count, std::function<QWidget*(int, QWidget*)> makeRow, std::function<void(int)> onActivate,
                               std::function<QString(int)> rowKey) {
    screen_parts::clear(stateLayout_);
    state_->hide();
    topBar_->show();
    header_->setVisible(headerLayout_->count() > 0);
    footer_->setVisible(footerLayout_->count() > 0);
    list_->show();
    list_->setRows(count, std::move(makeRow), std::move(onActivate), std::move(rowKey));
}

bool DrillReportView::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) redraw();
    if (event->type() == QEvent::LayoutDirectionChange) matchRowsWidth();
    return QWidget::event(event);
}

bool DrillReportView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) matchRowsWidth();
    return QWidget::eventFilter(watched, event);
}

void DrillReportView::matchRowsWidth() {
    // The scroll bar takes its width from the rows, at the list's trailing side: the header and the
    // totals leave the same room there, so their columns stand over and under the rows' columns.
    const QScrollBar* bar = list_->verticalScrollBar();
    // isVisibleTo answers for the bar within the list even when the view itself is hidden. With a
    // bar 14 px wide the right margin becomes 14 in a left-to-right layout, and the left margin in
    // a right-to-left one.
    const int room = bar->isVisibleTo(list_) ? bar->sizeHint().width() : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QWidget* line : {header_, footer_}) line->setContentsMargins(rtl ? room : 0, 0, rtl ? 0 : room, 0);
}
