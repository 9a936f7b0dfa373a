#pragma once

#include <QWidget>

class StyledLabel;

// The header of the screens before the shell: a small square in the primary colour and the
// product's name in the large title style, in the window's language.
class ProductHeader : public QWidget {
    Q_OBJECT

public:
    explicit ProductHeader(QWidget* parent);

    QString text() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    StyledLabel* name_;
};
