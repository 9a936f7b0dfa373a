#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "app/kelvaro_application.h"
#include "core/platform/file_secure_store.h"

int main(int argc, char** argv) {
    KelvaroApplication app(argc, argv);
    KelvaroApplication::setApplicationName(QStringLiteral("Kelvaro"));

    const UserFolders folders = UserFolders::fromStandardPaths();
    AppContext context(folders, std::make_unique<FileSecureStore>(folders));
    // From here on an error that nothing caught is told in the window instead of ending the program.
    app.installUncaughtErrorNotice(&context.uncaughtErrors());

    KelvaroApp window(context);
    window.show();
    return KelvaroApplication::exec();
}
