// commmanager: the manager process of one port (see src/manager_app.h).
#include "line.h"
#include "manager_app.h"

int main(int argc, char** argv) {
  return commmanager::run_manager(argc, argv, commmanager::built_lines());
}
