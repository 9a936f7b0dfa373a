/*
 * Edits the company's stored profile: the details for invoices, the bank and wage file details,
 * and the switch for selling without stock. The screen watches the stored row and shows a progress
 * ring or an error until the first row arrives; then the form is built once and kept. From there
 * the two halves differ: texts are written together by Save and are not overwritten by later rows,
 * while the switch writes at once and always follows the stored row. Short field names tie
 * together the form table, the stored columns, the editors and what Save reads.
 */
#include "features/company/presentation/company_profile_screen.h"

#include "app/app_context.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_profile_repository.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 640;

// The name is the key for the editor, its labelled box and the stored column. The labels hold
// UTF-8 and are decoded that way in retranslate, while the name is read as Latin-1 and so has to
// stay plain ASCII.
struct ProfileField {
    const char* name;
    const char* english;
    const char* arabic;
};

// In the order of the form, with the labels it shows.
const ProfileField kFields[] = {
    {"legalName", "Legal name", "الاسم القانوني"},
    {"vat", "VAT registration number", "الرقم الضريبي"},
    {"cr", "CR number", "رقم السجل التجاري"},
    {"address1", "Address line 1", "العنوان — السطر الأول"},
    {"address2", "Address line 2", "العنوان — السطر الثاني"},
    {"city", "City", "المدينة"},
    {"phone", "Phone", "الهاتف"},
    {"email", "Email", "البريد الإلكتروني"},
    {"bankName", "Bank name", "اسم البنك"},
    {"bankAccountName", "Account name", "اسم الحساب"},
    {"bankAccountNumber", "Account number", "رقم الحساب"},
    {"bankIban", "IBAN", "الآيبان"},
    {"molEstablishmentId", "MoL establishment number", "رقم المنشأة في وزارة الموارد البشرية"},
    {"wpsEstablishmentId", "Establishment ID with the bank", "رقم المنشأة عند البنك"},
    {"wpsBankCode", "Bank SARIE code", "رمز البنك في سريع"},
};

// Returns a pointer to the member that holds a form field's stored value, so buildForm can fill
// all editors in one loop. A name missing from the map makes at() throw std::out_of_range, so a
// new entry in kFields needs one here as well.
std::optional<QString> CompanyProfileData::*storedColumn(const QString& name) {
    static const std::map<QString, std::optional<QString> CompanyProfileData::*> columns = {
        {"legalName", &CompanyProfileData::legalName},
        {"vat", &CompanyProfileData::vatRegistrationNumber},
        {"cr", &CompanyProfileData::commercialRegistrationNumber},
        {"address1", &CompanyProfileData::addressLine1},
        {"address2", &CompanyProfileData::addressLine2},
        {"city", &CompanyProfileData::city},
        {"phone", &CompanyProfileData::phoneNumber},
        {"email", &CompanyProfileData::email},
        {"bankName", &CompanyProfileData::bankName},
        {"bankAccountName", &CompanyProfileData::bankAccountName},
        {"bankAccountNumber", &CompanyProfileData::bankAccountNumber},
        {"bankIban", &CompanyProfileData::bankIban},
        {"molEstablishmentId", &CompanyProfileData::molEstablishmentId},
        {"wpsEstablishmentId", &CompanyProfileData::wpsEstablishmentId},
        {"wpsBankCode", &CompanyProfileData::wpsBankCode},
    };
    return columns.at(name);
}

StyledLabel* heading(QWidget* parent) { return new StyledLabel(TextStyles::bodyStrong(), parent); }

}  // namespace

CompanyProfileScreen::CompanyProfileScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("companyProfileScreen"));
    column_ = addScrolledColumn(this, kColumnWidth, QMargins(24, 24, 24, 24), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel(TextStyles::heading(), column_);
    layout->addWidget(title_);
    explanation_ = new StyledLabel(TextStyles::secondary(), column_);
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);
    statusSlot_ = new QVBoxLayout;
    layout->addLayout(statusSlot_);
    layout->addStretch();

    // Each result or error of the watch leads to showState, including the ones that follow this
    // screen's own writes to the row.
    scope_.companyProfile().watch(this, profile_.onResult([this] { showState(); }), profile_.onError([this] { showState(); }));
    // The form does not exist unless a row has already arrived, so this may set just the title and
    // the explanation; buildForm calls retranslate again for the rest.
    retranslate();
    showState();
}

CompanyProfileScreen::~CompanyProfileScreen() = default;

// Gives null for an unknown name, and for every name until the form has been built.
QLineEdit* CompanyProfileScreen::field(const QString& name) const {
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

// Chooses between error, progress ring and form. Once the form exists it is never replaced: a
// later error or reload must not throw away what the user is typing.
void CompanyProfileScreen::showState() {
    if (status_) {
        // Hidden at once, because deleteLater leaves the old widget in place until the event loop
        // runs, and it would show next to its successor.
        status_->hide();
        status_->deleteLater();
        status_ = nullptr;
    }
    if (profile_.error() && !form_) {
        status_ = new ErrorState(profile_.error(), column_);
    } else if (!profile_.isLoaded() && !form_) {
        status_ = new ProgressRing(column_);
        statusSlot_->addWidget(status_, 0, Qt::AlignHCenter);
        return;
    }
    if (status_) {
        statusSlot_->addWidget(status_);
        return;
    }
    // Reaching this point without a form means the profile has loaded, which buildForm relies on
    // when it reads it.
    if (!form_) buildForm();
    // The switch shows what is stored; the texts keep whatever is being typed.
    const std::optional<CompanyProfileData>& row = *profile_;
    QSignalBlocker block(stock_);
    // A company without a stored profile has an empty row here, and the switch then shows off.
    stock_->setChecked(row && row->allowNegativeStock);
}

// Makes all editors first, keyed by name, and then arranges them in lines. The form starts without
// words; the retranslate at the end supplies them, which is why it must come after the last widget
// has been made.
void CompanyProfileScreen::buildForm() {
    form_ = new QWidget(column_);
    form_->setObjectName(QStringLiteral("companyProfileForm"));
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const std::optional<CompanyProfileData>& row = *profile_;
    for (const ProfileField& entry : kFields) {
        const QString name = QString::fromLatin1(entry.name);
        auto* edit = new QLineEdit(form_);
        edit->setObjectName(name);
        // Without a row, or with an empty column, the editor starts empty.
        if (row) edit->setText((*row.*storedColumn(name)).value_or(QString()));
        fields_[name] = edit;
        boxes_[name] = new FormField(edit, form_);
    }
    // Puts the named boxes side by side, sharing the width by the given numbers: address2 with 2
    // and city with 1 split a line about two to one. A field of kFields that is named in no line
    // would be created but not arranged.
    const auto line = [&](std::initializer_list<std::pair<const char*, int>> names) {
        auto* h = new QHBoxLayout;
        h->setSpacing(12);
        for (const auto& [name, stretch] : names) h->addWidget(boxes_.at(QString::fromLatin1(name)), stretch);
        layout->addLayout(h);
    };
    line({{"legalName", 1}});
    line({{"vat", 1}, {"cr", 1}});
    line({{"address1", 1}});
    line({{"address2", 2}, {"city", 1}});
    line({{"phone", 1}, {"email", 1}});
    layout->addSpacing(6);
    bankHeading_ = heading(form_);
    layout->addWidget(bankHeading_);
    line({{"bankName", 1}, {"bankAccountName", 1}});
    line({{"bankAccountNumber", 1}, {"bankIban", 1}});
    layout->addSpacing(6);
    wagesHeading_ = heading(form_);
    layout->addWidget(wagesHeading_);
    wagesNote_ = new StyledLabel(TextStyles::secondary(), form_);
    wagesNote_->setWordWrap(true);
    layout->addWidget(wagesNote_);
    line({{"molEstablishmentId", 1}, {"wpsEstablishmentId", 1}, {"wpsBankCode", 1}});

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    save_ = new QPushButton(form_);
    save_->setObjectName(QStringLiteral("save"));
    save_->setAutoDefault(false);
    actions->addWidget(save_);
    layout->addLayout(actions);

    layout->addSpacing(6);
    stockHeading_ = heading(form_);
    layout->addWidget(stockHeading_);
    stock_ = new QCheckBox(form_);
    stock_->setObjectName(QStringLiteral("allowNegativeStock"));
    followThemeText(stock_);
    layout->addWidget(stock_);
    stockNote_ = new StyledLabel(TextStyles::secondary(), form_);
    stockNote_->setWordWrap(true);
    layout->addWidget(stockNote_);
    statusSlot_->addWidget(form_);

    connect(save_, &QPushButton::clicked, this, &CompanyProfileScreen::save);
    // The box has already changed when clicked arrives, so it is first set back. With "off"
    // stored, a click gives allow = true, the box returns to off and true is written; the watched
    // row then turns it on through showState. If the write fails, the box already shows what is
    // still stored, and the error is reported.
    connect(stock_, &QCheckBox::clicked, this, [this](bool allow) {
        // The switch moves when the stored row says so, not before.
        {
            QSignalBlocker block(stock_);
            stock_->setChecked(!allow);
        }
        const CompanyProfileRepository& profile = scope_.companyProfile();
        scope_.database().submit<bool>(
            this, [&profile, allow] { return profile.setAllowNegativeStock(allow), true; }, [](bool) {},
            [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
    });
    setSaving(false);
    retranslate();
}

// Writes to the Save button, so it may be called only once the form has been built.
void CompanyProfileScreen::setSaving(bool saving) {
    saving_ = saving;
    save_->setEnabled(!saving);
    const AppLocalizations& l = AppLocalizations::require(this);
    save_->setText(saving ? l.text("Saving…", "جارٍ الحفظ…") : l.text("Save", "حفظ"));
}

// Collects all the texts and writes them in one go. The stock switch is not part of it, since it
// stores itself when clicked.
void CompanyProfileScreen::save() {
    if (saving_) return;
    // A blank field is stored as no value rather than as an empty text: "  " gives none and "
    // Riyadh " gives "Riyadh". Clearing a field and saving therefore removes its value.
    const auto text = [this](const char* name) -> std::optional<QString> {
        const QString trimmed = fields_.at(QString::fromLatin1(name))->text().trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    CompanyProfileInput input;
    input.legalName = text("legalName");
    input.addressLine1 = text("address1");
    input.addressLine2 = text("address2");
    input.city = text("city");
    // The form has no field for the country, so the same code goes with each save.
    input.countryCode = QStringLiteral("SA");
    input.vatRegistrationNumber = text("vat");
    input.commercialRegistrationNumber = text("cr");
    input.phoneNumber = text("phone");
    input.email = text("email");
    input.bankName = text("bankName");
    input.bankAccountName = text("bankAccountName");
    input.bankAccountNumber = text("bankAccountNumber");
    input.bankIban = text("bankIban");
    input.molEstablishmentId = text("molEstablishmentId");
    input.wpsEstablishmentId = text("wpsEstablishmentId");
    input.wpsBankCode = text("wpsBankCode");
    // Only the stored value is changed: typing "abcd" saves "ABCD", while the editor keeps "abcd",
    // because showState does not refill the texts.
    if (input.wpsBankCode) input.wpsBankCode = input.wpsBankCode->toUpper();
    // Comes before the work is submitted, so a second click cannot start another save. The input
    // is copied into the work, and typing during the save does not alter what is written.
    setSaving(true);
    const CompanyProfileRepository& profile = scope_.companyProfile();
    scope_.database().submit<bool>(
        this, [&profile, input] { return profile.save(input), true; }, [this](bool) { setSaving(false); },
        [this](std::exception_ptr error) {
            // The button is released after a failure too, and the editors still hold the typed
            // texts, so the user can try again.
            setSaving(false);
            context_.uncaughtErrors().report(error);
        });
}

// Runs on construction, when the form is built and on each change of language. It sets labels only
// and never the contents of the editors.
void CompanyProfileScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Company Settings", "إعدادات الشركة"));
    explanation_->setText(l.text(
        "These details print on every invoice you generate from a Sales voucher — your legal name, address, tax "
        "registration, and bank account for customers paying by transfer. Nothing here is required; an invoice still "
        "prints fine without it, just with less detail on the letterhead.",
        "تُطبع هذه البيانات على كل فاتورة تُنشئها من مستند مبيعات — اسمك القانوني والعنوان والتسجيل الضريبي والحساب البنكي "
        "للعملاء الذين يدفعون بالتحويل. لا شيء منها إلزامي؛ تُطبع الفاتورة دونها، لكن بتفاصيل أقل في الترويسة."));
    // A change of language can arrive while the ring or an error is showing, when none of the
    // widgets below exist.
    if (!form_) return;
    for (const ProfileField& entry : kFields) {
        boxes_.at(QString::fromLatin1(entry.name))->setLabel(l.text(QString::fromUtf8(entry.english), QString::fromUtf8(entry.arabic)));
    }
    bankHeading_->setText(l.text("Bank details (printed on invoices)", "بيانات البنك (تُطبع على الفواتير)"));
    wagesHeading_->setText(l.text("Wage file (for the bank)", "ملف الأجور (للبنك)"));
    wagesNote_->setText(l.text(
        "Used to build the monthly wages file, which follows the Ministry's specification. Your bank may want the same "
        "fields arranged its own way.",
        "تُستخدم لإنشاء ملف الأجور الشهري وفق مواصفة الوزارة. وقد يطلب بنكك الحقول نفسها بترتيبه الخاص."));
    stockHeading_->setText(l.text("Stock", "المخزون"));
    stock_->setText(l.text("Allow selling before stock is entered", "السماح بالبيع قبل إدخال المخزون"));
    stockNote_->setText(l.text(
        "Off: a sale, or a return to a supplier, is refused when the location does not hold the quantity on that date. "
        "On: it posts, the item shows a negative quantity, and its cost is put right when the stock is entered.",
        "عند الإيقاف: يُرفض البيع، أو الإرجاع إلى المورد، إذا لم يكن في الموقع ما يكفي من الكمية في ذلك التاريخ. عند "
        "التشغيل: يُرحَّل المستند، ويظهر الصنف بكمية سالبة، وتُصحَّح تكلفته عند إدخال المخزون."));
    // Passes the current flag back in, so the button gets its word in the new language and a
    // running save keeps it disabled.
    setSaving(saving_);
}

bool CompanyProfileScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
