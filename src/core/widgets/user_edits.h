#pragma once

#include <functional>

class QObject;
class QWidget;

// Calls `edited` whenever the user changes `root` or a field under it: types or deletes in a text field,
// picks in a drop-down, ticks a box, or changes a day. Changes a screen makes itself (filling a
// form, refreshing a list) do not count, except a day's. Fields added under `root` later are not
// watched: call it again for them. The connections end with `context`.
//
// A form's refusal speaks of what was in its fields when it was sent; once the user corrects them
// the refusal may no longer be true, so forms clear it here rather than leave it standing beside
// values it does not describe.
void onUserEdits(QWidget* root, QObject* context, const std::function<void()>& edited);
