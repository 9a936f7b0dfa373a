/*
 * Builds a pane that shows one of two views of a company's onboarding: a form while no record is
 * stored, or the stored values with resume and remove actions once there is one. The record
 * arrives through a watch. showState() picks between loading, failed and loaded, and refresh()
 * then derives what shows and what is enabled from record_, busy_, progress_ and error_. Starting
 * and resuming both go through run(), and it and remove() hand their work to inBackground(), which
 * uses a single-thread pool and posts results back to the interface thread. Those fields are
 * written on the interface thread alone, so they need no lock. Content has to be built before the
 * watch is consulted, and the destructor waits for the pool.
 */
#include "features/zatca/presentation/zatca_onboarding_panel.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/close_cross_button.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_profile_repository.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "features/zatca/presentation/zatca_onboarding_changes.h"
#include "features/zatca/presentation/zatca_onboarding_record_watch.h"
#include "features/zatca/presentation/zatca_onboarding_texts.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnWidth = 4096;

// `name` serves as the widget's object name and as the key into fields_ and boxes_. The string
// literals passed to fields_.at() elsewhere must match it exactly, because at() throws on an
// unknown key. `numeric` only sets an input hint and validates nothing.
struct OnboardingField {
    const char* name;
    const char* english;
    const char* arabic;
    bool numeric;
};

// In the order of the form. Every field but the commercial registration number is required.
const OnboardingField kFields[] = {
    {"otp", "OTP from the Fatoora portal", "رمز التحقق من بوابة فاتورة", true},
    {"legalName", "Taxpayer legal name", "الاسم القانوني للمكلف", false},
    {"vatNumber", "VAT registration number", "رقم التسجيل الضريبي", true},
    {"crn", "Commercial registration number (optional)", "رقم السجل التجاري (اختياري)", true},
    {"solutionName", "Solution name", "اسم الحل", false},
    {"egsSerial", "EGS serial number", "الرقم التسلسلي للوحدة", false},
    {"branchName", "Branch name", "اسم الفرع", false},
    {"industry", "Industry", "النشاط", false},
    {"shortAddress", "National short address", "العنوان الوطني المختصر", false},
    {"street", "Street", "الشارع", false},
    {"buildingNumber", "Building number", "رقم المبنى", true},
    {"district", "District", "الحي", false},
    {"city", "City", "المدينة", false},
    {"postalCode", "Postal code", "الرمز البريدي", true},
};

// The position here is the index in the environment choice box: buildForm() adds three items,
// retranslate() labels item i from entry i, and start() maps the chosen index back. Reordering
// also changes the preselected entry, index 2, and a fourth entry would need the loops and the
// clamp changed too.
const ZatcaApiEnvironment kEnvironments[] = {ZatcaApiEnvironment::developerPortal, ZatcaApiEnvironment::simulation,
                                             ZatcaApiEnvironment::production};

// Buttons that destroy something take the theme's danger colour: filled, or outlined.
void paintDanger(QPushButton* button, const AppTheme& theme, bool outlined) {
    // HexArgb keeps the alpha channel in the style sheet. Without it the 0.45 opacity of the muted
    // colour would be lost, and a disabled button would look like an enabled one.
    const QString danger = theme.semantic().danger.name(QColor::HexArgb);
    const QString onDanger = theme.scheme().onError.name(QColor::HexArgb);
    const QString muted = withOpacity(theme.semantic().danger, 0.45).name(QColor::HexArgb);
    if (outlined) {
        button->setProperty("variant", QStringLiteral("outlined"));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }"
                                             "QPushButton:focus { border: 2px solid %1; }"
                                             "QPushButton:disabled { color: %2; border-color: %2; }")
                                  .arg(danger, muted));
    } else {
        // The border normally has the fill's colour, so the focus border takes the onSurface
        // colour to stand out from it.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: %2; }"
                                             "QPushButton:focus { border: 2px solid %3; }")
                                  .arg(danger, onDanger, theme.scheme().onSurface.name(QColor::HexArgb)));
    }
}

// For stored values the user may want to copy: the text is read-only but can be selected with the
// mouse or the keyboard.
StyledLabel* selectable(QWidget* parent) {
    auto* label = new StyledLabel(TextStyles::body(), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The company id is taken once, here, so a run or removal keeps addressing the company that was
// open when the panel was built. The serial gets a fresh random UUID for each panel and stays
// editable in the form.
ZatcaOnboardingPanel::ZatcaOnboardingPanel(AppContext& context, CompanyScope& scope, std::function<void()> onClose,
                                           QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), onClose_(std::move(onClose)),
      companyId_(scope.state().companyId),
      egsSerial_(QStringLiteral("1-Kelvaro|2-Desktop|3-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()) {
    setObjectName(QStringLiteral("zatcaOnboardingPanel"));
    // One run at a time, on a thread of its own (see run()).
    pool_.setMaxThreadCount(1);
    // Built here, on the interface thread, before any run may use it from the worker.
    if (scope_.state().isOpen()) scope_.accessGuard();

    column_ = addScrolledColumn(this, kColumnWidth, QMargins(20, 16, 20, 16), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    title_ = new StyledLabel(TextStyles::heading(), column_);
    title_->setObjectName(QStringLiteral("zatcaOnboardingTitle"));
    header->addWidget(title_, 1);
    close_ = new CloseCrossButton({.size = 28, .crossInset = 9, .crossWidth = 1.6, .takesFocus = true}, column_);
    close_->setObjectName(QStringLiteral("zatcaOnboardingClose"));
    // busy_ is checked here as well as through the disabled button, so the host's close action
    // can't be triggered from here in the middle of a run.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (!busy_ && onClose_) onClose_();
    });
    // Level with the title's line, whose height follows the script: an Arabic line is taller than a Latin one.
    header->addWidget(close_, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    layout->addLayout(body_);
    layout->addStretch();

    // Must come before the first showState() and prefill(), which use content_ and fields_. The
    // refresh() calls made while building work without recordWatch_, which is still null at this
    // point.
    buildContent();

    // showState() dereferences recordWatch_ without a check, so the watch has to exist before the
    // call below.
    recordWatch_ = new ZatcaOnboardingRecordWatch(context_, scope_, this);
    connect(recordWatch_, &ZatcaOnboardingRecordWatch::changed, this, [this] {
        record_ = recordWatch_->record();
        showState();
    });
    retranslate();
    showState();
    prefill();
}

// Waits in the body, while the members and the QObject are still whole, because the worker's
// lambdas hold `this` and post to it. Results posted by then are discarded with the object, so
// neither callback runs on a dead panel. The interface thread blocks here until the job returns.
ZatcaOnboardingPanel::~ZatcaOnboardingPanel() { pool_.waitForDone(); }

// `job` runs on the pool thread and must not touch widgets. `onResult` and `onError` run later on
// the interface thread, where they may. With one pool thread, a second job would wait for the
// first rather than overlap it.
template <class R>
void ZatcaOnboardingPanel::inBackground(std::function<R()> job, std::function<void(R)> onResult,
                                        std::function<void(std::exception_ptr)> onError) {
    // The raw `this` stays valid for the whole job because the destructor waits for the pool
    // before the panel goes.
    pool_.start([this, job = std::move(job), onResult = std::move(onResult), onError = std::move(onError)] {
        // Queued to the panel: dropped if the panel is gone by the time the interface gets to it.
        try {
            R result = job();
            QMetaObject::invokeMethod(this, [onResult, result = std::move(result)] { onResult(result); }, Qt::QueuedConnection);
        } catch (...) {
            // The exception is carried over as a pointer, which keeps it alive after the catch
            // block ends. Letting it escape the pool's thread would end the program.
            QMetaObject::invokeMethod(this, [onError, error = std::current_exception()] { onError(error); }, Qt::QueuedConnection);
        }
    });
}

// Fills empty fields from the company profile, on a best-effort basis. The OTP, industry, short
// address, building number and district have no source here and are left to the user, and the EGS
// serial was already set by buildForm().
void ZatcaOnboardingPanel::prefill() {
    if (!scope_.state().isOpen()) return;
    const QString companyName = scope_.state().companyName.value_or(QString());
    const CompanyProfileRepository& profile = scope_.companyProfile();
    scope_.database().submit<std::optional<CompanyProfileData>>(
        this, [&profile] { return profile.get(); },
        [this, companyName](std::optional<CompanyProfileData> row) {
            // A null, empty or blank source leaves the field as it is. The emptiness check happens
            // when the profile arrives, not when it was requested, so typing done in between
            // counts.
            const auto fill = [this](const char* name, const std::optional<QString>& source) {
                QLineEdit* edit = fields_.at(QString::fromLatin1(name));
                const QString value = source.value_or(QString()).trimmed();
                // What the user already typed is never overwritten.
                if (edit->text().isEmpty() && !value.isEmpty()) edit->setText(value);
            };
            const std::optional<QString> legalName = row ? row->legalName : std::nullopt;
            // A legal name of only spaces counts as missing: "  " in the profile gives the company
            // name instead.
            fill("legalName", legalName && !legalName->trimmed().isEmpty() ? legalName : std::optional<QString>(companyName));
            if (row) {
                fill("vatNumber", row->vatRegistrationNumber);
                fill("crn", row->commercialRegistrationNumber);
                fill("branchName", row->city);
                fill("street", row->addressLine1);
                fill("city", row->city);
                fill("postalCode", row->postalCode);
            }
            // Outside the `if (row)` block because it comes from the open company, not the
            // profile, so it is filled even when no profile row exists.
            fill("solutionName", companyName);
        },
        // Without the profile the form simply starts emptier.
        [](std::exception_ptr) {});
}

// Creates the widgets without their labels, since retranslate() supplies the texts and can then
// replace them when the language changes. fields_ and boxes_ end up with one entry for each row of
// kFields.
void ZatcaOnboardingPanel::buildForm() {
    form_ = new QWidget(column_);
    form_->setObjectName(QStringLiteral("zatcaOnboardingForm"));
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    environment_ = new ChoiceBox(form_);
    environment_->setObjectName(QStringLiteral("environment"));
    // The items start blank but must exist, because retranslate() renames them by index.
    for (int i = 0; i < 3; ++i) environment_->addItem(QString());
    // Index 2 is the production entry of kEnvironments.
    environment_->setCurrentIndex(2);
    environmentBox_ = new FormField(environment_, form_);
    layout->addWidget(environmentBox_);
    for (const OnboardingField& entry : kFields) {
        const QString name = QString::fromLatin1(entry.name);
        auto* edit = new QLineEdit(form_);
        edit->setObjectName(name);
        // This only suggests a digit keypad to input methods. It doesn't filter what is typed or
        // pasted, so the digit patterns in start() are still needed.
        if (entry.numeric) edit->setInputMethodHints(Qt::ImhDigitsOnly);
        fields_[name] = edit;
        boxes_[name] = new FormField(edit, form_);
        layout->addWidget(boxes_[name]);
    }
    // Set after the loop, once the field exists, and before prefill() runs.
    fields_.at(QStringLiteral("egsSerial"))->setText(egsSerial_);
    standard_ = new QCheckBox(form_);
    standard_->setObjectName(QStringLiteral("issuesStandard"));
    standard_->setChecked(true);
    followThemeText(standard_);
    layout->addWidget(standard_);
    simplified_ = new QCheckBox(form_);
    simplified_->setObjectName(QStringLiteral("issuesSimplified"));
    simplified_->setChecked(true);
    followThemeText(simplified_);
    layout->addWidget(simplified_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    start_ = new QPushButton(form_);
    start_->setObjectName(QStringLiteral("startOnboarding"));
    start_->setAutoDefault(true);
    actions->addWidget(start_);
    layout->addLayout(actions);
    connect(start_, &QPushButton::clicked, this, &ZatcaOnboardingPanel::start);
    // Enter in any field starts, as the button at the end of the form would.
    for (const auto& [name, edit] : fields_) connect(edit, &QLineEdit::returnPressed, this, &ZatcaOnboardingPanel::start);
}

// Builds the view for a company that already has a record. The values are left blank here, and
// refresh() writes them from record_.
void ZatcaOnboardingPanel::buildExistingView() {
    existing_ = new QWidget(column_);
    existing_->setObjectName(QStringLiteral("zatcaOnboardingExisting"));
    auto* layout = new QVBoxLayout(existing_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The label and value are taken as references to pointers so that the member fields themselves
    // are assigned. retranslate() later sets the labels through them and refresh() the values.
    const auto line = [&](StyledLabel*& label, StyledLabel*& value, const char* name) {
        label = new StyledLabel(TextStyles::secondary(), existing_);
        value = selectable(existing_);
        value->setObjectName(QString::fromLatin1(name));
        layout->addWidget(label);
        layout->addWidget(value);
        layout->addSpacing(6);
    };
    line(environmentLabel_, environmentValue_, "environmentValue");
    line(nameLabel_, nameValue_, "legalNameValue");
    line(vatLabel_, vatValue_, "vatNumberValue");
    auto* actions = new QHBoxLayout;
    resume_ = new QPushButton(existing_);
    resume_->setObjectName(QStringLiteral("resumeOnboarding"));
    resume_->setAutoDefault(true);
    actions->addWidget(resume_);
    remove_ = new QPushButton(existing_);
    remove_->setObjectName(QStringLiteral("removeOnboarding"));
    remove_->setAutoDefault(true);
    actions->addWidget(remove_);
    actions->addStretch();
    layout->addLayout(actions);
    // Resuming passes only the company id. The form's values aren't read, so nothing has to be
    // typed again.
    connect(resume_, &QPushButton::clicked, this, [this] {
        run([](ZatcaOnboardingService& service, std::int64_t companyId, const ZatcaOnboardingProgressReport& report) {
            return service.resume(companyId, report);
        });
    });
    connect(remove_, &QPushButton::clicked, this, &ZatcaOnboardingPanel::askToRemove);
}

// Stacks both views and the lines for progress and errors in one container, so that showState()
// can hide everything at once while the record is loading or has failed to load. Within it,
// refresh() shows either the form or the existing view.
void ZatcaOnboardingPanel::buildContent() {
    content_ = new QWidget(column_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    summary_ = new StyledLabel(TextStyles::body(), content_);
    summary_->setObjectName(QStringLiteral("zatcaOnboardingSummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    buildForm();
    form_->setParent(content_);
    layout->addWidget(form_);
    buildExistingView();
    existing_->setParent(content_);
    layout->addWidget(existing_);
    progressBar_ = new QProgressBar(content_);
    progressBar_->setObjectName(QStringLiteral("zatcaOnboardingProgress"));
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    // The counts appear in the step line below it.
    progressBar_->setRange(0, 0);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    layout->addWidget(progressBar_);
    step_ = new StyledLabel(TextStyles::secondary(), content_);
    step_->setObjectName(QStringLiteral("zatcaOnboardingStep"));
    layout->addWidget(step_);
    error_line_ = new StyledLabel(TextStyles::danger(), content_);
    error_line_->setObjectName(QStringLiteral("zatcaOnboardingError"));
    error_line_->setWordWrap(true);
    error_line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(error_line_);
    resumableNote_ = new StyledLabel(TextStyles::secondary(), content_);
    resumableNote_->setObjectName(QStringLiteral("zatcaOnboardingResumable"));
    resumableNote_->setWordWrap(true);
    layout->addWidget(resumableNote_);
    body_->addWidget(content_);
    retranslate();
    // Stays hidden until showState() knows whether a record exists. Otherwise the form would flash
    // up for a company that is already onboarded.
    content_->hide();
}

// Chooses between three displays: the ring until the record has been read, an error if reading
// failed, and otherwise the content. The ring is created on first need and then reused, while the
// error widget is rebuilt because it is made from one particular error.
void ZatcaOnboardingPanel::showState() {
    if (loading_) loading_->setVisible(!recordWatch_->isLoaded());
    if (!recordWatch_->isLoaded()) {
        if (!loading_) {
            loading_ = new ProgressRing(column_);
            body_->addWidget(loading_, 0, Qt::AlignHCenter);
        }
        if (content_) content_->hide();
        return;
    }
    if (loadError_) {
        loadError_->hide();
        // Deletion is deferred to the event loop, so the widget is hidden first. Without that, the
        // old error could still be seen beside the content or a new error.
        loadError_->deleteLater();
        loadError_ = nullptr;
    }
    if (recordWatch_->error()) {
        loadError_ = new ErrorState(recordWatch_->error(), column_);
        body_->addWidget(loadError_);
        if (content_) content_->hide();
        return;
    }
    content_->show();
    refresh();
}

// Everything that follows the panel's state: which view shows, what is enabled, the progress and error lines.
void ZatcaOnboardingPanel::refresh() {
    // Placed before the content check because the close button belongs to the header, which exists
    // even when content_ doesn't.
    close_->setEnabled(!busy_);
    if (!content_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    summary_->setText(zatcaOnboardingSummary(l, record_));
    form_->setVisible(!record_);
    existing_->setVisible(record_.has_value());
    form_->setEnabled(!busy_);
    existing_->setEnabled(!busy_);
    // Without a record the old texts stay in the labels, but the view holding them has just been
    // hidden.
    if (record_) {
        environmentValue_->setText(zatcaEnvironmentLabel(l, record_->environment));
        nameValue_->setText(record_->seller.name);
        vatValue_->setText(record_->seller.vatNumber);
        // A finished onboarding has nothing left to resume, so only removal is offered.
        resume_->setVisible(record_->stage != ZatcaOnboardingStage::onboarded);
    }
    progressBar_->setVisible(busy_);
    step_->setVisible(busy_);
    step_->setText(stepText());
    error_line_->setVisible(error_.has_value());
    error_line_->setText(error_.value_or(QString()));
    resumableNote_->setVisible(error_.has_value() && resumable_);
}

QString ZatcaOnboardingPanel::stepText() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    // No progress has been reported yet just after run() resets progress_, so the first step
    // stands in. refresh() also calls this while idle, when the line is hidden.
    const ZatcaOnboardingStep step = progress_ ? progress_->step : ZatcaOnboardingStep::generatingKey;
    switch (step) {
    case ZatcaOnboardingStep::generatingKey:
        return l.text(QStringLiteral("Generating this computer's signing key"), QStringLiteral("جارٍ إنشاء مفتاح التوقيع لهذا الجهاز"));
    case ZatcaOnboardingStep::requestingComplianceCsid:
        return l.text(QStringLiteral("Requesting the compliance certificate"), QStringLiteral("جارٍ طلب شهادة الامتثال"));
    // Reading progress_ without a check is valid here: an empty progress_ maps to generatingKey
    // above, so this case is reached only with a real report. With 3 completed and 10 in total,
    // the English text ends in "3 of 10".
    case ZatcaOnboardingStep::runningComplianceChecks: {
        const QString completed = QString::number(progress_->completed);
        const QString total = QString::number(progress_->total);
        return l.text(QStringLiteral("Running compliance checks: ") + completed + QStringLiteral(" of ") + total,
                      QStringLiteral("جارٍ تنفيذ فحوص الامتثال: ") + completed + QStringLiteral(" من ") + total);
    }
    // Both leave the switch for the text after it, so the line keeps naming the production
    // certificate until the result arrives and hides it.
    case ZatcaOnboardingStep::requestingProductionCsid:
    case ZatcaOnboardingStep::done:
        break;
    }
    return l.text(QStringLiteral("Requesting the production certificate"), QStringLiteral("جارٍ طلب شهادة الإنتاج"));
}

// The one place that sets an error text together with its resumable flag. Passing nullopt clears
// the line and scrolls nowhere, but still refreshes the panel.
void ZatcaOnboardingPanel::setError(std::optional<QString> text, bool resumable) {
    error_ = std::move(text);
    resumable_ = resumable;
    refresh();
    // Comes after refresh(), which makes the target visible. When the note is shown, it is the one
    // revealed, since it sits below the error line.
    if (error_) screen_parts::revealOnceLaidOut({resumable_ ? static_cast<QWidget*>(resumableNote_) : error_line_}, 24);
}

// Checks the form in steps and stops at the first failure with its message, before any request is
// built. The early return also covers Enter in a field, which reaches this method without the
// button.
void ZatcaOnboardingPanel::start() {
    if (busy_ || record_ || !form_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto text = [this](const char* name) { return fields_.at(QString::fromLatin1(name))->text().trimmed(); };
    for (const OnboardingField& entry : kFields) {
        // The names are C strings, so they are compared by content; == would compare addresses.
        if (qstrcmp(entry.name, "crn") != 0 && text(entry.name).isEmpty()) {
            setError(l.text(QStringLiteral("Fill in every field except the commercial registration number."),
                            QStringLiteral("املأ جميع الحقول عدا رقم السجل التجاري.")),
                     false);
            return;
        }
    }
    if (!standard_->isChecked() && !simplified_->isChecked()) {
        setError(l.text(QStringLiteral("Choose at least one invoice type."), QStringLiteral("اختر نوعًا واحدًا على الأقل من الفواتير.")),
                 false);
        return;
    }
    // \A and \z tie the pattern to the whole text, so "12345" fails the four-digit check instead
    // of matching in part. [0-9] accepts ASCII digits only, so Arabic-Indic digits are refused.
    static const QRegularExpression fourDigits(QStringLiteral("\\A[0-9]{4}\\z"));
    static const QRegularExpression fiveDigits(QStringLiteral("\\A[0-9]{5}\\z"));
    if (!fourDigits.match(text("buildingNumber")).hasMatch() || !fiveDigits.match(text("postalCode")).hasMatch()) {
        setError(l.text(QStringLiteral("The building number must be 4 digits and the postal code 5 digits."),
                        QStringLiteral("يجب أن يتكون رقم المبنى من 4 أرقام والرمز البريدي من 5 أرقام.")),
                 false);
        return;
    }
    ZatcaOnboardingRequest request;
    // The clamp keeps the array access in bounds: an index of -1, meaning no selection, becomes 0.
    request.environment = kEnvironments[std::clamp(environment_->currentIndex(), 0, 2)];
    request.seller.name = text("legalName");
    request.seller.vatNumber = text("vatNumber");
    // An empty number leaves the optional unset rather than holding an empty string.
    if (!text("crn").isEmpty()) request.seller.crn = text("crn");
    request.seller.address = ZatcaPartyAddress{text("street"), text("buildingNumber"), text("district"), text("city"),
                                               text("postalCode"), QStringLiteral("SA")};
    request.otp = text("otp");
    request.commonName = text("solutionName");
    request.organizationUnit = text("branchName");
    request.egsSerial = text("egsSerial");
    // Four characters: the first stands for standard invoices, the second for simplified ones, and
    // the last two are fixed zeros. Standard alone gives "1000", simplified alone "0100" and both
    // "1100". "0000" can't arise, because the check above requires at least one tick.
    request.invoiceType = QString(standard_->isChecked() ? u'1' : u'0') + QString(simplified_->isChecked() ? u'1' : u'0') +
                          QStringLiteral("00");
    request.location = text("shortAddress");
    request.industry = text("industry");
    // The request is captured by value because the operation runs on the worker after this method
    // has returned.
    run([request](ZatcaOnboardingService& service, std::int64_t companyId, const ZatcaOnboardingProgressReport& report) {
        return service.onboard(companyId, request, report);
    });
}

// Onboarding is long and waits on the network, so it never runs on the interface thread. The
// gateway client is synchronous with a local event loop on the thread that built it: the whole
// run, with every client the service makes, stays on the panel's one worker thread, which builds
// and closes its own clients. Progress comes back to the interface as queued calls.
void ZatcaOnboardingPanel::run(Operation operation) {
    if (busy_ || !companyId_) return;
    // Set before refresh(), which disables the form, the existing view and the close button from
    // it. The previous run's error and progress are cleared first too, so they don't show beside
    // the new run.
    busy_ = true;
    error_.reset();
    resumable_ = false;
    progress_.reset();
    refresh();
    screen_parts::revealOnceLaidOut({step_}, 24);
    // Shared ownership lets the job's closure keep the service alive after this method returns,
    // for as long as the operation needs it.
    std::shared_ptr<ZatcaOnboardingService> service = context_.makeZatcaOnboardingService(&scope_.accessGuard());
    ZatcaCredentialStore& store = context_.zatcaCredentials();
    const std::int64_t companyId = *companyId_;
    // A null `failure` means success. `stored` is the record the operation returned or, after a
    // failure, whatever the credential store still holds.
    struct Outcome {
        std::exception_ptr failure;
        std::optional<ZatcaOnboardingRecord> stored;
    };
    const QPointer<ZatcaOnboardingPanel> self(this);
    inBackground<Outcome>(
        [this, service, operation, &store, companyId]() {
            // Called on the worker, so it only posts a copy of the progress. Posts from one thread
            // to one object arrive in order, so these updates are handled before the outcome, and
            // no late one overwrites the final state.
            const ZatcaOnboardingProgressReport report = [this](const ZatcaOnboardingProgress& progress) {
                QMetaObject::invokeMethod(this, [this, progress] {
                    progress_ = progress;
                    refresh();
                }, Qt::QueuedConnection);
            };
            Outcome outcome;
            try {
                outcome.stored = operation(*service, companyId, report);
            } catch (...) {
                // The failure is kept as data instead of being rethrown, because the result
                // handler needs it together with the record that was left behind.
                outcome.failure = std::current_exception();
                // Whether the run left a record decides the resumable note; an unreadable one counts as none.
                try {
                    outcome.stored = store.read(companyId);
                } catch (...) {
                    outcome.stored.reset();
                }
            }
            return outcome;
        },
        [this, companyId](Outcome outcome) {
            busy_ = false;
            // Announced after failures as well, since a run that stopped partway may still have
            // written a record that other screens have to read.
            context_.zatcaOnboardingChanges().announce(companyId);
            if (!outcome.failure) {
                // Returning straight afterwards means no member is used once the host's action has
                // run.
                if (onClose_) onClose_();
                return;
            }
            // Taken from the outcome so that refresh() can switch to the existing view at once. If
            // a record was left, the user sees the resume button with the error; if none was, the
            // form stays with its values.
            record_ = outcome.stored;
            const AppLocalizations& l = AppLocalizations::require(this);
            setError(l.text(QStringLiteral("Onboarding stopped. "), QStringLiteral("توقف الربط. ")) +
                         friendlyErrorMessage(l.language(), outcome.failure),
                     outcome.stored.has_value());
        },
        [this](std::exception_ptr error) {
            // The job catches everything it runs; this is only reached if it could not report at all.
            busy_ = false;
            setError(friendlyErrorMessage(AppLocalizations::require(this).language(), error), false);
        });
}

// Only asks. The deletion happens in remove() once confirmed, and because that is later, remove()
// checks busy_ again.
void ZatcaOnboardingPanel::askToRemove() {
    if (busy_ || !record_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* dialog = ConfirmDialog::ask(
        this, l.text(QStringLiteral("Remove ZATCA onboarding?"), QStringLiteral("إزالة الربط مع زاتكا؟")),
        l.text(QStringLiteral("This deletes the company's ZATCA certificates and signing key from this computer. Invoices "
                              "already submitted are not affected. Onboarding again needs a new OTP from the Fatoora portal."),
               QStringLiteral("سيؤدي هذا إلى حذف شهادات زاتكا ومفتاح التوقيع الخاصين بالشركة من هذا الجهاز. لا تتأثر الفواتير "
                              "المُرسلة سابقًا. تحتاج إعادة الربط إلى رمز تحقق جديد من بوابة فاتورة.")),
        l.text(QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        l.text(QStringLiteral("Remove onboarding"), QStringLiteral("إزالة الربط")), [this] { remove(); });
    dialog->setObjectName(QStringLiteral("removeZatcaOnboardingDialog"));
    paintDanger(dialog->confirmButton(), AppTheme::of(this), false);
}

void ZatcaOnboardingPanel::remove() {
    if (busy_ || !companyId_) return;
    busy_ = true;
    refresh();
    std::shared_ptr<ZatcaOnboardingService> service = context_.makeZatcaOnboardingService(&scope_.accessGuard());
    const std::int64_t companyId = *companyId_;
    // inBackground() needs a value to hand back, so the comma expression calls remove() and then
    // yields true. If remove() throws, the error handler runs instead.
    inBackground<bool>(
        [service, companyId] { return service->remove(companyId), true; },
        [this, companyId](bool) {
            busy_ = false;
            record_.reset();
            context_.zatcaOnboardingChanges().announce(companyId);
            // Clears any old error and refreshes, which brings back the form and enables it. This
            // has to come before setFocus() below, because a disabled field refuses focus.
            setError(std::nullopt, false);
            // Remove went with the record; onboarding again starts with a new OTP, so the keyboard
            // goes to its field unless the user has meanwhile gone elsewhere in the window.
            const QWidget* focus = window()->focusWidget();
            QLineEdit* otp = field(QStringLiteral("otp"));
            if (otp && (!focus || focus == this || isAncestorOf(focus))) otp->setFocus(Qt::OtherFocusReason);
        },
        [this, companyId](std::exception_ptr error) {
            busy_ = false;
            // record_ is left alone, so the existing view stays and removal can be tried again.
            // The announcement makes watchers read what is really stored after the failed attempt.
            context_.zatcaOnboardingChanges().announce(companyId);
            setError(friendlyErrorMessage(AppLocalizations::require(this).language(), error), false);
        });
}

// Returns null for an unknown name, unlike the at() lookups inside the panel, which throw.
QLineEdit* ZatcaOnboardingPanel::field(const QString& name) const {
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

QString ZatcaOnboardingPanel::errorText() const { return error_.value_or(QString()); }

// isVisible() also requires every ancestor to be visible, so this is false while the content is
// hidden or the window isn't shown.
bool ZatcaOnboardingPanel::showsResumableNote() const { return resumableNote_ && resumableNote_->isVisible(); }

// Sets the fixed texts again and ends with refresh() for those that depend on state. It can be
// called repeatedly: nothing is created, and typed values and the chosen environment are kept.
void ZatcaOnboardingPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppTheme& theme = AppTheme::of(this);
    title_->setText(l.text(QStringLiteral("ZATCA onboarding"), QStringLiteral("الربط مع زاتكا")));
    close_->setToolTip(l.text(QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
    // The button shows a cross and no text, so a screen reader needs this name.
    close_->setAccessibleName(close_->toolTip());
    if (form_) {
        environmentBox_->setLabel(l.text(QStringLiteral("ZATCA environment"), QStringLiteral("بيئة زاتكا")));
        for (int i = 0; i < 3; ++i) environment_->setItemText(i, zatcaEnvironmentLabel(l, kEnvironments[i]));
        for (const OnboardingField& entry : kFields)
            boxes_.at(QString::fromLatin1(entry.name))->setLabel(l.text(QString::fromUtf8(entry.english), QString::fromUtf8(entry.arabic)));
        standard_->setText(l.text(QStringLiteral("Issues standard invoices (B2B)"), QStringLiteral("تُصدر فواتير ضريبية قياسية (بين المنشآت)")));
        simplified_->setText(l.text(QStringLiteral("Issues simplified invoices (B2C)"), QStringLiteral("تُصدر فواتير ضريبية مبسطة (للأفراد)")));
        start_->setText(l.text(QStringLiteral("Start onboarding"), QStringLiteral("بدء الربط")));
    }
    if (existing_) {
        environmentLabel_->setText(l.text(QStringLiteral("ZATCA environment"), QStringLiteral("بيئة زاتكا")));
        nameLabel_->setText(l.text(QStringLiteral("Taxpayer legal name"), QStringLiteral("الاسم القانوني للمكلف")));
        vatLabel_->setText(l.text(QStringLiteral("VAT registration number"), QStringLiteral("رقم التسجيل الضريبي")));
        resume_->setText(l.text(QStringLiteral("Resume onboarding"), QStringLiteral("متابعة الربط")));
        remove_->setText(l.text(QStringLiteral("Remove onboarding"), QStringLiteral("إزالة الربط")));
        // The colours are written into the style sheet as fixed values, so they have to be rebuilt
        // from the current theme on each call.
        paintDanger(remove_, theme, true);
    }
    if (resumableNote_)
        resumableNote_->setText(l.text(QStringLiteral("Progress so far is kept. Resume when ready. No new OTP is needed."),
                                       QStringLiteral("حفظ ما أنجز حتى الآن. تابع متى شئت، ولا حاجة لرمز تحقق جديد.")));
    refresh();
}

// The event still goes on to QWidget after the texts are renewed, so the base class handling isn't
// lost.
bool ZatcaOnboardingPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
