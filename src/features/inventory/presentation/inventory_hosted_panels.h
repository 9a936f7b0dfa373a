#pragma once

#include "data/db/tables/stock_items_table.h"

#include <vector>

class AppContext;
class CompanyScope;
class QWidget;

// The two panels of the inventory screen that live apart from it: physical stock counts and
// manufacturing. The screen builds them only through these two functions.
QWidget* makePhysicalStockPanel(AppContext& context, CompanyScope& scope, QWidget* parent);
QWidget* makeManufacturingPanel(AppContext& context, CompanyScope& scope, const std::vector<StockItem>& items, QWidget* parent);
