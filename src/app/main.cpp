#include <iostream>

int main() {
  std::cerr << "tovi: the application window is not available yet; use tovi-script\n";
  return 1;
}
