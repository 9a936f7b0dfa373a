#include "core/theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>

// The resources live in the interface library; a static library needs them pulled in by name.
static void initKelvaroResources() { Q_INIT_RESOURCE(kelvaro); }

namespace {

QStringList registerFontFiles() {
    initKelvaroResources();
    QStringList families;
    const QStringList files = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (!file.endsWith(QLatin1String(".ttf")) && !file.endsWith(QLatin1String(".woff"))) continue;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file);
        if (id < 0) continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) families.append(family);
        }
    }
    return families;
}

}  // namespace

QStringList registerBundledFonts() {
    // The font database belongs to the process: the files are registered once, whoever asks first.
    static const QStringList registered = registerFontFiles();
    return registered;
}
