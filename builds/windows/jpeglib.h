#pragma once
// libjpeg's header as JUCE's image loader reads it on Windows. JUCE includes
// jpeglib.h inside a namespace of its own and names that namespace's
// `boolean`; on Windows the library's configuration (jconfig.h) declares no
// `boolean` of its own once the system headers have declared theirs (the
// same type, unsigned char), so the namespace gets that one here.

#include_next <jpeglib.h>

typedef ::boolean boolean;
