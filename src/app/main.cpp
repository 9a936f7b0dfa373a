#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "app/kelvaro_application.h"
#include "core/legacy/legacy_install_migration.h"
#include "app/secret_passphrase_dialog.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/app_language.h"
#include "core/platform/file_secure_store.h"
#include "core/platform/platform_secret_store.h"
#include "core/platform/secrets_out_of_preferences.h"
#include "core/preferences/locale_controller.h"
#include "core/platform/time_zone_setup.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextStream>
#include <QThread>
#include <QApplication>

namespace {

// Set KELVARO_STARTUP_PROBE to measure start-up: when the window first paints the company
// gateway, the program prints the milliseconds since main began and the wall-clock time in
// milliseconds since the epoch (to compare with the moment the process was launched), then quits.
class StartupProbe : public QObject {
public:
    explicit StartupProbe(const QElapsedTimer& sinceMain) : sinceMain_(sinceMain) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<KelvaroApp*>(watched);
        if (event->type() == QEvent::Paint && window->page() == KelvaroApp::Page::gateway && !reported_) {
            reported_ = true;
            QTextStream(stdout) << "gateway painted " << sinceMain_.elapsed() << " ms after main began; epoch ms "
                                << QDateTime::currentMSecsSinceEpoch() << Qt::endl;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const QElapsedTimer& sinceMain_;
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    pinSystemTimeZone();
    KelvaroApplication app(argc, argv);
    KelvaroApplication::setApplicationName(QStringLiteral("Kelvaro"));

    const UserFolders folders = UserFolders::fromStandardPaths();
    auto store = std::make_unique<FileSecureStore>(folders);
    // Before anything opens the registry, bring over what an installation under an earlier
    // product name left behind. The books do not depend on it, so no failure stops the start.
    try {
        LegacyInstallMigration(folders, *store, LegacyInstallMigration::roamingFolderFromEnvironment())
            .migrateLegacyInstall();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Could not move data from the previous product name:" << error.what();
    }
    // The e-invoicing secrets go to the desktop keyring, or where there is none to a file locked
    // with a passphrase asked for in the window's language the first time a secret is needed.
    AppContext* contextForPrompt = nullptr;
    auto secrets = openPlatformSecretStore(folders, [&contextForPrompt](bool creating) {
        const AppLanguage language = contextForPrompt ? appLanguageForLocale(contextForPrompt->locale().languageCode())
                                                      : AppLanguage::english;
        std::optional<QString> passphrase;
        // Asked on the window's thread, whichever thread needs the secret.
        QMetaObject::invokeMethod(
            qApp, [&] { passphrase = SecretPassphraseDialog::ask(language, creating, QApplication::activeWindow()); },
            QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
        return passphrase;
    });
    AppContext context(folders, std::move(store), [] { return QDateTime::currentDateTime(); }, std::move(secrets));
    contextForPrompt = &context;
    // The preferences are stored in the clear: e-invoicing entries an earlier version left there move.
    try {
        moveSecretsOutOfPreferences(context.secureStore(), context.secretStore());
    } catch (const std::exception& error) {
        qWarning().noquote() << "Could not move e-invoicing entries out of the preferences:" << error.what();
    }
    try {
        context.applyZatcaGatewayAddressSetting();
    } catch (const std::exception& error) {
        qWarning().noquote() << friendlyErrorMessage(AppLanguage::english, error);
    }
    try {
        context.applyUpdateSiteSetting();
    } catch (const std::exception& error) {
        qWarning().noquote() << error.what() << "- the built-in update site is used.";
    }
    // From here on an error that nothing caught is told in the window instead of ending the program.
    app.installUncaughtErrorNotice(&context.uncaughtErrors());

    KelvaroApp window(context);
    StartupProbe probe(sinceMain);
    if (qEnvironmentVariableIsSet("KELVARO_STARTUP_PROBE")) window.installEventFilter(&probe);
    window.showOnItsScreen();
    return KelvaroApplication::exec();
}
