#include "spuenc/app/encode_file.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A negative status reaches the shell as 256 - N.
  return spuenc::RunSpuenc(args, stdout);
}
