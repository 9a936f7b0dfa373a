/*
 * Turns an exception caught elsewhere and carried as a pointer into one sentence in the current
 * language, by rethrowing it and matching its type.
 */
#include "features/operators/presentation/operator_refusals.h"

#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/operator_exceptions.h"
#include "l10n/app_localizations.h"

std::optional<QString> operatorRefusalText(const AppLocalizations& l, std::exception_ptr error) {
    try {
        // Rethrowing is the way to get at the type behind the pointer. The pointer must not be
        // null: the standard leaves that case undefined.
        std::rethrow_exception(error);
    } catch (const OperatorNameRefusedException& refused) {
        return refused.isTaken() ? l.text("An operator with this name already exists.", "يوجد مشغّل بهذا الاسم.")
                                 : l.text("Name is required", "الاسم مطلوب");
    } catch (const WeakPinException&) {
        return l.text("At least 4 characters.", "4 أحرف على الأقل.");
    } catch (const LastOwnerRoleException&) {
        return l.text("The last owner cannot be given another role. Make another operator an owner first.",
                      "لا يمكن تغيير دور آخر مالك. اجعل مشغّلًا آخر مالكًا أولًا.");
    } catch (const PermissionDeniedException&) {
        return onlyAnOwnerText(l);
    } catch (...) {
        // No value means there is no sentence for this error, so the caller has to report it in
        // its own way.
        return std::nullopt;
    }
}

QString onlyAnOwnerText(const AppLocalizations& l) { return l.text("Only an owner can do this.", "لا يستطيع ذلك إلا المالك."); }
