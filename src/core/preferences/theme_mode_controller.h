#pragma once

#include "core/preferences/ui_preference_store.h"

#include <QObject>

enum class ThemeMode { light, dark };

// The theme, light or dark. It starts dark and reads the stored choice in the background; the
// stored value applies when it arrives, unless the user has switched first.
class ThemeModeController : public QObject {
    Q_OBJECT

public:
    static inline const QString kStoreKey = QStringLiteral("ui.themeMode");

    explicit ThemeModeController(UiPreferenceStore& store, QObject* parent = nullptr);

    ThemeMode mode() const { return mode_; }
    bool isSwitchedByUser() const { return switchedByUser_; }

    // Light to dark and back; stores the new mode without waiting for it.
    void toggle();

signals:
    void changed();

private:
    void restore();
    void setMode(ThemeMode mode);

    UiPreferenceStore& store_;
    ThemeMode mode_ = ThemeMode::dark;
    bool switchedByUser_ = false;
};
