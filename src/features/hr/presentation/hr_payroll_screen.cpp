/*
 * Shows the HR area as a title, three segment buttons and one section below them. A click goes
 * through the button group to showSection, which marks the segment and has rebuildSection replace
 * the widget in the body. The section is built anew each time it changes, and all three kinds
 * share the one HrContext owned by this screen, so a section must not outlive it.
 */
#include "features/hr/presentation/hr_payroll_screen.h"

#include "app/app_context.h"
#include "core/export/report_export_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/hr/employee_repository.h"
#include "data/hr/hr_lookups.h"
#include "data/hr/payroll_repository.h"
#include "data/providers/company_scope.h"
#include "features/hr/presentation/employees_section.h"
#include "features/hr/presentation/eosb_section.h"
#include "features/hr/presentation/payroll_section.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 980;
}

HrPayrollScreen::HrPayrollScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent),
      hr_{context, scope, scope.employees(), scope.payroll(), scope.hrLookups(), nativeSaveAsDialog(this),
          ReportExportService::toolbarExports(this)} {
    // The context above is filled by position, so its values have to follow the order of the
    // fields in HrContext.
    setObjectName(QStringLiteral("hrPayrollScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleLarge; }, column);
    layout->addWidget(title_);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(this);
    // The order of the names follows the Section enum, as do the button ids and the labels in
    // retranslate; a section's number serves as index for all of them.
    const char* names[3] = {"segment-employees", "segment-payroll", "segment-eosb"};
    for (int i = 0; i < 3; ++i) {
        segments_[i] = new QPushButton(column);
        segments_[i]->setObjectName(QString::fromLatin1(names[i]));
        segments_[i]->setCheckable(true);
        segments_[i]->setAutoDefault(false);
        // The group is exclusive by default, so checking one segment unchecks the others.
        group->addButton(segments_[i], i);
        segments->addWidget(segments_[i], 1);
    }
    // idClicked comes only from a button being clicked, so the setChecked in showSection does not
    // lead back here.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { showSection(static_cast<Section>(id)); });
    layout->addLayout(segments);
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    // Texts are set before the first section is built, through the same method a later language
    // change uses.
    retranslate();
    showSection(Section::employees);
}

// Left to Qt, child widgets would be deleted in the base class destructor, which runs after hr_ is
// already gone.
HrPayrollScreen::~HrPayrollScreen() {
    // The shown section holds the context kept here: it goes before the context does.
    delete current_;
    current_ = nullptr;
}

QPushButton* HrPayrollScreen::segmentButton(Section section) const { return segments_[static_cast<int>(section)]; }

void HrPayrollScreen::setSaveAsDialog(SaveAsDialog dialog) { hr_.saveAs = std::move(dialog); }

void HrPayrollScreen::setPayslipExports(ReportExportToolbar::Exports exports) { hr_.payslipExports = std::move(exports); }

void HrPayrollScreen::showSection(Section section) {
    // The buttons are brought in line before the early return, so a call from code marks the
    // segment just as a click does.
    segments_[static_cast<int>(section)]->setChecked(true);
    for (int i = 0; i < 3; ++i) hr_ui::setVariant(segments_[i], i == static_cast<int>(section) ? "" : "outlined");
    // Choosing the section already shown keeps it and what was typed in it. The check on current_
    // lets the constructor's first call through, since section_ already starts as employees.
    if (section == section_ && current_) return;
    section_ = section;
    rebuildSection();
}

void HrPayrollScreen::rebuildSection() {
    if (current_) {
        current_->hide();
        // Deletion waits for the event loop, so the old section is hidden now to keep it from
        // showing beside the new one. Qt takes it out of the layout when it is destroyed.
        current_->deleteLater();
    }
    // The body layout is nested, so this is the scrolled column that holds the title and the
    // segments too.
    QWidget* host = body_->parentWidget();
    switch (section_) {
        case Section::employees:
            current_ = new EmployeesSection(hr_, host);
            break;
        case Section::payroll:
            current_ = new PayrollSection(hr_, host);
            break;
        case Section::eosb:
            current_ = new EosbSection(hr_, host);
            break;
    }
    body_->addWidget(current_);
}

void HrPayrollScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("HR & Payroll", "الموارد البشرية والرواتب"));
    segments_[0]->setText(l.text("Employees", "الموظفون"));
    segments_[1]->setText(l.text("Run Payroll", "تشغيل الرواتب"));
    segments_[2]->setText(l.text("EOSB", "مكافأة نهاية الخدمة"));
}

bool HrPayrollScreen::event(QEvent* event) {
    // Only the title and the segments are renewed here; PayrollSection, for one, handles the same
    // event itself. The event still goes on to QWidget.
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
