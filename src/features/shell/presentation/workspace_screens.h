#pragma once

#include "data/rbac/operator_permissions.h"
#include "features/shell/presentation/workspace/workspace_controller.h"

class AppContext;
class CompanyScope;
class QWidget;

// The permission a tab type needs before its screen is built, or none.
OperatorPermissions::Predicate requiredRoleFor(WorkspaceTabType type);

// The one place where the workspace reaches the screens of every area: the screen a tab shows.
QWidget* buildWorkspaceScreen(const WorkspaceTab& tab, AppContext& context, CompanyScope& scope, QWidget* parent);
