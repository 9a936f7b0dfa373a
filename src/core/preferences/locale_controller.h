#pragma once

#include "core/preferences/ui_preference_store.h"

#include <QLocale>
#include <QObject>

// The interface language, English or Arabic. It starts in English and reads the stored choice in
// the background; the stored value applies when it arrives, unless the user has switched first.
class LocaleController : public QObject {
    Q_OBJECT

public:
    static inline const QString kStoreKey = QStringLiteral("ui.locale");

    explicit LocaleController(UiPreferenceStore& store, QObject* parent = nullptr);

    // "en" or "ar".
    const QString& languageCode() const { return languageCode_; }
    // The locale the window shows: English with United Kingdom conventions, or Arabic.
    QLocale locale() const;
    bool isSwitchedByUser() const { return switchedByUser_; }

    // English to Arabic and back; stores the new choice without waiting for it.
    void toggle();

signals:
    void changed();

private:
    void restore();
    void setLanguageCode(const QString& code);

    UiPreferenceStore& store_;
    QString languageCode_ = QStringLiteral("en");
    bool switchedByUser_ = false;
};
