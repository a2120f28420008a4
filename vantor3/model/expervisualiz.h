// The options of the group track view that the settings files keep (record and block 10091):
// where a group's name is written in its cell and the colour behind the cells. One object for
// the program; read and written on the UI thread only.
#pragma once

class QVX_ExperVisualiz {
public:
    virtual ~QVX_ExperVisualiz() = default;
    // Group name at the top left, black background: what a settings load starts from.
    void Reset()
    {
        groupNamePosition = 0;
        background = 0;
    }
    bool IsGroupNameBottomLeft() const { return groupNamePosition != 0; }
    bool IsWhiteBackground() const { return background != 0; }

    int groupNamePosition = 0;  // 0 top left corner, 1 bottom left corner
    int background = 0;         // 0 black, 1 white
};

QVX_ExperVisualiz& TheExperVisualiz();
