// The program's own toolbar pictures: one picture per command id, painted when first asked for
// and kept for the process, in the small (16 x 16), toolbar (24 x 24) and large (32 x 32)
// sizes, so a toolbar shows the size its icon option asks for.
//
// A picture is a tile in a colour of its own (from the command id) with a white pictogram that
// tells what the command does, chosen from the words of the command's text (start, stop,
// pause, record, open, save, add, delete, zoom in and out, reset, settings, layout, help,
// camera, file, ...), or the text's initials where no pictogram fits. The same id gives the
// same picture every time.
//
// UI thread only (it paints on QPixmaps).
#pragma once

#include <QIcon>

#include <string>

#include "platform/ui/uidef.h"

namespace ui {

inline constexpr int kSmallIconSize = 16;
inline constexpr int kToolbarIconSize = 24;
inline constexpr int kLargeIconSize = 32;

// The picture of a command; `text` is its button text or tooltip (the first time an id is
// asked for, it decides the pictogram).
QIcon CommandIcon(UINT id, const std::string& text);

} // namespace ui
