#include "core/export/export_fonts.h"

#include <QFontDatabase>

#include <stdexcept>

// The resources live in the interface library; a static library needs them pulled in by name.
static void initExportResources() { Q_INIT_RESOURCE(kelvaro); }

namespace {

QString loadFamily(const QString& resource) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) throw std::runtime_error("The font " + resource.toStdString() + " could not be read");
    return families.front();
}

}  // namespace

ExportFonts::ExportFonts() {
    initExportResources();
    const QString latin = loadFamily(QStringLiteral(":/fonts/export/Inter-Regular.otf"));
    loadFamily(QStringLiteral(":/fonts/export/Inter-SemiBold.otf"));
    const QString arabic = loadFamily(QStringLiteral(":/fonts/export/NotoSansArabic-Regular.ttf"));
    loadFamily(QStringLiteral(":/fonts/export/NotoSansArabic-Bold.ttf"));
    families_ = {latin, arabic};
}

QFont ExportFonts::font(int size, bool bold) const {
    QFont font;
    font.setFamilies(families_);
    // Pixels, not points: the painter is scaled to points, so the size holds on any device.
    font.setPixelSize(size);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

const ExportFonts& exportFonts() {
    // The font database belongs to the process: the faces are registered once, whoever asks first.
    static const ExportFonts fonts;
    return fonts;
}
