#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "app/kelvaro_application.h"
#include "core/legacy/legacy_install_migration.h"
#include "app/secret_passphrase_dialog.h"
#include "app/single_instance.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/app_language.h"
#include "core/platform/file_secure_store.h"
#include "core/platform/platform_secret_store.h"
#include "core/platform/secrets_out_of_preferences.h"
#include "core/preferences/locale_controller.h"
#include "core/platform/time_zone_setup.h"
#include "data/repositories/company_repository.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextStream>
#include <QThread>
#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>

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
    // A second copy on the same books would hold them open twice: it brings the first forward,
    // says so, and ends before it touches anything. The preferences are not read yet, so the
    // sentence is given in both languages.
    SingleInstance instance(folders.documents);
    if (!instance.isFirst()) {
        const bool broughtForward = instance.askFirstToComeForward();
        QMessageBox notice(QMessageBox::Information, QStringLiteral("Kelvaro"),
                           alreadyOpenSentence(AppLanguage::english, broughtForward) + QStringLiteral("\n\n") +
                               alreadyOpenSentence(AppLanguage::arabic, broughtForward),
                           QMessageBox::Ok);
        // The toolkit's own button word is English alone; the notice speaks both languages.
        notice.button(QMessageBox::Ok)->setText(QStringLiteral("OK · حسناً"));
        notice.exec();
        return 0;
    }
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

    // Each year's file carries what the list of companies says of it, so the list can be built
    // again from the files; files of an earlier version gain it here.
    try {
        context.companies().recordYearsInBooks();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Could not record the years in their files:" << error.what();
    }

    KelvaroApp window(context);
    // A minimised window is restored; a maximised one stays maximised.
    QObject::connect(&instance, &SingleInstance::comeForwardRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    StartupProbe probe(sinceMain);
    if (qEnvironmentVariableIsSet("KELVARO_STARTUP_PROBE")) window.installEventFilter(&probe);
    window.showOnItsScreen();
    return KelvaroApplication::exec();
}
