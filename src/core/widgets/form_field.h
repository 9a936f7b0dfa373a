#pragma once

#include <QWidget>

class QLineEdit;
class StyledLabel;

// Keeps `edit`'s text, and its caret while it is empty, at its window's start whatever the
// script typed, as every field of a form does: the right in Arabic.
void keepTextAtWindowStart(QLineEdit* edit);

// A field with its label above it in the secondary text colour and an optional hint below.
class FormField : public QWidget {
    Q_OBJECT

public:
    FormField(QWidget* field, QWidget* parent);

    void setLabel(const QString& text);
    void setHint(const QString& text);
    QWidget* field() const { return field_; }
    QString labelText() const;

private:
    QWidget* field_;
    StyledLabel* label_;
    StyledLabel* hint_;
};
