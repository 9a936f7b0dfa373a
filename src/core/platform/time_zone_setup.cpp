/*
 * On Linux, fills in TZ when it is unset; on other platforms it does nothing.
 */
#include "core/platform/time_zone_setup.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

void pinSystemTimeZone() {
#ifdef Q_OS_LINUX
    // An empty TZ counts as set and stays.
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
        tzset();
    }
#endif
}
