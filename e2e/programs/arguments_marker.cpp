// A program for the end-to-end tests that others start: it writes each of
// its arguments after the first on a line of its own into the file that
// the first one names, and exits 0.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream out(argv[1], std::ios::binary);
  for (int i = 2; i < argc; ++i) out << argv[i] << '\n';
  return out ? 0 : 1;
}
