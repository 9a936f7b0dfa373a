#include "core/widgets/form_field.h"

#include "core/widgets/styled_label.h"

#include <QVBoxLayout>

FormField::FormField(QWidget* field, QWidget* parent) : QWidget(parent), field_(field) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_ = new StyledLabel(TextStyles::secondary(), this);
    label_->setBuddy(field);
    hint_ = new StyledLabel(TextStyles::labelSmall(), this);
    hint_->hide();
    layout->addWidget(label_);
    field->setParent(this);
    layout->addWidget(field);
    layout->addWidget(hint_);
}

void FormField::setLabel(const QString& text) {
    label_->setText(text);
    field_->setAccessibleName(text);
}

void FormField::setHint(const QString& text) {
    hint_->setText(text);
    hint_->setVisible(!text.isEmpty());
}

QString FormField::labelText() const { return label_->text(); }
