/*
 * Lists the files attached to one voucher and lets the user attach, download and remove them. The
 * watch started in the constructor fills attachments_, and its results call redraw, which discards
 * the old rows and builds new ones. Attaching and removing hand their work to the database and
 * leave the rows alone, so a changed list comes in through that watch. Progress is kept outside
 * the rows, in attaching_ and downloading_, because the row widgets do not outlive a redraw. A
 * change of the interface scope goes through the same two routines, setAttaching and redraw, to
 * renew texts and colours.
 */
#include "features/reports/presentation/voucher_attachments_section.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/file_dialogs.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/voucher_attachment_repository.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "features/shell/presentation/shell_icons.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The generic binary type, passed with each download whatever the file is; the extension travels
// beside it as a separate argument.
const QString kOtherFiles = QStringLiteral("application/octet-stream");

// The program's own flat marks in the theme's colours: the platform's file-type pictures were
// glossy and coloured beside every other icon of the program.
QPushButton* iconButton(ShellIcon icon, const QString& tooltip, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(shellIcon(icon, AppTheme::of(parent).scheme().primary, 16));
    button->setIconSize(QSize(16, 16));
    // shownButton finds the buttons by this object name, so the names given in redraw and those
    // asked for in downloadButton and removeButton must agree.
    button->setObjectName(name);
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    button->setAccessibleName(tooltip);
    button->setProperty("variant", QStringLiteral("text"));
    // Inside a dialog an auto-default button could be pressed by Enter; this keeps Enter from
    // starting a download or a removal by accident.
    button->setAutoDefault(false);
    button->setFixedWidth(32);
    return button;
}

}  // namespace

VoucherAttachmentsSection::VoucherAttachmentsSection(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), voucherId_(voucherId) {
    setObjectName(QStringLiteral("attachmentsSection"));
    // An empty path, which is what a cancelled dialog gives, becomes nullopt, the one value attach
    // tests for.
    openDialog_ = [this]() -> std::optional<QString> {
        const QString chosen = askFileToOpen(this, context_.folders().documents, QString());
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    };
    saveAsDialog_ = nativeSaveAsDialog(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout;
    title_ = new StyledLabel(TextStyles::labelMedium(), this);
    header->addWidget(title_, 1);
    attach_ = new QPushButton(this);
    attach_->setObjectName(QStringLiteral("attachFile"));
    attach_->setProperty("variant", QStringLiteral("outlined"));
    attach_->setAutoDefault(false);
    header->addWidget(attach_);
    layout->addLayout(header);
    error_ = new StyledLabel(TextStyles::danger(), this);
    error_->setObjectName(QStringLiteral("attachError"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    auto* listBox = new QWidget(this);
    list_ = new QVBoxLayout(listBox);
    list_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listBox);

    connect(attach_, &QPushButton::clicked, this, &VoucherAttachmentsSection::attach);
    // The title and the list are built before the watch starts, because its callback runs redraw,
    // which writes to both.
    scope_.attachments().watchFor(voucherId_, this, attachments_.onResult([this] { redraw(); }));
    // The button and the title have no text until these two calls; redraw also covers the time
    // before the first result, when the list stays empty.
    setAttaching(false);
    redraw();
}

VoucherAttachmentsSection::~VoucherAttachmentsSection() = default;

// Replaces both dialogs together. Each is read when it is needed, so a download already running
// uses the new save dialog if its bytes arrive after this call.
void VoucherAttachmentsSection::setFileDialogs(OpenFileDialog open, SaveAsDialog saveAs) {
    openDialog_ = std::move(open);
    saveAsDialog_ = std::move(saveAs);
}

// Tests isHidden and not isVisible, so a message set while the whole section is off screen is
// still returned.
QString VoucherAttachmentsSection::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QString VoucherAttachmentsSection::formatFileSize(std::int64_t bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Splits at the last dot and drops it: "report.final.pdf" gives "report.final" and "pdf". A name
// without a dot comes back whole with an empty extension, and ".profile" gives an empty base with
// "profile" as the extension.
std::pair<QString, QString> VoucherAttachmentsSection::splitFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

// Sets the flag, the enabled state and the label together so they cannot drift apart. Calling it
// with the current value is harmless and is how the label gets translated again.
void VoucherAttachmentsSection::setAttaching(bool attaching) {
    attaching_ = attaching;
    const AppLocalizations& l = AppLocalizations::require(this);
    attach_->setEnabled(!attaching);
    attach_->setText(attaching ? l.text("Attaching…", "جارٍ الإرفاق…") : l.text("Attach File", "إرفاق ملف"));
}

void VoucherAttachmentsSection::attach() {
    if (attaching_) return;
    // The file is stored under the operator's id, so without one the method returns before any
    // dialog opens.
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    if (!operatorId) return;
    const std::optional<QString> path = openDialog_();
    // A cancelled dialog leaves everything as it was, including an earlier error message; that is
    // cleared only once a new attempt really starts.
    if (!path) return;
    setAttaching(true);
    screen_parts::setFormError(error_, QString());
    VoucherAttachmentRepository& repository = scope_.attachments();
    // The job gets copies of the ids and the path and a reference to the repository, so it reads
    // no member of this widget while it runs.
    const std::int64_t voucherId = voucherId_;
    const std::int64_t op = *operatorId;
    const QString file = *path;
    // The repository checks the size on disk before reading a byte, so a huge file costs nothing.
    scope_.database().submit<std::int64_t>(
        this, [&repository, file, op, voucherId] { return repository.attachFile(file, op, voucherId); },
        [this](std::int64_t) { setAttaching(false); },
        [this](std::exception_ptr error) {
            // In English a refusal of the file reads as its own message; a role's refusal, and
            // every refusal in Arabic, as the user's sentence, which never shows the program's
            // names for the role and the action.
            const AppLocalizations& l = AppLocalizations::require(this);
            QString reason;
            // The exception is thrown again only to sort it by type. The permission case stands
            // first so that an English refusal of a role does not reach the branch that shows
            // what().
            try {
                std::rethrow_exception(error);
            } catch (const PermissionDeniedException&) {
                reason = friendlyErrorMessage(l.language(), error);
            } catch (const std::exception& e) {
                reason = l.language() == AppLanguage::english ? QString::fromStdString(e.what()) : friendlyErrorMessage(l.language(), error);
            } catch (...) {
                reason = friendlyErrorMessage(l.language(), error);
            }
            screen_parts::setFormError(error_, l.text("Could not attach this file: ", "تعذّر إرفاق هذا الملف: ") + reason);
            // Both outcomes must end in setAttaching(false); otherwise the button would stay
            // disabled and attach would keep returning at its first check.
            setAttaching(false);
        });
}

// Marks the id as busy, fetches the bytes and then offers them for saving. Several files can
// download at once, since each id is tracked on its own, while a second request for the same id is
// ignored.
void VoucherAttachmentsSection::download(std::int64_t attachmentId, const QString& fileName) {
    if (downloading_.count(attachmentId)) return;
    downloading_.insert(attachmentId);
    // Drawn again at once so the row shows a progress ring in place of its download button; finish
    // erases the id and draws the button back.
    redraw();
    VoucherAttachmentRepository& repository = scope_.attachments();
    const auto finish = [this, attachmentId] {
        downloading_.erase(attachmentId);
        redraw();
    };
    report_view::runThenAct<QByteArray>(
        scope_.database(), this, context_.uncaughtErrors(), [&repository, attachmentId] { return repository.bytesFor(attachmentId); },
        [this, fileName](QByteArray bytes) {
            const auto [suggested, extension] = splitFileName(fileName);
            saveExportedFile(bytes, extension, kOtherFiles, suggested, saveAsDialog_);
        },
        finish);
}

void VoucherAttachmentsSection::remove(std::int64_t attachmentId) {
    VoucherAttachmentRepository& repository = scope_.attachments();
    // The comma expression drops whatever remove gives and yields true, the value submit<bool>
    // needs. Success has nothing to do here, and a failure goes to the application's error
    // reporter, not to the error line used by attach.
    scope_.database().submit<bool>(
        this, [&repository, attachmentId] { return repository.remove(attachmentId), true; }, [](bool) {},
        [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
}

// Reads back the properties redraw leaves on the list's widget: "rowTexts" on the scroll area with
// one entry per file, or "rowText" on the label for an empty list. While loading, the list holds
// no widget and the result is empty.
QStringList VoucherAttachmentsSection::rowTexts() const {
    for (int i = 0; i < list_->count(); ++i) {
        const QWidget* item = list_->itemAt(i)->widget();
        if (!item) continue;
        if (item->property("rowTexts").isValid()) return item->property("rowTexts").toStringList();
        if (item->property("rowText").isValid()) return {item->property("rowText").toString()};
    }
    return {};
}

namespace {

// The buttons of that name in the rows now listed (rows being replaced are already hidden).
QPushButton* shownButton(const QWidget* section, const QString& name, int row) {
    QList<QPushButton*> shown;
    for (QPushButton* button : section->findChildren<QPushButton*>(name)) {
        // isVisibleTo ignores whether the section itself is on screen. The index counts only
        // buttons present: if the first of three files is downloading, download button 0 belongs
        // to the second file, while remove button 0 still belongs to the first.
        if (button->isVisibleTo(section)) shown << button;
    }
    return row < shown.size() ? shown[row] : nullptr;
}

}  // namespace

QPushButton* VoucherAttachmentsSection::downloadButton(int row) const { return shownButton(this, QStringLiteral("download"), row); }

QPushButton* VoucherAttachmentsSection::removeButton(int row) const { return shownButton(this, QStringLiteral("remove"), row); }

// Rebuilds the list from attachments_ and downloading_ in one of four forms: the error, nothing
// while loading, a note when there are no files, or the scrolling rows. The error is tested first,
// so it takes the place of any rows.
void VoucherAttachmentsSection::redraw() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Attachments", "المرفقات"));
    screen_parts::clear(list_);
    QWidget* box = list_->parentWidget();
    if (attachments_.error()) {
        list_->addWidget(new ErrorState(attachments_.error(), box));
        return;
    }
    if (!attachments_.isLoaded()) return;
    if (attachments_->empty()) {
        auto* empty = new StyledLabel(l.text("No files attached yet.", "لا توجد ملفات مرفقة بعد."), TextStyles::labelSmall(), box);
        empty->setProperty("rowText", empty->text());
        list_->addWidget(empty);
        return;
    }
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows' buttons take Tab, and the list scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The rows take the width of the viewport, and a list taller than the fixed height scrolls
    // inside it without stretching the section.
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(160);
    scroll->viewport()->setAutoFillBackground(false);
    auto* rowsBox = new QWidget(scroll);
    auto* rows = new QVBoxLayout(rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QStringList texts;
    for (const VoucherAttachment& file : *attachments_) {
        auto* row = new QWidget(rowsBox);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("fileMark"));
        icon->setPixmap(shellIcon(ShellIcon::file, AppTheme::of(this).scheme().onSurfaceVariant).pixmap(18, 18));
        line->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        report_view::CellRow title(row, 0, 0);
        title.elided(file.fileName, TextStyles::body(), 1);
        names->addWidget(title.widget());
        // Each value in an isolate of its own: an Arabic line reads the size first, from the right.
        const QString subtitle = isolatedIn(l.language(), formatFileSize(file.fileSizeBytes)) + QStringLiteral(" · ") +
                                 isolatedIn(l.language(), report_view::dayText(file.uploadedAt));
        auto* sub = new StyledLabel(subtitle, TextStyles::labelSmall(), row);
        names->addWidget(sub);
        line->addLayout(names, 1);
        // The click handlers keep their own id and name, because the element of attachments_ may
        // be gone by the time a button is pressed.
        const std::int64_t id = file.id;
        const QString name = file.fileName;
        // Only the download button gives way to the ring; the remove button stays in the row
        // during a download.
        if (downloading_.count(id)) {
            auto* ring = new ProgressRing(row, 16);
            line->addWidget(ring);
        } else {
            QPushButton* down = iconButton(ShellIcon::download, l.text("Download", "تنزيل"), QStringLiteral("download"), row);
            connect(down, &QPushButton::clicked, this, [this, id, name] { download(id, name); });
            line->addWidget(down);
        }
        QPushButton* removeButton = iconButton(ShellIcon::remove, l.text("Remove", "إزالة"), QStringLiteral("remove"), row);
        connect(removeButton, &QPushButton::clicked, this, [this, id] { remove(id); });
        line->addWidget(removeButton);
        rows->addWidget(row);
        // Uses the full file name, even where the title on screen is shortened with an ellipsis.
        texts << file.fileName + QStringLiteral(" | ") + subtitle;
    }
    // Takes up the spare height, so one or two rows sit at the top and are not spread over the
    // whole area.
    rows->addStretch();
    scroll->setWidget(rowsBox);
    scroll->setProperty("rowTexts", texts);
    list_->addWidget(scroll);
    // On screen at once, so its buttons can be pressed before the event loop turns again.
    scroll->show();
}

bool VoucherAttachmentsSection::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        // Passes the current flag back in, so a running attach keeps its disabled button and only
        // the wording changes.
        setAttaching(attaching_);
        redraw();
    }
    return QWidget::event(event);
}
