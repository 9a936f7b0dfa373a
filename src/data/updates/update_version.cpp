#include "data/updates/update_version.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace {

using VersionParts = std::array<int, 3>;

VersionParts partsOf(const QString& version) {
    if (!isPublishedVersionText(version)) throw std::invalid_argument("Not a version: " + version.toStdString());
    const QStringList groups = version.split(u'.');
    return {groups[0].toInt(), groups[1].toInt(), groups[2].toInt()};
}

}  // namespace

QString programVersion() { return QStringLiteral("1.9.3"); }

bool isPublishedVersionText(const QString& text) {
    // \A and \z rather than ^ and $: "$" also matches before a final line break, and "1.9.4\n" is not a version.
    // [0-9] rather than \d, which with Unicode matching would take Arabic-Indic digits too.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4}\\z"));
    return pattern.match(text).hasMatch();
}

int compareVersionTexts(const QString& published, const QString& own) {
    const VersionParts a = partsOf(published);
    const VersionParts b = partsOf(own);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

std::optional<QString> publishedVersionOf(const QByteArray& answer) {
    // Strict: a malformed byte makes the whole answer unreadable instead of being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(answer);
    if (decoder.hasError()) return std::nullopt;
    const nlohmann::json document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto version = document.find("version");
    if (version == document.end() || !version->is_string()) return std::nullopt;
    const QString published = QString::fromStdString(version->get<std::string>());
    if (!isPublishedVersionText(published)) return std::nullopt;
    return published;
}
