#include "vantor3/shell/qvxeditchecks.h"

#include <cstring>

namespace shell {

CQVXEditCheck::CQVXEditCheck() = default;
CQVXEditCheck::~CQVXEditCheck() = default;

bool CQVXEditCheck::OnChar(unsigned ch)
{
    return (ch >= '0' && ch <= '9') || ch == 8;
}

CQVXExperNameEditCheck::CQVXExperNameEditCheck() = default;
CQVXExperNameEditCheck::~CQVXExperNameEditCheck() = default;

bool CQVXExperNameEditCheck::OnChar(unsigned ch)
{
    static const char kRefused[] = "~#%&*{}/:<>?\\|\"";
    return ch == 0 || ch > 0x7F || std::strchr(kRefused, static_cast<int>(ch)) == nullptr;
}

void CQVXCommentEdit::SetBackgroundColor(COLORREF color)
{
    color_ = color;
    brush_ = color; // one brush at a time: the old one goes
    SetFaceColors(CtlColor());
    Invalidate();
}

} // namespace shell
