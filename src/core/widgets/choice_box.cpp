#include "core/widgets/choice_box.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {
// Where the chevron's centre sits, from the trailing edge.
constexpr qreal kChevronInset = 16;
}

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, &ChoiceBox::followQuietEntry);
}

void ChoiceBox::setQuietIndex(int index) {
    quietIndex_ = index;
    followQuietEntry();
}

void ChoiceBox::followQuietEntry() {
    // The theme's style sheet colours a quiet drop-down; the property takes effect once repolished.
    const bool quiet = showsQuietEntry();
    if (property("quiet").toBool() == quiet) return;
    setProperty("quiet", quiet);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ChoiceBox::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    option->textAlignment = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
}

void ChoiceBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    const AppTheme& theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isEnabled() ? theme.scheme().onSurfaceVariant : withOpacity(theme.scheme().onSurfaceVariant, 0.4), 1.6,
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal x = layoutDirection() == Qt::RightToLeft ? kChevronInset : width() - kChevronInset;
    const qreal y = height() / 2.0;
    p.drawPolyline(QPolygonF({{x - 4, y - 2}, {x, y + 2}, {x + 4, y - 2}}));
}
