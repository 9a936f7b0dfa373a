#pragma once

#include <QString>

// An amount, a count or a rate as the reports write them: "SAR1,234.50", "-SAR975.00", "1,600.00",
// "15 %", "(300.00)". Dates, references and names are not figures.
bool isReportFigure(const QString& text);
