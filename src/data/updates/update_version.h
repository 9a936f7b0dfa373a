#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The version of this program, shown in the help centre and compared with the published one.
QString programVersion();

// Whether `text` is a version as the site publishes it: three groups of one to four decimal
// digits separated by points, with nothing before or after (not even a line break).
bool isPublishedVersionText(const QString& text);

// `published` against `own`, both version texts: negative when the published one is older, zero
// when equal, positive when newer. The groups compare as numbers, major first, so 1.10.0 is newer
// than 1.9.3. Throws std::invalid_argument for a text that is not a version.
int compareVersionTexts(const QString& published, const QString& own);

// The version the site's answer publishes: the answer must be strict UTF-8 holding a JSON object
// whose member "version" is a text that is a version. Anything else gives none.
std::optional<QString> publishedVersionOf(const QByteArray& answer);
