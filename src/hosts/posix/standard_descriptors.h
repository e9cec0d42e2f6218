// Standard input, output and error as the caller left them.
#ifndef PHONEIDX_HOSTS_POSIX_STANDARD_DESCRIPTORS_H
#define PHONEIDX_HOSTS_POSIX_STANDARD_DESCRIPTORS_H

namespace phoneidx {

// Opens the null device on any of descriptors 0, 1 and 2 that the caller
// left closed, so that no file the program opens later can take one of those
// numbers and receive what is meant for standard output or error.
void ClaimStandardDescriptors();

}  // namespace phoneidx

#endif
