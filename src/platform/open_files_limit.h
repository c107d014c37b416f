#pragma once
// Raises the soft limit of open files to the hard limit. Every client of the WebSocket server is a
// socket, and the usual soft limit (1024) is below what a house full of remotes and a benchmark open.
// Called once at start by the programs.

namespace tovi::platform {

// The soft limit afterwards (unchanged when it could not be raised).
long raiseOpenFilesLimit();

}  // namespace tovi::platform
