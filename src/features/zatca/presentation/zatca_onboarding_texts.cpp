#include "features/zatca/presentation/zatca_onboarding_texts.h"

#include "l10n/app_localizations.h"

QString zatcaEnvironmentLabel(const AppLocalizations& l, ZatcaApiEnvironment environment) {
    switch (environment) {
    case ZatcaApiEnvironment::developerPortal:
        return l.text(QStringLiteral("Developer portal (testing only)"),
                      QStringLiteral("بوابة المطورين (للاختبار فقط)"));
    case ZatcaApiEnvironment::simulation:
        return l.text(QStringLiteral("Simulation"), QStringLiteral("بيئة المحاكاة"));
    case ZatcaApiEnvironment::production:
        break;
    }
    return l.text(QStringLiteral("Production"), QStringLiteral("بيئة الإنتاج"));
}

QString zatcaOnboardingSummary(const AppLocalizations& l, const std::optional<ZatcaOnboardingRecord>& record) {
    if (!record)
        return l.text(QStringLiteral("Not onboarded. Invoices are generated without a ZATCA signature and cannot be "
                                     "reported or cleared."),
                      QStringLiteral("غير مرتبطة. تُنشأ الفواتير دون توقيع زاتكا ولا يمكن الإبلاغ عنها أو اعتمادها."));
    if (record->stage != ZatcaOnboardingStage::onboarded)
        return l.text(QStringLiteral("Onboarding started but did not finish. Resume to complete it. No new OTP is needed."),
                      QStringLiteral("بدأ الربط ولم يكتمل. تابع لإكماله، ولا حاجة لرمز تحقق جديد."));
    const QString environment = zatcaEnvironmentLabel(l, record->environment);
    return l.text(QStringLiteral("Onboarded with ZATCA (") + environment +
                      QStringLiteral("). New invoices are signed and can be submitted."),
                  QStringLiteral("مرتبطة بزاتكا (") + environment + QStringLiteral("). تُوقَّع الفواتير الجديدة ويمكن إرسالها."));
}
