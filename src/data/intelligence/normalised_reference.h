#pragma once

#include <QString>

// Upper-cased, keeping only A to Z and 0 to 9: "inv 001" and "INV-001" both give "INV001".
inline QString normalisedReference(const QString& text) {
    QString kept;
    for (const QChar c : text.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) kept += c;
    }
    return kept;
}
