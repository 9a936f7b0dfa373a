#include "features/inventory/presentation/inventory_parts.h"

#include "core/widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace inventory_parts {

std::optional<BigInt> parseWholeNumber(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch()) return std::nullopt;
    const bool negative = trimmed.startsWith(u'-');
    const QString digits = trimmed.startsWith(u'+') || negative ? trimmed.mid(1) : trimmed;
    BigInt value(digits.toStdString());
    return negative ? BigInt(-value) : value;
}

QString quantityWithSymbol(const BigInt& quantity, const QString& symbol) {
    return (bigIntToString(quantity) + QLatin1Char(' ') + symbol).trimmed();
}

StyledLabel* addHeading(QVBoxLayout* layout, QWidget* owner) {
    auto* heading = new StyledLabel(TextStyles::bodyStrong(), owner);
    heading->setObjectName(QStringLiteral("panelHeading"));
    layout->addWidget(heading);
    return heading;
}

StyledLabel* addMessage(QVBoxLayout* layout, QWidget* owner) {
    auto* message = new StyledLabel(TextStyles::danger(), owner);
    message->setObjectName(QStringLiteral("panelMessage"));
    message->setWordWrap(true);
    message->hide();
    layout->addWidget(message);
    return message;
}

void setMessage(StyledLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QPushButton* addActionButton(QVBoxLayout* layout, QWidget* owner, const QString& objectName) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* button = new QPushButton(owner);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    row->addWidget(button);
    layout->addLayout(row);
    return button;
}

}  // namespace inventory_parts
