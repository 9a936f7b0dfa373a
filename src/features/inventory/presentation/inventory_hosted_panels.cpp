/*
 * Builds each panel behind a plain QWidget pointer, so a caller compiles without the panels' own
 * headers and handles the result only as a widget.
 */
#include "features/inventory/presentation/inventory_hosted_panels.h"

#include "features/inventory/presentation/manufacturing_panel.h"
#include "features/inventory/presentation/physical_stock_panel.h"

QWidget* makePhysicalStockPanel(AppContext& context, CompanyScope& scope, QWidget* parent) {
    return new PhysicalStockPanel(context, scope, parent);
}

QWidget* makeManufacturingPanel(AppContext& context, CompanyScope& scope, const std::vector<StockItem>& items, QWidget* parent) {
    return new ManufacturingPanel(context, scope, items, parent);
}
