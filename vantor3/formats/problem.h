// A refusal of damaged settings data, worded for the user: the title and the text of the message
// box that the caller shows (or the line it logs). The settings formats never show a message box
// themselves; they hand the problem back to the caller, which runs on the UI thread.
#pragma once

#include <string>

struct SettingsProblem {
    std::string title;
    std::string text;
};

// The title of every message about damaged data of a recorded file.
inline constexpr const char* kAviDataErrorTitle = "Error in reading AVI data!";
