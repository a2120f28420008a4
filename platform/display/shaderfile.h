// Where the display's shader texts are: the "shaders" folder beside the program (the build copies
// resources/shaders there next to every program, and installs it beside the application).
#pragma once

#include <string>

namespace display {

// "<program folder>/shaders/<name>".
std::string ShaderPath(const std::string& name);
// The folder the program runs from.
std::string ProgramFolder();

} // namespace display
