#include "core/widgets/choice_box.h"

#include "core/widgets/drop_down_chevron.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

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
    if (isEditable()) return;
    // A choice longer than the box (a long name, a narrow window) ends in an ellipsis rather than
    // being cut off mid-letter.
    int room = style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this).width() - 2;
    if (!option->currentIcon.isNull()) room -= option->iconSize.width() + 4;
    option->currentText = fontMetrics().elidedText(option->currentText, Qt::ElideRight, std::max(room, 0));
}

void ChoiceBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    paintDropDownChevron(p, *this);
}
