/*
 * Builds each path from the experiments root, the experiment's name and its version, without
 * looking at the disk. The overlay paths go through OverlayFolderNumber, which turns a list
 * position into the stored folder number, and an empty number comes out as an empty path. A caller
 * can thus test one string for both a missing overlay and a version that lacks the file.
 */
#include "vantor3/experiments/ui/experpaths.h"

#include "vantor3/core/paths.h"

namespace {

std::string Folder(const std::string& root, const QVX_Experiment& e) { return FolderPath(root, e.m_name); }

std::string InOverlay(const std::string& root, const QVX_Experiment& e, int overlay, const char* ext)
{
    const std::string number = OverlayFolderNumber(e, overlay);
    // The empty number has to stop here: joined on, it would give a non-empty path that belongs to
    // no overlay.
    if (number.empty())
        return {};
    return JoinPath(Folder(root, e), "Overlays", number, e.m_name + ext);
}

}  // namespace

std::string OverlayFolderNumber(const QVX_Experiment& e, int overlay)
{
    if (overlay < 0 || overlay >= static_cast<int>(e.m_overlays.size()))
        return {};
    // Position and folder number can differ: with overlays numbered 0 and 2, index 1 gives "2".
    return std::to_string(e.m_overlays[static_cast<std::size_t>(overlay)].GetId());
}

std::string MasterSettingsPath(const std::string& root, const QVX_Experiment& e)
{
    if (e.IsVersionAtLeast_4_1_2())
        return JoinPath(Folder(root, e), "Overlays", "0", e.m_name + ".ktst");
    if (e.IsVersion_4_0_0() || e.IsVersion_4_1_0() || e.IsVersion_4_1_1())
        return JoinPath(Folder(root, e), e.m_name + ".ktst");
    return {};
}

std::string OverlaySettingsPath(const std::string& root, const QVX_Experiment& e, int overlay)
{
    // Before 4.1.2 the index is not checked, so even one out of range gives the master path.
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
    return JoinPath(Folder(root, e), e.m_name + ".ktxf");
}

std::string SessionIndexPath(const std::string& root, const QVX_Experiment& e)
{
    return JoinPath(Folder(root, e), e.m_name + ".ktif");
}

std::string OverlayFolderPath(const std::string& root, const QVX_Experiment& e, int overlay)
{
    const std::string number = OverlayFolderNumber(e, overlay);
    if (number.empty())
        return {};
    return FolderPath(Folder(root, e), "Overlays", number);
}

std::string OverlayIndexPath(const std::string& root, const QVX_Experiment& e)
{
    return JoinPath(Folder(root, e), e.m_name + ".ktov");
}
