// What a host hands the index run: one object for each role.
#ifndef PHONEIDX_ROLES_ROLES_H
#define PHONEIDX_ROLES_ROLES_H

#include "roles/console.h"
#include "roles/environment.h"
#include "roles/failure_report.h"
#include "roles/files.h"
#include "roles/keyboard.h"
#include "roles/screen.h"

namespace phoneidx {

struct Roles {
  Environment& environment;
  Files& files;
  Screen& screen;
  Keyboard& keyboard;
  FailureReport& report;
};

}  // namespace phoneidx

#endif
