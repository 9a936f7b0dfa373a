#include "core/widgets/error_state.h"

#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The error-outline mark: a ring with an exclamation mark, drawn in the danger colour.
class ErrorOutlineIcon : public QWidget {
public:
    explicit ErrorOutlineIcon(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor danger = AppTheme::of(this).semantic().danger;
        p.setPen(QPen(danger, 2));
        p.drawEllipse(QRectF(2, 2, 18, 18));
        p.setPen(QPen(danger, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 6.5), QPointF(11, 12));
        p.drawPoint(QPointF(11, 15.5));
    }
    bool event(QEvent* e) override {
        if (e->type() == kUiScopeChangedEvent) update();
        return QWidget::event(e);
    }
};

}  // namespace

ErrorState::ErrorState(std::exception_ptr error, QWidget* parent) : QWidget(parent), error_(std::move(error)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new ErrorOutlineIcon(this), 0, Qt::AlignVCenter);
    text_ = new StyledLabel(TextStyles::body(), this);
    text_->setWordWrap(true);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    auto* outer = new QHBoxLayout(this);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    retranslate();
}

QString ErrorState::message() const { return text_->text(); }

void ErrorState::retranslate() {
    const AppLocalizations* l = AppLocalizations::of(this);
    text_->setText(friendlyErrorMessage(l ? l->language() : AppLanguage::english, error_));
}

bool ErrorState::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::ParentChange) retranslate();
    return QWidget::event(event);
}
