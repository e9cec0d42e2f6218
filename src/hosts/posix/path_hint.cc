/*
 * Words the hints for a name that could not be opened and for a refused home directory. PathHint
 * sends the name through MapDosPath again, so the path shown is worked out when the hint is made;
 * names, paths and folder values pass through Printable before they join the line.
 */
#include "hosts/posix/path_hint.h"

#include "display/charset.h"

namespace phoneidx {
namespace {

// Names as a UTF-8 terminal shows them; only what is not valid UTF-8, and
// every byte that could drive the terminal, is escaped.
std::string Printable(const std::string& bytes) { return Shown(bytes, Charset::kUtf8); }

}  // namespace

std::string PathHint(const std::string& dos_name, const EnvLookup& env) {
  std::string line = "phoneidx: " + Printable(dos_name);
  // The size test comes first, so that "" and "C" are not indexed too far; "c:x" has a drive,
  // "1:x" has none.
  const bool has_drive = dos_name.size() >= 2 && dos_name[1] == ':' &&
                         ((dos_name[0] >= 'A' && dos_name[0] <= 'Z') || (dos_name[0] >= 'a' && dos_name[0] <= 'z'));
  HostPath path = MapDosPath(dos_name, env);
  if (has_drive) {
    const std::string variable = DriveVariable(dos_name[0]);
    const std::string drive = Printable(dos_name.substr(0, 2));
    if (path.error) {
      line += ": drive " + drive + " is not mapped; set " + variable + " to the folder that holds drive " + drive;
    } else {
      const char* root = env(variable.c_str());
      // std::string may not be built from a null pointer, so an unset variable is shown as empty.
      line += " was looked for as " + Printable(path.path) + " (" + variable + "=" + Printable(root ? root : "") + ")";
    }
  } else {
    line += " was looked for as " + Printable(path.path);
    if (!dos_name.empty() && dos_name[0] != '\\' && dos_name[0] != '/') line += ", relative to the current folder";
  }
  return line + "\n";
}

std::string OverlongHomeHint(HomeSource source) {
  // Any source other than the two variables is worded as the command line.
  const char* from = source == HomeSource::kProboard ? "PROBOARD"
                     : source == HomeSource::kPb      ? "PB"
                                                      : "the command line";
  return std::string("phoneidx: the BBS home directory from ") + from +
         " is longer than 255 characters; it is refused rather than cut, since a cut name would open another folder\n";
}

}  // namespace phoneidx
