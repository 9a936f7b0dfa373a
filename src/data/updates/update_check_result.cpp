/*
 * Turns the outcome of an update check into what the user is shown: a sentence in English and
 * Arabic, and whether the download page is offered. The two functions have to agree, because the
 * sentence for an unreadable answer points to the download page that the second function then
 * offers.
 */
#include "data/updates/update_check_result.h"

namespace {

// Joins several lambdas into one callable, from which std::visit picks by the alternative held. An
// alternative that no lambda accepts fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

BilingualText updateCheckMessage(const UpdateCheckResult& result, const QString& hostName) {
    return std::visit(
        Overloaded{
            [](const UpToDate&) {
                return BilingualText{QStringLiteral("This is the latest version."), QStringLiteral("هذا هو أحدث إصدار.")};
            },
            [](const UpdateAvailable& available) {
                return BilingualText{
                    QStringLiteral("Version ") + available.version +
                        QStringLiteral(" is available. Make a backup before you install it."),
                    QStringLiteral("الإصدار ") + available.version + QStringLiteral(" متوفر. أنشئ نسخة احتياطية قبل تثبيته.")};
            },
            [&hostName](const UpdateCheckFailed& failed) {
                if (failed.failure == UpdateCheckFailure::unreadable) {
                    return BilingualText{
                        QStringLiteral("The update information could not be read. Try again later, or open the download page."),
                        QStringLiteral("تعذرت قراءة معلومات التحديث. حاول لاحقًا، أو افتح صفحة التنزيل.")};
                }
                // Reached for any failure other than unreadable, so a value added to the enum
                // would get this sentence too.
                return BilingualText{
                    QStringLiteral("Could not reach ") + hostName +
                        QStringLiteral(". Check the internet connection and try again."),
                    QStringLiteral("تعذر الوصول إلى ") + hostName +
                        QStringLiteral(". تحقق من اتصال الإنترنت ثم حاول مرة أخرى.")};
            },
        },
        result);
}

bool offersDownloadPage(const UpdateCheckResult& result) {
    if (std::holds_alternative<UpdateAvailable>(result)) return true;
    const auto* failed = std::get_if<UpdateCheckFailed>(&result);
    // The pointer is null for UpToDate, which gives false.
    return failed && failed->failure == UpdateCheckFailure::unreadable;
}
