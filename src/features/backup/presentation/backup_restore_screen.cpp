/*
 * Lists the backups of the open fiscal year, makes new ones and restores one over the open books.
 * The year's registry row is read first, because the list, the backup and the restore all need its
 * file name. The screen is drawn from a few state fields: refresh draws the fixed texts and
 * buttons, showRows the list, so code that changes a field must call the one that shows it.
 * Listing and backing up go through the database's submit; a restore runs on this thread and ends
 * by making the restored books active, after which this screen may no longer exist.
 */
#include "features/backup/presentation/backup_restore_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/file_dialogs.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/registry/app_registry_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/fiscal_year_repository.h"
#include "l10n/app_localizations.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 640;

QString chooseCompanyFile(QWidget* parent) {
    return askFileToOpen(parent, QString(), QStringLiteral("Kelvaro (*.sqlite)"));
}

// The object name also serves as a key: showRows finds the button that had the focus by it after
// the rows are rebuilt, so names must stay distinct within the page.
QPushButton* textButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

BackupRestoreScreen::BackupRestoreScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), chooseFile_(chooseCompanyFile) {
    setObjectName(QStringLiteral("backupRestoreScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new QWidget(column);
    outer->addWidget(page_);
    outer->addStretch();

    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel(TextStyles::heading(), page_);
    layout->addWidget(title_);
    companyName_ = new StyledLabel(TextStyles::labelMedium(), page_);
    layout->addWidget(companyName_);
    message_ = new StyledLabel(TextStyles::danger(), page_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    layout->addWidget(message_);
    backup_ = new QPushButton(page_);
    backup_->setObjectName(QStringLiteral("createBackup"));
    // The page's one action, taller than the buttons beside fields.
    backup_->setProperty("tall", true);
    backup_->setAutoDefault(false);
    layout->addWidget(backup_);
    restoreFile_ = textButton(QStringLiteral("restoreFromFile"), page_);
    layout->addWidget(restoreFile_, 0, Qt::AlignLeading);
    paragraph_ = new StyledLabel(TextStyles::labelMedium(), page_);
    paragraph_->setWordWrap(true);
    layout->addWidget(paragraph_);
    heading_ = new StyledLabel(TextStyles::labelMedium(), page_);
    layout->addWidget(heading_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    layout->addLayout(rows_);

    connect(backup_, &QPushButton::clicked, this, &BackupRestoreScreen::createBackup);
    connect(restoreFile_, &QPushButton::clicked, this, &BackupRestoreScreen::restoreFromFile);
    // Comes last in the constructor, since refresh and the callbacks of readYear write to the
    // widgets made above.
    readYear();
    refresh();
}

// Loads the open year's registry row into year_ and, once it is there, asks for the backups. With
// no company or no year open it does nothing, and the page stays hidden because refresh shows it
// only for a loaded year.
void BackupRestoreScreen::readYear() {
    const ActiveCompanyState& state = scope_.state();
    if (!state.companyId || !state.fiscalYearId) return;
    AppRegistryDatabase& registry = context_.registry();
    const std::int64_t companyId = *state.companyId;
    const std::int64_t yearId = *state.fiscalYearId;
    // The ids are copied into the work, so it does not depend on the scope's state still being the
    // same when it runs.
    registry.submit<FiscalYear>(
        this, [&registry, companyId, yearId] { return fiscalYearOf(registry, companyId, yearId); },
        year_.onResult([this] {
            listBackups();
            refresh();
        }),
        year_.onError([this] { refresh(); }));
}

// Runs when the year has loaded and again after a new backup or a refused restore. A result and an
// error both lead to showRows, which tells them apart by looking at backups_.
void BackupRestoreScreen::listBackups() {
    if (!year_.isLoaded()) return;
    const BackupRepository& backups = scope_.backups();
    const QString stem = year_->dbFileName;
    scope_.database().submit<std::vector<BackupInfo>>(
        this, [&backups, stem] { return backups.listBackups(stem); }, backups_.onResult([this] { showRows(); }),
        backups_.onError([this] { showRows(); }));
}

QString BackupRestoreScreen::sizeText(std::int64_t bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Sets every fixed text and button from the current state, so it can be called at any time after
// construction, also for a change of language. It leaves the list alone; where the rows depend on
// what changed, showRows has to be called too.
void BackupRestoreScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    page_->setVisible(year_.isLoaded());
    title_->setText(l.text("Backup & Restore", "النسخ الاحتياطي والاستعادة"));
    companyName_->setText(scope_.state().companyName.value_or(QString()));
    message_->setText(messageText_);
    message_->setVisible(!messageText_.isEmpty());
    backup_->setText(backingUp_ ? l.text("Backing up…", "جارٍ النسخ…") : l.text("Create Backup Now", "إنشاء نسخة احتياطية الآن"));
    backup_->setEnabled(!backingUp_);
    restoreFile_->setText(l.text("Restore from a file…", "استعادة من ملف…"));
    // Only a running restore blocks this button; a running backup blocks only the backup button.
    restoreFile_->setEnabled(!restoring_);
    paragraph_->setText(l.text(
        "Before a restore replaces the books, Kelvaro keeps a copy of them here, named before-restore, so a restore can be "
        "undone. Only a manager or an owner can back up or restore, and both are recorded in the audit trail.",
        "قبل أن تستبدل الاستعادة الدفاتر، يحفظ كلفارو نسخة منها هنا باسم before-restore، ليمكن التراجع عن الاستعادة. لا "
        "يستطيع النسخ الاحتياطي أو الاستعادة إلا مدير أو مالك، ويُسجَّل كلاهما في سجل التدقيق."));
    heading_->setText(l.text("Previous backups", "النسخ السابقة"));
}

// Throws the old rows away and builds the list anew from backups_, confirming_ and restoring_. An
// error shows in place of the list, and while nothing has loaded the list stays blank. A row is in
// one of three states: offering Restore, asking for confirmation, or being restored.
void BackupRestoreScreen::showRows() {
    // The focus is remembered by object name, because the widget that holds it is about to be
    // replaced by a new one with the same name. Focus outside the page gives an empty name.
    QWidget* focused = focusWidget();
    const QString focusName = focused && page_->isAncestorOf(focused) ? focused->objectName() : QString();
    screen_parts::clear(rows_);
    if (backups_.error()) {
        rows_->addWidget(new ErrorState(backups_.error(), page_));
        return;
    }
    if (!backups_.isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    if (backups_->empty()) {
        auto* empty = new StyledLabel(l.text("No backups yet. Create one above.", "لا توجد نسخ احتياطية بعد. أنشئ واحدة من الأعلى."),
                                      TextStyles::secondary(), page_);
        empty->setAlignment(Qt::AlignCenter);
        rows_->addWidget(empty);
        return;
    }
    const AppTheme& theme = AppTheme::of(this);
    QWidget* refocus = nullptr;
    for (std::size_t i = 0; i < backups_->size(); ++i) {
        const BackupInfo info = (*backups_)[i];
        if (i > 0) {
            auto* divider = new QFrame(page_);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme.scheme().outline.name(QColor::HexArgb)));
            rows_->addWidget(divider);
        }
        auto* row = new QWidget(page_);
        row->setObjectName(QStringLiteral("backup-") + info.fileName);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* name = new StyledLabel(leftToRightRun(info.fileName), TextStyles::body(), row);
        name->setMinimumWidth(200);
        texts->addWidget(name);
        texts->addWidget(new StyledLabel(leftToRightRun(info.lastModified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                                                        QStringLiteral(" · ") + sizeText(info.sizeBytes)),
                                         TextStyles::labelMedium(), row));
        line->addLayout(texts, 1);
        // Both optionals are compared with a plain name, and an empty optional equals no name.
        // With no restore running and no question open, each row therefore just gets an enabled
        // Restore.
        const bool thisOne = restoring_ == info.fileName;
        if (confirming_ != info.fileName) {
            QPushButton* restore = textButton(QStringLiteral("restore-") + info.fileName, row);
            restore->setText(l.text("Restore", "استعادة"));
            restore->setEnabled(!restoring_);
            connect(restore, &QPushButton::clicked, this, [this, name = info.fileName] {
                // There is one name for the whole list, so asking about a second backup closes the
                // question on the first.
                confirming_ = name;
                showRows();
            });
            line->addWidget(restore, 0, Qt::AlignVCenter);
            // The keyboard stays on the row's Restore, and comes back to it from the question's Cancel.
            if (restore->objectName() == focusName || QStringLiteral("cancel-") + info.fileName == focusName) refocus = restore;
        }
        rowLayout->addLayout(line);
        // The question stays on the row during the restore although confirming_ was reset by then:
        // thisOne keeps it there, with Cancel disabled and the other button reading "Restoring…".
        if (confirming_ == info.fileName || thisOne) {
            auto* warning = new StyledLabel(l.text("Overwrites all current data with this backup. This cannot be undone.",
                                                   "يستبدل كل البيانات الحالية بهذه النسخة. لا يمكن التراجع عن ذلك."),
                                            TextStyles::danger(), row);
            warning->setWordWrap(true);
            rowLayout->addWidget(warning);
            auto* answers = new QHBoxLayout;
            answers->addStretch();
            QPushButton* cancel = textButton(QStringLiteral("cancel-") + info.fileName, row);
            cancel->setText(l.text("Cancel", "إلغاء"));
            cancel->setEnabled(!thisOne);
            connect(cancel, &QPushButton::clicked, this, [this] {
                // Closing the question brings back the row's Restore button, which showRows then
                // gives the focus that Cancel had.
                confirming_.reset();
                showRows();
            });
            answers->addWidget(cancel);
            auto* confirm = new QPushButton(row);
            confirm->setObjectName(QStringLiteral("confirm-") + info.fileName);
            confirm->setAutoDefault(false);
            confirm->setText(thisOne ? l.text("Restoring…", "جارٍ الاستعادة…") : l.text("Yes, restore", "نعم، استعد"));
            confirm->setEnabled(!thisOne);
            connect(confirm, &QPushButton::clicked, this, [this, name = info.fileName] {
                // Reset first, so that the rows drawn by restore show the busy state and a refused
                // restore does not come back to an open question. The empty path means a backup
                // from the list.
                confirming_.reset();
                restore(name, QString());
            });
            answers->addWidget(confirm);
            rowLayout->addLayout(answers);
            // An open question takes the focus on Cancel, so pressing the key again does not
            // confirm the overwrite. During the restore Cancel is disabled and could not take the
            // focus.
            if (!thisOne) refocus = cancel;
        }
        rows_->addWidget(row);
        // Shown at once rather than on the event loop's next turn: the focus given below must land on
        // a control that is already shown, or the next Tab skips the hidden Yes, restore and leaves
        // the screen.
        if (page_->isVisible()) row->show();
    }
    // Done after the loop, when all rows are in place; without a match the focus is not touched.
    if (refocus) refocus->setFocus();
}

// Copies the year's file through the repository while the button is disabled and reads "Backing
// up…". The flag is cleared on success and on failure alike, otherwise the button would stay
// disabled for good.
void BackupRestoreScreen::createBackup() {
    if (backingUp_ || !year_.isLoaded()) return;
    backingUp_ = true;
    messageText_.clear();
    refresh();
    const BackupRepository& backups = scope_.backups();
    // The guard goes along with the work, so a refusal by the repository arrives in the error
    // callback like any other failure and is shown as the message.
    const AccessGuard& guard = scope_.accessGuard();
    const QString label = scope_.state().companyName.value_or(QString());
    const QString stem = year_->dbFileName;
    scope_.database().submit<BackupInfo>(
        this, [&backups, &guard, label, stem] { return backups.createBackup(guard, label, stem); },
        [this](BackupInfo) {
            backingUp_ = false;
            refresh();
            // The list is read again rather than extended with the new entry, so its order and
            // contents come from the repository alone.
            listBackups();
            if (AppMessenger* messenger = AppMessenger::of(this)) {
                messenger->showMessage(AppLocalizations::require(this).text("Backup created", "تم إنشاء النسخة الاحتياطية"));
            }
        },
        [this](std::exception_ptr error) {
            backingUp_ = false;
            const AppLocalizations& l = AppLocalizations::require(this);
            messageText_ = l.text("The backup was not made. ", "لم تُنشأ النسخة الاحتياطية. ") + friendlyErrorMessage(l.language(), error);
            refresh();
        });
}

// Asks for a file, then for confirmation, and only then calls restore. An empty path means the
// user closed the file dialog, and nothing happens.
void BackupRestoreScreen::restoreFromFile() {
    if (restoring_) return;
    const QString path = chooseFile_(this);
    if (path.isEmpty()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // The answer comes after this method has returned, and the screen may have been destroyed by
    // then; the guarded pointer turns the answer into nothing in that case.
    QPointer<BackupRestoreScreen> self(this);
    ConfirmDialog* dialog = ConfirmDialog::ask(
        this, l.text("Overwrites all current data with this backup. This cannot be undone.",
                     "يستبدل كل البيانات الحالية بهذه النسخة. لا يمكن التراجع عن ذلك."),
        l.text("Cancel", "إلغاء"), l.text("Yes, restore", "نعم، استعد"), [self, path] {
            if (self) self->restore(QFileInfo(path).fileName(), path);
        });
    dialog->setWindowTitle(literal_text::windowTitle(QFileInfo(path).fileName()));
}

// Both kinds of restore meet here. With an empty path the listed backup called fileName is
// restored; otherwise the file at path is, and fileName only marks the screen as busy. A second
// call while one is running, or before the year has loaded, is dropped.
void BackupRestoreScreen::restore(const QString& fileName, const QString& path) {
    if (restoring_ || !year_.isLoaded()) return;
    // Set before the work is put off to the event loop, so a click that arrives in between finds
    // the buttons disabled and the check above closed.
    restoring_ = fileName;
    messageText_.clear();
    refresh();
    showRows();
    // The restore closes the open year's connection and installs a new one, which must belong to
    // this thread: it runs here once "Restoring…" has been painted.
    QTimer::singleShot(0, this, [this, fileName, path] {
        // State, year and repository are held as local values, because they are used up to the
        // moment the active company changes, when the scope they came from may go away.
        const ActiveCompanyState state = scope_.state();
        const FiscalYear year = *year_;
        const BackupRepository backups = scope_.backups();
        const AccessGuard& guard = scope_.accessGuard();
        AppDatabase& openYear = scope_.database();
        CompanyRepository& companies = context_.companies();
        // Handed to the repository so that it can open the year's file again after replacing it,
        // without knowing about the company repository.
        const BackupRepository::Reopen reopen = [&companies, year] {
            return std::shared_ptr<AppDatabase>(companies.openFiscalYear(year));
        };
        const AppLocalizations& l = AppLocalizations::require(this);
        std::shared_ptr<AppDatabase> installed;
        QString failure;
        try {
            installed = path.isEmpty() ? backups.restoreBackup(guard, openYear, fileName, year.dbFileName, reopen)
                                       : backups.restoreFromPath(guard, openYear, year.dbFileName, reopen, path);
        } catch (const RestoreFailedException& failed) {
            // This failure brings a database with it. It is installed like a restored one, so the
            // code below goes on to setActive, only with a failure text instead of the success
            // text.
            installed = failed.database();
            failure = l.text("Nothing was restored. ", "لم يُستعد شيء. ") +
                      l.text("The file could not be copied into place, and the books are as they were.",
                             "تعذّر نسخ الملف إلى مكانه، والدفاتر كما كانت.");
        } catch (...) {
            // Other failures leave installed null, which sends them into the branch that keeps the
            // open books.
            failure = l.text("Nothing was restored. ", "لم يُستعد شيء. ") + friendlyErrorMessage(l.language(), std::current_exception());
        }
        if (!installed) {
            // Refused before anything was touched: the open books stay as they are.
            restoring_.reset();
            messageText_ = failure;
            // The flag is already cleared, so refresh enables the file button again; it must be
            // enabled before it can take the focus below.
            refresh();
            listBackups();
            // The file's restore was started from its button, disabled meanwhile: the keyboard goes
            // back to it, unless the user has gone on elsewhere.
            if (!path.isEmpty() && screen_parts::keyboardLeavesWith(this, nullptr)) restoreFile_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The messenger and the text are fetched now, because this screen may be destroyed inside
        // setActive and could not be asked for them afterwards. For the same reason self is
        // checked before a member is touched.
        QPointer<AppMessenger> messenger = AppMessenger::of(this);
        const QString done = l.text("Restored from the backup. The data has been reloaded.",
                                    "تمت الاستعادة من النسخة الاحتياطية. أُعيد تحميل البيانات.");
        QPointer<BackupRestoreScreen> self(this);
        // The restored books become the active year; the operator signs in again against them.
        context_.activeCompany().setActive(*state.companyId, state.companyName.value_or(QString()), installed,
                                           FiscalPeriod{year.startDate, year.endDate}, year.id);
        // The year's scope, and with it the database this screen read, belong to the books just
        // replaced: a screen still shown only drops its busy state.
        if (self) {
            restoring_.reset();
            messageText_ = failure;
            // The label is written directly instead of through refresh, which would read the
            // company name from the scope that has just been replaced.
            message_->setText(failure);
            message_->setVisible(!failure.isEmpty());
        }
        if (messenger) messenger->showMessage(failure.isEmpty() ? done : failure);
    });
}

// Taken from the loaded data, not from the widgets; empty while nothing has loaded.
QStringList BackupRestoreScreen::rowNames() const {
    QStringList names;
    if (!backups_.isLoaded()) return names;
    for (const BackupInfo& info : *backups_) names << info.fileName;
    return names;
}

// isVisibleTo ignores whether the screen itself is on display, so the message can be read before
// the window is shown. It still gives an empty text while the page is hidden.
QString BackupRestoreScreen::message() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

bool BackupRestoreScreen::event(QEvent* event) {
    // Texts and colours were fixed when the widgets were filled, so a new language or theme needs
    // both the fixed part and the rows drawn again. An open question survives, as it lives in
    // confirming_.
    if (event->type() == kUiScopeChangedEvent) {
        refresh();
        showRows();
    }
    return QWidget::event(event);
}
