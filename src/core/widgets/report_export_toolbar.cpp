#include "core/widgets/report_export_toolbar.h"

#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

enum class Glyph { document, printer, table };

// Small line icons in the button text colour.
QIcon glyphIcon(Glyph glyph, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case Glyph::document:
        p.drawPolyline(QPolygonF({{9, 4}, {19, 4}, {25, 10}, {25, 28}, {9, 28}, {9, 4}}));
        p.drawLine(QPointF(13, 16), QPointF(21, 16));
        p.drawLine(QPointF(13, 21), QPointF(21, 21));
        break;
    case Glyph::printer:
        p.drawRect(QRectF(10, 4, 12, 7));
        p.drawRoundedRect(QRectF(4, 11, 24, 11), 2, 2);
        p.drawRect(QRectF(10, 18, 12, 10));
        break;
    case Glyph::table:
        p.drawRect(QRectF(4, 6, 24, 20));
        p.drawLine(QPointF(4, 13), QPointF(28, 13));
        p.drawLine(QPointF(4, 20), QPointF(28, 20));
        p.drawLine(QPointF(14, 6), QPointF(14, 26));
        break;
    }
    return QIcon(pixmap);
}

QPushButton* outlinedButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIconSize(QSize(16, 16));
    return button;
}

}  // namespace

ReportExportToolbar::ReportExportToolbar(std::function<ReportTable()> buildTable, Exports exports, QWidget* parent)
    : QWidget(parent), buildTable_(std::move(buildTable)), exports_(std::move(exports)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    pdf_ = outlinedButton(buttons_);
    print_ = outlinedButton(buttons_);
    excel_ = outlinedButton(buttons_);
    pdf_->setObjectName(QStringLiteral("exportPdf"));
    print_->setObjectName(QStringLiteral("exportPrint"));
    excel_->setObjectName(QStringLiteral("exportExcel"));
    row->addWidget(pdf_);
    row->addWidget(print_);
    row->addWidget(excel_);
    ring_ = new ProgressRing(this, 18);
    layout->addWidget(buttons_);
    layout->addWidget(ring_);
    layout->addStretch();
    ring_->hide();
    connect(pdf_, &QPushButton::clicked, this, [this] { run(pdf_, exports_.exportPdf); });
    connect(print_, &QPushButton::clicked, this, [this] { run(print_, exports_.printPdf); });
    connect(excel_, &QPushButton::clicked, this, [this] { run(excel_, exports_.exportExcel); });
    retranslate();
}

QString ReportExportToolbar::focusedButtonIn(const QWidget* root) {
    // The window's own focus widget: a question closing over the report has not yet handed the
    // window its activation back.
    const QWidget* focus = root->window()->focusWidget();
    if (!focus || !root->isAncestorOf(focus)) return {};
    for (const QWidget* up = focus->parentWidget(); up && up != root; up = up->parentWidget()) {
        if (qobject_cast<const ReportExportToolbar*>(up)) return focus->objectName();
    }
    return {};
}

void ReportExportToolbar::focusButton(const QString& name) {
    for (QPushButton* button : {pdf_, print_, excel_}) {
        if (button->objectName() == name) button->setFocus(Qt::OtherFocusReason);
    }
}

void KeptExportFocus::leave(QWidget* view, const QWidget* body) {
    const QString button = ReportExportToolbar::focusedButtonIn(body);
    if (!button.isEmpty()) {
        button_ = button;
        view->setFocus(Qt::OtherFocusReason);
    } else if (view->window()->focusWidget() != view) {
        button_.clear();
    }
}

void KeptExportFocus::arrive(QWidget* view, ReportExportToolbar* toolbar) {
    if (button_.isEmpty() || !toolbar) return;
    if (view->window()->focusWidget() == view) toolbar->focusButton(button_);
    button_.clear();
}

void ReportExportToolbar::run(QPushButton* pressed, const Export& operation) {
    if (busy_ || !operation) return;
    // The buttons hide while the export runs, which would hand the keyboard on to the report's
    // first row, where the next Enter opens that row instead of exporting again: the focus waits
    // on the toolbar meanwhile and goes back to the button pressed.
    const bool heldTheKeyboard = window()->focusWidget() == pressed;
    if (heldTheKeyboard) setFocus(Qt::OtherFocusReason);
    setBusy(true);
    QPointer<ReportExportToolbar> alive(this);
    std::exception_ptr failure;
    try {
        operation(buildTable_());
    } catch (...) {
        failure = std::current_exception();
    }
    // The operation may have run a dialog of its own, long enough for the report to be closed.
    if (!alive) return;
    if (failure) {
        const AppLocalizations* l = AppLocalizations::of(this);
        if (AppMessenger* messenger = AppMessenger::of(this)) {
            messenger->showMessage(friendlyErrorMessage(l ? l->language() : AppLanguage::english, failure));
        }
    }
    setBusy(false);
    // Unless the user has moved on meanwhile. The window may not be active yet as a dialog closes;
    // the focus it will give back is the one it holds.
    if (heldTheKeyboard && window()->focusWidget() == this) pressed->setFocus(Qt::OtherFocusReason);
}

void ReportExportToolbar::setBusy(bool busy) {
    busy_ = busy;
    buttons_->setVisible(!busy);
    ring_->setVisible(busy);
}

void ReportExportToolbar::retranslate() {
    const AppLocalizations* l = AppLocalizations::of(this);
    const bool english = !l || l->isEnglish();
    pdf_->setText(QStringLiteral("PDF"));
    print_->setText(english ? QStringLiteral("Print") : QStringLiteral("طباعة"));
    excel_->setText(QStringLiteral("Excel"));
    const QColor color = AppTheme::of(this).scheme().onSurface;
    pdf_->setIcon(glyphIcon(Glyph::document, color));
    print_->setIcon(glyphIcon(Glyph::printer, color));
    excel_->setIcon(glyphIcon(Glyph::table, color));
}

bool ReportExportToolbar::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::ParentChange) retranslate();
    return QWidget::event(event);
}
