// The console: the screen and the keyboard themselves, as one device. Hosts
// choose one (a terminal, the Windows console, the BIOS, or a log of screen
// lines when there is none) and hand out its two roles.
#ifndef PHONEIDX_ROLES_CONSOLE_H
#define PHONEIDX_ROLES_CONSOLE_H

#include "roles/keyboard.h"
#include "roles/screen.h"

namespace phoneidx {

class Console : public Screen, public Keyboard {
 public:
  virtual ~Console() {}
};

}  // namespace phoneidx

#endif
