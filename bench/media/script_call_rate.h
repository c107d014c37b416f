#pragma once
// Media tab calls per second from a script loop, through `tovi-script run`.

#include <filesystem>

void scriptCallFigures(const std::filesystem::path& clip);
