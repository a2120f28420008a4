#include "vantor3/shell/qvxeditchecks.h"

#include "vantor3/experiments/ui/experedits.h"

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
    // The characters an experiment name cannot hold, as every name check of the program refuses them.
    return ch == 0 || ch > 0x7F || std::strchr(kExperimentNameRefused, static_cast<int>(ch)) == nullptr;
}

void CQVXCommentEdit::SetBackgroundColor(COLORREF color)
{
    color_ = color;
    brush_ = color; // one brush at a time: the old one goes
    SetFaceColors(CtlColor());
    Invalidate();
}

} // namespace shell
