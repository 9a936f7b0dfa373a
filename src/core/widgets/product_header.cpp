/*
 * Sets a small rounded square beside a heading label and keeps the label's wording in the language
 * in scope. The constructor and event() both go through retranslate(), so the name follows a
 * change of scope or parent.
 */
#include "core/widgets/product_header.h"

#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

class ProductMark : public QWidget {
public:
    explicit ProductMark(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Read from the theme at each paint, so no colour is kept that could go stale.
        p.setBrush(AppTheme::of(this).scheme().primary);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

}  // namespace

ProductHeader::ProductHeader(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new ProductMark(this), 0, Qt::AlignVCenter);
    name_ = new StyledLabel(TextStyles::heading(), this);
    layout->addWidget(name_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and keeps the square and the name together at the row's
    // start.
    layout->addStretch();
    retranslate();
}

QString ProductHeader::text() const { return name_->text(); }

void ProductHeader::retranslate() {
    // With no localizations found, the label keeps the text it has until a later event brings
    // some.
    if (const AppLocalizations* l = AppLocalizations::of(this)) name_->setText(l->text("Kelvaro", "كلفارو"));
}

bool ProductHeader::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::ParentChange) retranslate();
    return QWidget::event(event);
}
