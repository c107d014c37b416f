#include <iostream>

#include "platform/open_files_limit.h"

int main() {
  tovi::platform::raiseOpenFilesLimit();  // each WebSocket client is a socket
  std::cerr << "tovi: the application window is not available yet; use tovi-script\n";
  return 1;
}
