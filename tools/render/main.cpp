// vellisant-render: the project's own host tool. Until the plug-in exports its
// host entry points it reports what the build produced.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf(
      "Vellisant %s: framework libraries built; the plug-in's host entry points are "
      "not built yet, so there is nothing to render.\n",
      VELLISANT_VERSION);
  return 0;
}
