/*
 * Takes an Excel workbook through choosing, checking and importing on one page. The handlers
 * change a small set of state fields (busy, file name, workbook, plan, result, error) and then
 * call refresh(), which redraws the labels and has showPreview() rebuild the lower part. Choosing
 * a file submits a job that parses it and plans the import; a plan that can be imported offers the
 * Import button, which asks for confirmation and then submits a second job that applies the same
 * workbook. While either job runs, busy_ turns away a further choice or import, so the fields
 * belong to one file at a time.
 */
#include "features/data_import/presentation/data_import_screen.h"

#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/file_dialogs.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/import/data_import_service.h"
#include "data/import/import_refused_exception.h"
#include "data/import/import_template.h"
#include "data/import/unreadable_import_exception.h"
#include "data/providers/company_scope.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int kColumnWidth = 820;
// Caps the rows built, not the count reported: with 250 problems the heading still says 250, 200
// rows follow, and a last line says that 50 more exist.
constexpr std::size_t kProblemsShown = 200;

// An empty path means the dialog was cancelled and comes back as nullopt, which chooseFile()
// treats as no change. A file that cannot be opened throws instead, so that chooseFile() can show
// a message. The whole file is read into memory here and the name is kept without its folder; the
// check works on these bytes and does not go back to the disk.
std::optional<std::pair<QString, QByteArray>> chooseWorkbook(QWidget* parent) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = askFileToOpen(parent, folder, QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The chosen file could not be opened");
    return std::make_pair(QFileInfo(path).fileName(), file.readAll());
}

// The picker takes the theme as an argument instead of holding a colour, so the colour follows
// whichever theme the label passes in.
StyledLabel::StylePicker successStyle() {
    return [](const AppTheme& theme) { return theme.typography().body.withColor(theme.semantic().success); };
}

// Picks the currency whose format amounts in problem messages use: the one flagged as base, else
// the one with the lowest id, else a default format when the table is empty. The ORDER BY makes
// the fallback the same on each run. base points into the vector, so the vector must stay
// unchanged until the result is built.
ImportAmountFormat amountFormatOf(AppDatabase& db) {
    const std::vector<Currency> currencies = db.currencies().select(QStringLiteral("ORDER BY id"));
    const Currency* base = nullptr;
    for (const Currency& currency : currencies) {
        if (currency.isBaseCurrency) {
            base = &currency;
            break;
        }
    }
    if (!base && !currencies.empty()) base = &currencies.front();
    if (!base) return {};
    return ImportAmountFormat{base->decimalPlaces, base->symbol};
}

// The outline colour is written into the style sheet once, at creation. That suffices because
// showPreview() makes a new divider on each rebuild, and a change of the UI scope leads to a
// rebuild.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::of(parent).scheme().outline.name(QColor::HexArgb)));
    return line;
}

}  // namespace

// Builds every fixed widget without text and leaves wording and visibility to the refresh() at the
// end. The role and the amount format are read once here; refresh() does not read them again.
DataImportScreen::DataImportScreen(CompanyScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), pickFile_(chooseWorkbook), saveAs_(nativeSaveAsDialog(this)) {
    setObjectName(QStringLiteral("dataImportScreen"));
    mayImport_ = OperatorPermissions::canManageCompanySettings(scope_.accessGuard().role());
    amounts_ = amountFormatOf(scope_.database());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    onlyManagers_ = new StyledLabel(TextStyles::secondary(), this);
    onlyManagers_->setAlignment(Qt::AlignCenter);
    outer->addWidget(onlyManagers_);
    auto* body = new QWidget(this);
    outer->addWidget(body, 1);
    QWidget* column = addScrolledColumn(body, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    page_ = new QWidget(column);
    columnLayout->addWidget(page_);
    columnLayout->addStretch();
    // Exactly one of the two is shown. The page is built even when it stays hidden, because
    // refresh() writes to its labels whatever the role.
    body->setVisible(mayImport_);
    onlyManagers_->setVisible(!mayImport_);

    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel(TextStyles::heading(), page_);
    layout->addWidget(title_);
    intro_ = new StyledLabel(TextStyles::body(), page_);
    intro_->setWordWrap(true);
    layout->addWidget(intro_);
    // The loop variable is a reference to the pointer, so each new label lands in steps_ itself.
    // refresh() fills indexes 0 to 2 by hand, so the array and those three lines must change
    // together.
    for (StyledLabel*& step : steps_) {
        step = new StyledLabel(TextStyles::body(), page_);
        step->setWordWrap(true);
        layout->addWidget(step);
    }
    auto* buttons = new QHBoxLayout;
    saveTemplate_ = new QPushButton(page_);
    saveTemplate_->setObjectName(QStringLiteral("saveTemplate"));
    saveTemplate_->setAutoDefault(false);
    chooseFile_ = new QPushButton(page_);
    chooseFile_->setObjectName(QStringLiteral("chooseFile"));
    chooseFile_->setAutoDefault(false);
    buttons->addWidget(saveTemplate_);
    buttons->addWidget(chooseFile_);
    buttons->addStretch();
    layout->addLayout(buttons);
    file_ = new StyledLabel(TextStyles::labelMedium(), page_);
    layout->addWidget(file_);
    busyRow_ = new QWidget(page_);
    auto* busyLayout = new QHBoxLayout(busyRow_);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->addWidget(new ProgressRing(busyRow_, 20));
    busyText_ = new StyledLabel(TextStyles::body(), busyRow_);
    busyLayout->addWidget(busyText_, 1);
    layout->addWidget(busyRow_);
    errorLabel_ = new StyledLabel(TextStyles::danger(), page_);
    errorLabel_->setObjectName(QStringLiteral("error"));
    errorLabel_->setWordWrap(true);
    layout->addWidget(errorLabel_);
    resultLabel_ = new StyledLabel(successStyle(), page_);
    resultLabel_->setObjectName(QStringLiteral("result"));
    resultLabel_->setWordWrap(true);
    layout->addWidget(resultLabel_);
    // A bare layout that showPreview() empties and refills. The widgets put in it are children of
    // page_, which is how importButton() can find the button by name.
    preview_ = new QVBoxLayout;
    preview_->setSpacing(6);
    layout->addLayout(preview_);

    connect(saveTemplate_, &QPushButton::clicked, this, &DataImportScreen::saveTemplate);
    connect(chooseFile_, &QPushButton::clicked, this, &DataImportScreen::chooseFile);
    // Must come last: it touches every label, button and row created above, and showPreview()
    // needs the preview layout.
    refresh();
}

// Looked up by name because showPreview() makes a new button on each rebuild, so a pointer kept
// from before a refresh() must not be used. Null before a first plan has been shown, so callers
// test it.
QPushButton* DataImportScreen::importButton() const { return findChild<QPushButton*>(QStringLiteral("import")); }

// Reads the page from top to bottom: first the visible state labels, then the preview. A plain
// label gives its own text, and a row gives its labels joined, so a count reads "Units | 3". The
// divider and the row of the Import button hold no StyledLabel and add nothing.
QStringList DataImportScreen::shownTexts() const {
    QStringList texts;
    for (StyledLabel* label : {file_, busyText_, errorLabel_, resultLabel_}) {
        // isVisibleTo() asks whether the label would show if this screen did, so the answer holds
        // even while the screen itself is not on display.
        if (label->isVisibleTo(this)) texts << label->text();
    }
    for (int i = 0; i < preview_->count(); ++i) {
        QWidget* widget = preview_->itemAt(i)->widget();
        if (!widget) continue;
        if (auto* label = qobject_cast<StyledLabel*>(widget)) {
            texts << label->text();
            continue;
        }
        QStringList parts;
        for (StyledLabel* label : widget->findChildren<StyledLabel*>()) parts << label->text();
        if (!parts.isEmpty()) texts << parts.join(QStringLiteral(" | "));
    }
    return texts;
}

// Derives the whole page from the state fields and changes none of them itself, so it can be
// called at any time. A handler must set its fields first and call this after, or the page keeps
// showing the previous state.
void DataImportScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    onlyManagers_->setText(l.text("Only a manager or owner can import data.", "لا يمكن استيراد البيانات إلا للمدير أو المالك."));
    title_->setText(l.text("Import from Excel", "الاستيراد من Excel"));
    intro_->setText(l.text("Bring a chart of accounts, customers and suppliers, stock items and past vouchers into this company from one "
                           "Excel file. Nothing is added until the whole file checks out.",
                           "أدخل دليل الحسابات والعملاء والموردين وأصناف المخزون والسندات السابقة إلى هذه الشركة من ملف Excel واحد. لا "
                           "يُضاف شيء حتى يجتاز الملف كله الفحص."));
    steps_[0]->setText(l.text("1. Save the template and fill in the sheets you need.", "١. احفظ القالب واملأ الأوراق التي تحتاجها."));
    steps_[1]->setText(l.text("2. Choose the filled-in file to check it.", "٢. اختر الملف المعبأ لفحصه."));
    steps_[2]->setText(l.text("3. When the check finds no problems, import it.", "٣. عندما لا يجد الفحص أي مشكلة، استورده."));
    saveTemplate_->setText(l.text("Save the template", "حفظ القالب"));
    chooseFile_->setText(l.text("Choose a file", "اختيار ملف"));
    // Both buttons are off while a job runs. chooseFile() tests busy_ as well, whereas
    // saveTemplate() relies on its button being disabled.
    saveTemplate_->setEnabled(!busy_);
    chooseFile_->setEnabled(!busy_);
    file_->setText(l.text("File: ", "الملف: ") + fileName_.value_or(QString()));
    file_->setVisible(fileName_.has_value());
    busyText_->setText(importing_ ? l.text("Importing… This can take a minute for a large file.", "جارٍ الاستيراد… قد يستغرق ذلك دقيقة لملف كبير.")
                                  : l.text("Checking the file…", "جارٍ فحص الملف…"));
    busyRow_->setVisible(busy_);
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    // Without a result the label may keep an older sentence; the visibility set below is what
    // hides it.
    if (result_) {
        const auto n = [](std::size_t count) { return QString::number(count); };
        resultLabel_->setText(l.isEnglish()
                                  ? QStringLiteral("Imported. ") + n(result_->units) + QStringLiteral(" units, ") + n(result_->locations) +
                                        QStringLiteral(" locations, ") + n(result_->groups) + QStringLiteral(" groups, ") + n(result_->ledgers) +
                                        QStringLiteral(" ledgers, ") + n(result_->parties) + QStringLiteral(" customers and suppliers, ") +
                                        n(result_->stockItems) + QStringLiteral(" stock items and ") + n(result_->vouchers) +
                                        QStringLiteral(" vouchers were added.")
                                  : QString::fromUtf8("تم الاستيراد. أُضيفت ") + n(result_->units) + QString::fromUtf8(" وحدة و") +
                                        n(result_->locations) + QString::fromUtf8(" موقع و") + n(result_->groups) +
                                        QString::fromUtf8(" مجموعة و") + n(result_->ledgers) + QString::fromUtf8(" حساب و") +
                                        n(result_->parties) + QString::fromUtf8(" عميل ومورد و") + n(result_->stockItems) +
                                        QString::fromUtf8(" صنف و") + n(result_->vouchers) + QString::fromUtf8(" سند."));
    }
    resultLabel_->setVisible(result_.has_value());
    showPreview();
}

// Throws the preview away and builds it again from plan_. Nothing is built without a plan, during
// a job or after a successful import, so the Import button is gone in those states even though
// plan_ may still be set.
void DataImportScreen::showPreview() {
    // Noted before the clearing, which removes the button that may hold the keyboard. Without
    // this, a change of language would drop the focus from Import.
    QWidget* focused = focusWidget();
    const bool importHadFocus = focused && focused->objectName() == QStringLiteral("import");
    screen_parts::clear(preview_);
    // Both point at widgets just cleared. They must be reset before the early return below, since
    // backToChooseFile() tests the heading and would otherwise use a pointer to a removed widget.
    problemsHeading_ = nullptr;
    firstProblem_ = nullptr;
    if (!plan_ || busy_ || result_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppLanguage language = l.language();
    const ImportPlan& plan = *plan_;

    preview_->addWidget(new StyledLabel(l.text("This file would add", "سيضيف هذا الملف"), TextStyles::bodyStrong(), page_));
    preview_->addWidget(divider(page_));
    // The same seven kinds, in the same order, as the sentence refresh() writes after the import,
    // so what was announced can be compared with what was added.
    const std::pair<QString, std::size_t> counts[] = {
        {l.text("Units", "الوحدات"), plan.units.size()},
        {l.text("Locations", "المواقع"), plan.locations.size()},
        {l.text("Groups", "المجموعات"), plan.groups.size()},
        {l.text("Ledgers", "الحسابات"), plan.ledgerCount()},
        {l.text("Customers and suppliers", "العملاء والموردون"), plan.partyCount()},
        {l.text("Stock items", "أصناف المخزون"), plan.stockItems.size()},
        {l.text("Vouchers", "السندات"), plan.vouchers.size()},
    };
    // The counts end by their last digit on one line, at the right in either direction: each is as
    // wide as the widest of them.
    std::vector<StyledLabel*> figures;
    for (const auto& [label, count] : counts) {
        auto* row = new QWidget(page_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new StyledLabel(label, TextStyles::body(), row), 1);
        auto* figure = new StyledLabel(QString::number(count), TextStyles::bodyStrong(), row);
        // In a right-to-left layout Qt turns AlignRight into left; AlignAbsolute stops that for
        // the Arabic page.
        figure->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        rowLayout->addWidget(figure);
        figures.push_back(figure);
        preview_->addWidget(row);
    }
    // Needs a second pass because the widest figure is known only when all are made. With 7 and
    // 1204, both labels get the width of 1204.
    int widest = 0;
    for (const StyledLabel* figure : figures) widest = std::max(widest, figure->sizeHint().width());
    for (StyledLabel* figure : figures) figure->setMinimumWidth(widest);
    // Says something only when a difference was worked out and is exactly zero. A missing
    // difference and a nonzero one both leave this line out.
    if (plan.openingDifference && plan.openingDifference->is_zero()) {
        preview_->addWidget(new StyledLabel(l.text("Opening balances, with opening stock, balance.", "الأرصدة الافتتاحية مع المخزون الافتتاحي متوازنة."),
                                            successStyle(), page_));
    }
    if (!plan.problems.empty()) {
        auto* heading = new StyledLabel(QString::number(plan.problems.size()) +
                                            l.text(" problems. Nothing will be imported until they are fixed.", " مشكلة. لن يُستورد شيء حتى تُصلح."),
                                        TextStyles::danger(), page_);
        heading->setObjectName(QStringLiteral("problemsHeading"));
        problemsHeading_ = heading;
        heading->setWordWrap(true);
        preview_->addWidget(heading);
        // The list is shortened here, while the heading above already carries the full count.
        const std::size_t shown = std::min(plan.problems.size(), kProblemsShown);
        for (std::size_t i = 0; i < shown; ++i) {
            const ImportProblem& problem = plan.problems[i];
            auto* row = new QWidget(page_);
            row->setObjectName(QStringLiteral("problem"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setAlignment(Qt::AlignTop);
            // A problem without a row label gets no empty column: its message starts at the edge
            // and takes the full width.
            if (const std::optional<QString> where = importProblemRowLabel(language, problem)) {
                auto* label = new StyledLabel(*where, TextStyles::labelMedium(), row);
                label->setFixedWidth(220);
                rowLayout->addWidget(label, 0, Qt::AlignTop);
            }
            auto* text = new StyledLabel(importProblemMessage(language, problem, amounts_), TextStyles::body(), row);
            text->setWordWrap(true);
            rowLayout->addWidget(text, 1);
            preview_->addWidget(row);
            // Kept so that backToChooseFile() can scroll to it. Since this branch has at least one
            // problem, it is set whenever problemsHeading_ is.
            if (i == 0) firstProblem_ = row;
        }
        if (plan.problems.size() > kProblemsShown) {
            preview_->addWidget(new StyledLabel(l.text("…and ", "…و") + QString::number(plan.problems.size() - kProblemsShown) +
                                                    l.text(" more", " أخرى"),
                                                TextStyles::secondary(), page_));
        }
        // With problems listed, the notes about posting and the Import button are left out
        // altogether, so importButton() finds none in this preview.
        return;
    }
    auto* note = new StyledLabel(
        l.text("Vouchers whose lines give no VAT line and treatment are listed on the VAT return for review. Lines on bill-wise ledgers "
               "with no Bill post on account, so no bill is tracked for them.",
               "السندات التي لا تحدد بنودها بند الضريبة ومعاملتها تُعرض في إقرار الضريبة للمراجعة. وبنود الحسابات التي تُتابع بالفواتير "
               "دون عمود الفاتورة تُرحّل على الحساب، فلا تُتابع لها فاتورة."),
        TextStyles::secondary(), page_);
    note->setWordWrap(true);
    preview_->addWidget(note);
    // Importing is how a manager brings past vouchers in: no voucher waits for an approval.
    auto* approvals = new StyledLabel(l.text("Imported vouchers are posted at once, without going through approval.",
                                             "تُرحَّل السندات المستوردة فوراً دون المرور بالاعتماد."),
                                      TextStyles::secondary(), page_);
    approvals->setWordWrap(true);
    preview_->addWidget(approvals);
    // An empty problem list is not taken as permission: canImport() decides whether the button is
    // enabled, and confirmAndImport() asks it again on the click.
    auto* import = new QPushButton(l.text("Import", "استيراد"), page_);
    import->setObjectName(QStringLiteral("import"));
    import->setAutoDefault(false);
    import->setEnabled(plan.canImport());
    connect(import, &QPushButton::clicked, this, &DataImportScreen::confirmAndImport);
    auto* importRow = new QWidget(page_);
    auto* importLayout = new QHBoxLayout(importRow);
    importLayout->setContentsMargins(0, 0, 0, 0);
    importLayout->addWidget(import);
    importLayout->addStretch();
    preview_->addWidget(importRow);
    // Hands the keyboard to the new button that replaced the focused one.
    if (importHadFocus) import->setFocus();
}

// Picks a file, clears what belonged to the previous one, and submits the check. The outcome
// arrives in one of two callbacks: a plan to preview, or an error to show.
void DataImportScreen::chooseFile() {
    if (busy_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    std::optional<std::pair<QString, QByteArray>> picked;
    try {
        picked = pickFile_(this);
    } catch (...) {
        // A failure to read the file leaves the earlier file name, plan and result as they were
        // and adds only the message.
        error_ = friendlyErrorMessage(l.language(), std::current_exception());
        refresh();
        return;
    }
    // Cancelling the dialog changes nothing, not even an error already on the page.
    if (!picked) return;
    // Everything tied to the former file goes before the new check begins. workbook_ and plan_ are
    // a pair: the user confirms on the plan, but the workbook is what gets imported, so one must
    // not outlive the other.
    fileName_ = picked->first;
    workbook_.reset();
    plan_.reset();
    result_.reset();
    error_.clear();
    busy_ = true;
    importing_ = false;
    refresh();

    // The job gets its own copies of the period, clock and bytes and does not reach into the
    // screen. The database goes in by reference and must outlive the job.
    AppDatabase& db = scope_.database();
    const std::optional<FiscalPeriod> period = scope_.state().period;
    const Clock clock = scope_.clock();
    const QByteArray bytes = picked->second;
    db.submit<std::pair<ImportWorkbook, ImportPlan>>(
        this,
        [&db, period, clock, bytes] {
            // The plan is made before the workbook is moved into the pair, because planning reads
            // it. Both go back together, so that a later import uses the workbook that was
            // checked.
            ImportWorkbook workbook = ImportWorkbook::read(bytes);
            ImportPlan plan = DataImportService(db, period, clock).plan(workbook);
            return std::make_pair(std::move(workbook), std::move(plan));
        },
        [this](std::pair<ImportWorkbook, ImportPlan> checked) {
            // Must be cleared before refresh(): while busy_ is set showPreview() stops early, and
            // there would be no Import button for the lines below to find.
            busy_ = false;
            workbook_ = std::move(checked.first);
            plan_ = std::move(checked.second);
            refresh();
            // The keyboard goes to the likely next step: Import for a file that passed, or the
            // file button, with the problems scrolled into view, for one that did not.
            if (QPushButton* import = importButton(); import && import->isEnabled()) {
                import->setFocus();
            } else {
                backToChooseFile();
            }
        },
        [this](std::exception_ptr error) {
            // plan_ and workbook_ stay empty after a failed check, so the page shows the file name
            // and the error but no preview.
            busy_ = false;
            const AppLanguage language = AppLocalizations::require(this).language();
            try {
                // Rethrown to sort it by type: a workbook that cannot be read carries its own
                // reason for a specific message, and anything else gets the general one.
                std::rethrow_exception(error);
            } catch (const UnreadableImportException& unreadable) {
                error_ = unreadableImportText(language, unreadable.reason(), unreadable.refusal());
            } catch (...) {
                error_ = friendlyErrorMessage(language, error);
            }
            refresh();
            backToChooseFile();
        });
}

// Leaves the chosen file, its plan and any result alone, so the template can be saved between a
// check and an import.
void DataImportScreen::saveTemplate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // Cleared and redrawn before the save dialog opens, so an older message does not stand behind
    // it.
    error_.clear();
    refresh();
    try {
        saveExportedFile(ImportTemplate::build(), QStringLiteral("xlsx"),
                         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
                         QStringLiteral("Kelvaro import template"), saveAs_);
    } catch (...) {
        error_ = l.text("The template could not be saved: ", "تعذر حفظ القالب: ") + friendlyErrorMessage(l.language(), std::current_exception());
    }
    refresh();
}

// Repeats the checks behind the button's state, then asks. The callback holds a QPointer because
// the screen may be destroyed while the question is open; the pointer is then null and nothing
// runs.
void DataImportScreen::confirmAndImport() {
    if (busy_ || !plan_ || !plan_->canImport()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    QPointer<DataImportScreen> self(this);
    ConfirmDialog::ask(
        this, l.text("Import this file?", "استيراد هذا الملف؟"),
        l.text("This adds everything listed to the company. It can only be undone by restoring a backup, so take one first if you have not.",
               "سيضيف هذا كل ما هو مذكور إلى الشركة. ولا يمكن التراجع عنه إلا باستعادة نسخة احتياطية، لذا خذ نسخة أولاً إن لم تفعل."),
        l.text("Cancel", "إلغاء"), l.text("Import", "استيراد"), [self] {
            if (self) self->runImport();
        });
}

// Submits the import of the checked workbook. The plan is not handed over: apply() gets the
// workbook alone and may refuse it even though the check passed, which the failure callback
// handles.
void DataImportScreen::runImport() {
    if (busy_ || !workbook_) return;
    busy_ = true;
    importing_ = true;
    error_.clear();
    refresh();
    AppDatabase& db = scope_.database();
    const std::optional<FiscalPeriod> period = scope_.state().period;
    const Clock clock = scope_.clock();
    // Taken when the import starts, so the job acts for the operator of that moment. With none,
    // the job throws, and the refusal reaches the page through the same callback as other
    // failures.
    const std::optional<std::int64_t> operatorId = scope_.actingOperatorId();
    // A copy for the job, so it does not depend on the member, which belongs to the screen.
    const ImportWorkbook workbook = *workbook_;
    db.submit<ImportResult>(
        this,
        [&db, period, clock, operatorId, workbook] {
            // Nobody signed in acts as a viewer, whom the import refuses.
            if (!operatorId) throw PermissionDeniedException(GuardedAction::importData, OperatorRole::viewer);
            return DataImportService(db, period, clock).apply(workbook, *operatorId);
        },
        [this](ImportResult result) {
            busy_ = false;
            importing_ = false;
            // With a result set, showPreview() builds nothing: the plan stays in memory, but the
            // Import button does not come back for a file already imported.
            result_ = result;
            refresh();
            // The Import button that started this is gone, so the keyboard needs a new place.
            chooseFile_->setFocus();
        },
        [this](std::exception_ptr error) {
            busy_ = false;
            importing_ = false;
            // plan_ can be dereferenced below because confirmAndImport() required it and
            // chooseFile(), which empties it, returns while busy_ is set.
            try {
                std::rethrow_exception(error);
            } catch (const ImportRefusedException& refused) {
                // The books changed since the check: the fresh problems take the place of the old ones.
                plan_->problems = refused.problems();
                // The difference came from the earlier check; if kept at zero, the preview would
                // still say that the opening balances balance. The counts are not replaced and
                // remain those of the check.
                plan_->openingDifference.reset();
            } catch (...) {
                // The plan is left untouched here, so the preview returns with its Import button
                // and the user can try again.
                error_ = friendlyErrorMessage(AppLocalizations::require(this).language(), error);
            }
            refresh();
            backToChooseFile();
        });
}

// Call it after refresh(), which sets the labels and problem pointers used here. An error takes
// precedence over the problem list; with neither, only the focus moves.
void DataImportScreen::backToChooseFile() {
    chooseFile_->setFocus();
    // The reason stands under the preview, which may reach below the window: it is shown first and
    // the button after, so the keyboard stays in sight where both cannot be.
    if (!error_.isEmpty()) return screen_parts::revealOnceLaidOut({errorLabel_, chooseFile_}, 12);
    // The heading's count, and the first problem itself.
    if (problemsHeading_) screen_parts::revealOnceLaidOut({problemsHeading_, firstProblem_, chooseFile_}, 12);
}

bool DataImportScreen::event(QEvent* event) {
    // A change of the UI scope redraws everything, including the preview, whose texts and divider
    // colour are fixed when built. The event still goes on to QWidget.
    if (event->type() == kUiScopeChangedEvent) refresh();
    return QWidget::event(event);
}
