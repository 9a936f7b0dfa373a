/*
 * Supplies the number texts and small widgets that the inventory panels have in common. Each add
 * function creates its widget under the owner, appends it to the caller's layout and returns it
 * for the caller to fill or connect. Labels and hints set here are read from the owner's
 * localizations once, at creation, so a language change shows only after the panel is built again.
 */
#include "features/inventory/presentation/inventory_parts.h"

#include "core/money/digit_count.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QLineEdit>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace inventory_parts {

std::optional<BigInt> parseWholeNumber(const QString& text) {
    return signedWholeNumber(text.trimmed());
}

// The trim drops the separating space when the symbol is empty: 12 and "" give "12 ", then "12".
QString quantityWithSymbol(const BigInt& quantity, const QString& symbol) {
    return (bigIntToString(quantity) + QLatin1Char(' ') + symbol).trimmed();
}

QVBoxLayout* panelLayout(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

QCheckBox* addBatchesBox(QVBoxLayout* layout, QWidget* owner, const QString& objectName) {
    const AppLocalizations& l = AppLocalizations::require(owner);
    auto* box = new QCheckBox(l.text("Maintain batch/expiry tracking", "تتبع الدفعات وتواريخ الصلاحية"), owner);
    box->setObjectName(objectName);
    followThemeText(box);
    layout->addWidget(box);
    return box;
}

QLineEdit* addReorderField(QVBoxLayout* layout, QWidget* owner, const QString& objectName) {
    const AppLocalizations& l = AppLocalizations::require(owner);
    auto* field = new QLineEdit(owner);
    field->setObjectName(objectName);
    // The layout receives this labelled box, but the caller gets the line edit, whose text it
    // reads.
    auto* box = new FormField(field, owner);
    box->setLabel(l.text("Reorder level (optional)", "حد إعادة الطلب (اختياري)"));
    box->setHint(l.text("Flagged as a Dashboard insight once quantity on hand falls to or below this",
                        "يظهر كتنبيه في لوحة التحكم عندما تصل الكمية المتوفرة إلى هذا الحد أو أقل"));
    layout->addWidget(box);
    return field;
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
    // A hidden widget takes no room in the layout, so the panel has no gap until setMessage gives
    // it a text.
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
    // The stretch takes the spare width and pushes the button to the right, or to the left in a
    // right-to-left layout.
    row->addStretch();
    auto* button = new QPushButton(owner);
    button->setObjectName(objectName);
    // Inside a dialog, an auto-default button could be pressed by Enter typed in a field.
    button->setAutoDefault(false);
    row->addWidget(button);
    layout->addLayout(row);
    return button;
}

}  // namespace inventory_parts
