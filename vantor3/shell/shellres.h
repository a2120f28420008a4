// The application's bitmap and icon resources by id, for the shared controls: the header
// images of the report list (167, 168, 169, on a pure green key colour), the in-place button
// icons of the property panes (185, 186, 190, 274, 345, 347) and whatever a caller registers.
// The built-in pictures are drawn by the program itself. UI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "platform/ui/uidef.h"

namespace shell {

// Adds or replaces the picture of a resource id.
void RegisterResourceBitmap(UINT id, const QPixmap& picture);
// The picture of a resource id in its own size and colours; null when there is none.
QPixmap LoadResourceBitmap(UINT id);
// The picture scaled to width x height (its own size when either is 0); null when none.
QIcon LoadResourceIcon(UINT id, int width, int height);

} // namespace shell
