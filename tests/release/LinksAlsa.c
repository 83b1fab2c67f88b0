/* A library that needs the ALSA library, which the check of the shipped binaries must refuse. */
#include <alsa/asoundlib.h>

const char* quorvaneAlsaVersion (void) { return snd_asoundlib_version(); }
