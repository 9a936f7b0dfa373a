/*
 * Wraps Qt's event delivery in a catch-all that hands an escaped exception to the installed
 * notice.
 */
#include "app/kelvaro_application.h"

#include "core/widgets/uncaught_error_notice.h"

KelvaroApplication::KelvaroApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KelvaroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // With no notice installed, the exception travels on unchanged.
        if (!notice_) throw;
        notice_->report(std::current_exception());
        return false;
    }
}
