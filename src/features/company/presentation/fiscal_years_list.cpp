/*
 * Shows a company's fiscal years as rows of buttons and runs the file actions behind them. A
 * change in the books or in the registry's fiscal_years table starts a new read; its result or
 * error lands in years_, and the rows are then thrown away and built again from that value. Backup
 * and restore are jobs submitted to the open year's database and bracketed by beginRun and endRun,
 * with running_ as the shared lock that keeps a second one from starting. Opening a closed year is
 * done directly and replaces the active company's database.
 */
#include "features/company/presentation/fiscal_years_list.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/file_dialogs.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/db/registry/app_registry_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/company_repository.h"
#include "l10n/app_localizations.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The calendar day in the machine's own time zone, so an instant of 2024-12-31 21:00 UTC reads
// 2025-01-01 at UTC+3.
QString day(const QDateTime& date) { return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

// The chooser used unless setFileChooser puts another in its place; restore takes an empty path to
// mean that the user chose nothing.
QString chooseCompanyFile(QWidget* parent) {
    return askFileToOpen(parent, QString(), QStringLiteral("Kelvaro (*.sqlite)"));
}

}  // namespace

// The title, explanation and message stay for the widget's life, while rows_ is an inner layout of
// its own so that showYears can empty it without touching them. The first reload comes last, once
// the labels and both connections exist.
FiscalYearsList::FiscalYearsList(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), chooseFile_(chooseCompanyFile) {
    setObjectName(QStringLiteral("fiscalYearsList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title_ = new StyledLabel(TextStyles::bodyStrong(), this);
    layout->addWidget(title_);
    explanation_ = new StyledLabel(TextStyles::secondary(), this);
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);
    message_ = new StyledLabel(TextStyles::danger(), this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->hide();
    layout->addWidget(message_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    layout->addLayout(rows_);
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, &FiscalYearsList::reload);
    // A close, or another window, changes the years in the registry: the list follows.
    connect(&context_.registry(), &Database::tablesUpdated, this, [this](const QSet<QString>& tables) {
        if (tables.contains(QStringLiteral("fiscal_years"))) reload();
    });
    retranslate();
    reload();
}

// Reads the years through the registry and hands the outcome to years_, whose two callbacks both
// end in showYears, so a failed read redraws the list too. With no company open nothing is asked
// and the rows stay as they are.
void FiscalYearsList::reload() {
    const std::optional<std::int64_t> companyId = scope_.state().companyId;
    if (!companyId) return;
    const CompanyRepository& companies = context_.companies();
    const std::int64_t id = *companyId;
    context_.registry().submit<std::vector<FiscalYear>>(
        this, [&companies, id] { return companies.fiscalYearsOf(id); }, years_.onResult([this] { showYears(); }),
        years_.onError([this] { showYears(); }));
}

// Takes the text from the row's property rather than from its label, because the label holds what
// dateRangeText made of the dates. An ErrorState in the layout has no such property and is passed
// over.
QStringList FiscalYearsList::rowTexts() const {
    QStringList texts;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* row = rows_->itemAt(i)->widget(); row && row->property("rowText").isValid()) {
            texts << row->property("rowText").toString();
        }
    }
    return texts;
}

// isVisibleTo asks whether the label would show if this list did, so the message can be read even
// while a parent is hidden.
QString FiscalYearsList::message() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

void FiscalYearsList::setMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

// Rebuilds the rows from what years_ holds now, without reading again. That makes it fit for a
// change of language as well as for new data.
void FiscalYearsList::showYears() {
    // The books change with every backup and restore (their audit trail): the keyboard stays on the
    // same button of the rows read again. While an action runs, its own start and end keep the
    // keyboard's place instead.
    if (!running_) keptFocus_.remember(this, nullptr);
    // A scope guard, because the function can leave in three places: after an error, before the
    // first result, and at the end. The focus can go back only once the new buttons exist.
    const auto refocus = qScopeGuard([this] {
        if (!running_) keptFocus_.restore(this, nullptr);
    });
    // takeAt hands over the layout item but not the widget in it, so the two are freed separately.
    // The widget goes by deleteLater, as one of its buttons may still be delivering a click, and
    // is hidden at once so that the old row does not show beside the new ones until then.
    while (rows_->count() > 0) {
        QLayoutItem* item = rows_->takeAt(0);
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (years_.error()) {
        rows_->addWidget(new ErrorState(years_.error(), this));
        return;
    }
    if (!years_.isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const bool idle = !running_.has_value();
    // Walked from the back to put the latest year on top, which relies on fiscalYearsOf giving the
    // earliest first.
    for (auto it = years_->rbegin(); it != years_->rend(); ++it) {
        // A copy, which each button's handler copies again: years_ may be replaced by a later read
        // while the row still stands.
        const FiscalYear year = *it;
        auto* row = new QWidget(this);
        // enableButtons finds the rows by the "year-" prefix, so the two must change together.
        row->setObjectName(QStringLiteral("year-%1").arg(year.id));
        const QString state = year.isClosed ? l.text("Closed", "مقفلة") : l.text("Open", "مفتوحة");
        const QString text = dateRangeText(day(year.startDate), day(year.endDate)) +
                             QStringLiteral("  ·  ") + state;
        row->setProperty("rowText", day(year.startDate) + QStringLiteral(" – ") + day(year.endDate) + QStringLiteral("  ·  ") + state);
        // The column is narrower than the dates and three buttons: the buttons wrap under the dates.
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 4);
        rowLayout->setSpacing(2);
        auto* label = new StyledLabel(text, TextStyles::body(), row);
        label->setMinimumWidth(260);
        rowLayout->addWidget(label);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        rowLayout->addLayout(buttons);
        // Makes one button whose click calls the given member function with this row's year. The
        // id in the object name tells the rows apart, as in "backUp-7" and "backUp-8".
        const auto button = [&](const QString& name, const QString& caption, auto action) {
            auto* b = new QPushButton(caption, row);
            b->setObjectName(name + u'-' + QString::number(year.id));
            b->setProperty("variant", QStringLiteral("text"));
            b->setAutoDefault(false);
            // Rows rebuilt while an action runs must come up disabled, or a change in the books
            // would free the buttons before endRun.
            b->setEnabled(idle);
            connect(b, &QPushButton::clicked, this, [this, year, action] { (this->*action)(year); });
            buttons->addWidget(b);
        };
        button(QStringLiteral("backUp"), l.text("Back up", "نسخ احتياطي"), &FiscalYearsList::backUp);
        // The open year gets the backup button alone, since looking at a year and replacing its
        // file are meant for closed ones.
        if (year.isClosed) {
            button(QStringLiteral("look"), l.text("Open to look at", "فتح للاطلاع"), &FiscalYearsList::openToLookAt);
            button(QStringLiteral("restore"), l.text("Restore from a file…", "استعادة من ملف…"), &FiscalYearsList::restore);
        }
        buttons->addStretch();
        rows_->addWidget(row);
    }
}

// An action on a year begins: every button of the list waits. The rows stay, only their buttons
// disabled, and the keyboard's place is kept for when it ends, so the button pressed has it back
// even if the rows were read again meanwhile or a question just closed took the activation away.
void FiscalYearsList::beginRun(std::int64_t yearId) {
    running_ = yearId;
    setMessage({});
    // Remembered before the buttons are disabled, because Qt takes the focus away from a widget
    // that is disabled.
    keptFocus_.remember(this, nullptr);
    enableButtons();
}

// Undoes beginRun in a fixed order: running_ is cleared first because enableButtons reads it, and
// the focus returns last because a disabled button cannot take it.
void FiscalYearsList::endRun() {
    running_.reset();
    enableButtons();
    keptFocus_.restore(this, nullptr);
}

// findChildren looks through the whole tree, so the parent's name is checked to leave alone
// buttons that are not in a year's row, such as one inside an ErrorState.
void FiscalYearsList::enableButtons() {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->parentWidget() != this && button->parentWidget()->objectName().startsWith(QStringLiteral("year-"))) {
            button->setEnabled(!running_);
        }
    }
}

// Copies the company name and the file stem into the job, which may run after this call has
// returned and the row's year is gone. Both outcomes call endRun before anything else, so the list
// is usable again whichever way it ends.
void FiscalYearsList::backUp(const FiscalYear& year) {
    if (running_) return;
    beginRun(year.id);
    const BackupRepository& backups = scope_.backups();
    const AccessGuard& guard = scope_.accessGuard();
    const QString label = scope_.state().companyName.value_or(QString());
    const QString stem = year.dbFileName;
    scope_.database().submit<BackupInfo>(
        this, [&backups, &guard, label, stem] { return backups.createBackup(guard, label, stem); },
        [this](BackupInfo info) {
            endRun();
            if (AppMessenger* messenger = AppMessenger::of(this)) {
                // The file's name keeps its own order inside either sentence: digits or an Arabic
                // company name in it are not carried to the sentence's other side.
                const AppLocalizations& l = AppLocalizations::require(this);
                messenger->showMessage(l.text("Backed up as ", "حُفظت نسخة احتياطية باسم ") + isolatedIn(l.language(), info.fileName));
            }
        },
        [this](std::exception_ptr error) {
            endRun();
            const AppLocalizations& l = AppLocalizations::require(this);
            setMessage(l.text("The backup was not made. ", "لم تُنشأ النسخة الاحتياطية. ") +
                       friendlyErrorMessage(l.language(), error));
        });
}

void FiscalYearsList::openToLookAt(const FiscalYear& year) {
    const ActiveCompanyState& state = scope_.state();
    // The id and the name are copied out here because setActive below replaces the state they come
    // from.
    const std::int64_t companyId = state.companyId.value();
    const QString name = state.companyName.value_or(QString());
    std::unique_ptr<AppDatabase> database;
    try {
        // Refused when the year's file is missing or empty: the open year stays open.
        database = context_.companies().openFiscalYear(year);
    } catch (...) {
        // Reported to the application's error handler and not in message_; returning here keeps
        // setActive from being reached without a database.
        return context_.uncaughtErrors().report(std::current_exception());
    }
    // The database passes into shared ownership, and the last argument marks the year as opened
    // for looking at.
    context_.activeCompany().setActive(companyId, name, std::shared_ptr<AppDatabase>(database.release()),
                                       FiscalPeriod{year.startDate, year.endDate}, year.id, true);
}

// Asks twice before any file is touched: first for the file, then for a confirmation naming the
// year. ask returns while the question is still open, so the work goes on in runRestore from its
// callback.
void FiscalYearsList::restore(const FiscalYear& year) {
    if (running_) return;
    const QString path = chooseFile_(this);
    if (path.isEmpty()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString question = l.text("Replaces the file of the closed year ", "يستبدل ملف السنة المقفلة ") +
                             dateRangeText(day(year.startDate), day(year.endDate)) +
                             l.text(" with this one. The file it replaces is kept with the backups, named before-restore.",
                                    " بهذا الملف. والملف المستبدَل يُحفظ مع النسخ الاحتياطية باسم before-restore.");
    // The list can be destroyed while the question waits for its answer; the pointer is then null
    // and the answer does nothing.
    QPointer<FiscalYearsList> self(this);
    ConfirmDialog* dialog = ConfirmDialog::ask(this, question, l.text("Cancel", "إلغاء"), l.text("Yes, restore", "نعم، استعد"),
                                               [self, year, path] {
                                                   if (self) self->runRestore(year, path);
                                               });
    dialog->setWindowTitle(literal_text::windowTitle(QFileInfo(path).fileName()));
}

// Checks running_ again, since another action may have begun between the question and its answer.
void FiscalYearsList::runRestore(const FiscalYear& year, const QString& path) {
    if (running_) return;
    beginRun(year.id);
    const BackupRepository& backups = scope_.backups();
    const AccessGuard& guard = scope_.accessGuard();
    AppDatabase& openYear = scope_.database();
    const QString stem = year.dbFileName;
    // The comma expression drops what restoreClosedYear returns and yields true, because
    // submit<bool> needs a value to deliver. A failure arrives as an exception, so the result
    // handler has no need to look at the value.
    scope_.database().submit<bool>(
        this, [&backups, &guard, &openYear, stem, path] { return backups.restoreClosedYear(guard, openYear, stem, path), true; },
        [this](bool) {
            endRun();
            if (AppMessenger* messenger = AppMessenger::of(this)) {
                messenger->showMessage(AppLocalizations::require(this).text("The closed year was restored from the file.",
                                                                            "استُعيدت السنة المقفلة من الملف."));
            }
        },
        [this](std::exception_ptr error) {
            endRun();
            const AppLocalizations& l = AppLocalizations::require(this);
            // A refused file is told by its reason, which the friendly sentence carries.
            setMessage(l.text("Nothing was restored. ", "لم يُستعد شيء. ") + friendlyErrorMessage(l.language(), error));
        });
}

// Sets the fixed texts alone. Those in the rows are written when the rows are built, which is why
// event calls showYears after this.
void FiscalYearsList::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Years of this company", "سنوات هذه الشركة"));
    explanation_->setText(l.text(
        "A closed year can be opened to look at its vouchers, reports and audit trail. Nothing in it can be changed.",
        "يمكن فتح السنة المقفلة للاطلاع على مستنداتها وتقاريرها وسجل التدقيق. ولا يمكن تغيير أي شيء فيها."));
}

bool FiscalYearsList::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        showYears();
    }
    return QWidget::event(event);
}
