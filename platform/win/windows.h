// Everything of the Windows API subset in one include, for code that was written against the
// platform's umbrella header.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/diag.h"
#include "platform/win/kernel.h"
#include "platform/win/mmtimer.h"
#include "platform/win/wintime.h"

#if __has_include("platform/win/window.h")
#include "platform/win/window.h"
#endif
#if __has_include("platform/win/message.h")
#include "platform/win/message.h"
#endif
#if __has_include("platform/win/registry.h")
#include "platform/win/registry.h"
#endif
#if __has_include("platform/win/files.h")
#include "platform/win/files.h"
#endif
#if __has_include("platform/win/shell.h")
#include "platform/win/shell.h"
#endif
#if __has_include("platform/win/toolhelp.h")
#include "platform/win/toolhelp.h"
#endif
#if __has_include("platform/win/sysinfo.h")
#include "platform/win/sysinfo.h"
#endif
