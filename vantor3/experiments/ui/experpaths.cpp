#include "vantor3/experiments/ui/experpaths.h"

namespace {

// The separator the root ends with ('\\' for a root written that way, '/' otherwise): the
// paths below follow it, so a path built on this system names real folders.
char Sep(const std::string& root) { return !root.empty() && root.back() == '\\' ? '\\' : '/'; }

std::string Folder(const std::string& root, const QVX_Experiment& e) { return root + e.m_name + Sep(root); }

std::string InOverlay(const std::string& root, const QVX_Experiment& e, int overlay, const char* ext)
{
    const std::string number = OverlayFolderNumber(e, overlay);
    if (number.empty())
        return {};
    const char sep = Sep(root);
    return Folder(root, e) + "Overlays" + sep + number + sep + e.m_name + ext;
}

}  // namespace

std::string OverlayFolderNumber(const QVX_Experiment& e, int overlay)
{
    if (overlay < 0 || overlay >= static_cast<int>(e.m_overlays.size()))
        return {};
    return std::to_string(e.m_overlays[static_cast<std::size_t>(overlay)].GetId());
}

std::string MasterSettingsPath(const std::string& root, const QVX_Experiment& e)
{
    if (e.IsVersionAtLeast_4_1_2())
        return Folder(root, e) + "Overlays" + Sep(root) + "0" + Sep(root) + e.m_name + ".ktst";
    if (e.IsVersion_4_0_0() || e.IsVersion_4_1_0() || e.IsVersion_4_1_1())
        return Folder(root, e) + e.m_name + ".ktst";
    return {};
}

std::string OverlaySettingsPath(const std::string& root, const QVX_Experiment& e, int overlay)
{
    if (e.IsVersionAtLeast_4_1_2())
        return InOverlay(root, e, overlay, ".ktst");
    return MasterSettingsPath(root, e);
}

std::string OverlayIncludedSessionsPath(const std::string& root, const QVX_Experiment& e, int overlay)
{
    return e.IsVersionAtLeast_4_1_3() ? InOverlay(root, e, overlay, ".ktes") : std::string();
}

std::string OverlayAnalysisParamsPath(const std::string& root, const QVX_Experiment& e, int overlay)
{
    return e.IsVersionAtLeast_4_1_3() ? InOverlay(root, e, overlay, ".ktap") : std::string();
}

std::string ExperimentFilePath(const std::string& root, const QVX_Experiment& e)
{
    return Folder(root, e) + e.m_name + ".ktxf";
}

std::string SessionIndexPath(const std::string& root, const QVX_Experiment& e)
{
    return Folder(root, e) + e.m_name + ".ktif";
}

std::string OverlayFolderPath(const std::string& root, const QVX_Experiment& e, int overlay)
{
    const std::string number = OverlayFolderNumber(e, overlay);
    if (number.empty())
        return {};
    const char sep = Sep(root);
    return Folder(root, e) + "Overlays" + sep + number + sep;
}

std::string OverlayIndexPath(const std::string& root, const QVX_Experiment& e)
{
    return Folder(root, e) + e.m_name + ".ktov";
}
