#include "core/widgets/literal_text.h"

#include <QTextDocument>

namespace literal_text {

QString toolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    // Rich text folds runs of spaces and line breaks into one space; pre-wrap keeps them and
    // still wraps a long line.
    return QStringLiteral("<qt><p style=\"white-space:pre-wrap; margin:0\">") + text.toHtmlEscaped() + QStringLiteral("</p></qt>");
}

QString mnemonicFree(const QString& text) {
    QString doubled = text;
    return doubled.replace(u'&', QStringLiteral("&&"));
}

QString windowTitle(const QString& text) {
    QString doubled = text;
    return doubled.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

}  // namespace literal_text
