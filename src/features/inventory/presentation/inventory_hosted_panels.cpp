#include "features/inventory/presentation/inventory_hosted_panels.h"

#include "core/widgets/styled_label.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace {

// Stands where a panel that is not part of this build would be.
QWidget* notYetAvailable(const QString& objectName, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(objectName);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& l = AppLocalizations::require(parent);
    auto* text = new StyledLabel(l.text("This panel is not available yet.", "هذه اللوحة غير متاحة بعد."), TextStyles::secondary(), panel);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return panel;
}

}  // namespace

QWidget* makePhysicalStockPanel(AppContext&, CompanyScope&, QWidget* parent) {
    return notYetAvailable(QStringLiteral("physicalStockPanel"), parent);
}

QWidget* makeManufacturingPanel(AppContext&, CompanyScope&, const std::vector<StockItem>&, QWidget* parent) {
    return notYetAvailable(QStringLiteral("manufacturingPanel"), parent);
}
